/*
 * Checks that lower maps every character of a string, where one character may become two, as the
 * dotted capital keeping its dot, and a byte that is not valid UTF-8 is replaced; upper_first
 * changes only the first character, which may become two capitals as in "SSx" and "FIle".
 */
#include <gtest/gtest.h>

#include "tovel/unicode_case.hpp"

using namespace tovel;

TEST(UnicodeCase, LowerAndUpperFirst) {
    const std::pair<const char*, const char*> lower[] = {
        {"Alpha.BETA", "alpha.beta"}, {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},  // Été
        {"\xCE\xA3\xCE\x9F", "\xCF\x83\xCE\xBF"},                                    // ΣΟ
        {"\xC4\xB0", "i\xCC\x87"},                                                    // İ keeps its dot
        {"a\xFF", "a\xEF\xBF\xBD"}, {"", ""},
    };
    for (const auto& [in, out] : lower) EXPECT_EQ(unicode::lower(in), out) << in;

    const std::pair<const char*, const char*> upper[] = {
        {"example", "Example"}, {"Example", "Example"}, {"\xC3\xA9" "cole", "\xC3\x89" "cole"},
        {"\xC3\x9F" "x", "SSx"}, {"\xEF\xAC\x81le", "FIle"}, {"1st", "1st"}, {"", ""},
    };
    for (const auto& [in, out] : upper) EXPECT_EQ(unicode::upper_first(in), out) << in;
}
