/*
 * Checks LineBuffer, which holds an unfinished line between feed calls, hands each whole line to a
 * sink, flushes the rest on finish and cuts lines past max_line to their start, and cut_after,
 * which bounds text in bytes without splitting a character.
 */
#include <gtest/gtest.h>

#include "tovel/text.hpp"

using namespace tovel;

TEST(LineBuffer, CutsLinesAcrossReadsAndKeepsOnlyTheStartOfAnOverlongLine) {
    struct Case {
        const char* what;
        std::vector<std::string> reads;
        std::vector<std::string> lines;
        std::size_t max_line = text::LineBuffer::default_max_line;
    };
    // In the last case "abcdefgh" only meets its line feed as "abcdefghij" and keeps "abcd"; the
    // unended "mnopqrstuv" reaches the sink through finish, cut to "mnop".
    const Case cases[] = {
        {"whole lines", {"a\nb\n"}, {"a", "b"}},
        {"a line over three reads", {"ab", "cd", "e\nf"}, {"abcde", "f"}},
        {"carriage return before the line feed, split", {"x\r", "\ny\r\n"}, {"x", "y"}},
        {"a lone carriage return stays", {"x\ry"}, {"x\ry"}},
        {"empty lines", {"\n\n", "\n"}, {"", "", ""}},
        {"overlong lines cut", {"abcdefgh", "ij\nkl\nmnopqrstuv"}, {"abcd", "kl", "mnop"}, 4},
    };
    for (const auto& c : cases) {
        text::LineBuffer buffer(c.max_line);
        std::vector<std::string> got;
        const auto sink = [&](std::string_view line) {
            got.emplace_back(line);
            return true;
        };
        for (const auto& r : c.reads) EXPECT_TRUE(buffer.feed(r, sink)) << c.what;
        EXPECT_TRUE(buffer.finish(sink)) << c.what;
        EXPECT_EQ(got, c.lines) << c.what;
    }
}

TEST(LineBuffer, StopsWhenTheSinkSaysSo) {
    text::LineBuffer buffer;
    std::vector<std::string> got;
    const auto sink = [&](std::string_view line) {
        got.emplace_back(line);
        return line != "stop";
    };
    // "st" is held until the next read ends it as "stop"; the sink's false then makes feed stop
    // before "b" is handed over.
    EXPECT_TRUE(buffer.feed("a\nst", sink));
    EXPECT_FALSE(buffer.feed("op\nb\n", sink));
    EXPECT_EQ(got, (std::vector<std::string>{"a", "stop"}));
}

// Text cut to a bound never ends in half a character, and says it was cut.
TEST(CutAfter, KeepsWholeCharactersAndMarksTheCut) {
    // With a bound of 3 bytes "abc" stays whole, while "ab" followed by a two-byte character falls
    // back to "ab" before the ellipsis.
    const std::pair<std::string, std::string> cases[] = {
        {"abc", "abc"},
        {"abcd", "abc\u2026"},
        {"ab\u00e9", "ab\u2026"},            // two bytes, cut after the first
        {"\u00e9\u00e9", "\u00e9\u2026"},  // the second cut in two
        {"a\U0001F600", "a\u2026"},          // four bytes
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(text::cut_after(in, 3), out) << in;
}
