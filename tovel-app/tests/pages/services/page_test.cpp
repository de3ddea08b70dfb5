#include <gtest/gtest.h>

#include <QQuickWindow>

#include <fstream>
#include <sstream>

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

namespace {

// A process that still runs: listed and not a zombie waiting for its parent.
bool runs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// The user's own agents (the folders for all users do not exist here), read through fake
// launchctl and plutil: one that runs and one whose program is gone.
struct Agents {
    test::TempDir dir;
    test::ToolsReset reset;
    test::ScopedEnv home_env{"HOME", (dir / "home").string()};
    const fs::path agents = dir / "home/Library/LaunchAgents";

    Agents() {
        fs::create_directories(dir / "home/.Trash");
        tools::set_override(tools::launchctl, test::write_script(dir / "launchctl", R"(
case "$1" in list) printf 'PID\tStatus\tLabel\n12\t0\torg.run.agent\n' ;; esac
)").string());
        tools::set_override(tools::ps, test::write_script(dir / "ps", "true\n").string());
        tools::set_override(tools::plutil, test::write_script(dir / "plutil", test::PLUTIL_KEY_VALUES).string());
        test::write_file(dir / "bin/prog", "");
        test::write_file(agents / "run.plist", "Label=org.run.agent\nProgram=" + (dir / "bin/prog").string() + "\nRunAtLoad=true\n");
        test::write_file(agents / "gone.plist", "Label=org.gone.agent\nProgram=" + (dir / "bin/missing").string() + "\n");
    }
};

}  // namespace

// Removing a service asks first.
TEST(ServicesPage, ListsAgentsAndRemovesOneAfterAsking) {
    Agents fake;
    const fs::path& agents = fake.agents;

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
}

// Keys alone: a service's Stop waits on a tool that never answers (as the administrator prompt
// left open would): its time and a Stop show, Stop ends the tool with its children, and the page
// answers; then the broken service is removed through the confirmation.
TEST(ServicesPage, KeysStopAHangingActionAndRemoveAService) {
    Agents fake;
    const fs::path dir = fake.dir.path();
    const fs::path& agents = fake.agents;
    // The first bootout (the Stop) hangs in a child of its own; the removal's later one answers.
    const fs::path pids = dir / "pids";
    tools::set_override(tools::launchctl, test::write_script(dir / "launchctl", R"(
case "$1" in
  list) printf 'PID\tStatus\tLabel\n12\t0\torg.run.agent\n' ;;
  bootout)
    [ -e ')" + pids.string() + R"(' ] && exit 0
    sleep 600 &
    echo "$$ $!" > ')" + pids.string() + R"('
    wait ;;
esac
)").string());

    tovel::testing::PageRoad road;
    road.open_window();
    road.app()->set_page(app::Page::Services);
    auto* view = qobject_cast<views::services::ServicesView*>(road.app()->view_slot(app::Page::Services));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(wait_until([&] { return view->listed() && !view->busy() && road.item("sv-stop:1"); }, 60000));

    // Reading order: reload, the banner's Show, the filter, then the rows; Down moves a row.
    ASSERT_TRUE(road.tab_to("sv-reload"));
    ASSERT_TRUE(road.tab_to("sv-show-broken", 1));
    ASSERT_TRUE(road.tab_to("sv-filter", 1));
    ASSERT_TRUE(road.tab_to("sv-remove:0", 1));
    road.press_key(Qt::Key_Down);
    ASSERT_TRUE(road.item("sv-stop:1")->hasActiveFocus());
    road.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return test::read_file(pids).ends_with('\n') && road.shown("sv-action-stop"); }));
    EXPECT_TRUE(road.shown("sv-message"));
    EXPECT_EQ(road.text("sv-message"), "Stopping org.run.agent\u2026");
    EXPECT_FALSE(road.text("sv-action-elapsed").isEmpty());
    EXPECT_TRUE(view->acting());
    road.shot("page-services-acting");
    pid_t tool = 0, child = 0;
    std::istringstream(test::read_file(pids)) >> tool >> child;
    ASSERT_TRUE(runs(tool) && runs(child));

    // The Stop sits after the progress line, before the rows.
    ASSERT_TRUE(tovel::testing::tab_to(road.window.get(), "sv-action-stop", 3, /*backward=*/true));
    road.press_key(Qt::Key_Space);
    ASSERT_TRUE(wait_until([&] { return !view->busy(); }));
    EXPECT_TRUE(wait_until([&] { return !runs(tool) && !runs(child); })) << "the action's tools still run";
    EXPECT_TRUE(road.shown("sv-message"));
    EXPECT_EQ(road.text("sv-message"), "Stopped. Partly done: launchctl bootout.");
    EXPECT_FALSE(road.shown("sv-action-stop"));

    // Remove asks first: Escape keeps the file, the confirm button moves it.
    ASSERT_TRUE(road.tab_to("sv-remove:0"));
    road.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return road.shown("sv-confirm-cancel"); }));
    EXPECT_EQ(road.text("sv-confirm-title"), "Remove org.gone.agent?");
    EXPECT_TRUE(road.item("sv-confirm-cancel")->hasActiveFocus());
    road.press_key(Qt::Key_Escape);
    ASSERT_TRUE(wait_until([&] { return !road.shown("sv-confirm-cancel"); }));
    EXPECT_FALSE(view->busy());
    ASSERT_TRUE(road.tab_to("sv-remove:0"));
    road.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return road.shown("sv-confirm-ok"); }));
    ASSERT_TRUE(road.tab_to("sv-confirm-ok", 1));
    road.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return !fs::exists(agents / "gone.plist") && !view->busy(); }, 60000));
    EXPECT_TRUE(wait_until([&] { return !road.shown("sv-banner"); }));
    EXPECT_TRUE(fs::exists(agents / "run.plist"));
    road.close_window();
}
