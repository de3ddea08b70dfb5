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
namespace fs = std::filesystem;

namespace {

// The window on the status page with the real stand-in helper and real `ps`; `top`, `pmset`
// and `ioreg` are quick fakes.
struct StatusRoad : tovel::testing::PageRoad {
    test::ToolsReset reset;
    test::TempDir bin;
    test::ScopedEnv root_env;

    // `root`: the folder of the Tovel tool whose status helper the page runs.
    explicit StatusRoad(int width = 1200, int height = 760, std::string root = TOVEL_VENDOR_DIR)
        : root_env("TOVEL_GUI_CLI_ROOT", std::move(root)) {
        tools::set_override(tools::top, test::write_script(bin / "top", "echo PID MEM POWER\necho PID MEM POWER\n").string());
        tools::set_override(tools::pmset, test::write_script(bin / "pmset", "exit 0\n").string());
        tools::set_override(tools::ioreg, test::write_script(bin / "ioreg", "exit 0\n").string());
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
    // Filters the table to the process by its id with clicks and keys, so that its row is in view.
    [[nodiscard]] bool filter_to(StatusView* view, std::int32_t pid) {
        if (!wait_until([&] { return row_of(view, pid) >= 0; })) return false;
        click("proc-search");
        type(QString::number(pid));
        return wait_until([&] { return view->visible().size() == 1 && view->visible()[0].pid == pid; });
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

    ASSERT_TRUE(wait_until([&] { return view->hasSample(); }));
    ASSERT_TRUE(wait_until([&] { return !view->rows().empty(); }));
    EXPECT_FALSE(road.shown("status-waiting"));
    for (const char* card : {"card-health", "card-cpu", "card-gpu", "card-memory", "card-disk", "card-network", "card-thermal"})
        EXPECT_TRUE(road.shown(card)) << card;
    EXPECT_TRUE(road.shown("card-power") || road.shown("card-battery"));
    // A newer sample may come between two readings: the cards show the newest one once drawn.
    EXPECT_TRUE(wait_until([&] {
        const auto& s = view->sample()->snapshot;
        return road.text("health-score") == QString::number(s.health_score) &&
               road.text("cpu-line").contains(QStringLiteral(" · %1 cores · Load avg ").arg(s.cpu.logical_cpu)) &&
               road.item("cpu-value")->property("value").toString() == QString::number(std::lround(s.cpu.usage));
    })) << road.text("health-score").toStdString() << " " << road.text("cpu-line").toStdString();
    // An ioreg that reports no load: no figure; pmset's empty reply is the normal state.
    EXPECT_EQ(road.item("gpu-value")->property("value").toString(), "--");
    EXPECT_TRUE(road.text("gpu-line").startsWith("unavailable"));
    EXPECT_TRUE(road.text("memory-line").endsWith(" swap"));
    EXPECT_TRUE(road.text("disk-io").startsWith("Read "));
    EXPECT_TRUE(road.text("network-upload").startsWith("Upload "));
    EXPECT_EQ(road.text("h-mem-text"), "MEM ↓");
    EXPECT_EQ(road.text("h-name-text"), QStringLiteral("NAME (%1)").arg(view->rows().size()));
    // The list lays its rows out on a later frame.
    EXPECT_TRUE(wait_until([&] { return road.shown("proc:0"); }));
    road.shot("page-status");
}

TEST(StatusPage, SmallWindowScrollsToTheTable) {
    StatusRoad road(880, 560);
    StatusView* view = road.open();
    ASSERT_TRUE(wait_until([&] { return view->hasSample() && !view->rows().empty(); }));
    QQuickItem* table = road.item("proc-table");
    ASSERT_NE(table, nullptr);
    EXPECT_GE(table->height(), 220);
    road.shot("page-status-small");
}

TEST(StatusPage, HeadersSortAndTheFilterKeepsItsText) {
    StatusRoad road;
    StatusView* view = road.open();
    ASSERT_TRUE(wait_until([&] { return view->rows().size() > 3; }));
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
    ASSERT_TRUE(road.filter_to(view, pid));
    ASSERT_TRUE(wait_until([&] { return road.shown("proc-menu:0"); }));
    road.click("proc-menu:0");
    ASSERT_TRUE(wait_until([&] { return road.shown("proc-menu-item:quit"); }));
    EXPECT_TRUE(road.shown("proc-menu-item:copy"));
    EXPECT_EQ(road.item("proc-menu-item:reveal"), nullptr);  // no bundle
    QSignalSpy asked(view, &StatusView::askRequested);
    road.click("proc-menu-item:quit");
    ASSERT_EQ(asked.count(), 1);
    const QVariantMap question = asked[0][0].toMap();
    EXPECT_EQ(question["title"].toString(), QStringLiteral("Quit sleep (PID %1)?").arg(pid));
    EXPECT_EQ(question["body"].toString(), "The app is asked to quit normally and can save its work first.");
    EXPECT_EQ(question["ok"].toString(), "Quit");
    ASSERT_TRUE(wait_until([&] { return road.shown("status-confirm-ok"); }));
    road.shot("page-status-confirm");
    road.click("status-confirm-ok");
    int status = 0;
    ASSERT_TRUE(wait_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }));
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

namespace {

// A status helper that sends one crafted sample a second: a long processor name, a heavy load,
// no battery.
struct CraftedHelper {
    test::TempDir tool;
    CraftedHelper() {
        test::write_script(tool / "tov", "exit 0\n");
        std::filesystem::create_directories(tool / "bin");
        const std::string sample =
            R"({"uptime_seconds":200000,"procs":9,"trash_size":0,"health_score":55,"hardware":{"cpu_model":"Apple M2 Ultra 24-Core Processor with a Very Long Marketing Name Edition"},)"
            R"("cpu":{"usage":93.5,"per_core":[90,95,99,88],"core_count":4,"logical_cpu":4,"load1":7.5},)"
            R"("memory":{"used":1,"total":2,"available":1,"cached":0,"swap_used":0,"swap_total":0,"used_percent":40,"pressure":"normal"},)"
            R"("disks":[{"mount":"/","used":100,"total":1000,"used_percent":10,"purgeable":0}],"disk_io":{"read_rate":0,"write_rate":0},)"
            R"("network":[{"name":"eth0-with-a-long-name","ip":"fe80::1234:5678:9abc:def0","rx_rate_mbs":0.5,"tx_rate_mbs":0.1}],"batteries":[],"top_processes":[]})";
        test::write_script(tool / "bin/status-go", "while :; do echo '" + sample + "'; sleep 1; done\n");
    }
};

QRectF scene_rect(QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

}  // namespace

// Long texts at both window sizes: the verdict stops short of the orb, the power line wraps or
// ends in an ellipsis, the processor name gives way to the caption; the table keeps a useful height.
TEST(StatusPage, LongTextsFitTheCardsAtBothSizes) {
    for (const auto& [w, h] : {std::pair{1200, 760}, std::pair{880, 560}}) {
        CraftedHelper helper;
        StatusRoad road(w, h, helper.tool.path().string());
        StatusView* view = road.open();
        ASSERT_TRUE(wait_until([&] { return view->hasSample() && !view->rows().empty(); })) << w;
        ASSERT_TRUE(wait_until([&] { return road.text("health-verdict") == "CPU is under heavy load"; })) << w;
        EXPECT_EQ(view->cards()["health"].toMap()["chip"].toString().toStdString(),
                  "M2 Ultra 24-Core Processor with a Very Long Marketing Name Edition");
        QQuickItem* verdict = road.item("health-verdict");
        QQuickItem* orb = road.item("health-orb");
        ASSERT_TRUE(verdict && orb);
        // The card lays the new text out over the next polishes.
        EXPECT_TRUE(wait_until([&] { return !verdict->property("truncated").toBool(); })) << w;
        EXPECT_LE(scene_rect(verdict).right(), scene_rect(orb).left()) << w;
        EXPECT_LE(scene_rect(road.item("health-uptime")).right(), scene_rect(orb).left()) << w;
        QQuickItem* power = road.item("power-status");
        EXPECT_EQ(road.text("power-status"), "No battery — running on adapter power");
        EXPECT_LE(scene_rect(power).right(), scene_rect(road.item("card-power")).right()) << w;
        EXPECT_TRUE(wait_until([&] { return !power->property("truncated").toBool(); })) << w;
        EXPECT_GE(road.item("proc-table")->height(), 320) << w;
        road.shot(w == 1200 ? "page-status-long" : "page-status-long-small");
    }
}

// The table from the keyboard alone: a header sorts, the rows take Up and Down with a ring on the
// current one, Return opens its menu and Quit asks about that process by name and id.
TEST(StatusPage, TableAnswersTheKeyboard) {
    StatusRoad road(880, 560);
    auto child = proc::spawn("/bin/sleep", {"60"});
    ASSERT_TRUE(child.has_value());
    const pid_t pid = child->pid();
    StatusView* view = road.open();
    ASSERT_TRUE(wait_until([&] { return road.row_of(view, pid) >= 0 && view->visible().size() > 3; }));

    const auto ring_shown = [&](const char* name) {
        for (QQuickItem* c : road.item(name)->childItems())
            if (c->property("targetRadius").isValid() && c->isVisible()) return true;
        return false;
    };
    ASSERT_TRUE(road.tab_to("h-cpu"));
    EXPECT_TRUE(ring_shown("h-cpu"));
    road.press_key(Qt::Key_Space);
    EXPECT_EQ(road.text("h-cpu-text"), "% CPU ↓");
    road.press_key(Qt::Key_Return);
    EXPECT_EQ(road.text("h-cpu-text"), "% CPU ↑");

    // Filter to the child by its id with keys only, then go down to the list.
    ASSERT_TRUE(road.tab_to("proc-search"));
    road.press_key(Qt::Key_Space);
    ASSERT_TRUE(wait_until([&] { return road.item("sv-filter") && road.item("sv-filter")->hasActiveFocus(); }));
    road.type(QString::number(pid));
    ASSERT_TRUE(wait_until([&] { return view->visible().size() == 1; }));
    ASSERT_TRUE(road.tab_to("proc-list"));
    ASSERT_TRUE(wait_until([&] { return road.shown("proc-focus:0"); }));
    // The list is in view once it has the focus.
    QQuickItem* list = road.item("proc-list");
    QQuickItem* scroll = road.item("page-scroll");
    EXPECT_GE(scene_rect(list).top(), scene_rect(scroll).top() - 1);
    EXPECT_LE(scene_rect(list).top(), scene_rect(scroll).bottom());
    road.shot("page-status-keyboard");

    QSignalSpy asked(view, &StatusView::askRequested);
    road.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return road.shown("proc-menu-item:quit"); }));
    road.press_key(Qt::Key_Return);  // the first entry, Quit
    ASSERT_TRUE(wait_until([&] { return asked.count() == 1; }));
    EXPECT_EQ(asked[0][0].toMap()["title"].toString(), QStringLiteral("Quit sleep (PID %1)?").arg(pid));
    road.press_key(Qt::Key_Escape);
    EXPECT_EQ(::kill(pid, 0), 0);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// A signal that cannot be sent says so on the page's error line.
TEST(StatusPage, AFailedQuitSaysWhy) {
    StatusRoad road;
    tools::set_override(tools::kill, test::write_script(road.bin / "kill",
        "echo \"kill: ($2) - Operation not permitted\" >&2\nexit 1\n").string());
    auto child = proc::spawn("/bin/sleep", {"60"});
    ASSERT_TRUE(child.has_value());
    const pid_t pid = child->pid();
    StatusView* view = road.open();
    ASSERT_TRUE(road.filter_to(view, pid));
    road.click("proc-menu:0");
    road.click("proc-menu-item:quit");
    road.click("status-confirm-ok");
    ASSERT_TRUE(wait_until([&] { return road.shown("status-error"); }));
    EXPECT_EQ(road.text("status-error"),
              QStringLiteral("Couldn't quit sleep (PID %1): kill: (%1) - Operation not permitted").arg(pid));
    road.shot("page-status-quit-failed");
    EXPECT_EQ(::kill(pid, 0), 0);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// A helper that never writes: past the query bound the placeholder says so with a Try again
// button, and the button starts the helper again.
TEST(StatusPage, SilentHelperOffersTryAgain) {
    test::TempDir tool;
    test::write_script(tool / "tov", "exit 0\n");
    fs::create_directories(tool / "bin");
    test::write_script(tool / "bin/status-go", "exec sleep 600\n");
    views::kit::BoundOverride bound(views::kit::QUERY_BOUND, std::chrono::milliseconds(300));
    StatusRoad road(1200, 760, tool.path().string());
    StatusView* view = road.open();
    ASSERT_TRUE(wait_until([&] { return road.shown("status-retry"); }));
    EXPECT_EQ(road.text("status-waiting-text"), "The status helper timed out after 1 s without a reading.");
    road.shot("page-status-silent");

    test::write_script(tool / "bin/status-go", "while :; do echo '{\"health_score\": 91}'; sleep 0.1; done\n");
    road.click("status-retry");
    EXPECT_FALSE(road.shown("status-retry"));
    ASSERT_TRUE(wait_until([&] { return view->hasSample(); }));
    EXPECT_EQ(road.text("health-score"), "91");
}
