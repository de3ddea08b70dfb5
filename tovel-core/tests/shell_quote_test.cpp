#include <gtest/gtest.h>

#include <random>

#include "test_support.hpp"
#include "tovel/process.hpp"
#include "tovel/shell_quote.hpp"
#include "tovel/text.hpp"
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

// Generated words of every byte but NUL, weighted to what a shell reads specially and to bytes that
// start, continue or break UTF-8 characters: each quoted word is UTF-8 text, and the shell hands
// every one back byte for byte. A NUL anywhere is refused.
TEST(ShellQuoteText, GeneratedWordsComeBackByteForByte) {
    std::mt19937 rng(51);
    const std::string special = "'\"\\$`!*?[]{}()~#;&|<> \t\n\r%=-";
    const auto word = [&] {
        std::string w;
        for (std::size_t n = rng() % 20; n > 0; --n) {
            switch (rng() % 4) {
                case 0: w += special[rng() % special.size()]; break;
                case 1: w += char(0x80 + rng() % 0x80); break;  // a lead, a continuation or a byte of neither
                case 2: utf8::append(w, char32_t(0x80 + rng() % 0x10FF80)); break;  // a whole character
                default: w += char(1 + rng() % 255); break;
            }
        }
        return w;
    };
    // In batches, so no command line grows past what one argument may hold.
    for (int batch = 0; batch < 8; ++batch) {
        std::vector<std::string> words;
        std::string line = "printf '%s\\0'";
        for (int i = 0; i < 40; ++i) {
            words.push_back(word());
            const auto quoted = shell_quote_text(words.back());
            ASSERT_TRUE(quoted.has_value()) << text::visible(words.back());
            EXPECT_TRUE(utf8::is_valid(*quoted)) << text::visible(*quoted);
            line += " " + *quoted;

            std::string with_nul = words.back();
            with_nul.insert(rng() % (with_nul.size() + 1), 1, '\0');
            EXPECT_FALSE(shell_quote_text(with_nul).has_value()) << text::visible(with_nul);
        }
        const auto r = proc::run("/bin/sh", {"-c", line});
        ASSERT_TRUE(r.has_value()) << r.error();
        EXPECT_EQ(r->code, 0) << r->err;
        std::vector<std::string> back;
        for (std::size_t at = 0; at < r->out.size();) {
            const std::size_t end = r->out.find('\0', at);
            ASSERT_NE(end, std::string::npos);
            back.push_back(r->out.substr(at, end - at));
            at = end + 1;
        }
        ASSERT_EQ(back.size(), words.size());
        for (std::size_t i = 0; i < words.size(); ++i)
            EXPECT_EQ(back[i], words[i]) << text::visible(words[i]) << " quoted " << text::visible(*shell_quote_text(words[i]));
    }
}
