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

// Five installed apps in the home's Applications folder and one removed app's files in its Library.
TEST(LeftoversPage, IntroductionScanAndResults) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    for (int i = 0; i < 5; ++i) {
        const std::string id = "com.installed.app" + std::to_string(i);
        test::write_file(home / ("Applications/App" + std::to_string(i) + ".app/Contents/Info.plist"), id);
    }
    // plutil answers with the bundle id the fake Info.plist holds; Spotlight finds nothing here.
    tools::set_override(tools::plutil, test::write_script(home / "bin/plutil", "cat \"$6\"\n").string());
    tools::set_override(tools::mdfind, test::write_script(home / "bin/mdfind", "sleep 0.5\n").string());
    for (const char* f : {"Caches/org.removed.editor/a", "Preferences/org.removed.editor.plist",
                          "Application Support/org.removed.editor/b", "Logs/org.removed.editor/c",
                          "HTTPStorages/org.removed.editor/d"})
        test::write_file(home / ("Library/" + std::string(f)), std::string(4096, 'x'));

    tovel::testing::PageRoad road;
    road.open_window();
    auto* application = road.app();
    application->set_page(app::Page::Leftovers);
    auto* view = qobject_cast<views::leftovers::LeftoversView*>(application->view_slot(app::Page::Leftovers));
    ASSERT_NE(view, nullptr);
    const auto item = [&](const char* name) { return road.item(QString::fromLatin1(name)); };
    const auto text = [&](const char* name) { return road.text(QString::fromLatin1(name)).toStdString(); };
    const auto click = [&](const char* name) { road.click(QString::fromLatin1(name)); };

    EXPECT_FALSE(view->scanning());  // nothing runs before the user asks
    EXPECT_EQ(text("lo-title"), "Find leftovers of deleted apps");
    click("lo-scan");
    ASSERT_TRUE(wait_until([&] { return view->scanning(); }));
    EXPECT_EQ(text("lo-title"), "Looking for leftovers\u2026");
    ASSERT_TRUE(wait_until([&] { return view->showResults(); }, 10000)) << text("lo-hero-message");
    ASSERT_TRUE(wait_until([&] { return item("lo-row:0") != nullptr; }));
    EXPECT_EQ(view->leftovers()->size(), 1u);
    EXPECT_NE(text("lo-paths:0").find(" and 2 more"), std::string::npos);
    EXPECT_TRUE(item("lo-recent:0")->isVisible());  // just written: used recently, not ticked
    EXPECT_FALSE(item("lo-trash")->isEnabled());
    road.shot("page-leftovers");
    tovel::testing::show_and_wait(road.window.get(), 880, 560);
    road.shot("page-leftovers-small");
    tovel::testing::show_and_wait(road.window.get(), 1200, 760);
    click("lo-check:0");
    ASSERT_TRUE(wait_until([&] { return item("lo-trash")->isEnabled(); }));
    click("lo-trash");
    ASSERT_TRUE(wait_until([&] { return item("lo-confirm-cancel") && item("lo-confirm-cancel")->isVisible(); }));
    click("lo-confirm-cancel");
    EXPECT_FALSE(view->moving());

    road.close_window();
    tools::clear_overrides();
}
