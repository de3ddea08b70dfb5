// The Settings page with a long protected-paths list: opens the page offscreen with N lines in the
// whitelist file, then removes rows one by one, and prints the times.
//
// Usage: bench_settings_page [lines (50000)] [removes (20)]
//
// - opening: from the page switch to the first frame that shows the list's rows, and the longest
//   stretch the UI thread was busy meanwhile (a 1 ms timer's worst lateness);
// - a Remove: the UI thread's CPU time from the call to the swap of the frame it causes (the call,
//   layout, sync and the software renderer's paint), and the call's own wall time, for rows near
//   the top (on screen) and deep in the list.
#include <QApplication>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_frames.hpp"
#include "bench_window.hpp"
#include "frame/app.hpp"
#include "frame/shell.hpp"
#include "pages/settings/settings.hpp"

Q_IMPORT_QML_PLUGIN(TidyvanePlugin)

namespace fs = std::filesystem;
using namespace tovel;

using tovel::bench::percentile;
using tovel::bench::thread_ms;
using tovel::bench::wait_for;
using tovel::bench::write_script;
using tovel::bench::find_item;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int count = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int removes = argc > 2 ? std::atoi(argv[2]) : 20;

    char tmpl[] = "/tmp/tidyvane-bench-XXXXXX";
    const fs::path root = ::mkdtemp(tmpl);
    const fs::path home = root / "home";
    {
        fs::create_directories(home / ".config/tovel");
        std::ofstream list(home / ".config/tovel/whitelist");
        list << "# Tovel Whitelist - protected paths and optimize items\n\n";
        for (int i = 0; i < count; ++i) list << "~/Library/Caches/com.example.app" << i << "/*\n";
    }
    write_script(root / "tool/tov", "case \"$1\" in\n--version) echo 'Tovel version 1.0.0' ;;\n"
                                    "history) echo '{\"limit\":0,\"sessions\":[],\"deletions\":[],\"logs\":{}}' ;;\nesac\n");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("TOVEL_GUI_CLI_ROOT", (root / "tool").c_str(), 1);

    QApplication app(argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQmlEngine engine;
    QQuickWindow* window = tovel::bench::show_main_window(engine);
    if (!window) return 1;
    wait_for([] { return false; }, 500);

    QElapsedTimer clock;
    clock.start();
    int swaps = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { ++swaps; });

    // The UI thread's worst stall while the page opens: how late a 1 ms timer fires.
    qint64 last_tick = -1;
    double worst_gap = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last_tick >= 0) worst_gap = std::max(worst_gap, double(now - last_tick) / 1e6);
        last_tick = now;
    });

    auto* tovel_app = window->property("shell").value<app::shell::AppShell*>()->app();
    const qint64 opened = clock.nsecsElapsed();
    ticker.start();
    tovel_app->set_page(app::Page::Settings);
    auto* view = qobject_cast<views::settings::SettingsView*>(tovel_app->view_slot(app::Page::Settings));
    // The first frame that shows the rows: a frame swapped while the first row exists.
    qint64 first_frame = -1;
    auto watch = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (first_frame < 0 && view && view->lists_loaded() && find_item(window->contentItem(), QStringLiteral("wl-entry:0")))
            first_frame = clock.nsecsElapsed();
    });
    if (!wait_for([&] { return first_frame >= 0; }, 60000)) {
        std::fprintf(stderr, "the list did not show\n");
        return 1;
    }
    QObject::disconnect(watch);
    const double first = double(first_frame - opened) / 1e6;
    ticker.stop();
    std::printf("lines: %d rows: %d\n", count, view->whitelistRows()->rowCount());
    std::printf("page switch to the first frame with the list: %.1f ms\n", first);
    std::printf("longest UI stall while opening: %.1f ms\n", worst_gap);
    wait_for([] { return false; }, 300);

    // Removes: the call, then its frame.
    std::vector<double> calls, totals;
    for (int i = 0; i < removes; ++i) {
        const int row = i % 2 ? count / 2 : 3;  // near the top (on screen) and deep in the list
        const int before = swaps;
        const double cpu0 = thread_ms();
        const qint64 t0 = clock.nsecsElapsed();
        view->removeEntry(false, row);
        const qint64 t1 = clock.nsecsElapsed();
        window->update();
        wait_for([&] { return swaps > before; }, 10000);
        totals.push_back(thread_ms() - cpu0);
        calls.push_back(double(t1 - t0) / 1e6);
        wait_for([] { return false; }, 30);
    }
    std::printf("remove (%d): call (wall) median %.2f ms, max %.2f ms\n", removes, percentile(calls, 0.5),
                percentile(calls, 1.0));
    std::printf("remove (%d): UI thread CPU, call to frame swapped: median %.2f ms, p95 %.2f ms, max %.2f ms\n",
                removes, percentile(totals, 0.5), percentile(totals, 0.95), percentile(totals, 1.0));
    std::printf("rows left: %d\n", view->whitelistRows()->rowCount());

    delete window;
    set_window_engine(nullptr);
    fs::remove_all(root);
    return 0;
}
