#include <gtest/gtest.h>

#include "pages/settings/activity.hpp"
#include "test_support.hpp"

using namespace tovel::views::settings;
using tovel::model::HistoryReport;

namespace {

HistoryReport fixture() {
    return tovel::model::read_history_report(
               tovel::test::read_file(TIDYVANE_TESTS_DIR "/pages/settings/fixtures/history.json"))
        .value();
}

}  // namespace

TEST(RecentActivity, RowsReadEachValueOrItsFallback) {
    const auto rows = activity_rows(fixture());
    const std::vector<ActivityRow> want{
        {"clean", "2026-12-01 10:00", 1, "1.2 GB", 0, false},
        {"clean --dry-run", "2026-11-30 09:15", 0, "800 MB", 2, true},  // 2.5 items
        {"optimize", "", 0, "", 0, false},                              // -1 items, no size
        {"purge", "", 0, "", 0, false},                                 // items as text
        {"", "", 0, "", 0, false},                                      // not an object
        {"", "", 0, "", 0, false},                                      // values of other types
    };
    EXPECT_EQ(rows, want);
    EXPECT_EQ(operations_log(fixture()), "/Users/me/Library/Logs/tovel/operations.log");
}

TEST(RecentActivity, TwelveRunsAtMostAndTheLogOnlyAsText) {
    HistoryReport report;
    for (int i = 0; i < 30; ++i) report.sessions.push_back({{"command", "run " + std::to_string(i)}});
    const auto rows = activity_rows(report);
    ASSERT_EQ(rows.size(), SHOWN_RUNS);
    EXPECT_EQ(rows.back().command, "run 11");

    EXPECT_FALSE(operations_log(report));
    report.logs["operations"] = 5;
    EXPECT_FALSE(operations_log(report));
    report.logs["operations"] = "/var/log/ops.log";
    EXPECT_EQ(operations_log(report), "/var/log/ops.log");
}
