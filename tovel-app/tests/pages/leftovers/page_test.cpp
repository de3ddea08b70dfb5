/*
 * Drives the Leftovers page through a real window (PageRoad) against a temporary HOME whose
 * Library holds written files, with plutil and mdfind replaced by small shell scripts. Each test
 * sets HOME, installs the same five apps through install_five_apps, points mdfind at a script,
 * then opens the window, switches to the Leftovers page and casts its view before scanning. The
 * tests check what the scan lists and ticks, then drive it by mouse or keys: moving to the Trash
 * through the confirmation, Tab order after a rescan, and how each form of Spotlight line decides
 * whether a group can be offered.
 */
#include <gtest/gtest.h>

#include <QQuickWindow>

#include "app_test_support.hpp"
#include "frame/app.hpp"
#include "frame/shell.hpp"
#include "pages/leftovers/leftovers.hpp"
#include "test_support.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using tovel::testing::find_item;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

// Five installed apps in the home's Applications folder; plutil answers with the bundle id each
// fake Info.plist holds.
void install_five_apps(const fs::path& home) {
    // App0 to App4 each get an Info.plist holding only a bare identifier, com.installed.app0 to
    // com.installed.app4, so none of the leftovers written below belongs to them.
    for (int i = 0; i < 5; ++i)
        test::write_file(home / ("Applications/App" + std::to_string(i) + ".app/Contents/Info.plist"),
                         "com.installed.app" + std::to_string(i));
    // The fake prints the file named by its sixth argument, so plutil's answer is the whole
    // Info.plist, that is the bare identifier; it relies on the plist path arriving in that
    // position.
    tools::set_override(tools::plutil, test::write_script(home / "bin/plutil", "cat \"$6\"\n").string());
}

}  // namespace

// Five installed apps in the home's Applications folder and one removed app's files in its Library.
TEST(LeftoversPage, IntroductionScanAndResults) {
    test::TempDir home;
    // HOME points at the temporary folder, so the scan reads this Library and this Applications
    // folder.
    test::ScopedEnv home_env("HOME", home.path().string());
    install_five_apps(home.path());
    // Spotlight finds one of them.
    tools::set_override(tools::mdfind, test::write_script(home / "bin/mdfind", "sleep 0.5\necho '/Applications/App0.app   kMDItemCFBundleIdentifier = com.installed.app0'\n").string());
    // All five paths carry org.removed.editor, so they form one group and one row, whose path line
    // counts the ones it does not name (" and 2 more").
    for (const char* f : {"Caches/org.removed.editor/a", "Preferences/org.removed.editor.plist",
                          "Application Support/org.removed.editor/b", "Logs/org.removed.editor/c",
                          "HTTPStorages/org.removed.editor/d"})
        test::write_file(home / ("Library/" + std::string(f)), std::string(4096, 'x'));

    tovel::testing::PageRoad road;
    road.open_window();
    auto* application = road.app();
    application->set_page(app::Page::Leftovers);
    // view_slot gives a QObject; the cast is null if the page holds no LeftoversView, which the
    // ASSERT stops at before any use.
    auto* view = qobject_cast<views::leftovers::LeftoversView*>(application->view_slot(app::Page::Leftovers));
    ASSERT_NE(view, nullptr);
    const auto item = [&](const char* name) { return road.item(QString::fromLatin1(name)); };
    const auto text = [&](const char* name) { return road.text(QString::fromLatin1(name)).toStdString(); };
    const auto click = [&](const char* name) { road.click(QString::fromLatin1(name)); };

    // Opening the page starts nothing; the scan waits for lo-scan.
    EXPECT_FALSE(view->scanning());  // nothing runs before the user asks
    EXPECT_EQ(text("lo-title"), "Find leftovers of deleted apps");
    click("lo-scan");
    // The fake mdfind sleeps half a second, which keeps the scan running long enough for the
    // "Looking for leftovers" title to be seen.
    ASSERT_TRUE(wait_until([&] { return view->scanning(); }));
    EXPECT_EQ(text("lo-title"), "Looking for leftovers\u2026");
    ASSERT_TRUE(wait_until([&] { return view->showResults(); })) << text("lo-hero-message");
    ASSERT_TRUE(wait_until([&] { return item("lo-row:0") != nullptr; }));
    // One row: org.removed.editor, since App0 to App4 are installed and Spotlight names only App0.
    EXPECT_EQ(view->leftovers()->size(), 1u);
    EXPECT_NE(text("lo-paths:0").find(" and 2 more"), std::string::npos);
    // The files were written moments ago, so the row is marked recent and left unticked; with
    // nothing ticked the Trash button stays off.
    EXPECT_TRUE(item("lo-recent:0")->isVisible());  // just written: used recently, not ticked
    EXPECT_FALSE(item("lo-trash")->isEnabled());
    road.shot("page-leftovers");
    tovel::testing::show_and_wait(road.window.get(), 880, 560);
    road.shot("page-leftovers-small");
    // Back to the larger size before the clicks below, after the two screenshots.
    tovel::testing::show_and_wait(road.window.get(), 1200, 760);
    click("lo-check:0");
    ASSERT_TRUE(wait_until([&] { return item("lo-trash")->isEnabled(); }));
    click("lo-trash");
    ASSERT_TRUE(wait_until([&] { return item("lo-confirm-cancel") && item("lo-confirm-cancel")->isVisible(); }));
    // Cancel closes the confirmation before anything starts, so the view never enters its moving
    // state.
    click("lo-confirm-cancel");
    EXPECT_FALSE(view->moving());

    road.close_window();
    // This test holds no ToolsReset, so it clears its overrides by hand before the temporary home
    // goes.
    tools::clear_overrides();
}

// Keys alone: scan, tick the recent app's files and untick the old one's, move the ticked ones to
// the Trash through the confirmation (Escape first leaves everything in place).
TEST(LeftoversPage, KeysScanTickAndMoveToTheTrash) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    test::ScopedEnv data_env("XDG_DATA_HOME", std::nullopt);
    test::ToolsReset reset;
    install_five_apps(home.path());
    tools::set_override(tools::mdfind, test::write_script(home / "bin/mdfind", "echo '/Applications/App0.app   kMDItemCFBundleIdentifier = com.installed.app0'\n").string());
    // Two fresh files of org.removed.editor, 8192 bytes together: one unticked row, above the old
    // one as the larger.
    for (const char* f : {"Caches/org.removed.editor/a", "Logs/org.removed.editor/c"})
        test::write_file(home / ("Library/" + std::string(f)), std::string(4096, 'x'));
    const fs::path old_prefs = home / "Library/Preferences/org.old.tool.plist";
    test::write_file(old_prefs, "x");
    // An old time, so org.old.tool's row is preticked: "1 selected" below.
    test::set_mtime(old_prefs, 1'600'000'000);

    tovel::testing::PageRoad road;
    road.open_window();
    road.app()->set_page(app::Page::Leftovers);
    auto* view = qobject_cast<views::leftovers::LeftoversView*>(road.app()->view_slot(app::Page::Leftovers));
    ASSERT_NE(view, nullptr);
    const auto text = [&](const char* name) { return road.text(QString::fromLatin1(name)).toStdString(); };
    const auto focused = [&](const char* name) {
        QQuickItem* i = road.item(QString::fromLatin1(name));
        return i && i->hasActiveFocus();
    };

    ASSERT_TRUE(road.tab_to("lo-scan"));
    road.press_key(Qt::Key_Space);
    // Waiting for lo-check:1 makes sure both rows are built before any key reaches them.
    ASSERT_TRUE(wait_until([&] { return view->showResults() && road.item("lo-check:1"); })) << text("lo-hero-message");
    ASSERT_EQ(view->leftovers()->size(), 2u);
    EXPECT_EQ(text("lo-selected").substr(0, 10), "1 selected");  // the old app's file only

    // Reading order: rescan, then the first row's box and button; Down moves to the next row.
    ASSERT_TRUE(road.tab_to("lo-rescan"));
    ASSERT_TRUE(road.tab_to("lo-check:0", 1));
    // Space ticks row 0 (org.removed.editor): 1 + 1 gives "2 selected".
    road.press_key(Qt::Key_Space);
    ASSERT_TRUE(wait_until([&] { return text("lo-selected").starts_with("2 selected"); }));
    road.press_key(Qt::Key_Down);
    ASSERT_TRUE(focused("lo-check:1"));
    // Space on row 1 unticks org.old.tool: back to "1 selected", now the removed editor's.
    road.press_key(Qt::Key_Space);
    ASSERT_TRUE(wait_until([&] { return text("lo-selected").starts_with("1 selected"); }));
    EXPECT_FALSE(road.item("lo-check:1")->property("checked").toBool());
    road.press_key(Qt::Key_Up);
    EXPECT_TRUE(focused("lo-check:0"));
    EXPECT_TRUE(road.item("lo-check:0")->property("checked").toBool());

    ASSERT_TRUE(road.tab_to("lo-trash"));
    // Return on the Trash button opens the confirmation with Cancel focused, so a stray Return or
    // Escape moves nothing.
    road.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return road.shown("lo-confirm-cancel"); }));
    EXPECT_EQ(text("lo-confirm-title"), "Move leftovers of 1 app(s) to the Trash?");
    EXPECT_TRUE(focused("lo-confirm-cancel"));
    road.press_key(Qt::Key_Escape);
    ASSERT_TRUE(wait_until([&] { return !road.shown("lo-confirm-cancel"); }));
    EXPECT_FALSE(view->moving());
    ASSERT_TRUE(road.tab_to("lo-trash"));
    road.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return road.shown("lo-confirm-ok"); }));
    ASSERT_TRUE(road.tab_to("lo-confirm-ok", 1));
    // Confirming moves the ticked group's two folders, Caches and Logs, hence "Moved 2 item(s)";
    // the unticked old preferences stay and remain the only row.
    road.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return !view->moving() && text("lo-message") == "Moved 2 item(s) to the Trash."; }))
        << text("lo-message");
    EXPECT_FALSE(fs::exists(home / "Library/Caches/org.removed.editor"));
    EXPECT_FALSE(fs::exists(home / "Library/Logs/org.removed.editor"));
    EXPECT_TRUE(fs::exists(old_prefs));
    EXPECT_EQ(view->leftovers()->size(), 1u);
    road.close_window();
}

// A rescan that finds a bigger leftover puts a row made after the others at the top; Tab still
// goes in screen order, a row at a time: rescan, each row, the footer's button, and Shift+Tab back
// the same way. Right reaches a row's Finder button.
TEST(LeftoversPage, TabFollowsTheScreenAfterARescan) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    test::ScopedEnv data_env("XDG_DATA_HOME", std::nullopt);
    test::ToolsReset reset;
    install_five_apps(home.path());
    tools::set_override(tools::mdfind, test::write_script(home / "bin/mdfind", "echo '/Applications/App0.app   kMDItemCFBundleIdentifier = com.installed.app0'\n").string());
    // Old files only: every row is ticked, so the footer's button takes the focus too.
    const auto leftover = [&](const std::string& id, std::size_t size) {
        const fs::path file = home / ("Library/Preferences/" + id + ".plist");
        test::write_file(file, std::string(size, 'x'));
        // An old time makes each of these rows ticked, which enables the footer's Trash button and
        // puts it in the Tab order.
        test::set_mtime(file, 1'600'000'000);
    };
    leftover("org.mid.tool", 40000);
    leftover("org.small.tool", 4000);

    tovel::testing::PageRoad road;
    road.open_window();
    road.app()->set_page(app::Page::Leftovers);
    auto* view = qobject_cast<views::leftovers::LeftoversView*>(road.app()->view_slot(app::Page::Leftovers));
    ASSERT_NE(view, nullptr);
    view->startScan();
    // On failure, prints the row count and both messages to show where the scan stopped.
    ASSERT_TRUE(wait_until([&] { return view->showResults() && !view->scanning() && road.item("lo-check:1"); }))
        << (view->leftovers() ? view->leftovers()->size() : 0) << " " << road.text("lo-message").toStdString() << road.text("lo-hero-message").toStdString();
    // Ten times the middle one: after the rescan this row is made last yet sorts first, as the
    // next ASSERT checks.
    leftover("org.big.tool", 400000);
    view->startScan();
    ASSERT_TRUE(wait_until([&] { return !view->scanning() && view->leftovers() && view->leftovers()->size() == 3u && road.item("lo-check:2"); }));
    ASSERT_EQ(view->leftovers()->front().bundle_id, "org.big.tool");
    ASSERT_TRUE(wait_until([&] { return road.item("lo-trash")->isEnabled(); }));

    const auto focused = [&](const char* name) {
        QQuickItem* i = road.item(QString::fromLatin1(name));
        return i && i->hasActiveFocus();
    };
    ASSERT_TRUE(road.tab_to("lo-rescan"));
    // Forward from rescan: each row's box in screen order, 0 to 2, then the footer's button.
    for (const char* name : {"lo-check:0", "lo-check:1", "lo-check:2", "lo-trash"}) {
        road.press_key(Qt::Key_Tab);
        EXPECT_TRUE(focused(name)) << name;
    }
    // Shift+Tab walks the same stops backwards, ending on rescan.
    for (const char* name : {"lo-check:2", "lo-check:1", "lo-check:0", "lo-rescan"}) {
        road.press_key(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(focused(name)) << name;
    }
    road.press_key(Qt::Key_Tab);
    // One Tab from rescan lands on row 0's box; Right moves along the row to its Finder button.
    road.press_key(Qt::Key_Right);
    EXPECT_TRUE(focused("lo-reveal:0"));
    road.close_window();
}

// One.app is known only to Spotlight, and its files are old enough to be ticked. Spotlight's reply
// in its one form keeps them out of the list; a line in any other form offers no group: each row
// says why, nothing can be ticked and nothing moves, and the page says Spotlight could not be
// searched. Each rescan's rows say that scan's reason.
TEST(LeftoversPage, SpotlightLinesInAnotherFormOfferNoGroup) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    test::ScopedEnv data_env("XDG_DATA_HOME", std::nullopt);
    test::ToolsReset reset;
    install_five_apps(home.path());
    const fs::path reply = home / "bin/reply", calls = home / "bin/calls";
    // Each run appends a newline to calls, then prints whatever reply holds; the size of calls in
    // bytes counts the runs.
    tools::set_override(tools::mdfind, test::write_script(home / "bin/mdfind", "echo >> '" + calls.string() +
                                                                                   "'\ncat '" + reply.string() + "'\n")
                                           .string());
    std::vector<fs::path> one;
    for (const char* f : {"Caches/com.one.a/c", "Application Support/com.one.a/s", "Preferences/org.gone.app.plist"}) {
        const fs::path file = home / ("Library/" + std::string(f));
        test::write_file(file, std::string(4096, 'x'));
        test::set_mtime(file, 1'600'000'000);
        // The folder's time is set too, since writing the file left the folder fresh; these paths
        // are kept in one to check at the end that they survive.
        if (file.parent_path().filename() != "Preferences") {
            test::set_mtime(file.parent_path(), 1'600'000'000);
            one.push_back(file);
        }
    }

    using tovel::leftovers::SPOTLIGHT_APP_UNREAD, tovel::leftovers::SPOTLIGHT_UNREADABLE;
    const std::string line = "/Elsewhere/One.app   kMDItemCFBundleIdentifier = ";
    // why is the reason the pages show; with none, the line is read and One.app counts as
    // installed, so com.one.a stays off the list.
    const struct {
        const char* what;
        std::string reply;
        std::optional<std::string_view> why;  // none: read
    } replies[] = {
        {"single quotes", line + "'com.one.a'", SPOTLIGHT_APP_UNREAD},
        {"a bare identifier", line + "com.one.a", std::nullopt},
        {"two identifiers on one line", line + "com.one.b   kMDItemCFBundleIdentifier = com.one.a", SPOTLIGHT_UNREADABLE},
        {"a quoted identifier", line + "\"com.one.a\"", std::nullopt},
        {"a tab after =", "/Elsewhere/One.app   kMDItemCFBundleIdentifier =\tcom.one.a", SPOTLIGHT_UNREADABLE},
        {"punctuation kept", line + "com.one.a,", SPOTLIGHT_APP_UNREAD},
        {"a lower-case key", "/Elsewhere/One.app   kmditemcfbundleidentifier = com.one.a", SPOTLIGHT_UNREADABLE},
        {"odd spacing", "/Elsewhere/One.app   kMDItemCFBundleIdentifier  =  com.one.a", SPOTLIGHT_UNREADABLE},
    };

    tovel::testing::PageRoad road;
    road.open_window();
    road.app()->set_page(app::Page::Leftovers);
    auto* view = qobject_cast<views::leftovers::LeftoversView*>(road.app()->view_slot(app::Page::Leftovers));
    ASSERT_NE(view, nullptr);
    const auto text = [&](const std::string& name) { return road.text(QString::fromStdString(name)).toStdString(); };
    for (std::size_t n = 0; n < std::size(replies); ++n) {
        const auto& r = replies[n];
        SCOPED_TRACE(r.what);
        // Every reply starts with App0's line in the accepted form; only the second line varies by
        // case.
        test::write_file(reply, "/Applications/App0.app   kMDItemCFBundleIdentifier = com.installed.app0\n" + r.reply + "\n");
        // The first pass uses the introduction's button; after results are shown only rescan is
        // there.
        road.click(QString::fromLatin1(n == 0 ? "lo-scan" : "lo-rescan"));
        const QString last = QString::fromLatin1(r.why ? "lo-row:1" : "lo-row:0");
        // The run count must reach n + 1 (three bytes after the third scan), so rows left from the
        // previous scan are never read as this one's.
        ASSERT_TRUE(wait_until([&] {
            return fs::exists(calls) && test::read_file(calls).size() == n + 1 && !view->scanning() &&
                   view->showResults() && road.item(last);
        })) << text("lo-hero-message");
        std::set<std::string> ids;
        for (const auto& l : *view->leftovers()) ids.insert(l.bundle_id);
        // Read whole: only org.gone.app is listed, ticked, with no reason, and the Trash button is
        // on.
        if (!r.why) {
            EXPECT_EQ(ids, std::set<std::string>{"org.gone.app"});
            EXPECT_EQ(view->selected(), std::set<std::string>{"org.gone.app"});
            EXPECT_EQ(text("lo-reason:0"), "");
            EXPECT_TRUE(road.item("lo-trash")->isEnabled());
            continue;
        }
        // Not read: One.app's group is listed as well, and the page's message names the reason.
        EXPECT_EQ(ids, (std::set<std::string>{"org.gone.app", "com.one.a"}));
        EXPECT_EQ(text("lo-message"), views::leftovers::spotlight_line(*r.why));
        for (int i = 0; i < 2; ++i) {
            const std::string at = ":" + std::to_string(i);
            EXPECT_EQ(text("lo-reason" + at), views::leftovers::unknown_owner(*r.why));
            // Nothing to tick, and asked all the same, it ticks nothing.
            EXPECT_FALSE(road.shown(QString::fromStdString("lo-check" + at)));
            // Toggling a row without a box is ignored, so the selection stays empty and the Trash
            // button stays off.
            view->toggle(i);
        }
        EXPECT_TRUE(view->selected().empty());
        EXPECT_FALSE(road.item("lo-trash")->isEnabled());
    }
    // No case moved any of One.app's files.
    for (const auto& f : one) EXPECT_TRUE(fs::exists(f)) << f;
    road.close_window();
}
