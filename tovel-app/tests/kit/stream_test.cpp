/*
 * Tests Stream<T>, which runs a worker on another thread, giving it a stop_token and a publish
 * callback. Published values are handed to the UI thread on a timer whose interval is set at
 * construction. Each tick delivers only the newest waiting value, either to the handler or,
 * without one, kept for take(). A stop, destroying the owner View or the application's aboutToQuit
 * each end the worker. The optional end callback gets a TaskResult when the worker returns or
 * throws, and nothing after a stop.
 */
#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app_test_support.hpp"
#include "kit/stream.hpp"
#include "kit/view.hpp"
#include "test_support.hpp"

using namespace tovel;
using namespace std::chrono_literals;
using tovel::testing::wait_until;
using views::kit::Stream;
using views::kit::TaskResult;

namespace {

// What a test's worker did, seen from the test.
struct Trace {
    // Both fields are atomic because the worker thread writes them while the test thread polls
    // them.
    std::atomic<int> published{0};
    std::atomic<bool> ended{false};
};

// Publishes 1 to `count`, then waits to be stopped.
auto counter(std::shared_ptr<Trace> trace, int count) {
    // After publishing, the worker rests in steps of up to an hour. It leaves the loop only when
    // rest returns false, which these tests expect once a stop has been asked for.
    return [trace, count](std::stop_token stop, const Stream<int>::Publish& publish) {
        for (int i = 1; i <= count; ++i) {
            publish(i);
            ++trace->published;
        }
        while (views::kit::rest(stop, 1h)) {
        }
        trace->ended = true;
    };
}

}  // namespace

TEST(KitStream, TheUiThreadGetsTheNewestValueOnceOnItsTick) {
    views::View owner;
    // The stream ticks every 10 ms. It is created with new and given the owner, which the test
    // relies on to delete it.
    auto* stream = new Stream<int>(&owner, 10ms);
    auto trace = std::make_shared<Trace>();
    std::vector<int> got;
    std::thread::id delivered_on;
    stream->start(counter(trace, 1000), [&](int v) {
        got.push_back(v);
        delivered_on = std::this_thread::get_id();
    });
    EXPECT_TRUE(stream->running());
    // Every value is published before the UI thread handles an event: its tick takes the newest
    // alone, older ones replaced, and the last stays taken.
    ASSERT_TRUE(test::until([&] { return trace->published == 1000; }));
    // All 1000 values are published before any delivery, yet the handler must see exactly one:
    // 1000, on the test's own thread.
    ASSERT_TRUE(wait_until([&] { return !got.empty(); }));
    EXPECT_EQ(delivered_on, std::this_thread::get_id());
    EXPECT_EQ(got, std::vector<int>{1000}) << "a tick takes the newest, not every value";
    const std::size_t seen = got.size();
    // 50 ms is about five more ticks. Nothing new was published, so the size must not grow.
    QTest::qWait(50);
    EXPECT_EQ(got.size(), seen);
    // The value has been taken, so nothing is waiting, but the worker is still resting and so
    // counts as running.
    EXPECT_FALSE(stream->waiting());
    EXPECT_TRUE(stream->running());
}

TEST(KitStream, WithoutAHandlerTheOwnerTakesTheNewest) {
    views::View owner;
    // A one-hour tick never fires during the test, so published values wait for take().
    Stream<int> stream(&owner, 1h);
    auto trace = std::make_shared<Trace>();
    stream.start(counter(trace, 3));
    ASSERT_TRUE(wait_until([&] { return trace->published == 3; }));
    EXPECT_TRUE(stream.waiting());
    // take() hands out the newest value (3) and clears it, so a second take() finds nothing.
    EXPECT_EQ(stream.take(), 3);
    EXPECT_EQ(stream.take(), std::nullopt);
    EXPECT_FALSE(stream.waiting());
}

// Stop, the owner going and the application's quit each end the worker; nothing is handed on
// after a stop.
TEST(KitStream, StopDestructionAndQuitEndTheWorker) {
    {
        views::View owner;
        Stream<int> stream(&owner);
        auto trace = std::make_shared<Trace>();
        bool ended_told = false;
        // The second argument is an empty handler and the third is the end callback, which a stop
        // must not call.
        stream.start(counter(trace, 1), {}, [&](TaskResult<std::monostate>) { ended_told = true; });
        ASSERT_TRUE(wait_until([&] { return trace->published == 1; }));
        stream.stop();
        EXPECT_FALSE(stream.running());
        ASSERT_TRUE(wait_until([&] { return trace->ended.load(); }));
        // The 20 ms grace period gives a late end callback time to show up before the check.
        QTest::qWait(20);
        EXPECT_FALSE(ended_told) << "a stop answers nothing";
    }
    {
        auto owner = std::make_unique<views::View>();
        auto* stream = new Stream<int>(owner.get());
        auto trace = std::make_shared<Trace>();
        stream->start(counter(trace, 1));
        ASSERT_TRUE(wait_until([&] { return trace->published == 1; }));
        // The owner destroys the stream at once, and the worker must already have ended when reset
        // returns, with no further waiting.
        owner.reset();
        EXPECT_TRUE(trace->ended.load()) << "the worker was waited for, not left behind";
    }
    {
        views::View owner;
        Stream<int> stream(&owner);
        auto trace = std::make_shared<Trace>();
        stream.start(counter(trace, 1));
        ASSERT_TRUE(wait_until([&] { return trace->published == 1; }));
        // Invoking aboutToQuit directly delivers the signal synchronously, so the stream must
        // report not running right after the call.
        QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
        EXPECT_FALSE(stream.running());
        EXPECT_TRUE(wait_until([&] { return trace->ended.load(); }));
    }
}

TEST(KitStream, AWorkerThatEndsOrThrowsIsToldAfterItsLastValue) {
    views::View owner;
    // The tick is one hour, so the 7 reaching the handler comes from the worker's end being
    // handled, not from a tick.
    Stream<int> stream(&owner, 1h);
    std::vector<int> got;
    std::optional<TaskResult<std::monostate>> end;
    stream.start([](std::stop_token, const Stream<int>::Publish& publish) { publish(7); },
                 [&](int v) { got.push_back(v); }, [&](TaskResult<std::monostate> r) { end = r; });
    ASSERT_TRUE(wait_until([&] { return end.has_value(); }));
    EXPECT_EQ(got, std::vector<int>{7}) << "the value left just before the end is handed on";
    // A worker that returns normally gives a TaskResult holding a value.
    EXPECT_TRUE(end->has_value());
    EXPECT_FALSE(stream.running());

    end.reset();
    // The same stream is started again after its first worker ended. A worker that throws, even
    // something that isn't an exception class, must be reported as PANICKED.
    stream.start([](std::stop_token, const Stream<int>::Publish&) -> TaskResult<std::monostate> { throw 1; }, {},
                 [&](TaskResult<std::monostate> r) { end = r; });
    ASSERT_TRUE(wait_until([&] { return end.has_value(); }));
    ASSERT_FALSE(end->has_value());
    EXPECT_EQ(end->error(), views::kit::PANICKED);
}
