#include <gtest/gtest.h>

#include "tovel/ops/df.hpp"
#include "test_support.hpp"

using namespace tovel;

namespace {
constexpr const char* HEAD = "Filesystem 1024-blocks Used Available Capacity iused ifree %iused Mounted on\n";
std::string line(const char* total, const char* available) {
    return std::string(HEAD) + "/dev/disk3s5 " + total + " 1 " + available + " 83% 7 8 1% /\n";
}
}  // namespace

// What df prints that no volume holds is no reading, never a wrapped or saturated figure.
TEST(ParseDf, Table) {
    const std::pair<std::string, std::optional<ops::Volume>> cases[] = {
        {line("971350180", "171350180"), ops::Volume{971350180ull * 1024, 171350180ull * 1024}},
        {"h\n/dev/x +100 5 +7 1%\r\n", ops::Volume{100 * 1024, 7 * 1024}},
        {line("100", "100"), ops::Volume{100 * 1024, 100 * 1024}},
        {line("232783872", "18014398509481984"), std::nullopt},      // 2^54 KiB free
        {line("18446744073709551615", "18446744073709551615"), std::nullopt},  // 2^64-1 KiB
        {line("9007199254740992", "1"), std::nullopt},               // 2^53 KiB: past any disk
        {line("0", "0"), std::nullopt},
        {line("100", "200"), std::nullopt},
        {line("lots", "7"), std::nullopt},
        {line("100", "-7"), std::nullopt},
        {"h\n/dev/x 100 5\n", std::nullopt},
        // A figure with a space or a unit inside shifts the columns: no percentage under Capacity.
        {line("1 000", "7"), std::nullopt},
        {line("100", "1 000"), std::nullopt},
        {line("5 GB", "7"), std::nullopt},
        {std::string(HEAD) + "/dev/disk3s5 100 1 7 83 7 8 1% /\n", std::nullopt},
        {std::string(HEAD) + "/dev/disk3s5 100 1 7 x% 7 8 1% /\n", std::nullopt},
        {std::string(HEAD) + "/dev/disk3s5 100 1 7\n", std::nullopt},
        {"Filesystem 1K-blocks Used Available Use% Mounted on\n/dev/sda1 100 1 7 8% /\n", ops::Volume{100 * 1024, 7 * 1024}},
        {"Filesystem 1K-blocks Used Available Use% Mounted on\n/dev/sda1 1 00 1 7 8% /\n", std::nullopt},
        {"h\n", std::nullopt},
        {"", std::nullopt},
        // One folder's volume is one line: given twice, with one figure or two, or cut short, it
        // is no reading, never the first or the last line's. Blank lines around it give nothing.
        {line("100", "7") + "\n", ops::Volume{100 * 1024, 7 * 1024}},
        {std::string(HEAD) + "\n/dev/disk3s5 100 1 7 83% 7 8 1% /\n  \n", ops::Volume{100 * 1024, 7 * 1024}},
        {line("100", "7") + "/dev/disk3s5 100 1 7 83% 7 8 1% /\n", std::nullopt},
        {line("100", "7") + "/dev/disk3s5 100 1 90 10% 7 8 1% /\n", std::nullopt},
        {line("100", "7") + "/dev/disk4s1 500 1 400 20% 7 8 1% /Volumes/x\n", std::nullopt},
        {line("100", "7") + line("100", "7"), std::nullopt},  // the whole reply twice
        {std::string(HEAD) + "/dev/disk3s5 100 1 7 83% 7 8 1% /", std::nullopt},
        {std::string(HEAD) + "/dev/disk3s5 100 1 7", std::nullopt},
        {std::string(HEAD), std::nullopt},
        {"Filesystem 1024-blocks Used Available Capacity", std::nullopt},
    };
    for (const auto& [out, want] : cases) EXPECT_EQ(ops::parse_df(out), want) << out;
}

TEST(ParseDfInodes, Table) {
    const std::pair<std::string, std::optional<std::uint64_t>> cases[] = {
        {line("10", "4"), 7},
        {"Filesystem iused\n/dev/x +42\n", 42},
        // Linux spells the column "IUsed": no figure.
        {"Filesystem Inodes IUsed IFree IUse% Mounted on\n/dev/sda1 100 40 60 40% /\n", std::nullopt},
        {"Filesystem iused\n/dev/x -5\n", std::nullopt},
        {"Filesystem iused ifree\n/dev/x\n", std::nullopt},
        {"Filesystem 512-blocks\n/dev/x 77\n", std::nullopt},
        {"Filesystem iused\n/dev/x 18446744073709551615\n", std::nullopt},
        {"Filesystem iused\n/dev/x 42\n/dev/x 42\n", std::nullopt},
        {"Filesystem iused\n/dev/x 42\n/dev/x 7\n", std::nullopt},
        {"Filesystem iused\n/dev/x 42", std::nullopt},
    };
    for (const auto& [out, want] : cases) EXPECT_EQ(ops::parse_df_inodes(out), want) << out;
}

// Figures followed by a failing exit are a failure; so is a df that cannot be run.
TEST(Df, ReadsTheExitStatusAndTheFigures) {
    test::TempDir dir;
    test::ToolsReset reset;
    const auto log = dir / "df.log";
    const std::string figures = "printf 'Filesystem 1024-blocks Used Available\\n/dev/x 10 4 6\\n'\n";
    struct Case {
        std::string body;
        std::expected<ops::Volume, std::string> want;
    } cases[] = {
        {figures, ops::Volume{10 * 1024, 6 * 1024}},
        {figures + "echo 'df: /x: I/O error' >&2\nexit 1\n", std::unexpected(std::string("df: /x: I/O error"))},
        {figures + "exit 1\n", std::unexpected(std::string("df exited with status 1."))},
        // A folder named in df's error line keeps it on one line, its breaks shown.
        {figures + "printf 'df: /Volumes/a\\rb: No such file\\n' >&2\nexit 1\n",
         std::unexpected(std::string("df: /Volumes/a\u21B5b: No such file"))},
        {figures + "printf 'df: /x\\342\\200\\250y\\033]0;t\\007: gone\\n' >&2\nexit 1\n",
         std::unexpected(std::string("df: /x\u21B5y\u241B]0;t\u2407: gone"))},
        {figures + "kill -9 $$\n", std::unexpected(std::string("df did not finish."))},
        {"printf 'Filesystem 1024-blocks Used Available\\n/dev/x 10 4\\n'\n",
         std::unexpected(std::string("df gave no figures that can be read."))},
    };
    for (const auto& c : cases) {
        tools::set_override(tools::df, test::write_script(dir / "df", test::log_args(log) + c.body));
        EXPECT_EQ(ops::df(dir.path()), c.want) << c.body;
    }
    EXPECT_EQ(test::read_file(log).substr(0, 5), "[-k][");

    tools::set_override(tools::df, (dir / "no-such-df").string());
    const auto missing = ops::df(dir.path());
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().starts_with("df could not be run")) << missing.error();
}
