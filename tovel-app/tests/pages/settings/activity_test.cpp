#include <gtest/gtest.h>

#include "pages/settings/activity.hpp"
#include "test_support.hpp"

using namespace tovel::views::settings;
using tovel::model::HistoryReport;

namespace {

// 2026-12-16 12:00 UTC.
constexpr std::int64_t NOW = 1'797'422'400;

HistoryReport fixture() {
    return tovel::model::read_history_report(
               tovel::test::read_file(TIDYVANE_TESTS_DIR "/pages/settings/fixtures/history.json"))
        .value();
}

}  // namespace

// A figure given in a form that cannot be read is unknown, never 0; one left out stays out.
TEST(RecentActivity, RowsReadEachValueInItsOwnFormOrUnknown) {
    const auto rows = activity_rows(fixture(), NOW);
    const RunCount none, unknown{true, std::nullopt};
    const std::vector<ActivityRow> want{
        {"clean", "2026-12-01 10:00", {true, 1}, "1.2 GB", {true, 0}, false},
        {"clean --dry-run", "2026-11-30 09:15", unknown, "800 MB", {true, 2}, true},  // 2.5 items
        {"optimize", "", unknown, "", none, false},                                   // -1 items, no size
        {"purge", "", unknown, "", none, false},                                      // items as text
        {"", "", none, "", none, false},                                              // not an object
        {"", "--", none, "--", none, false},                                          // values of other types
    };
    EXPECT_EQ(rows, want);
    EXPECT_EQ(operations_log(fixture()), "/Users/me/Library/Logs/tovel/operations.log");

    const std::pair<RunCount, std::pair<std::string, std::string>> texts[] = {
        {{true, 1}, {"1 items", "1 failed"}},
        {{true, 0}, {"0 items", ""}},
        {{true, 12}, {"12 items", "12 failed"}},
        {unknown, {"-- items", "-- failed"}},
        {none, {"", ""}},
    };
    for (const auto& [count, want_texts] : texts) {
        EXPECT_EQ(items_text(count), want_texts.first);
        EXPECT_EQ(failed_text(count), want_texts.second);
    }
}

// A start is shown as the reply gives it when it is a date (and time) the run can have had: since
// 2001 and not after now (a day's room for a time written without its zone). Anything else is "--".
TEST(RecentActivity, AStartIsADateAndTimeThatHasBeen) {
    const std::pair<const char*, bool> cases[] = {
        {"2026-12-01 10:00", true},
        {"2026-12-01", true},
        {"2026-12-01T10:00:05Z", true},
        {"2026-12-01T10:00:05.250+02:00", true},
        {"2026-12-01 10:00:05 ", false},
        {"2026-12-17 09:00", true},      // local time, a zone ahead
        {"2026-12-18 12:00", false},     // after now
        {"2099-01-01", false},
        {"2000-12-31 23:59", false},     // before the Mac's clock
        {"1970-01-01 00:00", false},
        {"2026-02-29", false},
        {"2024-02-29", true},
        {"2026-13-01", false},
        {"2026-12-01 24:00", false},
        {"2026-12-01 10:60", false},
        {"2026-12-01T10:00+15:00", false},
        {"today", false},
        {"-1", false},
        {"", false},
        {"2026-12-01\n10:00", false},
    };
    for (const auto& [text, sane] : cases) {
        HistoryReport report;
        report.sessions.push_back({{"started_at", text}});
        EXPECT_EQ(activity_rows(report, NOW).front().started, sane ? text : "--") << text;
    }
}

TEST(RecentActivity, TwelveRunsAtMostAndTheLogOnlyAsText) {
    HistoryReport report;
    for (int i = 0; i < 30; ++i) report.sessions.push_back({{"command", "run " + std::to_string(i)}});
    const auto rows = activity_rows(report, NOW);
    ASSERT_EQ(rows.size(), SHOWN_RUNS);
    EXPECT_EQ(rows.back().command, "run 11");

    EXPECT_FALSE(operations_log(report));
    report.logs["operations"] = 5;
    EXPECT_FALSE(operations_log(report));
    report.logs["operations"] = "/var/log/ops.log";
    EXPECT_EQ(operations_log(report), "/var/log/ops.log");
}
