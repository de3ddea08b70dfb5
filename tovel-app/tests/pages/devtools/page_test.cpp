/*
 * Drives the developer cleanup page through its window with a fake du and a fake trash tool placed
 * under a temporary HOME. The fake du answers sizes from a table and can be held on chosen paths
 * until a gate file exists. The first test measures, reviews the grouped rows, unticks and clears
 * by keyboard, and follows the purge link. The second stops a measurement and a clear that never
 * finish. Each test reads the page both through the view object's properties and through named
 * items in the window.
 */
#include <gtest/gtest.h>

#include <QQuickWindow>

#include <signal.h>

#include <fstream>

#include "app_test_support.hpp"
#include "frame/app.hpp"
#include "pages/devtools/devtools.hpp"
#include "test_support.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

// Makes each cache folder of the table under home, and a fake du that answers their sizes in
// KiB from the table; du waits on the paths that match the case pattern `hold` until `gate`
// exists, its process id in ~/du.pid.
void fake_du(const fs::path& home, const std::vector<std::pair<std::string, int>>& kib_of, const std::string& hold = "",
             const fs::path& gate = {}) {
    // Each line of this table is "path<TAB>KiB", and the du script looks up its path argument
    // here.
    const fs::path sizes = home / "du-sizes";
    std::ofstream table(sizes);
    for (const auto& [rel, kib] : kib_of) {
        // Each folder holds what the table says, as a sparse file.
        fs::create_directories(home / rel);
        std::ofstream(home / rel / "data").close();
        // The cast happens before the multiply so a large KiB count cannot overflow int. The
        // resized file stays sparse, so the folder holds only a little real data.
        fs::resize_file(home / rel / "data", std::uintmax_t(kib) * 1024);
        table << (home / rel).string() << '\t' << kib << '\n';
    }
    // The table must be closed before the script runs; closing flushes it so awk reads every line.
    table.close();
    // $2 is the path du is asked about. If it matches `hold`, the script writes the shell's pid to
    // ~/du.pid and then blocks until `gate` appears. An empty `hold` adds no wait at all.
    const std::string wait =
        hold.empty() ? "" : "case \"$2\" in " + hold + ") echo $$ > \"$HOME/du.pid\"; " + test::wait_for_file(gate) + ";; esac\n";
    // awk prints "KiB<TAB>path" for the table line whose first field equals the path. A path not
    // in the table gets no output.
    tools::set_override(tools::du, test::write_script(home / "bin/du", wait +
        "awk -F '\\t' -v p=\"$2\" '$1 == p { print $2 \"\\t\" p }' '" + sizes.string() + "'\n").string());
}

}  // namespace

// The core's cache table over a made-up home: a fake du answers from a table of sizes and holds
// the device support folders until a gate file exists; a fake trash logs each path and refuses
// the uv cache.
TEST(DevToolsPage, MeasureReviewClearAndPurgeLink) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    test::ToolsReset reset;
    const fs::path gate = home / "gate", log = home / "trash.log";
    // The sum shown later is 2+4+1+1+1 = 9 MB. go-build, at 1023 KiB, does not appear in it or
    // among the rows.
    fake_du(home.path(),
            {{"Library/Developer/Xcode/DerivedData", 2048},
             {"Library/Developer/Xcode/iOS DeviceSupport", 4096},
             {".npm/_cacache", 1024},
             {"Library/Caches/go-build", 1023},
             {"Library/Caches/pip", 1024},
             {".cache/uv", 1024}},
            "*DeviceSupport", gate);
    // Every call is logged first. The uv path then exits 1 before its rm, so uv stays on disk and
    // the page must report it.
    tools::set_override(tools::trash, test::write_script(home / "bin/trash",
        test::log_args(log) + "case \"$1\" in */.cache/uv) exit 1;; esac\nrm -rf \"$1\"\n").string());

    tovel::testing::PageRoad road;
    road.open_window();
    auto* application = road.app();
    application->set_page(app::Page::Developer);
    // qobject_cast gives null if the slot holds some other view; the ASSERT stops the test there.
    auto* view = qobject_cast<views::devtools::DevToolsView*>(application->view_slot(app::Page::Developer));
    ASSERT_NE(view, nullptr);
    const auto item = [&](const std::string& name) { return road.item(QString::fromStdString(name)); };
    const auto text = [&](const std::string& name) { return road.text(QString::fromStdString(name)).toStdString(); };
    const auto click = [&](const std::string& name) { road.click(QString::fromStdString(name)); };

    // The page must not start measuring on its own, so this checks again after a pause. There is
    // no Clear button before any results exist.
    QTest::qWait(300);
    EXPECT_FALSE(view->measuring());
    EXPECT_EQ(text("dev-title"), "Developer Cleanup");
    EXPECT_EQ(text("dev-intro"), "Xcode, simulators, Swift, npm, pip, Cargo, Go, Gradle, JetBrains, VS Code and "
                                 "Homebrew caches. 18 places checked.");
    EXPECT_FALSE(road.shown("dev-trash"));
    road.shot("page-devtools-hero");

    click("dev-scan");
    // 5% is 1/18 rounded down. du is held on the device support folder, which is the place being
    // measured.
    ASSERT_TRUE(wait_until([&] { return text("dev-title") == "Measuring\u2026 5%"; }));
    EXPECT_EQ(text("dev-measuring"), "Device support files");
    EXPECT_TRUE(item("dev-meter")->isVisible());
    EXPECT_FALSE(item("dev-scan")->isVisible());
    road.shot("page-devtools-measuring");
    // Creating the gate lets the held du answer.
    test::write_file(gate, "");

    ASSERT_TRUE(wait_until([&] { return view->showResults(); }));
    // Rows can appear after showResults turns true, so the test waits for the last one.
    ASSERT_TRUE(wait_until([&] { return item("dev-row:3") != nullptr; }));
    EXPECT_EQ(text("dev-summary"), "9.0 MB in developer caches");
    EXPECT_EQ(text("dev-group-size:Xcode"), "6.0 MB");
    EXPECT_EQ(text("dev-group-size:JavaScript"), "1.0 MB");
    EXPECT_EQ(text("dev-paths:0"), "~/Library/Developer/Xcode/DerivedData");
    EXPECT_EQ(text("dev-paths:3"), "~/Library/Caches/pip \u00B7 ~/.cache/uv");
    EXPECT_TRUE(item("dev-review:1")->isVisible());
    // Device support is the one row with a review button, and it starts unticked. The other three
    // start ticked, hence "3 selected".
    EXPECT_FALSE(item("dev-review:0")->isVisible());
    EXPECT_FALSE(item("dev-check:1")->property("checked").toBool());
    EXPECT_TRUE(item("dev-check:0")->property("checked").toBool());
    EXPECT_EQ(text("dev-selected"), "3 selected");
    road.shot("page-devtools-results");
    // The results are also shot in a smaller window. The window then returns to 1200 by 760 for
    // the key steps.
    tovel::testing::show_and_wait(road.window.get(), 880, 560);
    road.shot("page-devtools-results-small");
    tovel::testing::show_and_wait(road.window.get(), 1200, 760);

    // Keys alone: Tab to the first box, Down past the next group's header to npm, Space unticks it;
    // Clear and its confirmation by keys too.
    ASSERT_TRUE(road.tab_to("dev-check:0"));
    road.press_key(Qt::Key_Down);
    EXPECT_TRUE(item("dev-check:1")->hasActiveFocus());
    road.press_key(Qt::Key_Down);
    ASSERT_TRUE(item("dev-check:2")->hasActiveFocus());
    road.press_key(Qt::Key_Space);  // npm stays
    ASSERT_TRUE(wait_until([&] { return text("dev-selected") == "2 selected"; }));
    // 4.0 MB is Derived Data 2 plus pip 1 plus uv 1. The JavaScript header still shows the whole
    // group, ticked or not.
    EXPECT_EQ(text("dev-trash"), "Clear 4.0 MB");
    EXPECT_EQ(text("dev-group-size:JavaScript"), "1.0 MB");
    ASSERT_TRUE(road.tab_to("dev-trash"));
    road.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return item("dev-confirm-ok") && item("dev-confirm-ok")->isVisible(); }));
    EXPECT_EQ(text("dev-confirm-title"), "Clear 4.0 MB?");
    EXPECT_EQ(text("dev-confirm-text"), "Derived Data, pip, uv and Poetry caches. Each tool rebuilds or downloads what "
                                        "it needs again. Quit Xcode and editors first for the best result.");
    QQuickItem* cancel = item("dev-confirm-cancel");  // the dialog opens on Cancel
    EXPECT_TRUE(wait_until([&] { return cancel && cancel->hasActiveFocus(); }));
    ASSERT_TRUE(road.tab_to("dev-confirm-ok", 3));
    road.press_key(Qt::Key_Return);
    // The message is set only once the move is over, so both conditions are awaited.
    ASSERT_TRUE(wait_until([&] { return !view->moving() && !view->message().isEmpty(); }));

    const std::string h = home.path().string();
    // pip and uv belong to one row but are trashed in separate calls, in this order. uv is still
    // attempted even though its tool refuses.
    EXPECT_EQ(test::read_file(log), "[" + h + "/Library/Developer/Xcode/DerivedData]\n[" + h + "/Library/Caches/pip]\n[" +
                                        h + "/.cache/uv]\n");
    EXPECT_EQ(view->message().toStdString(), "Moved 2; 1 couldn't be moved (the tool may be running).");
    ASSERT_TRUE(wait_until([&] { return text("dev-message") == view->message().toStdString(); }));
    ASSERT_EQ(view->items()->size(), 3u);
    EXPECT_EQ(view->items()->at(2).paths, std::vector<fs::path>{home / ".cache/uv"});
    // 1 MiB is the 1024 KiB the du table gives for uv, measured again after the move.
    EXPECT_EQ(view->items()->at(2).bytes, 1u << 20);  // what is left of it
    ASSERT_TRUE(wait_until([&] { return road.shown("dev-reason:2"); }));  // uv stayed: its row says why
    EXPECT_EQ(text("dev-reason:2"), "trash exited with exit status: 1");
    // After a move nothing is ticked, so the Clear button is disabled.
    EXPECT_TRUE(view->selected().empty());
    EXPECT_EQ(text("dev-selected"), "0 selected");
    EXPECT_FALSE(item("dev-trash")->isEnabled());

    // Leaving for Purge and coming back keeps the three rows that are left, without a new
    // measurement.
    click("dev-purge");
    ASSERT_TRUE(wait_until([&] { return application->current_page() == app::Page::Purge; }));
    application->set_page(app::Page::Developer);
    ASSERT_TRUE(wait_until([&] { return item("dev-results") && item("dev-results")->isVisible(); }));
    EXPECT_EQ(view->items()->size(), 3u);

    road.close_window();
}

// A measurement whose du never answers, and a clear whose trash tool never answers, show their
// running time and a Stop; Stop ends the tool and the page answers: the measurement that it
// stopped, the clear with what stayed and why.
TEST(DevToolsPage, StopEndsAMeasurementAndAClearThatHang) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    test::ToolsReset reset;
    const fs::path pid_file = home / "trash.pid", du_pid = home / "du.pid", gate = home / "gate";
    // The pattern "*" matches every path, so each du blocks until the gate exists.
    fake_du(home.path(), {{"Library/Developer/Xcode/DerivedData", 2048}, {".npm/_cacache", 1024}}, "*", gate);
    // exec makes sleep keep the shell's pid, so the pid file names the process that must be ended.
    tools::set_override(tools::trash, test::write_script(home / "bin/trash",
        "echo $$ > '" + pid_file.string() + "'\nexec sleep 600\n").string());

    tovel::testing::PageRoad road;
    road.open_window();
    road.app()->set_page(app::Page::Developer);
    auto* view = qobject_cast<views::devtools::DevToolsView*>(road.app()->view_slot(app::Page::Developer));
    ASSERT_NE(view, nullptr);
    // Both the pid file and its trailing newline are awaited, so the pid is read only once echo
    // has finished writing it. The Stop button must be shown as well.
    const auto started = [&](const fs::path& pid, const char* stop) {
        return wait_until([&] {
            return fs::exists(pid) && test::read_file(pid).ends_with('\n') && road.shown(stop);
        });
    };
    const auto ended = [&](const fs::path& pid) {
        const pid_t tool = std::stoi(test::read_file(pid));
        // kill with signal 0 only probes, and it fails once the process is gone.
        return wait_until([&] { return ::kill(tool, 0) != 0; });
    };

    road.click("dev-scan");
    ASSERT_TRUE(started(du_pid, "dev-scan-stop"));
    EXPECT_FALSE(road.text("dev-scan-elapsed").isEmpty());
    road.shot("page-devtools-measuring-stop");
    road.click("dev-scan-stop");
    ASSERT_TRUE(wait_until([&] { return !view->measuring(); }));
    EXPECT_TRUE(ended(du_pid)) << "du still runs";
    EXPECT_EQ(road.text("dev-hero-message").toStdString(), views::kit::STOPPED_BY_USER);
    // The stopped measurement never finished, so no results are shown.
    EXPECT_FALSE(view->showResults());

    // The gate is made first, so the second scan's du answers at once.
    test::write_file(gate, "");
    road.click("dev-scan");
    ASSERT_TRUE(wait_until([&] { return view->showResults(); }));
    ASSERT_TRUE(wait_until([&] { return road.text("dev-selected") == "2 selected"; }));
    road.click("dev-trash");
    ASSERT_TRUE(wait_until([&] { return road.shown("dev-confirm-ok"); }));
    road.click("dev-confirm-ok");
    ASSERT_TRUE(started(pid_file, "dev-work-panel-stop"));
    EXPECT_FALSE(road.text("dev-work-panel-elapsed").isEmpty());
    road.shot("page-devtools-moving");
    road.click("dev-work-panel-stop");
    ASSERT_TRUE(wait_until([&] { return !view->moving() && !view->message().isEmpty(); }));
    EXPECT_TRUE(ended(pid_file)) << "the trash tool still runs";
    // Derived Data was being trashed when the stop came, and npm's move never began.
    EXPECT_EQ(road.text("dev-message").toStdString(), "Moved 0; 1 not moved (stopped); 1 not started (stopped).");
    ASSERT_TRUE(wait_until([&] { return road.shown("dev-reason:1"); }));
    EXPECT_EQ(road.text("dev-reason:1").toStdString(), views::kit::STOPPED_BEFORE_MOVE);
    // The killed tool only slept, so Derived Data is still on disk.
    EXPECT_TRUE(fs::exists(home / "Library/Developer/Xcode/DerivedData"));
    road.close_window();
}
