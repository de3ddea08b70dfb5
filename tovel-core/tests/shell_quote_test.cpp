#include <gtest/gtest.h>

#include "test_support.hpp"
#include "tovel/process.hpp"
#include "tovel/shell_quote.hpp"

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
