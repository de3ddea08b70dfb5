// The purge page with a large list: opens it offscreen with N artifacts from a fake tool, then
// moves them all with a fake Trash command, and prints the frame times.
//
// Usage: bench_purge_page [artifacts (5000)] [move seconds per item (0.002)]
#include <QApplication>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/app.hpp"
#include "frame/shell.hpp"
#include "bench_frames.hpp"
#include "bench_window.hpp"
#include "pages/purge/purge.hpp"
#include "tovel/tools.hpp"

Q_IMPORT_QML_PLUGIN(TidyvanePlugin)

namespace fs = std::filesystem;
using namespace tovel;

using tovel::bench::mean;
using tovel::bench::percentile;
using tovel::bench::wait_for;
using tovel::bench::write_script;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
    const std::string pause = argc > 2 ? argv[2] : "0.002";

    char tmpl[] = "/tmp/tidyvane-bench-XXXXXX";
    const fs::path root = ::mkdtemp(tmpl);
    const fs::path home = root / "home";
    for (int i = 0; i < count; ++i) fs::create_directories(home / "dev" / ("p" + std::to_string(i)) / "node_modules");
    // The tool prints every artifact at once; the Trash command removes the folder after a pause.
    write_script(root / "tool/tov",
                 "i=0\nwhile [ $i -lt " + std::to_string(count) +
                     " ]; do printf '\\342\\234\\223 ~/dev/p%d/node_modules, 1.5 MB\\n' $i; i=$((i+1)); done\n");
    write_script(root / "trash", "sleep " + pause + "\nrmdir \"$1\"\n");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("TOVEL_GUI_CLI_ROOT", (root / "tool").c_str(), 1);
    tools::set_override(tools::trash, (root / "trash").string());

    QApplication app(argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQmlEngine engine;
    QQuickWindow* window = tovel::bench::show_main_window(engine);
    if (!window) return 1;

    // Each frame's time: from the start of the frame to the swap (synchronising and rendering).
    tovel::bench::FrameClock frames(window);
    wait_for([] { return false; }, 300);

    auto* tovel_app = window->property("shell").value<app::shell::AppShell*>()->app();
    tovel_app->set_page(app::Page::Purge);
    auto* view = qobject_cast<views::purge::PurgeView*>(tovel_app->view_slot(app::Page::Purge));
    if (!wait_for([&] { return view->report().has_value() && view->job_name().isEmpty(); }, 120000)) {
        std::fprintf(stderr, "scan did not finish: %s\n", qPrintable(view->error()));
        return 1;
    }
    // First frame with the full list: from the result's arrival to its swap.
    const qint64 shown = frames.now();
    bool swapped = false;
    auto once = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { swapped = true; });
    window->update();
    wait_for([&] { return swapped; }, 10000);
    QObject::disconnect(once);
    const double first = frames.ms(shown, frames.now());
    std::printf("artifacts: %zu rows: %d\n", view->report()->items.size(), view->rows()->rowCount());
    std::printf("first frame with the list: %.1f ms\n", first);

    // The move: every frame while the panel moves.
    QElapsedTimer move;
    move.start();
    frames.recording = true;
    view->start_trash();
    wait_for([&] { return view->job_name().isEmpty(); }, 600000);
    frames.recording = false;
    std::printf("move of %d items: %.1f s, %zu frames\n", count, double(move.elapsed()) / 1000, frames.frames.size());
    std::printf("frame time during the move: mean %.2f ms, p95 %.2f ms, max %.2f ms\n", mean(frames.frames),
                percentile(frames.frames, 0.95), percentile(frames.frames, 1.0));
    std::printf("left after the move: %zu (%s)\n", view->report()->items.size(), qPrintable(view->message()));

    delete window;
    set_window_engine(nullptr);
    fs::remove_all(root);
    return 0;
}
