#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tovel/parse.hpp"

using namespace tovel::parse;
using Kind = Given::Kind;

// A figure a reply gives on one whole line is read; two lines, with one value or two, and a last
// line without its line feed are unread; a reply without it gives none.
TEST(ParseLines, KeyLinesGiveEachKeyOnceOrUnread) {
    const struct {
        const char* what;
        std::string text;
        Given want;
    } cases[] = {
        {"once", "Pages free: 9.\nPages active: 5.\n", {Kind::Once, "5."}},
        {"once, CRLF", "Pages active:   5.\r\n", {Kind::Once, "5."}},
        {"once, padded key", "\t Pages active \t:  5. \n", {Kind::Once, "5."}},
        {"an empty value", "Pages active:\n", {Kind::Once, ""}},
        {"another key only", "Pages active free: 5.\nPages: 5.\n", {}},
        {"another case", "pages active: 5.\n", {}},
        {"no separator", "Pages active 5.\n", {}},
        {"empty", "", {}},
        {"twice, one value", "Pages active: 5.\nPages active: 5.\n", {Kind::Twice, {}}},
        {"twice, two values", "Pages active: 5.\nPages free: 1.\nPages active: 9.\n", {Kind::Twice, {}}},
        {"twice, the second cut", "Pages active: 5.\nPages active: 9", {Kind::Twice, {}}},
        {"cut short", "Pages free: 9.\nPages active: 5", {Kind::Cut, {}}},
        {"cut short on its carriage return", "Pages active: 5.\r", {Kind::Cut, {}}},
        // A line cut before its separator may be this key's, given once or a second time.
        {"cut inside its key", "Pages free: 9.\nPages act", {Kind::Cut, {}}},
        {"cut after its key", "Pages free: 9.\n  Pages active \t", {Kind::Cut, {}}},
        {"cut after its first letters", "Pages active: 5.\nP", {Kind::Cut, {}}},
        {"cut in blanks", "Pages active: 5.\n  ", {Kind::Cut, {}}},
        {"twice, then cut inside its key", "Pages active: 5.\nPages active: 5.\nPages act", {Kind::Twice, {}}},
        // Another key's line cut short, its key whole or not, holds no part of this one.
        {"another line cut short", "Pages active: 5.\nPages free: 9", {Kind::Once, "5."}},
        {"another key cut short", "Pages active: 5.\nPages fr", {Kind::Once, "5."}},
        {"a longer key cut short", "Pages active: 5.\nPages active fi", {Kind::Once, "5."}},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyLines(c.text, ":")["Pages active"], c.want) << c.what;
    // The first separator parts a line: a value may hold more of it.
    EXPECT_EQ(KeyLines("gateway: fe80::1%en0\n", ":")["gateway"], (Given{Kind::Once, "fe80::1%en0"}));
    EXPECT_EQ(KeyLines("CPU_Speed_Limit \t= 100\n", "=")["CPU_Speed_Limit"], (Given{Kind::Once, "100"}));
}

TEST(ParseLines, OneLineAndOnePlace) {
    const auto summary = [](std::string_view line) { return line.find("min/avg/max") != std::string_view::npos; };
    const struct {
        const char* what;
        std::string text;
        Given want;
    } lines[] = {
        {"once", "3 packets\nround-trip min/avg/max = 1/2/3 ms\n", {Kind::Once, "round-trip min/avg/max = 1/2/3 ms"}},
        {"none", "3 packets\n", {}},
        {"twice, one value", "min/avg/max = 1/2/3\nmin/avg/max = 1/2/3\n", {Kind::Twice, {}}},
        {"twice, two values", "min/avg/max = 1/2/3\nx\nmin/avg/max = 4/5/6\n", {Kind::Twice, {}}},
        {"cut short", "3 packets\nround-trip min/avg/max = 1/2", {Kind::Cut, {}}},
        // A line it is taken for may hold the words anywhere: any line cut short may be one.
        {"another line cut short", "round-trip min/avg/max = 1/2/3\n3 pack", {Kind::Cut, {}}},
        {"none, another line cut short", "3 packets\n--- 1.1.1.1 ping", {Kind::Cut, {}}},
        {"twice, another line cut short", "min/avg/max = 1/2/3\nmin/avg/max = 1/2/3\nx", {Kind::Twice, {}}},
    };
    for (const auto& c : lines) EXPECT_EQ(one_line(c.text, summary), c.want) << c.what;

    // A line taken by how it begins: a line cut short is a part of one only where it may begin so.
    const auto gateway = [](std::string_view line) { return line.starts_with("gateway:"); };
    const auto may_begin = [](std::string_view cut) { return std::string_view("gateway:").starts_with(cut); };
    const struct {
        std::string text;
        Given want;
    } begun[] = {
        {"gateway: 1.1.1.1\ninterface: en", {Kind::Once, "gateway: 1.1.1.1"}},
        {"interface: en0\ngate", {Kind::Cut, {}}},
        {"gateway: 1.1.1.1\ngate", {Kind::Cut, {}}},
        {"interface: en0\nflags: <UP", {}},
    };
    for (const auto& c : begun) EXPECT_EQ(one_line(c.text, gateway, may_begin), c.want) << c.text;

    const std::string_view key = "free percentage:";
    EXPECT_EQ(one_place("System-wide memory free percentage: 52%\n", key), (Given{Kind::Once, " 52%\n"}));
    EXPECT_EQ(one_place("System-wide memory used percentage: 48%\n", key), Given{});
    EXPECT_EQ(one_place("free percentage: 52%\nfree percentage: 52%\n", key), (Given{Kind::Twice, {}}));
    EXPECT_EQ(one_place("free percentage: 52% free percentage: 40%", key), (Given{Kind::Twice, {}}));
}

// Records open at the lines that open them and run to the next; what comes first is no record's,
// and the record the reply cut short ends without its line feed.
TEST(ParseLines, RecordsOpenAtTheirLines) {
    const auto opens = [](std::string_view line) { return line.starts_with("+-o "); };
    const struct {
        const char* what;
        std::string text;
        std::string before;
        std::vector<std::string> each;
    } cases[] = {
        {"none", "", "", {}},
        {"no record", "a\nb\n", "a\nb\n", {}},
        {"one", "+-o A\n  x\n", "", {"+-o A\n  x\n"}},
        {"two, text before", "head\n+-o A\n  x\n+-o B\r\n  y\n", "head\n", {"+-o A\n  x\n", "+-o B\r\n  y\n"}},
        {"the second cut short", "+-o A\n  x\n+-o B\n  y", "", {"+-o A\n  x\n", "+-o B\n  y"}},
        {"a record of one line", "+-o A\n+-o B", "", {"+-o A\n", "+-o B"}},
        {"an opening that is not at a line's start", "+-o A\n  +-o B\n", "", {"+-o A\n  +-o B\n"}},
    };
    for (const auto& c : cases) {
        const Records got = records(c.text, opens);
        EXPECT_EQ(got.before, c.before) << c.what;
        EXPECT_EQ(std::vector<std::string>(got.each.begin(), got.each.end()), c.each) << c.what;
    }
}

TEST(ParseLines, ReplyLinesSayWhichLineWasCutShort) {
    const auto lines = reply_lines("a\r\nb\n\nc");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "a");
    EXPECT_EQ(lines[2].text, "");
    EXPECT_TRUE(lines[2].ended);
    EXPECT_EQ(lines[3].text, "c");
    EXPECT_FALSE(lines[3].ended);
    EXPECT_TRUE(reply_lines("").empty());
    EXPECT_EQ(reply_lines("a\n").size(), 1u);
}
