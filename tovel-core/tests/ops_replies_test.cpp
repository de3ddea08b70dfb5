#include <gtest/gtest.h>

#include "tovel/ops_replies.hpp"

using namespace tovel::ops;

TEST(StripAnsi, Table) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"\x1b[1;32mgreen\x1b[0m text", "green text"},
        {"a\x1b[2Kb\x1b[3~c", "abc"},                            // erase line, key code ending in "~"
        {"\x1b]0;title\x07" "after", "after"},                    // window title ended by BEL
        {"\x1b]0;title\x1b\\after", "after"},                    // ... or by ESC and a backslash
        {"x\x1b(By", "xBy"},                                     // ESC and one other character
        {"end\x1b", "end"},                                      // lone ESC at the end
        {"cut\x1b[12;3", "cut"},                                 // sequence cut off by the end
        {"cut\x1b]0;no end", "cut"},
        {"10%\r50%\r100%\ndone", "100%\ndone"},                  // redrawn progress keeps its last state
        {"line\r\nnext\r\n", "line\nnext"},                      // CRLF endings, no final line feed
        {"spinner\r", ""},                                       // bare CR at the end empties the line
        {"a\n\nb\n", "a\n\nb"},
        {"\x1b[36m\xe2\x9e\xa4 App caches\x1b[0m", "\xe2\x9e\xa4 App caches"},
        {"\x1b\xc3\xa9" "x", "x"},                                // ESC before a multi-byte character
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(strip_ansi(in), out) << in;
}
