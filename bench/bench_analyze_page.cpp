// Opens the disk analysis page offscreen on a folder and times the UI thread: each stretch of
// event handling (a scan tick with its redraw, a frame's layout and paint, a pointer move) while
// the folder is measured and after, then the pointer moving over the rings.
//
// Usage: bench_analyze_page FOLDER      (HOME is pointed at an empty temporary folder)
#include <QApplication>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/app.hpp"
#include "frame/shell.hpp"
#include "bench_window.hpp"
#include "pages/analyze/analyze.hpp"

Q_IMPORT_QML_PLUGIN(TidyvanePlugin)

namespace {

// Busy stretches of the UI thread, in milliseconds.
struct Busy {
    std::vector<double> ms;
    void report(const char* what) const {
        if (ms.empty()) {
            std::printf("%-22s no busy stretches\n", what);
            return;
        }
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        std::printf("%-22s %6zu stretches  median %6.2f ms  p95 %6.2f ms  worst %6.2f ms\n", what, s.size(),
                    s[s.size() / 2], s[s.size() * 95 / 100], s.back());
    }
};

// Handles events for `total_ms`, recording each call that found work (longer than 0.2 ms).
template <class Until>
void pump(Busy& busy, int total_ms, Until until) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < total_ms && !until()) {
        QElapsedTimer one;
        one.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double ms = static_cast<double>(one.nsecsElapsed()) / 1e6;
        if (ms > 0.2) busy.ms.push_back(ms);
        else QTest::qSleep(1);
    }
}

QQuickItem* find(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* hit = find(child, name)) return hit;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_analyze_page FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray home = (QDir::tempPath() + "/tidyvane-bench-home").toUtf8();
    QDir(QString::fromUtf8(home)).removeRecursively();
    QDir().mkpath(QString::fromUtf8(home));
    qputenv("HOME", home);
    qputenv("TOVEL_GUI_ANALYZE", argv[1]);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    QQmlEngine engine;
    QQuickWindow* window = tovel::bench::show_main_window(engine);
    if (!window) return 1;
    auto* application = window->property("shell").value<tovel::app::shell::AppShell*>()->app();

    QElapsedTimer wall;
    wall.start();
    application->set_page(tovel::app::Page::Analyze);
    auto* view = qobject_cast<tovel::views::analyze::AnalyzeView*>(application->view_slot(tovel::app::Page::Analyze));
    const auto& scans = view->scans();
    auto folder_done = [&] { return scans.size() >= 2 && !scans.back().scan.is_running(); };

    Busy scanning, after, hovering;
    pump(scanning, 600'000, folder_done);
    const double scan_s = static_cast<double>(wall.elapsed()) / 1000;
    pump(after, 3000, [] { return false; });

    // The pointer circles the rings once a frame.
    QQuickItem* canvas = find(window->contentItem(), "an-rings-canvas");
    if (canvas) {
        const QPointF c = canvas->mapToScene(QPointF(canvas->width() / 2, canvas->height() / 2));
        const double r = std::min(canvas->width(), canvas->height()) * 0.3;
        for (int i = 0; i < 300; ++i) {
            const double a = i * 0.05;
            QTest::mouseMove(window, QPoint(int(c.x() + r * std::sin(a)), int(c.y() - r * std::cos(a))));
            pump(hovering, 16, [] { return false; });
        }
    }

    std::printf("folder %s: %s entries, measured in %.1f s\n", argv[1],
                std::to_string(scans.back().scan.entries_seen()).c_str(), scan_s);
    // The first stretch builds the page (its QML is compiled and made): reported on its own.
    if (!scanning.ms.empty()) {
        std::printf("%-22s %6.2f ms\n", "opening the page", scanning.ms.front());
        scanning.ms.erase(scanning.ms.begin());
    }
    scanning.report("while scanning");
    after.report("after (3 s)");
    hovering.report("hover (300 moves)");
    delete window;
    QDir(QString::fromUtf8(home)).removeRecursively();
    return 0;
}
