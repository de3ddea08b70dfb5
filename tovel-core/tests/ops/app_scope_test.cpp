#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_support.hpp"
#include "tovel/ops/apps.hpp"

using namespace tovel;
namespace fs = std::filesystem;

namespace {

// "~" spelled as the home's bytes, so every spelling below is what a plan line joins to.
fs::path at(const fs::path& home, const std::string& rel) { return fs::path(home.native() + rel); }

}  // namespace

// What an uninstall may take: inside a place apps keep their files and below the shared level.
// Every spelling of a shared place is refused as that place; a bundle is its own wherever it
// lies, unless it is a shared place itself.
TEST(AppScope, OnlyWhatLiesBelowTheSharedLevelIsAnAppsOwn) {
    const fs::path home = "/Users/ann";
    const std::string home_or_above(ops::HOME_OR_ABOVE), shared(ops::SHARED_FOLDER), elsewhere(ops::NOT_AN_APP_PLACE);
    const struct {
        std::string path;  // "~" is the home
        bool bundle;
        std::optional<std::string> refused;
    } cases[] = {
        {"~/Library/Caches/com.x.app", false, std::nullopt},
        {"~/Library/Application Support/X/sub", false, std::nullopt},
        {"~/Library/Preferences/com.x.app.plist", false, std::nullopt},
        {"~/library/CACHES/com.x.app", false, std::nullopt},
        {"~/.config/x", false, std::nullopt},
        {"~/.cache/x", false, std::nullopt},
        {"~/.local/share/x", false, std::nullopt},
        {"~/Applications/X Helper.app", false, std::nullopt},
        {"/Library/Caches/com.x.app", false, std::nullopt},
        {"/Library/LaunchDaemons/com.x.app.plist", false, std::nullopt},
        {"/System/Volumes/Data/Library/Caches/com.x.app", false, std::nullopt},
        {"/Applications/X.app", false, std::nullopt},
        {"~", false, home_or_above},
        {"~/", false, home_or_above},
        {"~/.", false, home_or_above},
        {"~/./", false, home_or_above},
        {"/Users", false, home_or_above},
        {"/", false, home_or_above},
        {"/System/Volumes/Data/Users/ann", false, home_or_above},
        {"~/Library", false, shared},
        {"~/Library/", false, shared},
        {"~/Library/.", false, shared},
        {"~//Library//", false, shared},
        {"~/LIBRARY", false, shared},
        {"~/Documents", false, shared},
        {"~/.config", false, shared},
        {"~/.local", false, shared},
        {"~/.local/share", false, shared},
        {"~/Library/Caches", false, shared},
        {"~/Library/Logs/.", false, shared},
        {"~/Library//Application Support/", false, shared},
        {"~/Library/HTTPStorages", false, shared},
        {"/Library", false, shared},
        {"/Library/Caches", false, shared},
        {"/Library/Logs/", false, shared},
        {"/Applications", false, shared},
        {"~/Applications", false, shared},
        {"~/Documents/notes.txt", false, elsewhere},
        {"~/.ssh/id", false, elsewhere},
        {"~/.local/bin/x", false, elsewhere},
        {"/usr/local/bin/x", false, elsewhere},
        {"/System/Library/Caches/com.apple.x", false, elsewhere},
        {"/tmp/x", false, elsewhere},
        {"relative/x", false, elsewhere},
        {"~/Library/Caches/com.x.app/../..", false, "path contains `..`"},
        // The bundle the list gave: its own wherever it lies, never a shared place.
        {"/Applications/X.app", true, std::nullopt},
        {"/opt/Apps/X.app", true, std::nullopt},
        {"~/X.app", true, std::nullopt},
        {"~/X.app", false, shared},
        {"~/Library", true, shared},
        {"~/Library/Caches", true, shared},
        {"~/Applications", true, shared},
        {"~/.", true, home_or_above},
    };
    for (const auto& c : cases) {
        const fs::path path = c.path.starts_with("~") ? at(home, c.path.substr(1)) : fs::path(c.path);
        EXPECT_EQ(ops::outside_app_scope(path, home, c.bundle), c.refused) << c.path << (c.bundle ? " (bundle)" : "");
        // What any road refuses of a tool's listing: the home and the shared places alone.
        if (!c.bundle) {
            const bool shared_place = c.refused == home_or_above || c.refused == shared;
            EXPECT_EQ(ops::shared_place(path, home), shared_place ? c.refused : std::nullopt) << c.path;
        }
    }
}

// What a path reaches decides too: a link above it that leads to a shared place, a link that
// stands for one, and a home that is itself reached through a link.
TEST(AppScope, WhatThePathReachesIsJudgedAsWellAsItsSpelling) {
    test::TempDir tmp;
    const fs::path real_home = tmp / "real/ann";
    const fs::path home = tmp / "home";
    for (const char* f : {"Library/Caches/shared.txt", "Library/Logs/l", "Documents/d", "Library/Caches/own/f"})
        test::write_file(real_home / f, "x");
    fs::create_directory_symlink(real_home, home);
    const fs::path caches = home / "Library/Caches";
    // A cache folder that is a link to the Library: below it, the Library's own folders.
    fs::create_directory_symlink(real_home / "Library", caches / "com.up.app");
    // A cache folder that is a link to the Documents, and one to a folder of its own.
    fs::create_directory_symlink(real_home / "Documents", caches / "com.docs.app");
    fs::create_directory_symlink(real_home / "Library/Caches/own", caches / "com.own.app");
    const struct {
        fs::path path;
        std::optional<std::string> refused;
    } cases[] = {
        {caches / "com.up.app/Logs", std::string(ops::SHARED_FOLDER)},
        {caches / "com.up.app/Logs/l", std::nullopt},
        {caches / "com.docs.app", std::string(ops::SHARED_FOLDER)},
        {caches / "com.own.app", std::nullopt},
        {real_home / "Library/Caches/own", std::nullopt},
        {real_home / "Library", std::string(ops::SHARED_FOLDER)},
        {real_home, std::string(ops::HOME_OR_ABOVE)},
        {tmp / "real", std::string(ops::HOME_OR_ABOVE)},
    };
    for (const auto& c : cases) EXPECT_EQ(ops::outside_app_scope(c.path, home), c.refused) << c.path;
}
