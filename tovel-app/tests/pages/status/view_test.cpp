#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QtTest/QTest>

#include "app_test_support.hpp"
#include "pages/status/status.hpp"
#include "test_support.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using tovel::testing::wait_until;
using views::status::StatusView;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A view on a clock the test steps, with quick fake readers; the status helper is the real stand-in
// unless a test points the tool somewhere else.
struct Bench {
    test::ToolsReset reset;
    test::TempDir bin;
    test::ScopedEnv root{"TOVEL_GUI_CLI_ROOT", std::string(TOVEL_VENDOR_DIR)};
    StatusView view;
    StatusView::Clock::time_point base = StatusView::Clock::now();
    StatusView::Clock::duration offset{};

    Bench() {
        tools::set_override(tools::top, test::write_script(bin / "top", "echo PID MEM POWER\necho PID MEM POWER\n").string());
        tools::set_override(tools::pmset, test::write_script(bin / "pmset", "echo 'No thermal warning level has been recorded'\n").string());
        tools::set_override(tools::ioreg, test::write_script(bin / "ioreg", "echo '\"Device Utilization %\"=12,'\n").string());
        view.set_clock([this] { return base + offset; });
    }
};

}  // namespace

TEST(StatusView, SamplesFromTheHelperAndGainsAPointPerSample) {
    Bench b;
    EXPECT_FALSE(b.view.hasSample());
    EXPECT_EQ(b.view.waitingText(), "Reading sensors…");
    b.view.drawn();
    ASSERT_TRUE(wait_until([&] { return b.view.hasSample(); }, 10000));
    EXPECT_EQ(b.view.cpu_history().size(), 1u);
    EXPECT_GT(b.view.sample()->snapshot.cpu.per_core.size(), 0u);
    // The next sample adds one point to every history; the GPU read is in by then.
    b.view.drawn();
    ASSERT_TRUE(wait_until([&] { b.view.drawn(); return b.view.cpu_history().size() == 2; }, 10000));
    EXPECT_EQ(b.view.memory_history().size(), 2u);
    EXPECT_EQ(b.view.network_history().size(), 2u);
    EXPECT_EQ(b.view.gpu_history().size(), 2u);
    EXPECT_EQ(b.view.gpu_history().back(), 12.0f);
    EXPECT_EQ(b.view.sample()->gpu, 12.0);
    EXPECT_EQ(b.view.sample()->thermal, "Normal");
    // Rows come from the real process listing; ours is named after the app.
    ASSERT_TRUE(wait_until([&] { b.view.drawn(); return !b.view.rows().empty(); }, 10000));
    bool own = false;
    for (const auto& r : b.view.rows()) own = own || (r.name == "Tidyvane" && r.pid == QCoreApplication::applicationPid());
    EXPECT_TRUE(own);
    const QVariantMap cards = b.view.cards();
    for (const char* card : {"health", "cpu", "gpu", "memory", "power", "disk", "network", "thermal"})
        EXPECT_TRUE(cards.contains(card)) << card;
    EXPECT_EQ(cards["gpu"].toMap()["value"].toString(), "12");
}

TEST(StatusView, HiddenFourSecondsEndsHelperAndSamplerShownAgainStartsThem) {
    Bench b;
    b.view.shown();
    b.view.drawn();
    EXPECT_TRUE(b.view.polling());
    ASSERT_TRUE(wait_until([&] { return b.view.watching(); }));
    ASSERT_TRUE(wait_until([&] { return b.view.hasSample(); }, 10000));
    b.offset += 3900ms;  // not yet 4 whole seconds
    QTest::qWait(400);
    EXPECT_TRUE(b.view.watching());
    EXPECT_TRUE(b.view.polling());
    b.offset += 100ms;
    ASSERT_TRUE(wait_until([&] { return !b.view.polling(); }, 5000));
    EXPECT_FALSE(b.view.watching());
    EXPECT_FALSE(b.view.readers_running());
    const std::size_t points = b.view.cpu_history().size();

    b.view.drawn();
    b.view.drawn();
    EXPECT_TRUE(b.view.polling());
    ASSERT_TRUE(wait_until([&] { return b.view.watching(); }));
    ASSERT_TRUE(wait_until([&] { return b.view.cpu_history().size() > points; }, 10000));
}

TEST(StatusView, WithoutTheHelperItsMessageAndARetryAfterFiveWholeSeconds) {
    Bench b;
    test::TempDir tool;
    test::write_script(tool / "tov", "exit 0\n");
    test::ScopedEnv root{"TOVEL_GUI_CLI_ROOT", tool.path().string()};
    b.view.drawn();
    ASSERT_TRUE(wait_until([&] { return b.view.watch_error().has_value(); }));
    const std::string message = *b.view.watch_error();
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(b.view.waitingText().toStdString(), views::one_line(message));
    EXPECT_FALSE(b.view.watching());

    // The helper appears, but the next try waits for 5 whole seconds after the failure.
    fs::create_directories(tool / "bin");
    fs::copy_file(fs::path(TOVEL_VENDOR_DIR) / "bin/status-go", tool / "bin/status-go");
    b.offset += 4900ms;
    b.view.drawn();
    QTest::qWait(400);
    EXPECT_FALSE(b.view.watching());
    b.offset += 100ms;
    b.view.drawn();
    ASSERT_TRUE(wait_until([&] { return b.view.watching(); }));
    ASSERT_TRUE(wait_until([&] { b.view.drawn(); return b.view.hasSample(); }, 10000));
    EXPECT_FALSE(b.view.watch_error().has_value());
}

// The helper runs as long as the view wants it: leaving the page or dropping the view ends it.
TEST(StatusView, HelperEndsWhenThePageIsLeftOrTheViewGoes) {
    for (const bool drop : {false, true}) {
        Bench b;
        test::TempDir tool;
        const fs::path pid_file = tool / "helper.pid";
        test::write_script(tool / "tov", "exit 0\n");
        fs::create_directories(tool / "bin");
        test::write_script(tool / "bin/status-go",
                           "echo $$ > '" + pid_file.string() + "'\nwhile :; do echo '{}'; sleep 0.2; done\n");
        test::ScopedEnv root{"TOVEL_GUI_CLI_ROOT", tool.path().string()};
        auto view = std::make_unique<StatusView>();
        view->set_clock([&b] { return b.base + b.offset; });
        view->drawn();
        ASSERT_TRUE(wait_until([&] { return fs::exists(pid_file) && fs::file_size(pid_file) > 0; })) << drop;
        const pid_t pid = std::stoi(test::read_file(pid_file));
        EXPECT_EQ(::kill(pid, 0), 0);
        if (drop) {
            view.reset();
        } else {
            b.offset += 4s;
            ASSERT_TRUE(wait_until([&] { return !view->watching(); }));
        }
        EXPECT_TRUE(wait_until([&] { return ::kill(pid, 0) != 0; })) << drop;
        EXPECT_FALSE(view && view->watch_error().has_value());
    }
}
