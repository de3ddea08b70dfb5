/*
 * Tests poll_loop and keep_ticking, which run a tick on a View each time a 150 ms single-shot
 * timer fires. A tick that returns false ends the loop, and the loop's PollLoop child object then
 * goes away. The tests cover the timer's settings, a destroyed view stopping its loop, two
 * independent loops on one view, a tick that takes a task's result, and repeated keep_ticking
 * calls sharing a single loop.
 */
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

#include "app_test_support.hpp"
#include "kit/poll_loop.hpp"
#include "kit/tasks.hpp"
#include "kit/view.hpp"

using namespace tovel;
using tovel::testing::wait_until;

TEST(PollLoop, WaitsEveryIntervalBetweenTicksAndEndsWhenTheTickSaysSo) {
    views::View view;
    int ticks = 0;
    // The tick returns true for calls 1 to 3 and false on call 4, so exactly four ticks should
    // ever run.
    views::kit::poll_loop(&view, [&](views::View&) { return ++ticks < 4; });

    // The loop waits on a 150 ms one-shot timer, restarted after each tick.
    auto* timer = view.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 150);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_TRUE(timer->isActive());

    // Events are handled before 150 ms have passed, so the first tick must still be waiting on the
    // timer.
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 0);  // never at once
    EXPECT_TRUE(wait_until([&] { return ticks == 4; }));
    EXPECT_TRUE(wait_until([&] { return view.findChild<views::kit::PollLoop*>() == nullptr; }));
    // Waiting 400 ms, more than two intervals, after the loop ends shows that no fifth tick
    // follows.
    QTest::qWait(400);
    EXPECT_EQ(ticks, 4);
}

TEST(PollLoop, StopsWithoutTickingOnceItsViewIsGone) {
    auto view = std::make_unique<views::View>();
    int ticks = 0;
    views::kit::poll_loop(view.get(), [&](views::View&) {
        ++ticks;
        return true;
    });
    // The view is destroyed before the first 150 ms run out. The timer was found as a child of the
    // view, so it goes with it and no tick may run.
    view.reset();
    QTest::qWait(400);
    EXPECT_EQ(ticks, 0);
}

TEST(PollLoop, TwoLoopsOfOneViewRunIndependently) {
    views::View view;
    int a = 0, b = 0;
    // Loop a ends after 2 ticks and loop b after 3. Both must reach their own counts and then
    // leave no PollLoop behind.
    views::kit::poll_loop(&view, [&](views::View&) { return ++a < 2; });
    views::kit::poll_loop(&view, [&](views::View&) { return ++b < 3; });
    EXPECT_TRUE(wait_until([&] { return a == 2 && b == 3; }));
    EXPECT_TRUE(wait_until([&] { return view.findChildren<views::kit::PollLoop*>().isEmpty(); }));
}

// A task's result reaches the view through its tick, and the loop ends with nothing pending.
TEST(PollLoop, TickTakesATaskResultOnce) {
    // The tick keeps polling while the task is pending. Once the task is ready, it records the
    // value, drops the task, notifies, and returns false. Resetting the task before returning
    // means a later tick sees no task and stops, so the result is taken once.
    struct Page : views::View {
        std::optional<views::kit::TaskHandle<int>> task;
        std::vector<int> results;
        bool tick() {
            if (!task) return false;
            auto polled = task->poll();
            if (polled.pending()) return true;
            if (int* v = polled.ready()) results.push_back(*v);
            task.reset();
            notify();
            return false;
        }
    } page;
    page.task = views::kit::spawn_task(page, []() -> views::kit::TaskResult<int> { return 5; });
    views::kit::poll_loop(&page, [](Page& p) { return p.tick(); });
    EXPECT_TRUE(wait_until([&] { return page.findChild<views::kit::PollLoop*>() == nullptr; }));
    EXPECT_EQ(page.results, std::vector<int>{5});
}

// keep_ticking runs the page's own tick(). Starting it twice while the first loop is alive must
// still leave one loop. With left = 3 the tick returns true, true, then false, so it runs 3 times.
TEST(PollLoop, AViewsOwnTickRunsInOneLoopHoweverOftenItIsStarted) {
    struct Page : views::View {
        int ticks = 0, left = 0;
        bool tick() {
            ++ticks;
            return --left > 0;
        }
    } page;
    const auto loops = [&] { return page.findChildren<views::kit::PollLoop*>().size(); };
    page.left = 3;
    views::kit::keep_ticking(&page);
    views::kit::keep_ticking(&page);
    EXPECT_EQ(loops(), 1);
    ASSERT_TRUE(wait_until([&] { return loops() == 0; }));
    EXPECT_EQ(page.ticks, 3);

    // Once that loop has ended, the next start makes a new one.
    page.left = 1;
    // left = 1 makes the next tick return false at once, so this fresh loop runs exactly one tick.
    views::kit::keep_ticking(&page);
    ASSERT_TRUE(wait_until([&] { return page.ticks == 4; }));
}
