#include <gtest/gtest.h>

#include "tovel/ops/du.hpp"
#include "test_support.hpp"

using namespace tovel;

TEST(ParseDu, Table) {
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"123\t/Applications/Xcode.app\n", 125952},
        {"  +7 /x", 7168},
        {"0\t/x", 0},
        {"64 du: /x/y: Permission denied", 65536},
        {"", std::nullopt},
        {"   \n", std::nullopt},
        {"+ /x", std::nullopt},
        {"-3 /x", std::nullopt},
        {"12k /x", std::nullopt},
        {"du: /x: No such file or directory", std::nullopt},
        {"18446744073709551615 /x", std::nullopt},  // fits 64 bits, but not once in bytes
        {"99999999999999999999 /x", std::nullopt},
        {"18000000000000000 /x", std::nullopt},  // no disk holds it
        {"8589934592 /x", std::uint64_t{1} << 43},
        // One place, one size: given twice, alike or not, it is no reading; a name that spans
        // lines is still one.
        {"123\t/x\n123\t/x\n", std::nullopt},
        {"123\t/x\n9\t/x\n", std::nullopt},
        {"123\t/x\n9\t/y\n", std::nullopt},
        {"123\t/a\nb\n", 125952},
        {"123\t/a\n12 b\n", 125952},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(ops::parse_du(in), want) << in;
}

TEST(Du, RunsDuPerPathAndSkipsMissingPaths) {
    test::TempDir dir;
    test::ToolsReset reset;
    const auto log = dir / "du.log";
    tools::set_override(tools::du, test::write_script(dir / "du", test::log_args(log) + "printf '5\\t%s\\n' \"$2\"\n"));
    std::filesystem::create_directories(dir / "a");
    const std::vector<std::optional<ops::Usage>> sizes = {ops::du(dir / "a"), ops::du(dir / "missing")};
    EXPECT_EQ(sizes, (std::vector<std::optional<ops::Usage>>{ops::Usage{5120, std::nullopt}, std::nullopt}));
    EXPECT_EQ(test::read_file(log), "[-sk][" + (dir / "a").string() + "]\n");

    tools::set_override(tools::du, (dir / "no-such-du").string());
    EXPECT_EQ(ops::du(dir / "a"), std::nullopt);
}

// A reply that gives no size that can be read is a failure on the place, never a size or nothing:
// its size stays unknown, never 0.
TEST(Du, RepliesThatCannotBeReadAreUnmeasuredWithTheirReason) {
    test::TempDir dir;
    test::ToolsReset reset;
    std::filesystem::create_directories(dir / "a");
    const std::string unreadable(ops::UNREADABLE_REPLY);
    const struct {
        const char* body;
        ops::Usage want;
    } cases[] = {
        {"echo n/a", {std::nullopt, unreadable}},
        {"true", {std::nullopt, unreadable}},
        {"printf '18000000000000000\\t%s\\n' \"$2\"", {std::nullopt, unreadable}},
        {"printf '12abc\\t%s\\n' \"$2\"", {std::nullopt, unreadable}},
        {"printf '18446744073709551615\\t%s\\n' \"$2\"", {std::nullopt, unreadable}},
        {"printf '99999999999999999999999\\t%s\\n' \"$2\"", {std::nullopt, unreadable}},
        {"printf -- '-1\\t%s\\n' \"$2\"", {std::nullopt, unreadable}},
        {"printf '1.5\\t%s\\n' \"$2\"", {std::nullopt, unreadable}},
        {"printf '0x10\\t%s\\n' \"$2\"", {std::nullopt, unreadable}},
        {"printf 'NaN\\t%s\\n' \"$2\"", {std::nullopt, unreadable}},
        {"printf '\\t%s\\n' \"$2\"", {std::nullopt, unreadable}},
        {"printf '0\\t%s\\n' \"$2\"", {0, std::nullopt}},  // read, and empty
        {"echo 12; echo 'du: a/x: Permission denied' >&2; exit 1", {12288, "du: a/x: Permission denied"}},
        {"echo n/a; exit 1", {std::nullopt, "du exited with status 1"}},
        {"echo 12abc; echo 'du: a/x: Permission denied' >&2; exit 1", {std::nullopt, "du: a/x: Permission denied"}},
    };
    for (const auto& c : cases) {
        tools::set_override(tools::du, test::write_script(dir / "du", std::string(c.body) + "\n"));
        EXPECT_EQ(ops::du(dir / "a"), c.want) << c.body;
    }
}

// The place du could not read is named as the user reads paths: the path du was given, at the
// start of the place it names, below the home with ~. A path elsewhere in the line, one that only
// begins like the given one, or one outside the home stays as it was.
TEST(DuNote, NamesThePlaceBelowTheHomeWithATilde) {
    const std::filesystem::path home = "/Users/me";
    const struct {
        const char* given;
        const char* note;
        const char* want;
    } cases[] = {
        {"/Users/me/.Trash", "du: /Users/me/.Trash/old: Permission denied", "du: ~/.Trash/old: Permission denied"},
        {"/Users/me/.Trash", "du: /Users/me/.Trash: Operation not permitted", "du: ~/.Trash: Operation not permitted"},
        {"/Users/me/.Trash", "du: cannot read directory '/Users/me/.Trash/a b': Permission denied",
         "du: cannot read directory '~/.Trash/a b': Permission denied"},
        {"/Users/me", "du: /Users/me/Library/Mail: Operation not permitted", "du: ~/Library/Mail: Operation not permitted"},
        {"/Users/me/.npm/", "du: /Users/me/.npm/_cacache: Permission denied", "du: ~/.npm/_cacache: Permission denied"},
        {"/Users/me/.Trash", "du: /Users/me/.Trashcan/x: Permission denied", "du: /Users/me/.Trashcan/x: Permission denied"},
        {"/Users/me/.Trash", "du: /copy/Users/me/.Trash/x: Permission denied",
         "du: /copy/Users/me/.Trash/x: Permission denied"},
        {"/Volumes/Stick/.Trashes", "du: /Volumes/Stick/.Trashes/501: Permission denied",
         "du: /Volumes/Stick/.Trashes/501: Permission denied"},
        {"/Users/me/.Trash", "du exited with status 1", "du exited with status 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(ops::du_note(c.note, c.given, home), c.want) << c.note;
}

TEST(Du, NamesWhatItCouldNotReadBelowTheHomeWithATilde) {
    test::TempDir dir;
    test::ToolsReset reset;
    test::ScopedEnv home("HOME", dir.path().string());
    std::filesystem::create_directories(dir / ".Trash");
    tools::set_override(tools::du, test::write_script(dir / "du", "echo 12; echo \"du: $2/old: Permission denied\" >&2; exit 1\n"));
    EXPECT_EQ(ops::du(dir / ".Trash"), (ops::Usage{12288, "du: ~/.Trash/old: Permission denied"}));
}
