/*
 * Tests the analyze page's two cache files: a list of scan totals (one size per path) and a map of
 * folder sizes (a size and a time per folder). Each file is a header line followed by
 * tab-separated lines. Most tests go through a parse and text pair, or through a save and load
 * pair. The tests that save first point HOME at a temporary folder through TempHome. Paths pass
 * through escape_path and unescape_path so that any bytes survive the trip. growth_of and the
 * label helpers turn an old measurement and a new size into what the page shows.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include "pages/analyze/caches.hpp"
#include "test_support.hpp"
#include "tovel/utf8.hpp"

using namespace tovel;
using namespace tovel::views::analyze;
namespace fs = std::filesystem;

namespace {

// Builds a scan node named after the last component of its path, with the given size. When done is
// false it gets one pending unit, which makes it an unfinished folder: record_folder_sizes leaves
// it out and size_label adds an ellipsis.
scan::NodePtr node(const std::string& path, bool dir, std::uint64_t size, bool done = true) {
    auto n = std::make_shared<scan::Node>(path, fs::path(path).filename().string(), dir, false, true, true, size);
    if (!done) n->add_pending(1);
    return n;
}

// Makes kids the children of parent, building the small trees that record_folder_sizes walks.
void adopt(const scan::NodePtr& parent, std::vector<scan::NodePtr> kids) { parent->append_children(kids); }

// Points HOME at a fresh temporary folder for the object's lifetime. Members are built in order,
// so the folder exists before the variable names it. They are destroyed in reverse, so the
// variable is restored before the folder goes.
struct TempHome {
    test::TempDir home;
    test::ScopedEnv env{"HOME", home.path().string()};
};

// A cache file's text: the header line, then the lines.
std::string cache(std::string_view lines) { return std::string(CACHE_HEADER) + "\n" + std::string(lines); }

}  // namespace

// A line survives only as a count with at most one leading plus, a tab, then an escaped path,
// which may be empty. Lines with no tab, a non-digit, an empty or doubled sign, or a count out of
// range are dropped. Writing the kept totals back drops the plus and escapes the tab again.
TEST(AnalyzeCaches, TotalsLines) {
    const auto totals = parse_scan_totals(cache(
        "12\t/a\n"
        "+7\t/with\\ttab\n"
        "no tab here\n"
        "x1\t/bad number\n"
        "\t/empty number\n"
        "++3\t/two plus signs\n"
        "5\t\n"
        "99999999999999999999\t/too big\n"
        "1099511627777\t/more than a Mac holds\n"
        "3\t/last"));
    const std::vector<ScanTotal> want{{12, "/a"}, {7, "/with\ttab"}, {5, ""}, {3, "/last"}};
    EXPECT_EQ(totals, want);
    EXPECT_EQ(scan_totals_text(want), cache("12\t/a\n7\t/with\\ttab\n5\t\n3\t/last\n"));
}

// The totals file keeps at most 200 lines, oldest first. Saving a path already present rewrites it
// at the end and drops nothing; saving a new path drops the first line. Paths are stored in a
// normal form, so the doubled slash in /new//one collapses and a later save of /new/one replaces
// it.
TEST(AnalyzeCaches, SavingATotalMovesItsPathToTheEndAndKeepsTwoHundred) {
    TempHome t;
    std::string seeded;
    // Seeds 200 lines where path /fN has count N+1, so the front and back entries are easy to
    // predict.
    for (int i = 0; i < 200; ++i) seeded += std::to_string(i + 1) + "\t/f" + std::to_string(i) + "\n";
    test::write_file(totals_file(), cache(seeded));

    save_scan_total("/f5", 555);  // already there: no line goes, it moves to the end
    auto totals = load_scan_totals();
    ASSERT_EQ(totals.size(), 200u);
    EXPECT_EQ(totals.front(), (ScanTotal{1, "/f0"}));
    EXPECT_EQ(totals.back(), (ScanTotal{555, "/f5"}));

    save_scan_total("/new//one", 9);  // a new path: the oldest line goes
    totals = load_scan_totals();
    ASSERT_EQ(totals.size(), 200u);
    EXPECT_EQ(totals.front(), (ScanTotal{2, "/f1"}));
    EXPECT_EQ(totals.back(), (ScanTotal{9, "/new/one"}));
    save_scan_total("/new/one", 10);  // the same path written differently
    EXPECT_EQ(load_scan_totals().back(), (ScanTotal{10, "/new/one"}));
    EXPECT_EQ(load_scan_totals().size(), 200u);
}

// Each sizes line holds a size, a time and an escaped path. A line with two fields, a bad number
// or an oversized size is skipped, and a repeated path keeps the values of its later line.
TEST(AnalyzeCaches, SizesLinesAndLimit) {
    const SizeMap sizes = parse_folder_sizes(cache(
        "10\t100\t/a\n"
        "20\t200\n"            // two fields only
        "x\t1\t/bad\n"
        "30\t300\t/a\n"        // a repeat: the later line wins
        "+40\t400\t/t\\tab\n"
        "9007199254740993\t500\t/more than a disk holds\n"));
    const SizeMap want{{"/a", {30, 300}}, {"/t\tab", {40, 400}}};
    EXPECT_EQ(sizes, want);

    // Writing keeps 5000 folders. With 5003 entries whose times run from 0 to 5002, the three
    // oldest (/d0 to /d2) are left out, and the text starts with the newest, time 5002.
    SizeMap many;
    for (int i = 0; i < 5003; ++i) many["/d" + std::to_string(i)] = {1, static_cast<std::uint64_t>(i)};
    const auto kept = parse_folder_sizes(folder_sizes_text(many));
    EXPECT_EQ(kept.size(), 5000u);
    EXPECT_FALSE(kept.contains("/d0"));  // the oldest measurements go first
    EXPECT_FALSE(kept.contains("/d2"));
    EXPECT_TRUE(kept.contains("/d3"));
    EXPECT_TRUE(folder_sizes_text(many).starts_with(cache("1\t5002\t/d5002\n")));
}

// Every path reads back as itself, whatever bytes it holds.
TEST(AnalyzeCaches, EveryPathReadsBackAsItself) {
    // Each path tests one thing the format must carry: text that would read as a second line,
    // bytes that are not UTF-8, raw control characters, literal backslashes, a NUL, malformed or
    // cut-off sequences, and an empty path.
    const std::string paths[] = {
        "/Users/me/a\n99\t/Users/me/Library",  // would plant a total for another folder
        "/Users/me/caf\xe9",                     // not UTF-8
        "/Users/me/ends in cr\r",
        "/Users/me/\r\n",
        "/back\\slash\\t\\x41\\",             // escapes written literally
        "/tab\there",
        std::string("/nul\0byte", 9),
        "/ctl\x01\x1f\x7f",
        "/\xc3\xa9t\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x98\x80",  // well-formed characters stay as they are
        "/surrogate\xed\xa0\x80",
        "/overlong\xc0\xaf",
        "/cut\xe2\x82",
        "/lead at end\xf0",
        "/\xef\xbf\xbd",                       // a real U+FFFD
        "",
    };
    // For every path, the escaped form is valid UTF-8 with no tab, line feed or carriage return,
    // and it unescapes to the same bytes. It then round-trips through both cache files.
    for (const std::string& p : paths) {
        const fs::path path(p);
        const auto escaped = escape_path(p);
        EXPECT_TRUE(utf8::is_valid(escaped)) << escaped;
        EXPECT_EQ(escaped.find_first_of("\t\n\r"), std::string::npos) << escaped;
        EXPECT_EQ(unescape_path(escaped), p) << escaped;

        // A fresh home for each path means every save starts from empty files, so exactly one
        // entry is expected.
        TempHome t;
        save_scan_total(path, 5);
        const auto totals = load_scan_totals();
        ASSERT_EQ(totals.size(), 1u) << escaped;
        EXPECT_EQ(totals.front().path.native(), p) << escaped;
        save_scan_total(path, 6);  // the same entry again: replaced, not added
        EXPECT_EQ(load_scan_totals(), (std::vector<ScanTotal>{{6, path}})) << escaped;

        auto root = node(p, true, 77);
        save_folder_sizes(*root, 9);
        const SizeMap sizes = load_folder_sizes();
        ASSERT_EQ(sizes.size(), 1u) << escaped;
        EXPECT_EQ(sizes.begin()->first.native(), p) << escaped;
        EXPECT_EQ(sizes.begin()->second, (OldSize{77, 9})) << escaped;
    }
    // Control characters are written as short backslash escapes, and a byte that is not UTF-8 is
    // written as \x with two lowercase hex digits.
    EXPECT_EQ(escape_path("/Users/me/a\n99\t/Users/me/Library"), "/Users/me/a\\n99\\t/Users/me/Library");
    EXPECT_EQ(escape_path("/caf\xe9\r"), "/caf\\xe9\\r");
}

// The reader rejects any field escape_path could not have produced: an unknown escape, a trailing
// backslash, \x without two hex digits, and a raw carriage return, tab or control byte. Such a
// line is skipped while later good lines still load.
TEST(AnalyzeCaches, LinesTheWriterCannotHaveWrittenAreSkipped) {
    const char* fields[] = {
        "/a\\q", "/a\\", "/a\\x4", "/a\\xzz", "/a\\x", "/raw cr\r", "/raw\ttab", "/raw\x01",
    };
    for (const char* field : fields) {
        EXPECT_EQ(unescape_path(field), std::nullopt) << field;
        EXPECT_TRUE(parse_scan_totals(cache(std::string("1\t") + field + "\n2\t/good\n")) ==
                    (std::vector<ScanTotal>{{2, "/good"}}))
            << field;
        EXPECT_EQ(parse_folder_sizes(cache(std::string("1\t2\t") + field + "\n")), SizeMap{}) << field;
    }
    EXPECT_EQ(unescape_path("/\\x41\\X4a"), std::nullopt);  // only the four short forms and \x
    // The hex digits may be upper case; only the x itself must be lower case.
    EXPECT_EQ(unescape_path("/\\x41\\x4A"), "/AJ");
}

// A file is read only when its first line is exactly the header. Old files without it, another
// header, a header after a blank line, or one ending in a carriage return all read as empty. The
// next save then writes the whole file anew instead of merging the old lines.
TEST(AnalyzeCaches, FilesOfTheOlderFormAreIgnoredAndWrittenAnew) {
    TempHome t;
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"older totals", "123\t/\n7\t/Users/me/Library\n"},
        {"older sizes", "1\t2\t/a\n"},
        {"another version", "tidyvane-cache 1\n1\t/a\n"},
        {"a header that is not the first line", "\n" + cache("1\t/a\n")},
        {"a header with a carriage return", std::string(CACHE_HEADER) + "\r\n1\t/a\n"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(parse_scan_totals(c.text).empty()) << c.what;
        EXPECT_TRUE(parse_folder_sizes(c.text).empty()) << c.what;
    }
    test::write_file(totals_file(), "123\t/\n7\t/Users/me/Library\n");
    test::write_file(folder_sizes_file(), "1\t2\t/a\n");
    save_scan_total("/b", 4);
    save_folder_sizes(*node("/c", true, 3), 8);
    EXPECT_EQ(test::read_file(totals_file()), cache("4\t/b\n"));
    EXPECT_EQ(test::read_file(folder_sizes_file()), cache("3\t8\t/c\n"));
}

// Records the root and finished folders down to two levels below it, each stamped with the given
// time. Files, the unfinished folder and /r/a/aa/deep, three levels down, are left out. Passing
// true as the last argument also leaves out the root itself.
TEST(AnalyzeCaches, RecordingKeepsFinishedFoldersThreeLevelsDown) {
    auto root = node("/r", true, 900);
    auto a = node("/r/a", true, 500);
    auto file = node("/r/file", false, 300);
    auto pending = node("/r/pending", true, 100, false);
    auto aa = node("/r/a/aa", true, 400);
    auto deep = node("/r/a/aa/deep", true, 400);
    auto afile = node("/r/a/f", false, 100);
    adopt(root, {a, file, pending});
    adopt(a, {aa, afile});
    adopt(aa, {deep});

    SizeMap sizes;
    record_folder_sizes(sizes, *root, 77);
    EXPECT_EQ(sizes, (SizeMap{{"/r", {900, 77}}, {"/r/a", {500, 77}}, {"/r/a/aa", {400, 77}}}));
    SizeMap skipped;
    record_folder_sizes(skipped, *root, 77, true);
    EXPECT_EQ(skipped, (SizeMap{{"/r/a", {500, 77}}, {"/r/a/aa", {400, 77}}}));
}

// A write cut short must leave the previous file in place and no stray file beside it.
TEST(AnalyzeCaches, AFailedWriteLeavesTheOldContent) {
    TempHome t;
    save_scan_total("/a", 1);
    // A file-size limit makes the next write fail halfway, as a full disk would.
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    // Ignoring SIGXFSZ makes an over-limit write fail with an error instead of ending the process.
    // Both the handler and the limit are put back before anything is checked.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = before;
    // A limit this small means the new file cannot be written whole.
    tight.rlim_cur = 8;
    ::setrlimit(RLIMIT_FSIZE, &tight);
    save_scan_total("/b", 2);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(test::read_file(totals_file()), cache("1\t/a\n"));
    const fs::path folder = totals_file().parent_path();
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 1);  // no leftovers
}

// A missing file reads as empty, and so does a file holding a byte that is not valid UTF-8.
TEST(AnalyzeCaches, MissingOrNotUtf8FilesReadEmpty) {
    TempHome t;
    EXPECT_TRUE(load_scan_totals().empty());
    EXPECT_TRUE(load_folder_sizes().empty());
    test::write_file(folder_sizes_file(), cache("1\t2\t/caf\xe9\n"));
    EXPECT_TRUE(load_folder_sizes().empty());
}

// With HOME unset or empty, both files fall back to the cache folder under the filesystem root.
TEST(AnalyzeCaches, WithoutHomeTheFilesAreUnderTheRootFolder) {
    test::ScopedEnv unset("HOME", std::nullopt);
    EXPECT_EQ(totals_file(), fs::path("/Library/Caches/Tidyvane/scan-totals.tsv"));
    test::ScopedEnv empty("HOME", "");
    EXPECT_EQ(folder_sizes_file(), fs::path("/Library/Caches/Tidyvane/folder-sizes.tsv"));
}

// A change counts only for a finished folder that is in the map. For /g, with an old size of
// 1,000,000,000, it counts from 100,000,000. For /big, with an old size of 20,000,000,000, it
// counts from 400,000,000 (2%), so 20,399,999,999 falls one byte short. The second field of Growth
// is the old measurement's time.
TEST(AnalyzeCaches, Growth) {
    const SizeMap old{{"/g", {1'000'000'000, 50}}, {"/big", {20'000'000'000, 60}}};
    struct Case {
        const char* path;
        std::uint64_t now;
        bool done;
        std::optional<Growth> want;
    } cases[] = {
        {"/g", 1'150'000'000, true, Growth{150'000'000, 50}},
        {"/g", 1'100'000'000, true, Growth{100'000'000, 50}},  // exactly the threshold
        {"/g", 1'050'000'000, true, std::nullopt},
        {"/g", 850'000'000, true, Growth{-150'000'000, 50}},   // shrinking counts too
        {"/g", 1'150'000'000, false, std::nullopt},            // not finished
        {"/other", 5'000'000'000, true, std::nullopt},
        {"/big", 20'399'999'999, true, std::nullopt},
        {"/big", 20'400'000'000, true, Growth{400'000'000, 60}},
    };
    for (const auto& c : cases) EXPECT_EQ(growth_of(old, c.path, c.now, c.done), c.want) << c.path << " " << c.now;
    EXPECT_EQ(growth_of({}, "/g", 9'000'000'000, true), std::nullopt);
}

// since_label words a measurement by its age. 30 hours ago reads as yesterday, one hour ago or a
// time in the future as earlier today, and 49 hours as a count of days. signed_bytes always leads
// with a plus or a U+2212 minus, even at zero.
TEST(AnalyzeCaches, Labels) {
    const std::uint64_t now = 1'000'000'000;
    EXPECT_EQ(since_label(now - 30 * 3600, now), "since yesterday");
    EXPECT_EQ(since_label(now + 500, now), "since earlier today");
    EXPECT_EQ(since_label(now - 3600, now), "since earlier today");
    EXPECT_EQ(since_label(now - (2 * 86400 + 3600), now), "in the last 2 days");

    EXPECT_EQ(signed_bytes(157'286'400), "+150 MB");
    EXPECT_EQ(signed_bytes(-1536), "\u22121.5 KB");
    EXPECT_EQ(signed_bytes(0), "+0 B");
    EXPECT_TRUE(signed_bytes(INT64_MIN).starts_with("\u2212"));  // no overflow on the largest loss

    EXPECT_EQ(size_label(*node("/n", true, 1536)), "1.5 KB");
    // An unfinished folder's size gets a trailing ellipsis, since it may still grow.
    EXPECT_EQ(size_label(*node("/n", true, 1536, false)), "1.5 KB\u2026");
}
