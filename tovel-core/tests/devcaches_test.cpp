/*
 * Checks the scan of developer caches under a home folder: each existing folder of a table entry
 * is measured with du -sk, an entry's KiB are summed, and entries under 1 MiB are dropped unless
 * du's reply could not be read. FakeDu replaces du with a shell script that answers with the
 * folder's ".kib" file and logs its arguments, so each test sets sizes, failures and call order;
 * two tests run the real du. Progress records the per-entry progress callback.
 */
#include <gtest/gtest.h>

#include "test_support.hpp"
#include "tovel/devcaches.hpp"
#include "tovel/ops/du.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
namespace fs = std::filesystem;

namespace {

// Records each progress call in order; tests pass it by std::ref so the calls reach this object
// even if scan copies the callable.
struct Progress {
    std::vector<std::string> labels;
    std::vector<float> fractions;
    void operator()(std::string_view label, float fraction) {
        labels.emplace_back(label);
        fractions.push_back(fraction);
    }
};

// A du that reports the KiB written in a ".kib" file inside the folder it is asked about, and
// logs its arguments.
class FakeDu : public ::testing::Test {
protected:
    void SetUp() override {
        // Logs the arguments, then prints the ".kib" contents (0 if absent) and the folder,
        // tab-separated like du -sk; the folder is $2 because -sk comes first.
        tools::set_override(tools::du, test::write_script(dir / "du", "printf '%s\\n' \"$*\" >> '" + log.string() + "'\n"
                                                                      "k=$(cat \"$2/.kib\" 2>/dev/null || echo 0)\n"
                                                                      "printf '%s\\t%s\\n' \"$k\" \"$2\"\n")
                                           .string());
    }
    void TearDown() override { tools::clear_overrides(); }

    void folder(const std::string& rel, const std::string& kib) { test::write_file(home / rel / ".kib", kib); }

    test::TempDir dir;
    // Built from dir, which is declared, and so constructed, before them.
    fs::path home = dir / "home";
    fs::path log = dir / "du.log";
};

}  // namespace

// Leading spaces, at most one '+', then digits ending at whitespace or the end are read as KiB:
// 1024 gives 1048576, 7 gives 7168. A minus, '++', a decimal point, trailing letters, a figure too
// large or du's error text give 0.
TEST(DevCaches, DuOutputFirstWordInKib) {
    struct Case { const char* out; std::uint64_t bytes; };
    const Case cases[] = {
        {"1024\t/x\n", 1048576}, {"+5 /x", 5120},  {"  7\n", 7168},       {"0\t/x", 0},
        {"", 0},                 {"abc\t/x", 0},   {"12abc\t/x", 0},     {"-1\t/x", 0},
        {"++1\t/x", 0},          {"+\t/x", 0},     {"1.5\t/x", 0},       {"99999999999999999999\t/x", 0},
        {"du: /x: No such file or directory", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(devcaches::parse_du_total(c.out), c.bytes) << c.out;
}

// The cut is inclusive: 1024 KiB is kept and 1023 dropped. An entry's folders are summed first, so
// 512 + 512 passes and 1023 + 0 does not.
TEST_F(FakeDu, GroupsAtAndBelowTheThreshold) {
    struct Case { std::vector<std::pair<std::string, std::string>> folders; std::optional<std::uint64_t> bytes; };
    const Case cases[] = {
        {{{".npm/_cacache", "1024"}}, 1048576},
        {{{".npm/_cacache", "1023"}}, std::nullopt},
        {{{".npm/_cacache", "+2048"}}, 2097152},
        // A group's folders add up.
        {{{"Library/Caches/CocoaPods", "512"}, {"Library/Caches/org.carthage.CarthageKit", "512"}}, 1048576},
        {{{"Library/Caches/CocoaPods", "1023"}, {"Library/Caches/org.carthage.CarthageKit", "0"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        fs::remove_all(home);
        for (const auto& [rel, kib] : c.folders) folder(rel, kib);
        const auto items = devcaches::scan(home, [](std::string_view, float) {});
        if (!c.bytes) {
            EXPECT_TRUE(items.empty()) << c.folders[0].first << " " << c.folders[0].second;
            continue;
        }
        ASSERT_EQ(items.size(), 1u) << c.folders[0].first;
        EXPECT_EQ(items[0].bytes, *c.bytes);
        EXPECT_EQ(items[0].paths.size(), c.folders.size());
    }
}

// Each folder of a group keeps what its own du gave, so that a move of some of them can say what
// it frees; one du could not wholly read is at least that.
TEST_F(FakeDu, EachFolderKeepsItsOwnMeasure) {
    // Prints the size, then for a folder holding ".deny" reports a permission error and exits 1;
    // scan keeps the printed size and marks that folder partial.
    tools::set_override(tools::du, test::write_script(dir / "du-deny",
                                                      "printf '%s\\t%s\\n' \"$(cat \"$2/.kib\")\" \"$2\"\n"
                                                      "[ -e \"$2/.deny\" ] || exit 0\n"
                                                      "echo \"du: $2/x: Permission denied\" >&2; exit 1\n")
                                       .string());
    folder("Library/Caches/pip", "3072");
    folder(".cache/uv", "1024");
    test::write_file(home / ".cache/uv/.deny", "");
    const auto items = devcaches::scan(home, [](std::string_view, float) {});
    ASSERT_EQ(items.size(), 1u);
    // 3072 + 1024 = 4096 KiB: a partial folder's figure still counts in the total.
    EXPECT_EQ(items[0].bytes, 4096u * 1024);
    ASSERT_EQ(items[0].measured.size(), 2u);
    EXPECT_EQ(items[0].measured[0].bytes, 3072u * 1024);
    EXPECT_FALSE(items[0].measured[0].partial);
    EXPECT_EQ(items[0].measured[1].bytes, 1024u * 1024);
    EXPECT_TRUE(items[0].measured[1].partial);
}

// A cache du gives no readable size for is listed unmeasured with the reason, never dropped.
TEST_F(FakeDu, AReplyThatCannotBeReadIsSaidOnTheCache) {
    for (const char* reply : {"n/a", "garbage", "18000000000000000", ""}) {
        fs::remove_all(home);
        // First in table order, so it is items[0].
        folder("Library/Developer/Xcode/DerivedData", reply);
        folder(".npm/_cacache", "2048");
        const auto items = devcaches::scan(home, [](std::string_view, float) {});
        ASSERT_EQ(items.size(), 2u) << reply;
        EXPECT_EQ(items[0].label, "Derived Data");
        // Below the cut yet listed: an unread entry skips the size test and carries the reason
        // instead.
        EXPECT_EQ(items[0].bytes, 0u) << reply;
        EXPECT_EQ(items[0].unread, std::string(ops::UNREADABLE_REPLY)) << reply;
        EXPECT_EQ(items[1].bytes, 2048u * 1024) << reply;
        EXPECT_FALSE(items[1].unread) << reply;
    }
}

// A symbolic link to nothing is not an existing folder: it gets no du call and no place in paths.
TEST_F(FakeDu, KeepsOnlyExistingFoldersInTableOrder) {
    // Two of the four device-support folders exist; a third is a link to nothing.
    folder("Library/Developer/Xcode/tvOS DeviceSupport", "600");
    folder("Library/Developer/Xcode/iOS DeviceSupport", "600");
    fs::create_directories(home / "Library/Developer/Xcode");
    fs::create_symlink(dir / "gone", home / "Library/Developer/Xcode/watchOS DeviceSupport");

    const auto items = devcaches::scan(home, [](std::string_view, float) {});
    ASSERT_EQ(items.size(), 1u);
    const auto& item = items[0];
    EXPECT_EQ(item.group, "Xcode");
    EXPECT_EQ(item.label, "Device support files");
    EXPECT_EQ(item.note, "Symbols copied from devices. Xcode copies them again when that device connects.");
    EXPECT_FALSE(item.preselected);
    // 600 + 600 = 1200 KiB passes only because the two folders add.
    EXPECT_EQ(item.bytes, 1200u * 1024);
    const fs::path ios = home / "Library/Developer/Xcode/iOS DeviceSupport";
    const fs::path tvos = home / "Library/Developer/Xcode/tvOS DeviceSupport";
    // Table order, not creation order: tvOS was written first yet comes second.
    EXPECT_EQ(item.paths, (std::vector<fs::path>{ios, tvos}));
    // One du per existing folder, in table order, each path one argument.
    EXPECT_EQ(test::read_file(log), "-sk " + ios.string() + "\n-sk " + tvos.string() + "\n");
}

// With nothing to measure, or with du unrunnable, scan returns nothing yet calls progress once per
// table entry with fraction i / 18, so the last call reports 17/18, not 1.
TEST_F(FakeDu, NothingFoundOrNoDuGivesAnEmptyListAfterEveryProgressCall) {
    for (const bool du_missing : {false, true}) {
        fs::remove_all(home);
        fs::create_directories(home);
        if (du_missing) {
            folder("Library/Caches/Homebrew", "4096");
            // This override names a file never written, so du cannot run; the existing folder is
            // dropped, not listed as unread.
            tools::set_override(tools::du, (dir / "no-du").string());
        }
        Progress progress;
        EXPECT_TRUE(devcaches::scan(home, std::ref(progress)).empty()) << du_missing;
        ASSERT_EQ(progress.labels.size(), devcaches::table().size());
        for (std::size_t i = 0; i < progress.labels.size(); ++i) {
            EXPECT_EQ(progress.labels[i], devcaches::table()[i].label);
            EXPECT_FLOAT_EQ(progress.fractions[i], static_cast<float>(i) / 18.0f);
        }
    }
}

// Real du counts allocated blocks, so only lower bounds on bytes are checked.
TEST(DevCaches, MeasuresWithTheRealDu) {
    test::TempDir dir;
    const fs::path home = dir / "home";
    test::write_file(home / "Library/Developer/Xcode/DerivedData/App/Build/big", std::string(2 << 20, 'd'));
    test::write_file(home / ".npm/_cacache/index", "tiny");
    test::write_file(home / "Library/Caches/go-build/00/a", std::string(1 << 20, 'g'));

    Progress progress;
    const auto items = devcaches::scan(home, std::ref(progress));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].label, "Derived Data");
    EXPECT_EQ(items[0].group, "Xcode");
    EXPECT_TRUE(items[0].preselected);
    EXPECT_GE(items[0].bytes, 2u << 20);
    EXPECT_EQ(items[0].paths, (std::vector<fs::path>{home / "Library/Developer/Xcode/DerivedData"}));
    EXPECT_EQ(items[1].label, "Go build cache");
    EXPECT_GE(items[1].bytes, 1u << 20);
    EXPECT_EQ(progress.labels.front(), "Derived Data");
    EXPECT_EQ(progress.labels.back(), "Homebrew downloads");
    EXPECT_FLOAT_EQ(progress.fractions.back(), 17.0f / 18.0f);

    // A missing path measures 0.
    EXPECT_EQ(devcaches::du(dir / "missing"), 0u);
    EXPECT_GE(devcaches::du(home / ".npm/_cacache/index"), 1u);
}

// Each folder has a du of its own: a file hard-linked into two folders of one cache counts once in
// its bytes, and a cache sharing it with another names it, so their sum can count it once too.
TEST(DevCaches, AFileLinkedIntoSeveralFoldersCountsOnce) {
    test::TempDir dir;
    const fs::path home = dir / "home";
    const fs::path blob = home / "Library/Caches/pip/wheel";
    test::write_file(blob, std::string(2 << 20, 'p'));
    fs::create_directories(home / ".cache/uv");
    fs::create_directories(home / ".npm/_cacache");
    std::error_code ec;
    fs::create_hard_link(blob, home / ".cache/uv/wheel", ec);
    if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();
    // A third name in another entry's folder, so two entries share the inode.
    fs::create_hard_link(blob, home / ".npm/_cacache/wheel", ec);
    ASSERT_FALSE(ec) << ec.message();
    struct stat st {};
    ASSERT_EQ(::lstat(blob.c_str(), &st), 0);
    // st_blocks counts 512-byte units: the space the file takes on disk.
    const std::uint64_t blocks = std::uint64_t(st.st_blocks) * 512;

    Progress progress;
    const auto items = devcaches::scan(home, std::ref(progress));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].label, "npm cache");
    EXPECT_EQ(items[1].label, "pip, uv and Poetry caches");
    EXPECT_EQ(items[1].paths.size(), 2u);
    // du's own figure for the folder, less nothing counted twice: within a KiB per folder of one copy.
    EXPECT_GE(items[1].bytes, blocks);
    EXPECT_LT(items[1].bytes, blocks + 3 * 4096);
    // Each entry records the shared inode once, with its bytes and how many of its names lie in
    // that entry's folders.
    ASSERT_EQ(items[0].linked.size(), 1u);
    ASSERT_EQ(items[1].linked.size(), 1u);
    EXPECT_EQ(items[0].linked[0].inode, items[1].linked[0].inode);
    EXPECT_EQ(items[0].linked[0].bytes, blocks);
    // One name plus two: all three names of the file.
    EXPECT_EQ(items[0].linked[0].names + items[1].linked[0].names, 3u);
    // Summing both entries counts the file twice; repeated_bytes is the surplus, one copy's
    // blocks.
    EXPECT_EQ(files::repeated_bytes({&items[0].linked, &items[1].linked}), blocks);
    // Both together take all three names: the file is freed once.
    EXPECT_EQ(files::unfreed_bytes({&items[0].linked, &items[1].linked}), blocks);
}
