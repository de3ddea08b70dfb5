#include <gtest/gtest.h>

#include <QQuickWindow>

#include "app_test_support.hpp"
#include "frame/app.hpp"
#include "frame/shell.hpp"
#include "pages/services/services.hpp"
#include "test_support.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using tovel::testing::find_item;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

// The page reads the user's own agents (the folders for all users do not exist here) through
// fake launchctl and plutil; removing one asks first.
TEST(ServicesPage, ListsAgentsAndRemovesOneAfterAsking) {
    test::TempDir dir;
    test::ScopedEnv home_env{"HOME", (dir / "home").string()};
    const fs::path agents = dir / "home/Library/LaunchAgents";
    fs::create_directories(dir / "home/.Trash");
    tools::set_override(tools::launchctl, test::write_script(dir / "launchctl", R"(
case "$1" in list) printf 'PID\tStatus\tLabel\n12\t0\torg.run.agent\n' ;; esac
)").string());
    tools::set_override(tools::ps, test::write_script(dir / "ps", "true\n").string());
    tools::set_override(tools::plutil, test::write_script(dir / "plutil", R"(
v=$(grep -m1 "^$2=" "$6") || exit 1
printf '%s\n' "${v#*=}"
)").string());
    test::write_file(dir / "bin/prog", "");
    test::write_file(agents / "run.plist", "Label=org.run.agent\nProgram=" + (dir / "bin/prog").string() + "\nRunAtLoad=true\n");
    test::write_file(agents / "gone.plist", "Label=org.gone.agent\nProgram=" + (dir / "bin/missing").string() + "\n");

    tovel::testing::PageRoad road;
    road.open_window();
    auto* application = road.app();
    application->set_page(app::Page::Services);
    auto* view = qobject_cast<views::services::ServicesView*>(application->view_slot(app::Page::Services));
    ASSERT_NE(view, nullptr);
    const auto item = [&](const char* name) { return road.item(QString::fromLatin1(name)); };
    const auto text = [&](const char* name) { return road.text(QString::fromLatin1(name)); };
    const auto click = [&](const char* name) { road.click(QString::fromLatin1(name)); };

    ASSERT_TRUE(wait_until([&] { return view->listed() && !view->busy(); }, 60000));
    EXPECT_EQ(text("sv-summary"), "2 background services from other apps \u00B7 1 running \u00B7 1 broken \u00B7 0 disabled");
    EXPECT_TRUE(item("sv-banner")->isVisible());
    ASSERT_TRUE(wait_until([&] { return item("sv-remove:0") != nullptr; }));
    EXPECT_EQ(item("sv-stop:0"), nullptr);  // the broken one comes first and offers Remove alone
    EXPECT_NE(item("sv-stop:1"), nullptr);
    EXPECT_FALSE(item("sv-lock:1")->isVisible());
    road.shot("page-services");
    tovel::testing::show_and_wait(road.window.get(), 880, 560);
    road.shot("page-services-small");
    tovel::testing::show_and_wait(road.window.get(), 1200, 760);

    click("sv-remove:0");
    ASSERT_TRUE(wait_until([&] { return item("sv-confirm-ok") && item("sv-confirm-ok")->isVisible(); }));
    EXPECT_TRUE(fs::exists(agents / "gone.plist"));
    click("sv-confirm-ok");
    ASSERT_TRUE(wait_until([&] { return !fs::exists(agents / "gone.plist") && !view->busy(); }, 60000));
    EXPECT_TRUE(wait_until([&] { return !item("sv-banner")->isVisible(); }));

    click("sv-filter:1");
    EXPECT_TRUE(wait_until([&] { return text("sv-empty") == "No broken services. Every service's program is still there."; }));

    road.close_window();
    tools::clear_overrides();
}
