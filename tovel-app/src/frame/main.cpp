#include <QApplication>
#include <QDateTime>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

#include "frame/main_window.hpp"
#include "menubar/menubar.hpp"
#include "platform/status_item.hpp"
#include "frame/qml_engine.hpp"
#include "frame/renderer.hpp"
#include "frame/signals.hpp"
#include "kit/theme.hpp"
#include "kit/prefs_store.hpp"

Q_IMPORT_QML_PLUGIN(TidyvanePlugin)

namespace {

// For bench/: prints the wall-clock time of the main window's first frame ("quit" ends the app).
void watch_first_frame() {
    const QByteArray mode = qgetenv("TIDYVANE_BENCH_FIRST_FRAME");
    if (mode.isEmpty()) return;
    // Queued after the start-up's own timer, so the main window exists by then.
    QTimer::singleShot(0, qApp, [quit = mode == "quit"] {
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            auto* window = qobject_cast<QQuickWindow*>(w);
            if (!window) continue;
            QObject::connect(window, &QQuickWindow::frameSwapped, qApp, [quit] {
                static bool once = false;
                if (once) return;
                once = true;
                std::printf("first-frame %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
                std::fflush(stdout);
                if (quit) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            });
        }
    });
}

// For bench/: prints "frame" for every frame the main window shows.
void watch_frames() {
    if (qgetenv("TIDYVANE_BENCH_FRAMES").isEmpty()) return;
    QTimer::singleShot(0, qApp, [] {
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (auto* window = qobject_cast<QQuickWindow*>(w))
                QObject::connect(window, &QQuickWindow::frameSwapped, qApp, [] {
                    std::fputs("frame\n", stdout);
                    std::fflush(stdout);
                });
    });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Tidyvane"));
    // Closing the main window leaves the app running; only an explicit quit ends it.
    app.setQuitOnLastWindowClosed(false);
    tovel::app::choose_renderer();
    tovel::views::kit::theme::apply_theme();
    // The one store of the run: the menu-bar item and every window's settings page share it.
    auto* prefs = new tovel::views::kit::PrefsStore(tovel::views::kit::PrefsStore::user_file(), &app);
    tovel::set_window_prefs(prefs);
    tovel::menubar::init(*prefs);
#ifndef __APPLE__
    // With no tray host nothing could bring a closed window back: closing the last one quits.
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [] {
        if (!tovel::platform::status_items_shown()) QCoreApplication::quit();
    });
#endif
    tovel::app::quit_on_termination_signals();
    tovel::app::close_windows_on_quit();
    QQmlEngine engine;
    tovel::app::prepare_engine(engine);
    tovel::init_reopen_handler();
    tovel::start_up(engine);
    watch_first_frame();
    watch_frames();
    return app.exec();
}
