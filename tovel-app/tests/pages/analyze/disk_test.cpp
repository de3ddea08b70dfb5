/*
 * Tests how the analyze page reads disk figures from df output and looks up a cached total for a
 * path. parse_df_k turns the data line of df -k output into used and total bytes. parse_df_inodes
 * finds the used-inode count by its column header. disk_info and used_inodes run whatever df tool
 * is set through tools::set_override.
 */
#include <gtest/gtest.h>

#include "pages/analyze/disk.hpp"
#include "test_support.hpp"

using namespace tovel;
using namespace tovel::views::analyze;

// Total is the second column and available the fourth, both in KiB, and used is total minus
// available. For example, 971350180 total and 400000000 available, each times 1024, give the first
// case's figures. A data line with fewer than four columns, a non-number, or a size no disk holds
// gives nothing.
TEST(AnalyzeDisk, DfBlocks) {
    struct Case {
        const char* out;
        std::optional<DiskFigures> want;
    } cases[] = {
        {"Filesystem 1024-blocks Used Available Capacity iused ifree %iused Mounted on\n"
         "/dev/disk3s1s1 971350180 10000 400000000 3% 403k 4.2G 0% /\n",
         DiskFigures{(971350180ull - 400000000ull) * 1024, 971350180ull * 1024}},
        // The "Used" column is not read; more available than total gives 0 used.
        {"Filesystem 1K-blocks Used Available Use% Mounted on\n/dev/x +100 999 150 1% /\n", DiskFigures{0, 102400}},
        {"Filesystem 1K-blocks Used Available\n", std::nullopt},
        {"Filesystem\n/dev/x 100 50\n", std::nullopt},
        {"Filesystem\n/dev/x 100 50 abc\n", std::nullopt},
        {"", std::nullopt},
        // KiB no disk holds, even when the product would wrap to a believable size.
        {"Filesystem\n/dev/x 18014398509481984 0 0\n", std::nullopt},
        {"Filesystem\n/dev/x 18446744073709551615 0 18446744073709551615\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_df_k(c.out), c.want) << c.out;
}

// The count comes from the column headed exactly iused, taken at the same position on the data
// line. A missing value, a negative number or a count out of range gives nothing.
TEST(AnalyzeDisk, DfInodes) {
    struct Case {
        const char* out;
        std::optional<std::uint64_t> want;
    } cases[] = {
        {"Filesystem 512-blocks Used Available Capacity iused ifree %iused Mounted on\n"
         "/dev/disk3s1s1 1942700360 21424256 805123456 3% 403481 4026000000 0% /\n",
         403481},
        {"Filesystem iused\n/dev/x +42\n", 42},
        // Linux spells the column "IUsed": no hint.
        {"Filesystem Inodes IUsed IFree IUse% Mounted on\n/dev/sda1 100 40 60 40% /\n", std::nullopt},
        {"Filesystem iused\n", std::nullopt},
        {"Filesystem x iused\n/dev/x 1\n", std::nullopt},
        {"Filesystem iused\n/dev/x -5\n", std::nullopt},
        {"Filesystem iused\n/dev/x 18446744073709551615\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_df_inodes(c.out), c.want) << c.out;
}

// The script logs its arguments: disk_info runs df -k on the root folder, and used_inodes runs df
// -i on the given path. The figures are 10 KiB total and 4 available, so 6 are used. When the tool
// is missing, both return nothing instead of failing.
TEST(AnalyzeDisk, ToolsRunAtTheirFixedPathsAndFailQuietly) {
    test::TempDir bin;
    test::ToolsReset reset;
    const auto log = bin / "df.log";
    tools::set_override(tools::df, test::write_script(bin / "df", test::log_args(log) +
        "echo 'Filesystem 1024-blocks Used Available iused'\necho '/dev/x 10 0 4 77'\n").string());
    EXPECT_EQ(disk_info(), (DiskFigures{6 * 1024, 10 * 1024}));
    EXPECT_EQ(used_inodes("/home/me"), 77u);
    EXPECT_EQ(test::read_file(log), "[-k][/]\n[-i][/home/me]\n");
    tools::set_override(tools::df, (bin / "missing").string());
    EXPECT_EQ(disk_info(), std::nullopt);
    EXPECT_EQ(used_inodes("/"), std::nullopt);
}

// Paths match after normalising, so /a//b finds the 5 stored first under /a/b, not the 7 stored
// later.
TEST(AnalyzeDisk, CachedTotalTakesTheFirstMatchingPath) {
    const std::vector<ScanTotal> totals{{5, "/a/b"}, {6, "/"}, {7, "/a//b"}};
    EXPECT_EQ(cached_total(totals, "/a//b"), 5u);
    EXPECT_EQ(cached_total(totals, "/"), 6u);
    EXPECT_EQ(cached_total(totals, "/c"), std::nullopt);
}
