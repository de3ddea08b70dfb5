#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <QQuickWindow>
#include <QSignalSpy>

#include "app_test_support.hpp"
#include "frame/app.hpp"
#include "frame/shell.hpp"
#include "pages/status/status.hpp"
#include "test_support.hpp"
#include "tovel/process.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using tovel::testing::wait_until;
using views::status::StatusView;

namespace {

// The window on the status page with the real stand-in helper and real `ps`; `top`, `pmset`
// and `ioreg` are quick fakes.
struct StatusRoad : tovel::testing::PageRoad {
    test::ToolsReset reset;
    test::TempDir bin;
    test::ScopedEnv root_env{"TOVEL_GUI_CLI_ROOT", std::string(TOVEL_VENDOR_DIR)};

    explicit StatusRoad(int width = 1200, int height = 760) {
        tools::set_override(tools::top, test::write_script(bin / "top", "echo PID MEM POWER\necho PID MEM POWER\n").string());
        tools::set_override(tools::pmset, test::write_script(bin / "pmset", "exit 0\n").string());
        tools::set_override(tools::ioreg, test::write_script(bin / "ioreg", "exit 1\n").string());
        open_window(width, height);
    }
    ~StatusRoad() {
        app()->set_page(app::Page::Home);
        close_window();
    }

    StatusView* open() {
        app()->set_page(app::Page::Status);
        return qobject_cast<StatusView*>(app()->view_slot(app::Page::Status));
    }
    int row_of(StatusView* view, std::int32_t pid) {
        for (std::size_t i = 0; i < view->visible().size(); ++i)
            if (view->visible()[i].pid == pid) return int(i);
        return -1;
    }
};

}  // namespace

TEST(StatusPage, WaitsThenShowsEightCardsOfThisMachine) {
    StatusRoad road;
    StatusView* view = road.open();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(road.shown("status-waiting-orb"));
    EXPECT_EQ(road.text("status-waiting-text"), "Reading sensors…");
    EXPECT_TRUE(road.shown("proc-table"));
    road.shot("page-status-waiting");

    ASSERT_TRUE(wait_until([&] { return view->hasSample(); }, 10000));
    ASSERT_TRUE(wait_until([&] { return !view->rows().empty(); }, 10000));
    EXPECT_FALSE(road.shown("status-waiting"));
    for (const char* card : {"card-health", "card-cpu", "card-gpu", "card-memory", "card-disk", "card-network", "card-thermal"})
        EXPECT_TRUE(road.shown(card)) << card;
    EXPECT_TRUE(road.shown("card-power") || road.shown("card-battery"));
    const auto& s = view->sample()->snapshot;
    EXPECT_EQ(road.text("health-score"), QString::number(s.health_score));
    EXPECT_TRUE(road.text("cpu-line").contains(QStringLiteral(" · %1 cores · Load avg ").arg(s.cpu.logical_cpu)));
    EXPECT_EQ(road.item("cpu-value")->property("value").toString(), QString::number(std::lround(s.cpu.usage)));
    // No GPU tool here: no figure, and the thermal state stays normal.
    EXPECT_EQ(road.item("gpu-value")->property("value").toString(), "--");
    EXPECT_TRUE(road.text("gpu-line").startsWith("unavailable"));
    EXPECT_TRUE(road.text("memory-line").endsWith(" swap"));
    EXPECT_TRUE(road.text("disk-io").startsWith("Read "));
    EXPECT_TRUE(road.text("network-upload").startsWith("Upload "));
    EXPECT_EQ(road.text("h-mem-text"), "MEM ↓");
    EXPECT_EQ(road.text("h-name-text"), QStringLiteral("NAME (%1)").arg(view->rows().size()));
    EXPECT_TRUE(road.shown("proc:0"));
    road.shot("page-status");
}

TEST(StatusPage, SmallWindowScrollsToTheTable) {
    StatusRoad road(880, 560);
    StatusView* view = road.open();
    ASSERT_TRUE(wait_until([&] { return view->hasSample() && !view->rows().empty(); }, 10000));
    QQuickItem* table = road.item("proc-table");
    ASSERT_NE(table, nullptr);
    EXPECT_GE(table->height(), 220);
    road.shot("page-status-small");
}

TEST(StatusPage, HeadersSortAndTheFilterKeepsItsText) {
    StatusRoad road;
    StatusView* view = road.open();
    ASSERT_TRUE(wait_until([&] { return view->rows().size() > 3; }, 10000));
    road.click("h-mem");
    EXPECT_EQ(road.text("h-mem-text"), "MEM ↑");
    road.click("h-name");
    EXPECT_EQ(road.text("h-name-text"), QStringLiteral("NAME (%1) ↑").arg(view->rows().size()));
    EXPECT_EQ(road.text("h-mem-text"), "MEM");
    road.click("h-cpu");
    EXPECT_EQ(road.text("h-cpu-text"), "% CPU ↓");

    // Filtering by our own id leaves our row; the header still counts every row.
    const QString own = QString::number(QCoreApplication::applicationPid());
    road.click("proc-search");
    ASSERT_TRUE(road.shown("sv-filter"));
    EXPECT_TRUE(road.item("sv-filter")->hasActiveFocus());
    road.type(own);
    ASSERT_TRUE(wait_until([&] { return view->visible().size() == 1; }));
    EXPECT_EQ(view->visible()[0].name, "Tidyvane");
    EXPECT_TRUE(road.text("h-name-text").startsWith(QStringLiteral("NAME (%1)").arg(view->rows().size())));
    road.shot("page-status-filter");
    road.click("proc-search");
    EXPECT_FALSE(road.shown("sv-filter"));
    EXPECT_GT(view->visible().size(), 1u);
    road.click("proc-search");
    EXPECT_EQ(road.item("sv-filter")->property("text").toString(), own);
    EXPECT_EQ(view->visible().size(), 1u);
}

TEST(StatusPage, QuitAfterConfirmationEndsTheProcess) {
    StatusRoad road;
    auto child = proc::spawn("/bin/sleep", {"60"});
    ASSERT_TRUE(child.has_value());
    const pid_t pid = child->pid();
    StatusView* view = road.open();
    ASSERT_TRUE(wait_until([&] { return road.row_of(view, pid) >= 0; }, 15000));
    // Filter to the row so that it is in view.
    road.click("proc-search");
    road.type(QString::number(pid));
    ASSERT_TRUE(wait_until([&] { return view->visible().size() == 1 && view->visible()[0].pid == pid; }));
    ASSERT_TRUE(wait_until([&] { return road.shown("proc-menu:0"); }));
    road.click("proc-menu:0");
    ASSERT_TRUE(wait_until([&] { return road.shown("proc-menu-item:quit"); }));
    EXPECT_TRUE(road.shown("proc-menu-item:copy"));
    EXPECT_EQ(road.item("proc-menu-item:reveal"), nullptr);  // no bundle
    QSignalSpy asked(view, &StatusView::askRequested);
    road.click("proc-menu-item:quit");
    ASSERT_EQ(asked.count(), 1);
    const QVariantMap question = asked[0][0].toMap();
    EXPECT_EQ(question["title"].toString(), "Quit sleep?");
    EXPECT_EQ(question["body"].toString(), "The app is asked to quit normally and can save its work first.");
    EXPECT_EQ(question["ok"].toString(), "Quit");
    ASSERT_TRUE(wait_until([&] { return road.shown("status-confirm-ok"); }));
    road.shot("page-status-confirm");
    road.click("status-confirm-ok");
    int status = 0;
    ASSERT_TRUE(wait_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 10000));
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}
