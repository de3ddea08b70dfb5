#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QtTest/QTest>

#include "app_test_support.hpp"
#include "kit/poll_loop.hpp"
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
    ~Bench() { settle(); }

    int loops() const { return int(view.findChildren<views::kit::PollLoop*>().size()); }
    // Lets finished loops go away.
    void settle() {
        QTest::qWait(10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

}  // namespace

TEST(StatusView, SamplesFromTheHelperAndGainsAPointPerSample) {
    Bench b;
    EXPECT_FALSE(b.view.hasSample());
    EXPECT_EQ(b.view.waitingText(), "Reading sensors…");
    b.view.render();
    ASSERT_TRUE(wait_until([&] { return b.view.hasSample(); }, 10000));
    EXPECT_EQ(b.view.cpu_history().size(), 1u);
    EXPECT_GT(b.view.sample()->snapshot.cpu.per_core.size(), 0u);
    // The next sample adds one point to every history; the GPU read is in by then.
    b.view.render();
    ASSERT_TRUE(wait_until([&] { b.view.render(); return b.view.cpu_history().size() == 2; }, 10000));
    EXPECT_EQ(b.view.memory_history().size(), 2u);
    EXPECT_EQ(b.view.network_history().size(), 2u);
    EXPECT_EQ(b.view.gpu_history().size(), 2u);
    EXPECT_EQ(b.view.gpu_history().back(), 12.0f);
    EXPECT_EQ(b.view.sample()->gpu, 12.0);
    EXPECT_EQ(b.view.sample()->thermal, "Normal");
    // Rows come from the real process listing; ours is named after the app.
    ASSERT_TRUE(wait_until([&] { b.view.render(); return !b.view.rows().empty(); }, 10000));
    bool own = false;
    for (const auto& r : b.view.rows()) own = own || (r.name == "Tidyvane" && r.pid == QCoreApplication::applicationPid());
    EXPECT_TRUE(own);
    const QVariantMap cards = b.view.cards();
    for (const char* card : {"health", "cpu", "gpu", "memory", "power", "disk", "network", "thermal"})
        EXPECT_TRUE(cards.contains(card)) << card;
    EXPECT_EQ(cards["gpu"].toMap()["value"].toString(), "12");
}

TEST(StatusView, HiddenFourSecondsEndsHelperAndLoopShownAgainStartsOneLoop) {
    Bench b;
    b.view.render();
    b.view.render();
    EXPECT_EQ(b.loops(), 1);
    ASSERT_TRUE(wait_until([&] { return b.view.watching(); }));
    b.offset += 3900ms;  // not yet 4 whole seconds
    QTest::qWait(400);
    EXPECT_TRUE(b.view.watching());
    EXPECT_TRUE(b.view.polling());
    b.offset += 100ms;
    ASSERT_TRUE(wait_until([&] { return !b.view.polling(); }, 5000));
    EXPECT_FALSE(b.view.watching());
    EXPECT_FALSE(b.view.readers_running());
    b.settle();
    EXPECT_EQ(b.loops(), 0);
    const auto stamp = b.view.last_render();
    QTest::qWait(300);
    EXPECT_EQ(b.view.last_render(), stamp);

    b.view.render();
    b.view.render();
    EXPECT_EQ(b.loops(), 1);
    ASSERT_TRUE(wait_until([&] { return b.view.watching(); }));
}

TEST(StatusView, WithoutTheHelperItsMessageAndARetryAfterFiveWholeSeconds) {
    Bench b;
    test::TempDir tool;
    test::write_script(tool / "tov", "exit 0\n");
    test::ScopedEnv root{"TOVEL_GUI_CLI_ROOT", tool.path().string()};
    b.view.render();
    ASSERT_TRUE(wait_until([&] { return b.view.watch_error().has_value(); }));
    const std::string message = *b.view.watch_error();
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(b.view.waitingText().toStdString(), message);
    EXPECT_FALSE(b.view.watching());

    // The helper appears, but the next try waits for 5 whole seconds after the failure.
    fs::create_directories(tool / "bin");
    fs::copy_file(fs::path(TOVEL_VENDOR_DIR) / "bin/status-go", tool / "bin/status-go");
    b.offset += 4900ms;
    b.view.render();
    QTest::qWait(400);
    EXPECT_FALSE(b.view.watching());
    b.offset += 100ms;
    b.view.render();
    ASSERT_TRUE(wait_until([&] { return b.view.watching(); }));
    ASSERT_TRUE(wait_until([&] { b.view.render(); return b.view.hasSample(); }, 10000));
    EXPECT_FALSE(b.view.watch_error().has_value());
}
