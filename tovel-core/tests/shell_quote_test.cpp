#include <gtest/gtest.h>

#include "test_support.hpp"
#include "tovel/process.hpp"
#include "tovel/shell_quote.hpp"
#include "tovel/utf8.hpp"

using namespace tovel;

TEST(ShellQuote, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "''"}, {"plain", "'plain'"}, {"'", "''\\'''"}, {"it's", "'it'\\''s'"}, {"a b$c\\d\"", "'a b$c\\d\"'"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(shell_quote(in), out) << in;
    EXPECT_TRUE(shell_quote_all({}).empty());
}

TEST(ShellQuote, EveryWordReachesTheProgramWhole) {
    test::TempDir dir;
    auto echo = test::write_script(dir / "args", "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n");
    const std::vector<std::string> words = {"it's", "a b$HOME\\n", "$(id)", "*", "", "line\nbreak", "\"q\""};
    std::string line = "'" + echo.string() + "'";
    for (const auto& q : shell_quote_all(words)) line += " " + q;
    auto r = proc::run_text("/bin/sh", {"-c", line});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->out, "[it's][a b$HOME\\n][$(id)][*][][line\nbreak][\"q\"]");
}

// The quoted word is UTF-8 text, and the shell hands the program the word's own bytes.
TEST(ShellQuoteText, TheShellRebuildsTheExactBytes) {
    const std::string words[] = {
        "",
        "plain",
        "it's $(id) `id` \"q\" \\",
        "bad\xFF" "d.plist",
        "\xFF",
        "\xFF\xFE\x80",
        "caf\xC3\xA9",
        "bad\xEF\xBF\xBD" "d.plist",  // a real U+FFFD stays a character
        "cut\xC3",                     // a sequence cut short
        "\xED\xA0\x80",                // a surrogate has no UTF-8 form
        "\xC0\xAF/\xF4\x90\x80\x80",   // overlong, past U+10FFFF
        "\xFF\n",                      // a line feed after the escapes survives
        "\xFF'\xFE",
        "%s%%\\377",
    };
    for (const auto& word : words) {
        const auto quoted = shell_quote_text(word);
        ASSERT_TRUE(quoted.has_value()) << word;
        EXPECT_TRUE(utf8::is_valid(*quoted)) << *quoted;
        auto r = proc::run_text("/bin/sh", {"-c", "printf '%s' " + *quoted});
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->code, 0) << *quoted << r->err;
        EXPECT_EQ(r->out, word) << *quoted;
    }
    EXPECT_EQ(shell_quote_text("plain it's"), shell_quote("plain it's"));  // text stays readable
    EXPECT_EQ(shell_quote_text("a\xFF\xFE" "b"), "'a'\"$(printf '\\377\\376')\"'b'");
    // No shell word carries a NUL byte.
    EXPECT_FALSE(shell_quote_text(std::string("a\0b", 3)).has_value());
}
