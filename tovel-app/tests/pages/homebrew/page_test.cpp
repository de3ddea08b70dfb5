/*
 * Drives the Homebrew page through a real window, with a shell-script brew placed at the first of
 * the brew search paths, by clicking named items and waiting on what the page shows. BrewPage
 * writes the fake brew (or leaves it absent), points all three search paths at its temp prefix,
 * opens the window and switches to the Homebrew page before each test body runs. Its destructor
 * closes the window and drops the overrides. The fake brew logs each argument list and answers
 * info from a JSON file after a short sleep. Its uninstall blocks until a "go" file appears, so
 * tests can watch a running job, stop it, or make it fail with a "fail" file.
 */
#include <gtest/gtest.h>

#include <QQuickWindow>

#include <signal.h>

#include "app_test_support.hpp"
#include "frame/app.hpp"
#include "frame/shell.hpp"
#include "pages/homebrew/homebrew.hpp"
#include "test_support.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using tovel::testing::find_item;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

// The scan answer: wget is outdated and asked for, libyaml is a dependency not asked for whose
// description carries markup, and there is one outdated cask. The page summarises these as 2
// formulae, 1 app, 2 updates and 1 unused.
constexpr const char* INFO = R"({"formulae":[
 {"name":"wget","desc":"Internet file retriever","versions":{"stable":"1.25.0"},
  "installed":[{"version":"1.24.5","installed_on_request":true}],"outdated":true},
 {"name":"libyaml","desc":"YAML <b>parser</b> &amp; emitter","versions":{"stable":"0.2.5"},
  "installed":[{"version":"0.2.5","installed_on_request":false}],"outdated":false}],
 "casks":[{"token":"firefox","desc":"Web browser","version":"129.0","installed":"128.0","outdated":true}]})";

// The window on the Homebrew page, with a fake brew (or none) at the first place it is looked for.
struct BrewPage : tovel::testing::PageRoad {
    // Every file the fake brew reads or writes lives under this one directory, including the go
    // and fail control files the tests create.
    test::TempDir prefix;
    // Each brew call appends its arguments here. The file only comes into being at the first call,
    // which lets the scan test show that nothing ran before Scan was clicked.
    fs::path log = prefix / "brew.log";
    // Written by the uninstall branch with its own shell pid and a newline. The Stop test waits
    // for the newline so that it reads a whole number.
    fs::path pid = prefix / "uninstall.pid";  // the running uninstall's process

    // With installed false, no brew is written and the first search path names a missing file. The
    // info argument replaces the scan answer for tests that need other packages.
    explicit BrewPage(bool installed, const std::string& info = INFO) {
        if (installed) {
            test::write_file(prefix / "info.json", info);
            // The uninstall branch takes its last argument as the package name, prints one line
            // and then waits for the go file. It exits with failure only if the fail file exists,
            // so one script serves the finished, stopped and failed cases.
            test::write_script(prefix / "bin/brew",
                               "echo \"$*\" >> '" + log.string() + "'\n"
                               "case \"$1\" in\n"
                               "info) sleep 0.3; cat '" + (prefix / "info.json").string() + "' ;;\n"
                               "autoremove) printf '==> Would autoremove 1 unneeded formula:\\nlibyaml\\n' ;;\n"
                               "cleanup) [ \"$2\" = --dry-run ] && echo 'This operation would free approximately 12MB of disk space.' ;;\n"
                               // Holds on after its first line until the test lets it finish.
                               "uninstall) echo $$ > '" + pid.string() + "'; for name; do :; done; echo \"Uninstalling $name\"; " + test::wait_for_file(prefix / "go") + "; [ ! -e '" + (prefix / "fail").string() + "' ] ;;\n"
                               "esac\n");
        }
        // All three search paths are overridden so that only this prefix is looked at; the second
        // and third name a file nothing here creates.
        tools::set_override(brew::brew_paths[0], (prefix / "bin/brew").string());
        tools::set_override(brew::brew_paths[1], (prefix / "none").string());
        tools::set_override(brew::brew_paths[2], (prefix / "none").string());
        // The page is switched only after the window opens. The constructor then waits until
        // brew-hero shows, so each test body starts on a drawn start view.
        open_window(1200, 760);
        app()->set_page(app::Page::Homebrew);
        EXPECT_TRUE(wait_until([&] { return shown("brew-hero"); }));
    }
    // Closes the window first, then drops every tool override set by the fixture or by the test.
    ~BrewPage() {
        close_window();
        tools::clear_overrides();
    }

    // The page's view object from the app's slot, cast so tests can read scanning and running
    // directly. qobject_cast gives null if the slot holds another type.
    views::homebrew::HomebrewView* view() {
        return qobject_cast<views::homebrew::HomebrewView*>(app()->view_slot(app::Page::Homebrew));
    }
};

}  // namespace

// With no brew at any search path, the start view offers only the site link and no Scan button.
TEST(HomebrewPage, WithoutHomebrewOnlyTheSiteIsOffered) {
    BrewPage page(false);
    EXPECT_EQ(page.text("brew-title"), "Homebrew isn't installed");
    EXPECT_TRUE(page.shown("brew-site"));
    EXPECT_FALSE(page.shown("brew-scan"));
    page.shot("page-homebrew-absent");
}

// Walks the main road by mouse: scan, check the summary and the cleanup figure, tick one row,
// confirm, watch output stream in, release the job, then dismiss. Uninstall stays disabled until a
// row is ticked.
TEST(HomebrewPage, ScanListSelectAndUninstall) {
    BrewPage page(true);
    EXPECT_EQ(page.text("brew-title"), "Homebrew Manager");
    EXPECT_FALSE(fs::exists(page.log));
    page.click("brew-scan");
    ASSERT_TRUE(wait_until([&] { return page.view()->scanning(); }));
    EXPECT_EQ(page.text("brew-title"), "Reading Homebrew\u2026");
    ASSERT_TRUE(wait_until([&] { return page.shown("brew-results") && !page.view()->scanning(); }));
    EXPECT_EQ(page.text("brew-summary").toStdString(), "2 formulae \u00B7 1 apps \u00B7 0 B \u00B7 2 updates \u00B7 1 unused");
    EXPECT_EQ(page.text("brew-clean").toStdString(), "Clean up (12MB)");
    EXPECT_FALSE(page.item("brew-uninstall")->isEnabled());

    // A description with markup shows as the text it is.
    ASSERT_TRUE(wait_until([&] { return page.item("brew-desc:1") != nullptr; }));
    // Markup in a description stays literal. The item's textFormat is PlainText, so the tags and
    // the entity appear as typed rather than rendered.
    EXPECT_EQ(page.text("brew-desc:1"), "YAML <b>parser</b> &amp; emitter");
    EXPECT_EQ(page.item("brew-desc:1")->property("textFormat").toInt(), int(Qt::PlainText));

    // Rows are sorted by name across formulae and casks, so index 2 is wget.
    page.click("brew-check:2");  // the list is by name: firefox, libyaml, wget
    ASSERT_TRUE(wait_until([&] { return page.text("brew-selected") == "1 selected"; }));
    EXPECT_EQ(page.text("brew-uninstall"), "Uninstall 1");
    page.shot("page-homebrew");
    // Shoots at a smaller size, then restores the standard size so that later clicks land on the
    // same layout.
    tovel::testing::show_and_wait(page.window.get(), 880, 560);
    page.shot("page-homebrew-small");
    tovel::testing::show_and_wait(page.window.get(), 1200, 760);

    page.click("brew-uninstall");
    ASSERT_TRUE(wait_until([&] { return page.shown("brew-confirm-ok"); }));
    page.shot("page-homebrew-confirm");
    page.click("brew-confirm-ok");
    ASSERT_TRUE(wait_until([&] { return page.shown("brew-running"); }));
    // The output streams in while the action runs.
    ASSERT_TRUE(wait_until([&] { return page.text("brew-job-line") == "Uninstalling wget"; }));
    page.shot("page-homebrew-running");
    // Creating the go file lets the blocked uninstall exit. With no fail file it succeeds, so the
    // result reads finished and Terminal is not offered.
    test::write_file(page.prefix / "go", "");
    ASSERT_TRUE(wait_until([&] { return page.shown("brew-result") && !page.view()->scanning(); }));
    EXPECT_EQ(page.text("brew-result-title"), "Uninstall of 1 package finished");
    EXPECT_FALSE(page.shown("brew-term"));
    // The page puts -- before package names, which the log shows as "uninstall -- wget".
    EXPECT_NE(test::read_file(page.log).find("uninstall -- wget\n"), std::string::npos);
    // The selection is emptied once the job ends.
    EXPECT_EQ(page.text("brew-selected"), "0 selected");
    page.click("brew-dismiss");
    EXPECT_TRUE(wait_until([&] { return !page.shown("brew-result"); }));
}

// The check box of the docker formula ticks that row alone, not the docker app beside it.
TEST(HomebrewPage, ACheckBoxTicksOneKindOfAName) {
    // One formula and one cask both named docker. The formula is listed first, at index 0.
    BrewPage page(true, R"({"formulae":[
 {"name":"docker","desc":"Container client","versions":{"stable":"27.0"},
  "installed":[{"version":"27.0","installed_on_request":true}],"outdated":false}],
 "casks":[{"token":"docker","desc":"Docker Desktop","version":"4.33","installed":"4.33","outdated":false}]})");
    page.click("brew-scan");
    ASSERT_TRUE(wait_until([&] { return page.item("brew-check:1") != nullptr && !page.view()->scanning(); }));
    EXPECT_EQ(page.text("brew-desc:0"), "Container client");  // the formula first
    page.click("brew-check:0");
    ASSERT_TRUE(wait_until([&] { return page.text("brew-selected") == "1 selected"; }));
    EXPECT_EQ(page.text("brew-uninstall"), "Uninstall 1");
    // Only the clicked row is checked, which shows that selection is keyed by kind as well as by
    // name.
    EXPECT_TRUE(page.item("brew-check:0")->property("checked").toBool());
    EXPECT_FALSE(page.item("brew-check:1")->property("checked").toBool());
}

// An action that never ends shows its running time and a Stop; Stop ends brew and the page
// answers that it was stopped, offering no password line and no Terminal. One that fails offers both.
TEST(HomebrewPage, StopEndsAnActionThatHangs) {
    BrewPage page(true);
    page.click("brew-scan");
    ASSERT_TRUE(wait_until([&] { return page.item("brew-check:2") != nullptr && !page.view()->scanning(); }));
    page.click("brew-check:2");
    ASSERT_TRUE(wait_until([&] { return page.text("brew-selected") == "1 selected"; }));
    page.click("brew-uninstall");
    ASSERT_TRUE(wait_until([&] { return page.shown("brew-confirm-ok"); }));
    page.click("brew-confirm-ok");
    // Waits for the pid file to end in a newline, so the pid is whole, and for Stop to appear
    // while the job hangs.
    ASSERT_TRUE(wait_until([&] {
        return fs::exists(page.pid) && test::read_file(page.pid).ends_with('\n') && page.shown("brew-job-stop");
    }));
    EXPECT_FALSE(page.text("brew-job-elapsed").isEmpty());
    const pid_t brew = std::stoi(test::read_file(page.pid));

    page.click("brew-job-stop");
    ASSERT_TRUE(wait_until([&] { return page.shown("brew-result") && !page.view()->running(); }));
    // Stop must end the brew process itself. kill with signal 0 only tests whether the pid still
    // exists, and the loop waits until it no longer does.
    EXPECT_TRUE(wait_until([&] { return ::kill(brew, 0) != 0; })) << "brew still runs";
    // A stopped job offers neither a password line nor Terminal, unlike the failed job below.
    EXPECT_EQ(page.text("brew-result-title"), "Uninstall of 1 package stopped");
    EXPECT_FALSE(page.shown("brew-term"));
    EXPECT_FALSE(page.shown("brew-password"));
    EXPECT_FALSE(page.shown("brew-running"));

    // A failure offers Terminal; with no terminal to run it in, the result says so.
    ASSERT_TRUE(wait_until([&] { return !page.view()->scanning(); }));
    // Writing go before the second uninstall lets it run straight through; the fail file makes it
    // exit non-zero.
    test::write_file(page.prefix / "go", "");
    test::write_file(page.prefix / "fail", "");
    page.click("brew-check:2");
    ASSERT_TRUE(wait_until([&] { return page.text("brew-selected") == "1 selected"; }));
    page.click("brew-uninstall");
    ASSERT_TRUE(wait_until([&] { return page.shown("brew-confirm-ok"); }));
    page.click("brew-confirm-ok");
    ASSERT_TRUE(wait_until([&] { return page.shown("brew-term") && !page.view()->scanning(); }));
    EXPECT_EQ(page.text("brew-result-title"), "Uninstall of 1 package didn't finish");
    EXPECT_TRUE(page.shown("brew-password"));
    EXPECT_FALSE(page.shown("brew-term-error"));
    {
        // TMPDIR points at the prefix and PATH at a path nothing in this test creates, so no
        // terminal program can be found. Both are restored when the block ends.
        test::ScopedEnv tmpdir("TMPDIR", page.prefix.path().string());
        test::ScopedEnv no_terminal("PATH", (page.prefix / "empty").string());
        page.click("brew-term");
        ASSERT_TRUE(wait_until([&] { return page.shown("brew-term-error"); }));
    }
    EXPECT_EQ(page.text("brew-term-error"), "Could not open Terminal (no terminal emulator is installed).");
}

// Homebrew installed or removed while the app runs: the start view follows on the next showing
// or scan, without waiting for anything else to redraw it.
TEST(HomebrewPage, TheStartViewFollowsBrewComingAndGoing) {
    // Starts with no brew, then writes one that only exits 1. Calling shown() alone brings back
    // Homebrew Manager, so a failing brew file is still enough for the installed view.
    BrewPage page(false);
    EXPECT_EQ(page.text("brew-title"), "Homebrew isn't installed");
    test::write_script(page.prefix / "bin/brew", "exit 1\n");
    page.view()->shown();
    EXPECT_TRUE(wait_until([&] { return page.text("brew-title") == "Homebrew Manager"; }));
    EXPECT_TRUE(page.shown("brew-scan"));

    // Removing brew and pressing Scan returns the page to the absent view, with an error line and
    // no Scan button.
    fs::remove(page.prefix / "bin/brew");
    page.click("brew-scan");
    EXPECT_TRUE(wait_until([&] { return page.text("brew-title") == "Homebrew isn't installed"; }));
    EXPECT_TRUE(wait_until([&] { return page.text("brew-error") == "Homebrew isn't installed on this Mac."; }));
    EXPECT_FALSE(page.shown("brew-scan"));
}

// The main road with the keys alone: scan, the arrows down the list, Space ticks a formula,
// Uninstall, the confirmation (which opens on Cancel), and Dismiss once it has run.
TEST(HomebrewPage, TheKeysAlone) {
    BrewPage page(true);
    // True only when the named item exists and holds active focus; a missing item counts as not
    // focused.
    const auto focused = [&](const QString& name) { return page.item(name) && page.item(name)->hasActiveFocus(); };
    ASSERT_TRUE(page.tab_to("brew-scan"));
    page.press_key(Qt::Key_Space);
    ASSERT_TRUE(wait_until([&] { return page.item("brew-check:2") != nullptr && !page.view()->scanning(); }));

    // Tab goes in reading order: the header, the filter, the actions, then the list.
    ASSERT_TRUE(page.tab_to("brew-rescan"));
    // Each Tab press must land on the next name in this order, ending on the first list row.
    for (const char* name : {"brew-filter", "brew-upall", "brew-auto", "brew-clean", "brew-check:0"}) {
        page.press_key(Qt::Key_Tab);
        EXPECT_TRUE(focused(name)) << name;
    }
    ASSERT_TRUE(page.tab_to("brew-check:0"));
    // Down moves focus from row to row within the list; Space on row 2 ticks wget.
    page.press_key(Qt::Key_Down);
    EXPECT_TRUE(focused("brew-check:1"));
    page.press_key(Qt::Key_Down);
    ASSERT_TRUE(focused("brew-check:2"));
    page.press_key(Qt::Key_Space);  // wget
    ASSERT_TRUE(wait_until([&] { return page.text("brew-selected") == "1 selected"; }));
    page.shot("page-homebrew-keys");

    ASSERT_TRUE(page.tab_to("brew-uninstall"));
    page.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return page.shown("brew-confirm-ok"); }));
    // The confirmation opens with focus on Cancel, so Return must be pressed on OK deliberately.
    EXPECT_TRUE(wait_until([&] { return focused("brew-confirm-cancel"); }));
    ASSERT_TRUE(page.tab_to("brew-confirm-ok", 3));
    page.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return page.text("brew-job-line") == "Uninstalling wget"; }));
    test::write_file(page.prefix / "go", "");
    ASSERT_TRUE(wait_until([&] { return page.shown("brew-result") && !page.view()->scanning(); }));
    EXPECT_EQ(page.text("brew-result-title"), "Uninstall of 1 package finished");
    EXPECT_NE(test::read_file(page.log).find("uninstall -- wget\n"), std::string::npos);

    // Dismiss is reached and pressed by keys as well, closing the result.
    ASSERT_TRUE(page.tab_to("brew-dismiss"));
    page.press_key(Qt::Key_Return);
    EXPECT_TRUE(wait_until([&] { return !page.shown("brew-result"); }));
}
