/*
 * Checks that parse_clean_list turns a clean preview's text into items, sections and a byte total.
 * Each line holding a path gives one item, and a note after a free-standing "#" may give a size,
 * an item count and a "counted under" path. A size the note writes but cannot be read is kept
 * apart from no size by the size_unreadable flag. Totals add only sizes of items not counted under
 * another, stop at the largest 64-bit value, and record whether any item lacks a size.
 */
#include <gtest/gtest.h>

#include <limits>

#include "tovel/parse.hpp"

using tovel::model::CleanPreviewItem;
using tovel::parse::parse_clean_list;

TEST(ParseCleanList, Annotations) {
    struct Case {
        std::string line;
        CleanPreviewItem item;
    };
    // Every case line comes before any header, so the expected section is empty; count and under
    // default to absent.
    const auto item = [](std::string path, std::optional<std::uint64_t> size, std::optional<std::uint64_t> count = {},
                         std::optional<std::string> under = {}) {
        return CleanPreviewItem{"", std::move(path), size, count, std::move(under)};
    };
    // A size written that cannot be read.
    const auto unread = [](std::string path, std::optional<std::uint64_t> count = {}) {
        // The trailing true is size_unreadable; size and under stay empty.
        return CleanPreviewItem{"", std::move(path), std::nullopt, count, std::nullopt, true};
    };
    // Units step by 1024: 4.2 MB is 4.2 × 1048576 = 4404019.2 and is expected as 4404019, and 1.5
    // GB is 1.5 × 1073741824 = 1610612736. In "2 items, 9 items, 1 KB" the later count 9 is kept
    // while the size is marked unreadable.
    const Case cases[] = {
        {"/p  # 4.2 MB", item("/p", 4404019)},
        {"/p  # 1.5 GB, 3 items", item("/p", 1610612736, 3)},
        {"/p  # 12 KB, 1 item", item("/p", 12288)},
        {"/p  # 10 MB counted under /Users/a/Library/Caches", item("/p", 10485760, {}, "/Users/a/Library/Caches")},
        {"/p  # 10 MB, counted under /Users/a/Library/Caches", item("/p", 10485760, {}, "/Users/a/Library/Caches")},
        {"/p  # 1 KB, COUNTED UNDER  /Mixed/Case ", item("/p", 1024, {}, "/Mixed/Case")},
        {"/p  # Size unknown", item("/p", std::nullopt)},
        {"/p  # size unknown, 4 items", item("/p", std::nullopt, 4)},
        {"/p  # 27 items", item("/p", std::nullopt, 27)},
        {"/p  # 2 items, 9 items, 1 KB", unread("/p", 9)},
        {"/p  # counted under /Users/a/Library", item("/p", std::nullopt, {}, "/Users/a/Library")},
        {"/p  # 1 KB counted under ", unread("/p")},  // trimmed: the phrase lacks its space
        {"/p  #", item("/p", std::nullopt)},
        {"/p\t# 2 KB", item("/p", 2048)},
        {"/p # 3 KB", item("/p", 3072)},
        {"/p # counted under /q", item("/p", std::nullopt, {}, "/q")},
        {"/p  #tag  # 5 KB", item("/p  #tag", 5120)},           // "#" glued to a word does not start the note
        {"/Volumes/Disk #2 backup", item("/Volumes/Disk #2 backup", std::nullopt)},
        {"/Volumes/Disk # two/x # 1 KB", item("/Volumes/Disk # two/x # 1 KB", std::nullopt)},  // first " #" decides
        {"  /spaced/path  ", item("/spaced/path", std::nullopt)},
        {"=====", item("=====", std::nullopt)},
        {"/p  # 1 KB\r", item("/p", 1024)},
    };
    // ASSERT stops before items[0] is read when a line yields no item or several.
    for (const auto& c : cases) {
        const auto preview = parse_clean_list(c.line);
        ASSERT_EQ(preview.items.size(), 1u) << c.line;
        EXPECT_EQ(preview.items[0], c.item) << c.line;
    }
}

TEST(ParseCleanList, SectionsAndTotals) {
    const auto preview = parse_clean_list(
        "# written by the clean preview\n"
        "/early  # 1 KB\n"
        "=== User essentials ===\n"
        "/a  # 2 KB\n"
        "======\n"                              // empty name: stays in User essentials
        "/b  # 3 KB, counted under /a\n"         // counted under another item: not added
        "=== Comments only ===\n"
        "# nothing here\n"
        "=== App caches ===\n"
        "/c  # Size unknown\n"
        "\n"
        "  #   \n"
        "  # 5 KB\n"                             // a note without a path is skipped
        "=== User essentials ===\n"
        "/d  # counted under /a\n");
    // The five items are /early, /a, /b, /c and /d; comment lines, blank lines and the pathless "#
    // 5 KB" make none.
    ASSERT_EQ(preview.items.size(), 5u);
    // Each section is listed once, in first-seen order: "" holds /early, "Comments only" has no
    // item and is left out, and the second User essentials header adds no entry.
    EXPECT_EQ(preview.sections, (std::vector<std::string>{"", "User essentials", "App caches"}));
    EXPECT_EQ(preview.items[0].section, "");
    EXPECT_EQ(preview.items[2].section, "User essentials");
    EXPECT_EQ(preview.items[3].section, "App caches");
    EXPECT_EQ(preview.items[4].section, "User essentials");
    // Only /early and /a add up, 1024 + 2048 = 3072; /b is counted under /a, and /c and /d have no
    // size.
    EXPECT_EQ(preview.total_bytes, 3072u);
    // Set by the items without a size, /c and /d.
    EXPECT_TRUE(preview.has_unknown);
    EXPECT_TRUE(preview.raw_output.empty());
}

TEST(ParseCleanList, EmptyAndSaturation) {
    const auto empty = parse_clean_list("");
    EXPECT_TRUE(empty.items.empty() && empty.sections.empty());
    EXPECT_EQ(empty.total_bytes, 0u);
    EXPECT_FALSE(empty.has_unknown);

    // 16000000 TB is 16000000 × 2^40, about 1.76e19, below 2^64 (about 1.84e19), so each size
    // reads. Two of them overflow, the total stays at the maximum rather than wrapping, and the 1
    // KB after them cannot raise it.
    const auto big = parse_clean_list("/a  # 16000000 TB\n/b  # 16000000 TB\n/c  # 1 KB\n");
    EXPECT_EQ(big.total_bytes, std::numeric_limits<std::uint64_t>::max());
    EXPECT_FALSE(big.has_unknown);

    // An item counted under another, with no size of its own, adds nothing yet still sets
    // has_unknown.
    const auto counted_unknown = parse_clean_list("/a  # 1 KB\n/b  # counted under /a\n");
    EXPECT_EQ(counted_unknown.total_bytes, 1024u);
    EXPECT_TRUE(counted_unknown.has_unknown);
}

// A size the list writes and the reader cannot take is unknown; an entry that says its size is
// unknown, or gives only counts or nothing, has no size and is not marked.
TEST(ParseCleanList, SizesThatCannotBeReadAreToldFromNoSize) {
    // Each note follows "/p  # " and comes before a readable "/q  # 1 KB" line. The checks show
    // the bad size drops out of the total while the next line still reads.
    const char* const unreadable[] = {
        "NaN MB",  "-5 MB",   "9.01 PB", "1e400 GB", "8 PB",   "inf",       "nan",     "1.2.3 MB", "12 MBytes",
        "0x10 KB", "1,5 MB",  "MB",      "--",       "n/a",    "? KB",      "+3 MB",   "\xef\xbc\x95 MB",
        "3 items, 2 KB",       "4 KB KB", "1 KB counted under", "12 EB, 3 items",
        // One size or none: a note that reads as two sizes is neither.
        "5 MB, 3.0 GB", "5 MB (3.0 GB)", "5 MB, 3 items, 3.0 GB", "5 MB, .5 GB", "5MB/3GB", "5 MB, 3",
        "2.0 MB, 3.0 MB counted under /q",
    };
    for (const char* size : unreadable) {
        const std::string line = std::string("/p  # ") + size;
        const auto preview = parse_clean_list(line + "\n/q  # 1 KB\n");
        ASSERT_EQ(preview.items.size(), 2u) << line;
        EXPECT_EQ(preview.items[0].size, std::nullopt) << line;
        EXPECT_TRUE(preview.items[0].size_unreadable) << line;
        EXPECT_TRUE(preview.has_unknown) << line;
        EXPECT_EQ(preview.total_bytes, 1024u) << line;
        EXPECT_FALSE(preview.items[1].size_unreadable) << line;
    }
    const char* const no_size[] = {"Size unknown", "size unknown, 4 items", "27 items", "1 item", "", "counted under /q",
                                   "2 items, counted under /q"};
    for (const char* size : no_size) {
        const std::string line = std::string("/p  # ") + size;
        const auto preview = parse_clean_list(line);
        ASSERT_EQ(preview.items.size(), 1u) << line;
        EXPECT_EQ(preview.items[0].size, std::nullopt) << line;
        EXPECT_FALSE(preview.items[0].size_unreadable) << line;
    }
    // A note whose other words hold no second size reads as its one size.
    const std::pair<const char*, std::uint64_t> one_size[] = {
        {"1.5 GB, 3 items", 1610612736}, {"10 KB (cached)", 10240}, {"5 MB, 5 MB", 5242880}, {"4.0K, x2", 4096}};
    // "5 MB, 5 MB" repeats one size and reads, unlike "5 MB, 3.0 GB"; "10 KB (cached)" reads as 10
    // × 1024 = 10240.
    for (const auto& [size, bytes] : one_size) EXPECT_EQ(parse_clean_list(std::string("/p  # ") + size).items[0].size, bytes) << size;
    // Read, if beyond what a disk holds: the reader gives it; the page bounds it.
    EXPECT_FALSE(parse_clean_list("/p  # 99999 TB").items[0].size_unreadable);
    EXPECT_FALSE(parse_clean_list("/p").items[0].size_unreadable);
}
