/*
 * Exercises installer discovery: a fixture builds a temporary home, fills it with installer-like
 * and decoy files, and swaps the zipinfo tool for a shell script whose listing depends on the
 * archive's base name. Each scan test calls scan_installers with a depth limit, drops results
 * labelled "Shared" because that root lies outside the fixture, and compares path, size and source
 * in the returned order. Archives zipinfo fails on, and mounts, come back through the optional
 * Unreads list rather than the results. TearDown clears every override, so a tool swapped inside a
 * test never leaks into the next.
 */
#include "tovel/ops/installers.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_support.hpp"
#include "tovel/tools.hpp"

namespace tovel::ops {
namespace {
namespace fs = std::filesystem;

// Each test gets its own temporary home below tmp; nothing exists there until file() or a test
// creates it.
class InstallerScan : public ::testing::Test {
protected:
    // The script exits 3 unless called as "zipinfo -1 <archive>"; an archive name with no case
    // prints nothing and exits 0.
    void SetUp() override {
        // A stand-in listing tool: one archive entry per line, chosen by the archive's name.
        const auto script = test::write_script(tmp / "bin/zipinfo", R"sh(
[ "$1" = "-1" ] || exit 3
case "$(basename "$2")" in
  top.zip) printf 'Foo.app/\nFoo.app/Contents/\nFoo.app/Contents/Info.plist\n' ;;
  one-down.zip) printf 'folder/\r\nfolder/Setup.PKG\r\n' ;;
  deep.zip) printf 'a/b/c/Foo.app/\na/b/c/Foo.app/x\n' ;;
  inside.zip) printf 'Foo.app/Contents/MacOS/foo\n' ;;
  cut.zip) printf 'readme.txt\nFoo.app' ;;  # stops inside a name: "Foo.app" or "Foo.apple"
  bad.zip) printf 'Foo.app/\n'; exit 9 ;;
esac
)sh");
        tools::set_override(tools::zipinfo, script.string());
    }
    void TearDown() override { tools::clear_overrides(); }

    // Fills the file with exactly size bytes, so the expected size equals the number passed here.
    void file(const std::string& rel, std::size_t size) { test::write_file(home / rel, std::string(size, 'i')); }

    test::TempDir tmp;
    // Declared after tmp because its initializer reads tmp; reordering the two would build home
    // from an unconstructed TempDir.
    fs::path home = tmp / "home";
};

// Leaves out the age, which depends on the clock and is checked on its own below.
struct Found {
    std::string path;
    std::uint64_t size;
    std::string source;
    bool operator==(const Found&) const = default;
};

// Lets gtest print a readable Found when the vectors differ.
std::ostream& operator<<(std::ostream& os, const Found& f) {
    return os << f.path << " " << f.size << " " << f.source;
}

TEST_F(InstallerScan, FindsInstallersLargestFirst) {
    file("Downloads/big.dmg", 5000);
    file("Downloads/Setup.DMG", 2000);
    file("Downloads/sub/one-down.xip", 1500);
    file("Downloads/sub/deeper/too-deep.dmg", 9000);
    file("Downloads/notes.txt", 8000);
    file("Downloads/dmg", 8000);
    file("Downloads/future.iso", 100);
    file("Downloads/far-future.iso", 50);
    fs::create_symlink(home / "Downloads/big.dmg", home / "Downloads/link.dmg");
    file("Desktop/eq.pkg", 2000);
    file("Desktop/X.app/in-bundle.dmg", 9000);
    file("Desktop/Y.APP/in-upper-bundle.mpkg", 3000);
    // Sizes shrink by name length so each archive has its own size, e.g. top.zip gets 4000 - 7 =
    // 3993 and one-down.zip 4000 - 12 = 3988.
    for (const char* z : {"top.zip", "one-down.zip", "deep.zip", "inside.zip", "bad.zip", "cut.zip"})
        file(std::string("Documents/") + z, 4000 - std::string(z).size());

    const auto now = std::chrono::system_clock::now();
    // Whole seconds only, since the age assertions need no sub-second precision.
    const auto at = [](std::chrono::system_clock::time_point t) {
        const auto s = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
        return timespec{s, 0};
    };
    const timespec old[2] = {at(now - std::chrono::seconds(1000)), at(now - std::chrono::seconds(1000))};
    // big.dmg becomes 1000 seconds old; the upper bound below allows an hour of slack for slow
    // runs.
    ASSERT_EQ(::utimensat(AT_FDCWD, (home / "Downloads/big.dmg").c_str(), old, 0), 0);
    const timespec later[2] = {at(now + std::chrono::hours(24)), at(now + std::chrono::hours(24))};
    ASSERT_EQ(::utimensat(AT_FDCWD, (home / "Downloads/future.iso").c_str(), later, 0), 0);
    const timespec year_2400[2] = {{13'569'465'600, 0}, {13'569'465'600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (home / "Downloads/far-future.iso").c_str(), year_2400, 0), 0);

    files::Unreads unread;
    auto found = scan_installers(home, 2, &unread);
    // An archive zipinfo failed on is not known to hold an installer: it is named, not dropped.
    EXPECT_EQ(unread, (files::Unreads{{home / "Documents/bad.zip", "zipinfo exited with status 9"}}));
    // "/Users/Shared/Downloads" is searched whatever the home folder; keep to the fixture.
    std::erase_if(found, [&](const InstallerFile& f) { return f.source == "Shared"; });
    std::vector<Found> got;
    for (const auto& f : found) got.push_back({f.path.lexically_relative(home), f.size, f.source});
    // Left out: the too-deep file, names without an installer extension, the symlink, the file in
    // X.app, and deep, inside, cut and bad archives.
    const std::vector<Found> want = {
        {"Downloads/big.dmg", 5000, "Downloads"},
        {"Documents/top.zip", 3993, "Documents"},
        {"Documents/one-down.zip", 3988, "Documents"},
        {"Desktop/Y.APP/in-upper-bundle.mpkg", 3000, "Desktop"},
        {"Downloads/Setup.DMG", 2000, "Downloads"},  // equal sizes keep the search order
        {"Desktop/eq.pkg", 2000, "Desktop"},
        {"Downloads/sub/one-down.xip", 1500, "Downloads"},
        {"Downloads/future.iso", 100, "Downloads"},
        {"Downloads/far-future.iso", 50, "Downloads"},
    };
    EXPECT_EQ(got, want);

    // Guards the index-based age checks, which would read out of range on a shorter list.
    ASSERT_EQ(found.size(), want.size());
    ASSERT_TRUE(found[0].age);
    EXPECT_GE(*found[0].age, 1000u);
    EXPECT_LT(*found[0].age, 1000u + 3600u);
    // future.iso sorts second to last by size; a modification time after now yields no age.
    EXPECT_FALSE(found[found.size() - 2].age);  // modified in the future
    EXPECT_FALSE(found.back().age);
    // Index 4 is Setup.DMG, whose fresh modification time still gives an age.
    EXPECT_TRUE(found[4].age);
}

TEST_F(InstallerScan, DepthLimitAndMissingTool) {
    file("Downloads/a.dmg", 10);
    file("Downloads/sub/b.dmg", 10);
    file("Downloads/top.zip", 10);
    const auto count = [](const fs::path& h, unsigned limit) {
        auto found = scan_installers(h, limit);
        return std::count_if(found.begin(), found.end(), [](const InstallerFile& f) { return f.source != "Shared"; });
    };
    // Limit 1 finds a.dmg and top.zip; limit 2 also reaches sub/b.dmg.
    EXPECT_EQ(count(home, 1), 2);
    EXPECT_EQ(count(home, 2), 3);
    tools::set_override(tools::zipinfo, (tmp / "no-such-tool").string());
    // With zipinfo missing, top.zip is no longer counted while both disk images still are.
    EXPECT_EQ(count(home, 2), 2);
    EXPECT_EQ(count(tmp / "nobody", 2), 0);
}

// A bind mount below a search folder (a folder of the same file system, so the device alone does
// not tell) and a search folder that is a mount itself are never entered: each is named, with why.
TEST_F(InstallerScan, NeverEntersAMount) {
    file("Downloads/here.dmg", 10);
    test::write_file(tmp / "outside/far.dmg", "x");
    fs::create_directories(home / "Downloads/bound");
    fs::create_directories(home / "Desktop");
    auto bound = test::ScopedMount::bind(tmp / "outside", home / "Downloads/bound");
    auto desktop = test::ScopedMount::tmpfs(home / "Desktop");
    // Mounting usually needs privileges, so the test skips instead of failing where the system
    // refuses.
    if (!bound.made() || !desktop.made()) GTEST_SKIP() << "the system refused a mount";
    // Written after the tmpfs mount so the file lives on the mounted file system, not the hidden
    // folder below it.
    file("Desktop/on-tmpfs.dmg", 10);

    files::Unreads unread;
    auto found = scan_installers(home, 2, &unread);
    std::erase_if(found, [&](const InstallerFile& f) { return f.source == "Shared"; });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, home / "Downloads/here.dmg");
    const std::string why = std::string(files::IS_A_MOUNT) + ", so it was not searched";
    EXPECT_EQ(unread, (files::Unreads{{home / "Downloads/bound", why}, {home / "Desktop", why}}));
}

TEST(InstallerRoots, OrderAndLabels) {
    const auto roots = installer_roots("/Users/me");
    std::vector<std::string> labels;
    for (const auto& r : roots) labels.push_back(r.second);
    EXPECT_EQ(labels, (std::vector<std::string>{"Downloads", "Desktop", "Documents", "Library", "Shared", "iCloud",
                                                "Mail", "Telegram"}));
    // Index 4 is a fixed system path independent of the given home, unlike the home-based roots
    // around it.
    EXPECT_EQ(roots[4].first, "/Users/Shared/Downloads");
    EXPECT_EQ(roots[5].first, "/Users/me/Library/Mobile Documents/com~apple~CloudDocs/Downloads");
}

}  // namespace
}  // namespace tovel::ops
