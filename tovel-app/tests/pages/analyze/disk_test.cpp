#include <gtest/gtest.h>

#include "pages/analyze/disk.hpp"
#include "test_support.hpp"

using namespace tovel;
using namespace tovel::views::analyze;

TEST(AnalyzeDisk, ToolsRunAtTheirFixedPathsAndFailQuietly) {
    test::TempDir bin;
    test::ToolsReset reset;
    const auto log = bin / "df.log";
    tools::set_override(tools::df, test::write_script(bin / "df", test::log_args(log) +
        "echo 'Filesystem 1024-blocks Used Available iused'\necho '/dev/x 10 0 4 77'\n").string());
    EXPECT_EQ(disk_info(), (DiskFigures{6 * 1024, 10 * 1024}));
    EXPECT_EQ(used_inodes("/home/me"), 77u);
    EXPECT_EQ(test::read_file(log), "[-k][/]\n[-i][/home/me]\n");
    // Figures followed by a failing exit are no reading.
    tools::set_override(tools::df, test::write_script(bin / "df",
        "echo 'Filesystem 1024-blocks Used Available iused'\necho '/dev/x 10 0 4 77'\nexit 1\n").string());
    EXPECT_EQ(disk_info(), std::nullopt);
    EXPECT_EQ(used_inodes("/"), std::nullopt);
    tools::set_override(tools::df, (bin / "missing").string());
    EXPECT_EQ(disk_info(), std::nullopt);
    EXPECT_EQ(used_inodes("/"), std::nullopt);
}

TEST(AnalyzeDisk, CachedTotalTakesTheFirstMatchingPath) {
    const std::vector<ScanTotal> totals{{5, "/a/b"}, {6, "/"}, {7, "/a//b"}};
    EXPECT_EQ(cached_total(totals, "/a//b"), 5u);
    EXPECT_EQ(cached_total(totals, "/"), 6u);
    EXPECT_EQ(cached_total(totals, "/c"), std::nullopt);
}
