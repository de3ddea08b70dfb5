/*
 * Checks the icon cache helpers: a keyed hash that names each cache file after a normalized bundle
 * path, the mapping from a path inside a bundle to its outermost .app, and the conversion of a
 * bundle's icon to a cached PNG. The fixture swaps the plist and image tools for shell scripts,
 * and both scripts append to one shared "calls" log, so a test can tell whether any tool ran. HOME
 * points into the temporary directory, so the cache is created there and removed with it.
 */
#include <gtest/gtest.h>

#include "test_support.hpp"
#include "tovel/tools.hpp"
#include "kit/icons.hpp"

namespace fs = std::filesystem;
using namespace tovel;
using namespace tovel::views;

TEST(IconCacheNames, SipHashAndPathForm) {
    // the reference SipHash-2-4 vector (key 00..0f, empty message) checks the rounds
    EXPECT_EQ(icons::siphash(2, 4, 0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL, ""), 0x726fdb47dd0e0e31ULL);
    // Fifteen bytes, 0 through 14, are one full 8-byte word plus a 7-byte tail, so this vector
    // also covers the partial last block.
    std::string fifteen;
    for (char c = 0; c < 15; ++c) fifteen += c;
    EXPECT_EQ(icons::siphash(2, 4, 0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL, fifteen), 0xa129ca6149be45e5ULL);
    // SipHash-1-3 with the zero key, as CPython hashes bytes with PYTHONHASHSEED=0
    EXPECT_EQ(icons::siphash(1, 3, 0, 0, "abc"), 0xc03bc3a0042630f2ULL);
    EXPECT_EQ(icons::siphash(1, 3, 0, 0, "0123456789abcdefXYZ"), 0x283e7687cd67183bULL);

    // The cache name depends only on the normalized path, so equal paths in different spellings
    // must share one file.
    const std::string name = icons::cache_file_name("/Applications/Safari.app");
    EXPECT_EQ(name.size(), 20u);
    // Sixteen lowercase hex digits and then ".png" make 20 characters, so the first non-hex
    // character is the dot at index 16.
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), 16u);
    EXPECT_TRUE(name.ends_with(".png"));
    // A doubled slash, a trailing slash and a "." component all normalize away and give the same
    // name.
    for (const char* same : {"/Applications//Safari.app", "/Applications/Safari.app/", "/Applications/./Safari.app"})
        EXPECT_EQ(icons::cache_file_name(same), name) << same;
    // A relative path is not made absolute, and a one-character difference must change the hash.
    for (const char* other : {"/Applications/Safari.ap", "/ApplicationsSafari.app", "./Applications/Safari.app"})
        EXPECT_NE(icons::cache_file_name(other), name) << other;
}

TEST(IconCache, BundleOf) {
    // A nested helper resolves to the outermost bundle, ".APP" matches in any case, and a bundle
    // path on its own gives no bundle because the path has nothing below the .app component.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/Applications/Mail.app/Contents/MacOS/Mail", "/Applications/Mail.app"},
        {"/Applications/Mail.app", std::nullopt},
        {"/A.app/Contents/Helpers/B.app/Contents/MacOS/B", "/A.app"},
        {"/Applications/Tool.APP/Contents/MacOS/tool", "/Applications/Tool.APP"},
        {"/usr/bin/true", std::nullopt},
    };
    for (const auto& [path, want] : cases) EXPECT_EQ(icons::bundle_of(path), want) << path;
}

class IconCacheRun : public ::testing::Test {
protected:
    // The scripts read the plist path from $6 and copy sips' $6 to $8, so these positions must
    // match the argument order that the code under test uses.
    void SetUp() override {
        // plutil answers from a file "<plist>.value" next to the plist, failing when it is absent
        test::write_script(tmp / "plutil",
                           "echo plutil >> '" + (tmp / "calls").string() + "'\n"
                           "[ -f \"$6.value\" ] || exit 1\ncat \"$6.value\"\n");
        // sips "converts" by copying, logging the source; fails when SIPS_FAIL is set
        test::write_script(tmp / "sips", "echo \"$6\" >> '" + (tmp / "calls").string() + "'\n"
                                         "[ -n \"$SIPS_FAIL\" ] && exit 3\ncp \"$6\" \"$8\"\n");
        // The overrides send the tool lookups to the scripts, and TearDown clears them so that
        // later tests find the real tools again.
        tools::set_override(tools::plutil, (tmp / "plutil").string());
        tools::set_override(tools::sips, (tmp / "sips").string());
    }
    void TearDown() override { tools::clear_overrides(); }

    // Each resource file holds "icon:<name>", so the bytes copied into the cache show which source
    // was picked, and the optional value file is what the fake plutil prints as the icon name.
    fs::path bundle(const std::string& name, std::optional<std::string> icon_file, std::vector<std::string> files) {
        const fs::path b = tmp / "Apps" / (name + ".app");
        test::write_file(b / "Contents/Info.plist", "<plist/>");
        if (icon_file) test::write_file(b / "Contents/Info.plist.value", *icon_file + "\n");
        for (const auto& f : files) test::write_file(b / "Contents/Resources" / f, "icon:" + f);
        return b;
    }
    std::string calls() { return test::read_file(tmp / "calls"); }

    // tmp is declared before home, so it exists when home builds its path and is destroyed after
    // HOME has been restored.
    test::TempDir tmp;
    test::ScopedEnv home{"HOME", (tmp / "home").string()};
};

TEST_F(IconCacheRun, PicksTheSourceAndConvertsOnce) {
    struct Case {
        std::optional<std::string> icon_file;
        std::vector<std::string> files;
        std::optional<std::string> source;  // what lands in the cache
    };
    const Case cases[] = {
        {"Foo", {"Foo.icns", "AppIcon.icns"}, "Foo.icns"},       // no extension: ".icns" added
        {"Foo.icns", {"Foo.icns"}, "Foo.icns"},
        {"Missing", {"AppIcon.icns", "Other.icns"}, "AppIcon.icns"},
        {std::nullopt, {"Other.icns", "readme.txt"}, "Other.icns"},
        {std::nullopt, {"ICON.ICNS"}, std::nullopt},             // the extension is case-sensitive
        {std::nullopt, {}, std::nullopt},
    };
    // Each case gets its own bundle name and therefore its own cache file, so no case is answered
    // from an earlier case's cached PNG.
    int n = 0;
    for (const auto& c : cases) {
        const fs::path b = bundle("App" + std::to_string(n++), c.icon_file, c.files);
        const auto png = icons::app_icon_png(b.string());
        ASSERT_EQ(png.has_value(), c.source.has_value()) << b;
        if (!png) continue;
        EXPECT_EQ(fs::path(*png).parent_path(), tmp / "home/Library/Caches/tidyvane/icons");
        EXPECT_EQ(test::read_file(*png), "icon:" + *c.source);
    }
    // a second request is served from the cache without any tool, even with the bundle gone
    const fs::path b = bundle("Kept", "Kept", {"Kept.icns"});
    const auto first = icons::app_icon_png(b.string());
    ASSERT_TRUE(first);
    fs::remove_all(b);
    // With the log removed, a log that is still absent after the next call proves that neither
    // tool ran.
    fs::remove(tmp / "calls");
    EXPECT_EQ(icons::app_icon_png(b.string()), first);
    EXPECT_FALSE(fs::exists(tmp / "calls"));
}

TEST_F(IconCacheRun, FailedConversionLeavesNothingBehindAndIsRetried) {
    const fs::path b = bundle("Broken", std::nullopt, {"AppIcon.icns"});
    {
        // SIPS_FAIL is set only inside this block, so the retry below converts normally.
        test::ScopedEnv fail("SIPS_FAIL", "1");
        EXPECT_FALSE(icons::app_icon_png(b.string()));
    }
    const fs::path dir = icons::cache_dir();
    EXPECT_TRUE(fs::is_empty(dir));  // no half-written or partial file to serve later
    // Nothing was cached by the failed attempt, so this call runs the tools again and succeeds.
    EXPECT_TRUE(icons::app_icon_png(b.string()));
}

TEST_F(IconCacheRun, PlistValueTrimsAndTreatsBlankAsMissing) {
    const fs::path b = bundle("P", "  1.2.3 \n", {});
    EXPECT_EQ(icons::plist_value(b.string(), "CFBundleShortVersionString"), "1.2.3");
    test::write_file(b / "Contents/Info.plist.value", " \n\t");
    EXPECT_FALSE(icons::plist_value(b.string(), "CFBundleShortVersionString"));
    fs::remove(b / "Contents/Info.plist.value");
    EXPECT_FALSE(icons::plist_value(b.string(), "CFBundleShortVersionString"));  // the tool fails
    // The override names a file that does not exist, so the tool cannot start at all, and this is
    // reported as a missing value.
    tools::set_override(tools::plutil, (tmp / "nowhere").string());
    EXPECT_FALSE(icons::plist_value(b.string(), "CFBundleShortVersionString"));  // cannot start
}

TEST(IconCacheDir, FallsBackToTmpWithoutHome) {
    // With HOME unset, the cache falls back to /tmp as its base directory.
    test::ScopedEnv home("HOME", std::nullopt);
    EXPECT_EQ(icons::cache_dir(), "/tmp/Library/Caches/tidyvane/icons");
}
