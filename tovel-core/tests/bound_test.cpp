/*
 * Checks that bound's helpers saturate instead of wrapping. It also checks that sizes, counts and
 * rates outside their accepted range, or not a number, become nullopt.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tovel/bound.hpp"

namespace tovel::bound {
namespace {

constexpr auto U64 = std::numeric_limits<std::uint64_t>::max();

TEST(Bound, SaturatesInsteadOfWrapping) {
    EXPECT_EQ(mul_sat(std::uint64_t{1} << 54, 1024), U64);  // 2^54 KiB wraps to 0 unsaturated
    EXPECT_EQ(mul_sat(U64, 1024), U64);
    EXPECT_EQ(mul_sat(0, U64), 0u);
    EXPECT_EQ(add_sat(U64, 1), U64);
    EXPECT_EQ(add_sat(2, 3), 5u);
}

// 18e15 KiB is about 1.84e19 bytes, still below 2^64, yet it is rejected, so bytes checks against
// MAX_BYTES and not only for overflow. 232,421,875 KiB is exactly 238,000,000,000 bytes, and
// bytes_of drops a fraction.
TEST(Bound, SizesBeyondAnyDiskAreUnknown) {
    const struct {
        const char* what;
        std::optional<std::uint64_t> got;
        std::optional<std::uint64_t> want;
    } cases[] = {
        {"a real size", bytes(250'000'000'000), 250'000'000'000},
        {"the bound itself", bytes(MAX_BYTES), MAX_BYTES},
        {"just past it", bytes(MAX_BYTES + 1), std::nullopt},
        {"du's 18e15 KiB", bytes(18'000'000'000'000'000, 1024), std::nullopt},
        {"df's 2^54 KiB", bytes(std::uint64_t{1} << 54, 1024), std::nullopt},
        {"df's 2^64-1 KiB", bytes(U64, 1024), std::nullopt},
        {"238 GB in KiB", bytes(232'421'875, 1024), 238'000'000'000},
        {"99999 TB", bytes_of(99999.0 * 1024 * 1024 * 1024 * 1024), std::nullopt},
        {"negative", bytes_of(-5), std::nullopt},
        {"NaN", bytes_of(std::nan("")), std::nullopt},
        {"infinity", bytes_of(INFINITY), std::nullopt},
        {"fraction", bytes_of(1023.9), 1023},
        {"sum of two", sum(1, 2), 3},
        {"sum with an unknown", sum(1, std::nullopt), std::nullopt},
        {"sum past the bound", sum(MAX_BYTES, 1), std::nullopt},
    };
    // Each failure is tagged with its case's description.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// count and rate follow the same rule: a value past their bound, a negative value or NaN gives
// nullopt, while 16 and 1e6 pass through unchanged.
TEST(Bound, CountsAndRates) {
    EXPECT_EQ(count(16), 16u);
    EXPECT_EQ(count(U64), std::nullopt);
    EXPECT_EQ(rate(1e6), 1e6);
    EXPECT_EQ(rate(1e20), std::nullopt);
    EXPECT_EQ(rate(-1), std::nullopt);
    EXPECT_EQ(rate(std::nan("")), std::nullopt);
}

}  // namespace
}  // namespace tovel::bound
