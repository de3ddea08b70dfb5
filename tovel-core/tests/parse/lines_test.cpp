#include <gtest/gtest.h>

#include <string>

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
    };
    for (const auto& c : lines) EXPECT_EQ(one_line(c.text, summary), c.want) << c.what;

    const std::string_view key = "\"Device Utilization %\"=";
    EXPECT_EQ(one_place("{\"Device Utilization %\"=12,\"x\"=1}\n", key), (Given{Kind::Once, "12,\"x\"=1}\n"}));
    EXPECT_EQ(one_place("{\"Renderer Utilization %\"=12}\n", key), Given{});
    EXPECT_EQ(one_place("{\"Device Utilization %\"=12}\n{\"Device Utilization %\"=12}\n", key), (Given{Kind::Twice, {}}));
    EXPECT_EQ(one_place("{\"Device Utilization %\"=12,\"Device Utilization %\"=40}", key), (Given{Kind::Twice, {}}));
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
