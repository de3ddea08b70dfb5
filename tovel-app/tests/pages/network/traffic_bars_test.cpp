#include <gtest/gtest.h>

#include <cstdint>

#include "pages/network/network.hpp"

using namespace tovel::views::network;

// A process's bar is its share of the largest known total; a row that cannot be read shows "--",
// fills no bar, sets no scale and is named.
TEST(NetworkTrafficBars, UnknownCountsSetNoScaleAndAreSaid) {
    const std::vector<Traffic> traffic{{"real", 10, 10, "real.1"}, {"small", 5, 5, "small.2"},
                                       {"huge", std::nullopt, 2, "huge.3"}, {"gone", std::nullopt, std::nullopt, "gone.4"}};
    const auto rows = traffic_rows(traffic);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_FLOAT_EQ(rows[0]["fraction"].toFloat(), 1.0f);
    EXPECT_FLOAT_EQ(rows[1]["fraction"].toFloat(), 0.5f);
    EXPECT_EQ(rows[2]["fraction"].toFloat(), 0.0f);
    EXPECT_EQ(rows[2]["bytes"].toString(), QString::fromUtf8("\u2193 --  \u2191 2 B"));
    EXPECT_EQ(traffic_unread(traffic), "Couldn't read the traffic of huge, gone");
    EXPECT_EQ(traffic_unread({traffic[0]}), "");
}
