#include <gtest/gtest.h>

#include <QQuickWindow>

#include <algorithm>

#include "app_test_support.hpp"
#include "frame/app.hpp"
#include "pages/doctor/doctor.hpp"
#include "test_support.hpp"
#include "tovel/brew.hpp"
#include "tovel/process.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

int lines_in(const fs::path& file) {
    const std::string text = test::read_file(file);
    return int(std::count(text.begin(), text.end(), '\n'));
}

// A file another process writes: wait for what is checked, not only for the file to exist.
bool wait_for_text(const fs::path& file, const std::string& text) {
    return wait_until([&] { return test::read_file(file).find(text) != std::string::npos; });
}

const std::string FILEVAULT_OPENED = "[x-apple.systempreferences:com.apple.preference.security?FileVault]\n";
const std::string TOUCHID_RUN = "/tov' 'touchid'\n";

// Every probe is a fake; FileVault is off and Touch ID has no sudo_local, so those two rows
// offer fixes. The opener and the terminal are fakes on PATH that log what they were given; a
// launcher is waited for until it has answered, however busy the machine is.
struct FakeMac {
    test::TempDir dir;
    test::ToolsReset reset;
    test::ScopedEnv home{"HOME", (dir / "home").string()};
    test::ScopedEnv root{"TOVEL_GUI_CLI_ROOT", TOVEL_VENDOR_DIR};
    test::ScopedEnv tmpdir{"TMPDIR", (dir / "tmp").string()};
    test::ScopedEnv path{"PATH", (dir / "path").string() + ":/usr/bin:/bin"};
    const fs::path runs = dir / "runs.log";
    const fs::path opened = dir / "opened.log";
    const fs::path terminal = dir / "terminal.log";
    const fs::path script = dir / "tmp/tidyvane-doctor-fix.command";
    // The SIP probe holds each run until this is there, so a run can be caught while it goes.
    const fs::path release = dir / "release";
    proc::LaunchBoundOverride launches{std::chrono::milliseconds(tovel::testing::DEFAULT_WAIT_MS)};

    FakeMac() {
        fs::create_directories(dir / "tmp");
        const auto fake = [&](std::string_view tool, const std::string& body) {
            const std::string name(tool.substr(tool.rfind('/') + 1));
            tools::set_override(tool, test::write_script(dir / "bin" / name, body + "\n").string());
        };
        fake(tools::df, "printf 'Filesystem 1024-blocks Used Available\\n/dev/disk1 1000 500 500\\n'");
        fake(tools::memory_pressure, "echo 'System-wide memory free percentage: 55%'");
        fake(tools::sysctl, "echo \"{ sec = $(date +%s), usec = 0 }\"");
        fake(tools::csrutil, "echo run >> '" + runs.string() + "'; " + test::wait_for_file(release) +
                                 "; echo 'System Integrity Protection status: enabled.'");
        fake(tools::fdesetup, "echo 'FileVault is Off.'");
        fake(tools::socketfilterfw, "echo 'Firewall is enabled. (State = 1)'");
        fake(tools::spctl, "echo 'assessments enabled'");
        // A path with markup in it shows as the text it is.
        fake(tools::xcode_select, "echo '/srv/<i>x</i>&amp;'");
        fake(tools::du, "echo \"2048\t$2\"");
        tools::set_override(tools::sudo_local, (dir / "no-sudo_local").string());
        for (const auto p : brew::brew_paths) tools::set_override(p, (dir / "no-brew").string());
        test::write_script(dir / "path/xdg-open", test::log_args(opened));
        test::write_script(dir / "path/x-terminal-emulator", test::log_args(terminal));
    }
};

}  // namespace

TEST(DoctorPage, RunsOnceShowsFixesAndHandsThemOn) {
    FakeMac mac;
    const fs::path& runs = mac.runs;
    const fs::path& opened = mac.opened;

    tovel::testing::PageRoad road;
    road.open_window();
    auto* application = road.app();
    application->set_page(app::Page::Doctor);
    auto* view = qobject_cast<views::doctor::DoctorView*>(application->view_slot(app::Page::Doctor));
    ASSERT_NE(view, nullptr);
    // Held inside its SIP probe, the run is under way however long the clicks take.
    ASSERT_TRUE(wait_until([&] { return view->running() && lines_in(runs) == 1; }));
    EXPECT_EQ(road.text("doc-summary"), "Examining your Mac\u2026");
    road.click("doc-rerun");
    road.click("doc-rerun");
    test::write_file(mac.release, "");
    ASSERT_TRUE(wait_until([&] { return !view->running(); }));
    EXPECT_EQ(lines_in(runs), 1);
    ASSERT_EQ(view->checks()->size(), 13u);
    EXPECT_EQ(road.text("doc-summary"), "1 thing worth a look");
    ASSERT_TRUE(wait_until([&] { return road.item("doc-check:12") != nullptr || road.item("fix:9") != nullptr; }));

    // Fixes only on FileVault (row 6) and Touch ID (row 9).
    for (int i = 0; i < 10; ++i) {
        const bool has_fix = i == 6 || i == 9;
        EXPECT_EQ(road.shown(QStringLiteral("fix:%1").arg(i)), has_fix) << i;
    }
    EXPECT_EQ(road.text("fix:6"), "Open Settings");
    EXPECT_EQ(road.text("fix:9"), "Enable");
    road.shot("page-doctor");
    tovel::testing::show_and_wait(road.window.get(), 880, 560);
    road.shot("page-doctor-small");
    tovel::testing::show_and_wait(road.window.get(), 1200, 760);

    road.click("fix:6");
    EXPECT_TRUE(wait_for_text(opened, FILEVAULT_OPENED));
    EXPECT_EQ(test::read_file(opened), FILEVAULT_OPENED);

    // Each hand-off that reaches Terminal is told by the terminal's own line: until it is there,
    // the hand-off may still be looking for its terminal on PATH.
    int handed_off = 0;
    const auto reached_terminal = [&] { return wait_until([&] { return lines_in(mac.terminal) == handed_off + 1; }); };
    road.click("fix:9");
    EXPECT_TRUE(wait_for_text(mac.script, TOUCHID_RUN)) << test::read_file(mac.script);
    ASSERT_TRUE(reached_terminal());
    ++handed_off;
    EXPECT_FALSE(road.shown("doc-error"));

    // A fix that cannot reach Terminal, or whose terminal fails as it starts, says why, until one
    // that does.
    test::write_script(mac.dir / "failing/x-terminal-emulator", "exit 1\n");
    const std::pair<const char*, std::string> failing[] = {
        {"empty", "no terminal emulator is installed"},
        {"failing", "x-terminal-emulator exited with status 1"},
    };
    for (const auto& [folder, why] : failing) {
        SCOPED_TRACE(folder);
        {
            test::ScopedEnv no_terminal("PATH", (mac.dir / folder).string());
            road.click("fix:9");
            ASSERT_TRUE(wait_until([&] { return road.shown("doc-error"); }));
        }
        EXPECT_EQ(road.text("doc-error").toStdString(),
                  "Could not open Terminal (" + why + "). `tov 'touchid'` is on your clipboard.");
        road.click("fix:9");
        ASSERT_TRUE(reached_terminal());
        ++handed_off;
        EXPECT_FALSE(road.shown("doc-error"));
    }

    const auto tools_row = std::ranges::find_if(*view->checks(), [](const auto& c) { return c.name == "Command Line Tools"; });
    ASSERT_NE(tools_row, view->checks()->end());
    const QString detail = QStringLiteral("doc-detail:%1").arg(tools_row - view->checks()->begin());
    QMetaObject::invokeMethod(road.item("doc-scroll"), "positionViewAtEnd");
    ASSERT_TRUE(wait_until([&] { return road.item(detail) != nullptr; }));
    EXPECT_EQ(road.text(detail), "Installed at /srv/<i>x</i>&amp;");
    EXPECT_EQ(road.item(detail)->property("textFormat").toInt(), int(Qt::PlainText));

    // Back from another page: the results are still there and nothing runs again.
    application->set_page(app::Page::Home);
    ASSERT_TRUE(wait_until([&] { return road.item("doc-summary") == nullptr; }));
    application->set_page(app::Page::Doctor);
    ASSERT_TRUE(wait_until([&] { return road.shown("doc-summary"); }));
    EXPECT_FALSE(view->running());
    EXPECT_EQ(lines_in(runs), 1);
    EXPECT_EQ(road.text("doc-summary"), "1 thing worth a look");

    road.close_window();
}

// Keys alone, in the small window: run the checks again, Tab to each finding's fix and run it, Up
// and Down between them; the focused fix is always in view.
TEST(DoctorPage, KeysRunTheChecksAndTheirFixes) {
    FakeMac mac;
    test::write_file(mac.release, "");
    tovel::testing::PageRoad road;
    road.open_window(880, 560);
    road.app()->set_page(app::Page::Doctor);
    auto* view = qobject_cast<views::doctor::DoctorView*>(road.app()->view_slot(app::Page::Doctor));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(wait_until([&] { return lines_in(mac.runs) == 1 && !view->running(); }));

    ASSERT_TRUE(road.tab_to("doc-rerun"));
    road.press_key(Qt::Key_Space);
    // The rerun is told by its probe's mark, which a busy machine cannot step over as it can a
    // short spell of running.
    ASSERT_TRUE(wait_until([&] { return lines_in(mac.runs) == 2 && !view->running() && road.item("fix:6"); }));

    // The rerun button comes first, then the findings that have a fix, in order.
    ASSERT_TRUE(road.tab_to("doc-rerun"));
    ASSERT_TRUE(road.tab_to("fix:6", 1));
    QQuickItem* list = road.item("doc-scroll");
    const auto in_view = [&](const char* name) { return tovel::testing::in_view(road.item(QString::fromLatin1(name)), list); };
    EXPECT_TRUE(wait_until([&] { return in_view("fix:6"); }));
    road.press_key(Qt::Key_Return);
    EXPECT_TRUE(wait_for_text(mac.opened, FILEVAULT_OPENED));
    EXPECT_EQ(test::read_file(mac.opened), FILEVAULT_OPENED);
    ASSERT_TRUE(road.tab_to("fix:9", 1));
    EXPECT_TRUE(wait_until([&] { return in_view("fix:9"); }));
    road.press_key(Qt::Key_Space);
    EXPECT_TRUE(wait_for_text(mac.script, TOUCHID_RUN)) << test::read_file(mac.script);
    road.press_key(Qt::Key_Up);
    EXPECT_TRUE(road.item("fix:6")->hasActiveFocus());
    EXPECT_TRUE(wait_until([&] { return in_view("fix:6"); }));
    road.press_key(Qt::Key_Down);
    EXPECT_TRUE(road.item("fix:9")->hasActiveFocus());
    road.close_window();
}
