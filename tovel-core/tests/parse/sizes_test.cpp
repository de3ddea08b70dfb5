/*
 * Checks parse_human_size and parse_item_count against tables of inputs, and checks that the dot
 * stays the decimal point under a locale that uses a comma.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "test_support.hpp"
#include "tovel/parse.hpp"
#include "tovel/process.hpp"

using tovel::parse::parse_human_size;
using tovel::parse::parse_item_count;

// Fractions round to nearest, so "2.5" gives 3 and ".5 K" gives 512. 16777216 TB is exactly 2^64
// and yields UINT64_MAX; one terabyte more is rejected.
TEST(ParseHumanSize, Table) {
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"4.0K", 4096},       {"512", 512},           {"12 bytes", 12},       {"3 kib", 3072},
        {"1.5 GB", 1610612736}, {"2.5", 3},           {"10 KB (cached)", 10240}, {"1.2.3 MB", std::nullopt},
        {"MB", std::nullopt}, {"5 PB", std::nullopt}, {"10 KB free", std::nullopt}, {"", std::nullopt},
        {".5 K", 512},        {"5.", 5},              {" 4.2 MB ", 4404019},  {"1 TB,", 1099511627776},
        {"-1 KB", std::nullopt}, {".", std::nullopt}, {"16777216 TB", UINT64_MAX},
        {"16777217 TB", std::nullopt},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(parse_human_size(in), out) << in;
}

// The app runs in the user's locale, where the decimal point may be a comma.
TEST(ParseHumanSize, DotIsTheDecimalPointInEveryLocale) {
    tovel::test::TempDir dir;
    // Where the locale cannot be built or selected, the test skips rather than fails.
    const auto made = tovel::proc::run("/usr/bin/localedef", {"-i", "de_DE", "-f", "ISO-8859-1", (dir / "de_DE").string()});
    if (!made || made->code != 0) GTEST_SKIP() << "localedef cannot build a German locale here";
    tovel::test::ScopedEnv locpath("LOCPATH", dir.path().string());
    if (!std::setlocale(LC_NUMERIC, "de_DE")) GTEST_SKIP() << "the German locale cannot be used";
    const auto a = parse_human_size("1.5 GB");
    const auto b = parse_human_size(".5 K");
    // Both results are taken, and C restored, before any check runs.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(a, 1610612736u);
    EXPECT_EQ(b, 512u);
}

// A count needs the word "item" or "items" in any case. A leading plus is accepted; a minus, a
// missing or other word, or a number past 64 bits gives nothing.
TEST(ParseItemCount, Table) {
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"12 Items", 12}, {"+7 items", 7}, {"1 item", 1}, {"3 items left", 3}, {"-3 items", std::nullopt},
        {"12", std::nullopt}, {"12 files", std::nullopt}, {"99999999999999999999 items", std::nullopt},
        {"  4\titems", 4},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(parse_item_count(in), out) << in;
}
