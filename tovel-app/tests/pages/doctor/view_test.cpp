/*
 * Tests the doctor view and its summary sentence without real probes. Each DoctorView is built
 * with a callback that returns fixed rows, and that callback runs off the test's thread. Each test
 * therefore polls running() until it turns false before it reads summary(), rowModel() or
 * checks(). Shared atomics let a test hold a run open or make it throw while the view is working.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "app_test_support.hpp"
#include "kit/theme.hpp"
#include "pages/doctor/doctor.hpp"

using namespace tovel::views::doctor;
using tovel::testing::wait_until;

namespace {

// Only the status varies between rows; the name and detail are fixed and there is no fix.
Check row(Status s) { return {"Check", s, "detail", std::nullopt}; }

}  // namespace

TEST(DoctorSummary, CountsWarningsAndProblems) {
    struct Case {
        std::vector<Check> rows;
        const char* want;
    };
    // Good and Info count as healthy. Warning and Problem are counted together as things worth a
    // look. Unfinished is counted apart, after a semicolon, with "check" or "checks" chosen by the
    // count.
    const Case cases[] = {
        {{}, "Everything looks healthy"},
        {{row(Status::Good), row(Status::Info), row(Status::Info)}, "Everything looks healthy"},
        {{row(Status::Good), row(Status::Warning)}, "1 thing worth a look"},
        {{row(Status::Warning), row(Status::Info), row(Status::Problem)}, "2 things worth a look"},
        {{row(Status::Problem), row(Status::Problem), row(Status::Warning)}, "3 things worth a look"},
        // A check that did not finish vouches for nothing.
        {{row(Status::Good), row(Status::Unfinished), row(Status::Info)}, "1 check didn't finish"},
        {{row(Status::Unfinished), row(Status::Unfinished)}, "2 checks didn't finish"},
        {{row(Status::Warning), row(Status::Unfinished), row(Status::Unfinished)},
         "1 thing worth a look; 2 checks didn't finish"},
        {{row(Status::Problem), row(Status::Warning), row(Status::Unfinished)},
         "2 things worth a look; 1 check didn't finish"},
    };
    for (const auto& c : cases) EXPECT_EQ(summary_of(c.rows), c.want);
}

// A run that waits while `hold` is set and counts how often it started.
TEST(DoctorView, OneRunAtATimeAndOnlyTheFirstShowingStartsOne) {
    // Held through shared_ptr so the callback's copies and the test see the same atomics while the
    // callback runs on another thread.
    auto runs = std::make_shared<std::atomic<int>>(0);
    auto hold = std::make_shared<std::atomic<bool>>(true);
    DoctorView v([runs, hold](auto) {
        ++*runs;
        while (*hold) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return std::vector<Check>{row(Status::Warning), row(Status::Good)};
    });
    EXPECT_EQ(v.summary(), "Everything looks healthy");
    // The second showing and both run() calls below come while the first run is held, so runs
    // stays at 1.
    v.shown();
    v.shown();
    ASSERT_TRUE(wait_until([&] { return v.running(); }));
    EXPECT_EQ(v.summary(), "Examining your Mac\u2026");
    v.run();
    v.run();
    *hold = false;
    ASSERT_TRUE(wait_until([&] { return !v.running(); }));
    EXPECT_EQ(*runs, 1);
    EXPECT_EQ(v.summary(), "1 thing worth a look");
    EXPECT_EQ(v.rowModel()->rowCount(), 2);

    // A rerun keeps the old rows listed until it ends.
    *hold = true;
    // While this rerun is held, the two rows from the last run are still listed.
    v.run();
    EXPECT_EQ(v.rowModel()->rowCount(), 2);
    *hold = false;
    ASSERT_TRUE(wait_until([&] { return !v.running(); }));
    EXPECT_EQ(*runs, 2);
    // A later showing starts nothing: no run is under way right after it.
    v.shown();
    EXPECT_FALSE(v.running());
    EXPECT_EQ(*runs, 2);
}

TEST(DoctorView, AFailedRunSaysSoUntilTheNextRunEnds) {
    auto fail = std::make_shared<std::atomic<bool>>(false);
    DoctorView v([fail](auto) {
        // A throw ends the run with the failure summary and no rows; checks() is still set, but
        // empty.
        if (*fail) throw std::runtime_error("boom");
        return std::vector<Check>{row(Status::Good)};
    });
    v.run();
    ASSERT_TRUE(wait_until([&] { return !v.running(); }));
    EXPECT_EQ(v.rowModel()->rowCount(), 1);

    *fail = true;
    v.run();
    ASSERT_TRUE(wait_until([&] { return !v.running(); }));
    EXPECT_EQ(v.summary(), "Couldn't run the checks: the background task panicked");
    EXPECT_EQ(v.rowModel()->rowCount(), 0);
    ASSERT_TRUE(v.checks());
    EXPECT_TRUE(v.checks()->empty());

    *fail = false;
    // A successful run replaces the failure message with a summary of its own rows.
    v.run();
    ASSERT_TRUE(wait_until([&] { return !v.running(); }));
    EXPECT_EQ(v.summary(), "Everything looks healthy");
    EXPECT_EQ(v.rowModel()->rowCount(), 1);
}

// A row's detail quotes tools (a du or df error line naming a folder): it stays on its one line.
TEST(DoctorView, DetailsShowTheirLineBreaks) {
    DoctorView v([](auto) {
        return std::vector<Check>{{"Trash", Status::Warning, "Could not be read: du: /x/a\rb\u2028c: Permission denied",
                                   std::nullopt},
                                  {"Startup disk space", Status::Warning, "Couldn't read the free space: df: \x1b[2J",
                                   std::nullopt}};
    });
    v.run();
    ASSERT_TRUE(wait_until([&] { return !v.running(); }));
    auto* m = v.rowModel();
    const int detail = m->roleNames().key("detail", -1);
    ASSERT_EQ(m->rowCount(), 2);
    // The CR and U+2028 in the du line each show as U+21B5, and the ESC in the df line shows as
    // U+241B, so each detail stays on one line.
    EXPECT_EQ(m->data(m->index(0, 0), detail).toString().toStdString(),
              "Could not be read: du: /x/a\u21B5b\u21B5c: Permission denied");
    EXPECT_EQ(m->data(m->index(1, 0), detail).toString().toStdString(), "Couldn't read the free space: df: \u241B[2J");
}

// A row whose probe did not finish shows its sentence and no verdict: the dash, in the muted colour,
// with no fix.
TEST(DoctorView, AnUnfinishedRowShowsNoVerdict) {
    DoctorView v([](auto) {
        return std::vector<Check>{{"Firewall", Status::Good, "On", std::nullopt},
                                  unfinished_check("Memory", std::chrono::milliseconds(8000))};
    });
    v.run();
    ASSERT_TRUE(wait_until([&] { return !v.running(); }));
    auto* m = v.rowModel();
    ASSERT_EQ(m->rowCount(), 2);
    const auto role = [&](int row, const char* name) {
        return m->data(m->index(row, 0), m->roleNames().key(name, -1)).toString();
    };
    // The Good row shows circle-check; the unfinished row shows a dash in the muted colour, with
    // an empty fix label.
    EXPECT_EQ(role(0, "icon"), "circle-check");
    EXPECT_EQ(role(1, "icon"), "dash");
    EXPECT_EQ(role(1, "color"), tovel::views::kit::theme::colours().text_muted.name());
    EXPECT_EQ(role(1, "fixLabel"), "");
    EXPECT_EQ(role(1, "detail"), "Did not finish: timed out after 8 s");
    EXPECT_EQ(v.summary(), "1 check didn't finish");
}
