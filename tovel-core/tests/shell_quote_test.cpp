#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "tovel/shell_quote.hpp"

using tovel::shell::quote;

TEST(ShellQuote, WrapsInSingleQuotesAndEscapesOnlyQuotes) {
    struct Case {
        std::string word, quoted;
    };
    const Case cases[] = {
        {"", "''"},
        {"optimize", "'optimize'"},
        {"'", "''\\'''"},
        {"it's", "'it'\\''s'"},
        {"a b $HOME \\n \"x\" *", "'a b $HOME \\n \"x\" *'"},
        {"line\nbreak é", "'line\nbreak é'"},
    };
    for (const auto& c : cases) EXPECT_EQ(quote(c.word), c.quoted) << c.word;
}

TEST(ShellQuote, ListKeepsLengthAndOrder) {
    EXPECT_TRUE(tovel::shell::quote_all({}).empty());
    EXPECT_EQ(tovel::shell::quote_all({"a", "", "b c"}), (std::vector<std::string>{"'a'", "''", "'b c'"}));
    EXPECT_EQ(tovel::shell::join_quoted({"a", "it's"}), "'a' 'it'\\''s'");
}

// The real proof: a shell hands every quoted word back as exactly one untouched argument.
TEST(ShellQuote, ShellReadsEachWordBackUnchanged) {
    const std::vector<std::string> words = {"two words", "$HOME and `id`", "back\\slash", "it's", "",
                                            "\"dq\" * ? [x] ; | & > <", "new\nline"};
    const std::string cmd = "for a in " + tovel::shell::join_quoted(words) + "; do printf '[%s]' \"$a\"; done";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("/bin/sh -c " + quote(cmd)).c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string out;
    std::array<char, 256> buf{};
    while (std::size_t n = fread(buf.data(), 1, buf.size(), pipe.get())) out.append(buf.data(), n);
    std::string expected;
    for (const auto& w : words) expected += "[" + w + "]";
    EXPECT_EQ(out, expected);
}
