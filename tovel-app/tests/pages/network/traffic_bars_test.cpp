#include <gtest/gtest.h>

#include <cstdint>

#include "pages/network/network.hpp"

using namespace tovel::views::network;

// A process's bar is its share of the largest total; totals past 64 bits stay at the most instead
// of wrapping to a small number.
TEST(NetworkTrafficBars, TotalsSaturate) {
    const std::vector<Traffic> traffic{{"huge", UINT64_MAX, 2}, {"small", 5, 5}};
    const auto rows = traffic_rows(traffic);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_FLOAT_EQ(rows[0]["fraction"].toFloat(), 1.0f);
    EXPECT_LT(rows[1]["fraction"].toFloat(), 1e-6f);
}
