#include <signal.h>

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <regex>
#include <thread>

#include "app_test_support.hpp"
#include "kit/job.hpp"
#include "kit/page_view.hpp"
#include "test_support.hpp"
#include "tovel/process.hpp"

using namespace tovel;
namespace fs = std::filesystem;
using tovel::testing::wait_until;
using views::kit::Job;
using views::kit::TaskResult;

TEST(KitJob, DeliversOnTheUiThreadAndRunningFollowsTheWork) {
    views::View owner;
    auto* job = new Job<int>(&owner);
    QSignalSpy running(job, &views::kit::JobBase::runningChanged);
    std::optional<TaskResult<int>> got;
    std::thread::id delivered_on;
    job->start([]() -> TaskResult<int> { return 42; },
               [&](TaskResult<int> r) {
                   got = std::move(r);
                   delivered_on = std::this_thread::get_id();
               });
    EXPECT_TRUE(job->running());
    ASSERT_TRUE(wait_until([&] { return got.has_value(); }));
    EXPECT_EQ(**got, 42);
    EXPECT_EQ(delivered_on, std::this_thread::get_id());
    EXPECT_FALSE(job->running());
    EXPECT_EQ(running.count(), 2);

    // A failure and a throwing work both come back as the user's sentence.
    got.reset();
    job->start([]() -> TaskResult<int> { return std::unexpected(std::string("no disk")); },
               [&](TaskResult<int> r) { got = std::move(r); });
    ASSERT_TRUE(wait_until([&] { return got.has_value(); }));
    EXPECT_EQ(got->error(), "no disk");
    got.reset();
    job->start([]() -> TaskResult<int> { throw 1; }, [&](TaskResult<int> r) { got = std::move(r); });
    ASSERT_TRUE(wait_until([&] { return got.has_value(); }));
    EXPECT_EQ(got->error(), views::kit::PANICKED);
}

// A second start replaces the first: only the newer result is taken; a stop drops the result.
TEST(KitJob, RestartAndStopDropTheOlderResult) {
    views::View owner;
    Job<int> job(&owner);
    std::vector<int> got;
    std::atomic<bool> release{false};
    job.start([&](std::stop_token) -> TaskResult<int> {
                  while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                  return 1;
              },
              [&](TaskResult<int> r) { got.push_back(*r); });
    job.start([]() -> TaskResult<int> { return 2; }, [&](TaskResult<int> r) { got.push_back(*r); });
    release = true;
    ASSERT_TRUE(wait_until([&] { return !got.empty(); }));
    QTest::qWait(50);
    EXPECT_EQ(got, std::vector<int>{2});

    bool called = false;
    job.start([](std::stop_token stop) -> TaskResult<int> {
                  while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                  return 3;
              },
              [&](TaskResult<int>) { called = true; });
    job.stop();
    EXPECT_FALSE(job.running());
    QTest::qWait(50);
    EXPECT_FALSE(called);
}

// Leaving ends a worker that waits on a tool: the tool is killed, the job waits for its worker,
// and nothing is delivered to the view that is gone.
TEST(KitJob, DestroyingTheOwnerStopsAToolTheWorkWaitsOn) {
    test::TempDir dir;
    const auto pid_file = dir / "pid";
    const auto tool = test::write_script(dir / "hang", "echo $$ > '" + pid_file.string() + "'\nexec sleep 60\n");
    auto owner = std::make_unique<views::View>();
    auto* job = new Job<int>(owner.get());
    std::atomic<bool> returned{false};
    bool delivered = false;
    job->start(
        [&, tool]() -> TaskResult<int> {
            auto r = proc::run_text(tool.string(), {});
            returned = true;
            if (!r) return std::unexpected(r.error());
            return r->code;
        },
        [&](TaskResult<int>) { delivered = true; });
    ASSERT_TRUE(wait_until([&] { return fs::exists(pid_file) && fs::file_size(pid_file) > 0; }));
    owner.reset();
    // The worker was waited for, not left behind: its tool, which runs a minute, was ended.
    EXPECT_TRUE(returned.load());
    QTest::qWait(50);
    EXPECT_FALSE(delivered);
}

TEST(KitJob, AToolPastItsTimeoutIsEndedWithASentence) {
    test::TempDir dir;
    const auto tool = test::write_script(dir / "hang", "exec sleep 60\n");
    proc::Options options;
    options.timeout = std::chrono::milliseconds(200);
    const auto r = proc::run_text(tool.string(), {}, options);
    ASSERT_FALSE(r);
    // The sentence by its form: how many seconds it names is the bound's, not this test's to pin.
    const std::regex sentence("timed out after [1-9][0-9]* s");
    EXPECT_TRUE(std::regex_match(r.error(), sentence)) << r.error();
    // A bound set by a caller higher up reaches the runs made deeper down.
    proc::DeadlineScope scope(std::chrono::milliseconds(300));
    const auto deeper = proc::run_text(tool.string(), {});
    ASSERT_FALSE(deeper);
    EXPECT_TRUE(std::regex_match(deeper.error(), sentence)) << deeper.error();
}

// A query past its (shortened) timeout ends the tool it waits on and answers with the sentence,
// as does one past a timeout of its own where queries have none; long work has no timeout, counts
// its seconds, and the user's Stop answers at once.
TEST(KitJob, AQueryTimesOutAndLongWorkCanBeStopped) {
    test::TempDir dir;
    const auto pid_file = dir / "pid";
    const auto tool = test::write_script(dir / "hang", "echo $$ > '" + pid_file.string() + "'\nexec sleep 60\n");
    const auto hang = [tool]() -> TaskResult<int> {
        auto r = proc::run_text(tool.string(), {});
        if (!r) return std::unexpected(r.error());
        return r->code;
    };
    using std::chrono::milliseconds;
    views::View owner;
    Job<int> job(&owner);
    struct Case {
        views::kit::Bound bound;
        milliseconds queries;  // every query's timeout (zero: none)
        milliseconds own;      // the job's own (zero: the bound's)
        bool press_stop;
        std::string answer;
    } cases[] = {
        {views::kit::QUERY_BOUND, milliseconds(300), {}, false, views::kit::timed_out_sentence(milliseconds(300))},
        {views::kit::QUERY_BOUND, {}, milliseconds(300), false, views::kit::timed_out_sentence(milliseconds(300))},
        {views::kit::LONG_WORK, milliseconds(300), {}, true, std::string(views::kit::STOPPED_BY_USER)},
    };
    for (const auto& c : cases) {
        const views::kit::BoundOverride queries(views::kit::QUERY_BOUND, c.queries);
        fs::remove(pid_file);
        std::optional<TaskResult<int>> got;
        job.set_bound(c.bound);
        job.set_timeout(c.own);
        job.start(hang, [&](TaskResult<int> r) { got = std::move(r); });
        ASSERT_TRUE(wait_until([&] { return fs::exists(pid_file) && fs::file_size(pid_file) > 0; }));
        const pid_t pid = std::stoi(test::read_file(pid_file));
        EXPECT_EQ(job.stoppable(), c.bound == views::kit::LONG_WORK);
        if (c.press_stop) {
            // It counts its seconds; which second a busy machine lets this look at is its own.
            EXPECT_TRUE(wait_until([&] {
                const QString shown = job.elapsed_label();
                return shown.endsWith(QStringLiteral(" s")) && shown != QStringLiteral("0 s");
            }));
            job.cancel();
        }
        ASSERT_TRUE(wait_until([&] { return got.has_value(); }));
        ASSERT_FALSE(*got);
        EXPECT_EQ(got->error(), c.answer);
        EXPECT_FALSE(job.running());
        EXPECT_TRUE(job.elapsed_label().isEmpty());
        // The tool goes too (reaped by the worker, so no such process remains).
        EXPECT_TRUE(wait_until([&] { return ::kill(pid, 0) != 0; })) << int(c.bound);
    }
}

TEST(KitJob, ElapsedTextGrowsItsUnits) {
    const std::pair<long long, const char*> cases[] = {
        {0, "0 s"}, {59, "59 s"}, {60, "1 min 00 s"}, {3599, "59 min 59 s"}, {3600 * 2 + 65, "2 h 01 min"}};
    for (const auto& [secs, text] : cases) EXPECT_EQ(views::kit::elapsed_text(std::chrono::seconds(secs)), text);
}

TEST(KitPageView, OneLineShowsEveryLineEndAndControlCharacterAndMarksWhatIsCut) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "plain"},
        {"trailing  \n\n", "trailing"},
        {"Removed: \nSlack, Zoom", "Removed: \u21B5Slack, Zoom"},
        {"cannot move 'a\r\nb': denied\n", "cannot move 'a\u21B5b': denied"},
        {"tab\there, esc\x1b[0m", "tab\u2409here, esc\u241B[0m"},
        {"bad\xFFname", "bad\uFFFDname"},
        {std::string(200, 'a'), std::string(160, 'a') + "\u2026"},
        {std::string(159, 'a') + "\u00e9\u00e9", std::string(159, 'a') + "\u00e9\u2026"},  // never inside a character
    };
    for (const auto& c : cases) EXPECT_EQ(views::one_line(c.in), c.out) << c.in;
}

TEST(KitPageView, ShownOnceAskAnswersOnlyAYes) {
    struct Probe : views::PageView {
        int firsts = 0;
        void first_shown() override { ++firsts; }
    } view;
    view.shown();
    view.shown();
    EXPECT_EQ(view.firsts, 1);

    QSignalSpy asked(&view, &views::PageView::askRequested);
    int yes = 0;
    view.ask({QStringLiteral("x-confirm"), QStringLiteral("Move?"), QStringLiteral("Body"), QStringLiteral("Move")},
             [&] { ++yes; });
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked[0][0].toMap()[QStringLiteral("id")].toString(), QStringLiteral("x-confirm"));
    EXPECT_TRUE(asked[0][0].toMap()[QStringLiteral("destructive")].toBool());
    view.answer(false);
    view.answer(true);  // the question was answered already
    EXPECT_EQ(yes, 0);
    view.ask({}, [&] { ++yes; });
    view.answer(true);
    EXPECT_EQ(yes, 1);

    view.set_error("line one\nline two");
    EXPECT_EQ(view.error(), QStringLiteral("line one\u21B5line two"));
    EXPECT_EQ(view.error_detail(), QStringLiteral("line one\nline two"));
    view.set_message("done");
    EXPECT_TRUE(view.error().isEmpty());
}

// A page's jobs may sit on a tab, or on a part of a tab: the page adopts them all. Each start and
// stop redraws every view from the job up to the page, each tick moves their work on without a
// redraw, the page's Stop ends its long work, and a quiet job leaves the page alone. Only long
// work is the page's long job.
TEST(KitPageView, AdoptsEveryJobHoweverDeep) {
    views::PageView page;
    views::View tab(&page);
    views::View part(&tab);
    Job<int> query(&tab);
    query.set_bound(views::kit::QUERY_BOUND);
    Job<int> deep(&part);
    deep.set_progress_interval(views::kit::PROGRESS_INTERVAL);
    Job<int> quiet(&page);
    quiet.set_quiet(true);
    views::View pageless;  // the frame's own views look after their jobs themselves
    Job<int> loose(&pageless);
    std::vector<views::kit::JobBase*> seen;  // the page's long job at each redraw
    QObject::connect(&page, &views::View::changed, &page, [&] { seen.push_back(page.long_job()); });
    QSignalSpy tab_redrawn(&tab, &views::View::changed);
    QSignalSpy part_redrawn(&part, &views::View::changed);
    QSignalSpy pageless_redrawn(&pageless, &views::View::changed);
    std::atomic<bool> release{false};
    const auto held = [&](std::stop_token stop) -> TaskResult<int> {
        while (!release && !stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 1;
    };

    quiet.start([]() -> TaskResult<int> { return 1; }, [](TaskResult<int>) {});
    loose.start([]() -> TaskResult<int> { return 1; }, [](TaskResult<int>) {});
    ASSERT_TRUE(wait_until([&] { return !quiet.running() && !loose.running(); }));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(pageless_redrawn.count(), 0);

    query.start(held, [](TaskResult<int>) {});
    EXPECT_EQ(page.long_job(), nullptr);
    EXPECT_EQ(seen, std::vector<views::kit::JobBase*>{nullptr});
    EXPECT_EQ(tab_redrawn.count(), 1);
    EXPECT_EQ(part_redrawn.count(), 0);
    std::optional<TaskResult<int>> got;
    deep.start(held, [&](TaskResult<int> r) { got = std::move(r); });
    EXPECT_EQ(seen, (std::vector<views::kit::JobBase*>{nullptr, &deep}));
    EXPECT_EQ(tab_redrawn.count(), 2);
    EXPECT_EQ(part_redrawn.count(), 1);
    ASSERT_EQ(page.long_job(), &deep);

    QSignalSpy page_work(&page, &views::View::workChanged);
    QSignalSpy part_work(&part, &views::View::workChanged);
    ASSERT_TRUE(wait_until([&] { return page_work.count() >= 2; }));
    EXPECT_GE(part_work.count(), 2);
    EXPECT_EQ(seen.size(), 2u);  // ticks redraw only what follows the work

    page.long_job()->cancel();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->error(), views::kit::STOPPED_BY_USER);
    EXPECT_EQ(seen, (std::vector<views::kit::JobBase*>{nullptr, &deep, nullptr}));
    EXPECT_EQ(page.long_job(), nullptr);
    release = true;
    ASSERT_TRUE(wait_until([&] { return !query.running(); }));
    EXPECT_EQ(seen.size(), 4u);
}
