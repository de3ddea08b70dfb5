// What each road recognises as its own kind: tables of rows that must be offered beside rows that
// must be refused, each judged where it really lies.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "test_support.hpp"
#include "tovel/files.hpp"
#include "tovel/ops/apps.hpp"
#include "tovel/ops/kinds.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/ops/scope.hpp"

using namespace tovel;
namespace fs = std::filesystem;

namespace {

// A folder holding one file, made below the home.
fs::path folder(const fs::path& home, const std::string& rel) {
    test::write_file(home / rel / "f", "x");
    return home / rel;
}

}  // namespace

TEST(Kinds, NamesAreReadAsWords) {
    const struct {
        const char* name;
        std::vector<std::string> words;
    } cases[] = {
        {"Caches", {"caches"}},
        {".cache", {"cache"}},
        {"_cacache", {"cacache"}},
        {"GPUCache", {"gpucache", "gpu", "cache"}},
        {"CachedData", {"cacheddata", "cached", "data"}},
        {"Code Cache", {"code", "cache"}},
        {"cache2", {"cache2", "cache", "2"}},
        {"com.apple.Safari", {"com", "apple", "safari"}},
        {"app.log.1", {"app", "log", "1"}},
        {"webcache", {"webcache"}},
        {"DiagnosticReports", {"diagnosticreports", "diagnostic", "reports"}},
        {"", {}},
        {"--", {}},
        {"caf\xc3\xa9-Cache", {"caf\xc3\xa9", "cache"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ops::name_words(c.name), c.words) << c.name;
}

// Every cache, log and temporary place that the app names, that the stand-in tool lists, and that
// apps ordinarily keep in Application Support and their containers, is the clean's; the user's
// own data stores, their settings, visible folders of the home and folders merely spelled with
// the letters of a cache are not, each with its reason.
TEST(Kinds, TheCleanOffersEveryCacheAndLogPlaceAndNoDataStore) {
    test::TempDir tmp;
    const fs::path home = tmp / "home";
    const char* offered[] = {
        // Developer caches.
        "Library/Developer/Xcode/DerivedData",
        "Library/Developer/Xcode/DerivedData/App-abcdef",
        "Library/Developer/Xcode/iOS DeviceSupport/17.0",
        "Library/Developer/Xcode/watchOS DeviceSupport/10.0",
        "Library/Developer/Xcode/tvOS DeviceSupport/17.0",
        "Library/Developer/Xcode/visionOS DeviceSupport/1.0",
        "Library/Developer/Xcode/Archives/2024-01-01",
        "Library/Developer/CoreSimulator/Caches/dyld",
        "Library/Developer/Xcode/UserData/Previews/Simulator Devices",
        "Library/Caches/com.apple.dt.Xcode",
        "Library/Caches/org.swift.swiftpm",
        "Library/Caches/CocoaPods",
        "Library/Caches/org.carthage.CarthageKit",
        ".npm/_cacache",
        "Library/Caches/Yarn",
        "Library/pnpm/store",
        ".bun/install/cache",
        "Library/Caches/pip",
        ".cache/uv",
        "Library/Caches/pypoetry",
        ".cargo/registry/cache",
        "Library/Caches/go-build",
        ".gradle/caches",
        ".m2/repository",
        "Library/Caches/JetBrains",
        "Library/Application Support/Code/Cache",
        "Library/Application Support/Code/CachedData",
        "Library/Application Support/Code/CachedExtensionVSIXs",
        "Library/Caches/Homebrew",
        // AI tools' caches, logs, temporary files and old versions.
        "Library/Caches/claude-cli-nodejs",
        ".claude/shell-snapshots",
        ".claude/todos",
        ".claude/statsig",
        "Library/Application Support/Claude/Cache",
        "Library/Application Support/Claude/Code Cache",
        "Library/Application Support/Claude/GPUCache",
        "Library/Logs/Claude",
        ".codex/log",
        ".codex/shell_snapshots",
        ".gemini/tmp",
        "Library/Application Support/Cursor/Cache",
        "Library/Application Support/Cursor/CachedData",
        "Library/Application Support/Cursor/Code Cache",
        "Library/Application Support/Cursor/logs",
        "Library/Caches/cursor-updater",
        "Library/Caches/copilot",
        "Library/Application Support/Windsurf/Cache",
        "Library/Application Support/Windsurf/CachedData",
        "Library/Application Support/Windsurf/logs",
        "Library/Caches/com.openai.chat",
        ".ollama/logs",
        "Library/Caches/@deepseek-aidsh-desktop-updater",
        ".local/share/claude/versions/1.0.1",
        ".claude/local/versions/1.0.1",
        "Library/Caches/ms-playwright/chromium-1091",
        ".cache/puppeteer/chrome/mac-121",
        ".npm/_npx/4f6a",
        ".claude/plugins/cache/market/plugin/1.0.0",
        // The clean page's own row.
        "Library/Logs/DiagnosticReports",
        // The stand-in tool's rows.
        "Library/Logs/App",
        ".cache/thumbnails",
        "Library/Caches/com.example.app",
        ".cache/junk",
        "Library/Caches/Google",
        "Library/Caches/Firefox",
        "Library/Caches/com.apple.Safari",
        ".cache/mozilla",
        ".cache/google-chrome",
        ".cache/chromium",
        ".cache/pip",
        ".cache/go-build",
        // Ordinary caches apps keep.
        "Library/Application Support/Google/Chrome/Default/Cache",
        "Library/Application Support/Google/Chrome/Default/Code Cache/js",
        "Library/Application Support/Google/Chrome/Default/GPUCache",
        "Library/Application Support/Google/Chrome/Default/Service Worker/CacheStorage",
        "Library/Application Support/Slack/Cache/Cache_Data",
        "Library/Application Support/Slack/logs",
        "Library/Application Support/Slack/Crashpad/completed",
        "Library/Application Support/Foo/app.log",
        "Library/Containers/com.example.app/Data/Library/Caches/com.example.app",
        "Library/Containers/com.example.app/Data/Library/Logs",
        "Library/Containers/com.example.app/Data/tmp/upload",
        "Library/Group Containers/group.com.example/Library/Caches/x",
        "Library/Caches/Firefox/Profiles/x.default/cache2",
        "Library/Caches/Thunderbird/Profiles/x.default/cache2",
    };
    for (const std::string rel : offered) {
        SCOPED_TRACE(rel);
        folder(home, rel);
        const auto j = ops::judge_clean(home / rel, home);
        EXPECT_EQ(j.refused, std::nullopt);
        EXPECT_FALSE(j.kind.empty());
    }

    const std::string not_cache(ops::NOT_A_CACHE_PLACE), shared(ops::SHARED_FOLDER);
    const struct {
        std::string rel;
        std::string why;  // a part of the reason
    } refused[] = {
        {"Library/Application Support/AddressBook/AddressBook-v22.abcddb", "which holds your contacts"},
        {"Library/Calendars/Home.calendar", "which holds your calendars"},
        {"Library/Safari/Bookmarks.plist", "which holds your browsing history and bookmarks"},
        {"Library/Safari/History.db", "which holds your browsing history and bookmarks"},
        {"Library/Group Containers/group.com.apple.notes/NoteStore.sqlite", "which holds your notes"},
        {"Library/Caches/Old Photos.photoslibrary/database", "a photo library"},
        {"Pictures/Photos Library.photoslibrary", "where your own files are"},
        {"Library/Containers/com.example.editor/Data/Documents/draft.txt", "where an app keeps your documents"},
        {"Library/Application Support/Google/Chrome/Default/Login Data", "a browser's sign-ins"},
        {"Library/Application Support/Google/Chrome/Default/Login Data-journal", "a browser's sign-ins"},
        {"Library/Application Support/Google/Chrome/Default/Cookies", "a browser's sign-ins"},
        {"Library/Application Support/Google/Chrome/Default/Web Data", "a browser's sign-ins"},
        {"Library/Application Support/Google/Chrome/Default/History", "a browser's history"},
        {"Library/Application Support/Google/Chrome/Default/Bookmarks", "a browser's bookmarks"},
        {"Library/Application Support/Firefox/Profiles/x.default/key4.db", "which holds your browser profiles"},
        {".mozilla/firefox/x.default/cookies.sqlite", "which holds your browser profiles"},
        {".password-store/mail.gpg", "which holds your passwords"},
        {".local/share/keyrings/login.keyring", "which holds your keyrings"},
        {".aws/credentials", "which holds your credentials"},
        {".kube/config", "which holds your credentials"},
        {".docker/config.json", "which holds your credentials"},
        {".config/gh/hosts.yml", "which holds your credentials"},
        {"Library/Application Support/Foo/.netrc", "which holds credentials"},
        {".config/someapp/settings.json", "which holds your settings"},
        {"Library/Preferences/com.example.app.plist", "which holds your settings"},
        {"Library/Containers/com.example.app/Data/Library/Preferences/com.example.app.plist", "which holds settings"},
        {".thunderbird/x.default/Mail", "which holds your mail"},
        {".electrum/wallets/default_wallet", "which holds your wallets"},
        {"Library/Application Support/Bitcoin/wallets", "which holds your wallets"},
        {"Library/Keychains/login.keychain-db", "which holds your keys and sign-ins"},
        // A data store inside a cache folder is still one.
        {"Library/Caches/com.example.app/Cookies", "a browser's sign-ins"},
        {".cache/tool/keyrings", "which holds keyrings"},
        {".cache/tool/wallet.dat", "a wallet"},
        // Not a cache, log or temporary place.
        {"Library/Application Support/Foo/data.db", not_cache},
        {"Library/Application Support/Foo/webcache/doc.txt", not_cache},
        {"Library/Application Support/MobileSync/Backup", not_cache},
        {"Library/Developer/Xcode/Projects", not_cache},
        {"Projects/webcache", not_cache},
        {"Projects/cache-experiments/thesis.tex", not_cache},
        {"Projects/app/logs", not_cache},
        {"tmp/scratch.txt", not_cache},
        {"Applications/Foo.app/Contents/Resources/cache", not_cache},
        {"Library/Application Support/Foo/Foo.app/Contents/cache", not_cache},
        {".claude/worktrees/feature", not_cache},
        {".claude/skills/big", not_cache},
        // The places themselves.
        {"Library/Caches", shared},
        {".cache", shared},
        {".npm", shared},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.rel);
        folder(home, c.rel);
        const auto j = ops::judge_clean(home / c.rel, home);
        ASSERT_TRUE(j.refused);
        EXPECT_NE(j.refused->find(c.why), std::string::npos) << *j.refused;
    }
    // The system's own, where this system has none: judged by the spelling the list gives.
    for (const char* system : {"/System/Volumes/Data/private/var/folders/zz/xy/C/com.example.app", "/private/tmp/x",
                               "/Library/Caches/com.apple.x", "/Library/Logs/DiagnosticReports/x.crash",
                               "/private/var/log/install.log", "/var/tmp/x"}) {
        SCOPED_TRACE(system);
        EXPECT_TRUE(ops::cache_kind(ops::spelled_of(system), {ops::volume_key("/Users/ann")}));
    }
    for (const char* system : {"/tmp", "/private/var/folders", "/Library/Preferences/com.apple.x.plist",
                               "/Library/Keychains/System.keychain", "/usr/local/lib/x", "/Applications/X.app/Contents/tmp/x"}) {
        SCOPED_TRACE(system);
        const auto j = ops::judge_clean(system, home);
        ASSERT_TRUE(j.refused);
        EXPECT_EQ(j.kind, std::string_view());
    }
    EXPECT_EQ(ops::judge_clean("/Library/Preferences/com.apple.x.plist", home).refused,
              "it is in /Library/Preferences, which holds the system's settings");
    EXPECT_EQ(ops::judge_clean("/Library/Keychains/System.keychain", home).refused,
              "it is in /Library/Keychains, which holds the system's keychains");
}

// A home kept in a temporary folder, or below folders named like a cache or a data store, makes
// nothing else one: only what lies below the way a place shares with the home says what it is.
TEST(Kinds, WhatHoldsTheHomeSaysNothingOfAPlace) {
    test::TempDir tmp;
    const fs::path home = tmp / "Caches/keyrings/home";
    fs::create_directories(home);
    const std::vector<std::vector<std::string>> homes{ops::volume_key(home)};
    // The test's home lies in the system's temporary folder too: a folder beside it is no temporary one.
    EXPECT_FALSE(ops::cache_kind(ops::spelled_of(tmp / "Caches/keyrings/other/f"), homes));
    EXPECT_TRUE(ops::cache_kind(ops::spelled_of(tmp / "Caches/keyrings/other/Logs/f"), homes));
    EXPECT_EQ(ops::users_own(tmp / "Caches/keyrings/other/f", home, ops::USERS_FILES), std::nullopt);
    EXPECT_TRUE(ops::users_own(tmp / "Caches/keyrings/other/keyrings/f", home, ops::USERS_FILES));
    EXPECT_EQ(ops::judge_clean(tmp / "Caches/keyrings/other/f", home).refused, std::string(ops::NOT_A_CACHE_PLACE));
}

// Purge offers a project's build folder (the stand-in tool's rows among them) inside a root,
// wherever the root lies; never a folder merely named like one, what is no build folder, nor the
// user's data stores or secrets, even under a root that is the home.
TEST(Kinds, PurgeOffersOnlyProjectBuildFoldersInsideItsRoots) {
    test::TempDir tmp;
    const fs::path home = tmp / "home";
    const auto file = [&](const std::string& rel) { test::write_file(home / rel, "x"); };
    for (const char* marker : {"Projects/web/package.json", "Projects/crate/Cargo.toml", "Projects/java/pom.xml",
                               "Projects/py/pyproject.toml", "Projects/c/CMakeLists.txt", "Projects/lib/setup.py",
                               "Projects/lib/mod.py", "Documents/site/package.json",
                               "Library/Mobile Documents/com~apple~CloudDocs/app/package.json",
                               "Library/Mobile Documents/com~apple~CloudDocs/other/package.json",
                               "Projects/net/App.csproj", ".ssh/keys/package.json", ".config/coc/extensions/package.json",
                               "Library/Application Support/AddressBook/x/package.json"})
        file(marker);
    file("Projects/venv-only/.venv/pyvenv.cfg");
    for (const char* dir : {"Projects/web/node_modules/left-pad", "Projects/crate/target/debug", "Projects/java/target/classes",
                            "Projects/py/.venv/bin", "Projects/c/build/CMakeFiles", "Projects/lib/__pycache__",
                            "Projects/lib/dist", "Documents/site/node_modules/x", "Projects/net/bin/Debug",
                            "Library/Mobile Documents/com~apple~CloudDocs/app/node_modules/x",
                            "Library/Mobile Documents/com~apple~CloudDocs/other/node_modules/x",
                            "Projects/photos/build/2024", "Projects/notes/dist/todo", "Projects/web/src/components",
                            ".ssh/keys/node_modules/x", ".config/coc/extensions/node_modules/x",
                            "Library/Application Support/AddressBook/x/node_modules/y"})
        fs::create_directories(home / dir);
    file("Documents/taxes.pdf");
    file("Library/Calendars/Home.calendar/Info.plist");
    const fs::path icloud = home / "Library/Mobile Documents/com~apple~CloudDocs";
    const std::vector<fs::path> roots{home / "Projects", home / "Documents", icloud / "app"};
    const std::vector<fs::path> whole_home{home};
    const std::string not_build(ops::NOT_A_BUILD_FOLDER), outside(ops::OUTSIDE_PURGE_ROOTS);
    const struct {
        std::string rel;
        const std::vector<fs::path>& roots;
        std::optional<std::string> why;  // a part of the reason; none: offered
    } cases[] = {
        // The stand-in tool's rows, and the other build folders.
        {"Projects/web/node_modules", roots, {}},
        {"Projects/crate/target", roots, {}},
        {"Projects/java/target", roots, {}},
        {"Projects/py/.venv", roots, {}},
        {"Projects/venv-only/.venv", roots, {}},
        {"Projects/c/build", roots, {}},
        {"Projects/lib/__pycache__", roots, {}},
        {"Projects/lib/dist", roots, {}},
        {"Projects/net/bin", roots, {}},
        // What lies in one is its build's too.
        {"Projects/crate/target/debug", roots, {}},
        // A project in Documents, and in the cloud folder the user gave as a root.
        {"Documents/site/node_modules", roots, {}},
        {"Library/Mobile Documents/com~apple~CloudDocs/app/node_modules", roots, {}},
        // Named like a build folder with no project beside it, or no build folder at all.
        {"Projects/photos/build", roots, not_build},
        {"Projects/notes/dist", roots, not_build},
        {"Projects/web/src", roots, not_build},
        {"Projects/web", roots, not_build},
        {"Projects/web/package.json", roots, not_build},
        // Outside every root, though a build folder.
        {"Library/Mobile Documents/com~apple~CloudDocs/other/node_modules", roots, "where your cloud documents are"},
        // A root that is the home offers build folders and nothing else.
        {"Projects/web/node_modules", whole_home, {}},
        {"Documents/site/node_modules", whole_home, {}},
        {"Documents/taxes.pdf", whole_home, not_build},
        {"Library/Calendars/Home.calendar", whole_home, "which holds your calendars"},
        {"Library/Mobile Documents/com~apple~CloudDocs/app/node_modules", whole_home, "where your cloud documents are"},
        {".ssh/keys/node_modules", whole_home, "which holds your keys and sign-ins"},
        {".config/coc/extensions/node_modules", whole_home, "which holds your settings"},
        {"Library/Application Support/AddressBook/x/node_modules", whole_home, "which holds your contacts"},
        {"Documents", whole_home, std::string(ops::SHARED_FOLDER)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel + (&c.roots == &whole_home ? " (the home a root)" : ""));
        const auto j = ops::judge_purge(home / c.rel, home, c.roots);
        if (!c.why) {
            EXPECT_EQ(j.refused, std::nullopt);
            EXPECT_FALSE(j.kind.empty());
        } else {
            ASSERT_TRUE(j.refused);
            EXPECT_NE(j.refused->find(*c.why), std::string::npos) << *j.refused;
        }
    }
    // Secrets are never Purge's, whatever root holds them.
    const auto in_keys = ops::judge_purge(home / ".ssh/keys/node_modules", home, {home / ".ssh/keys"});
    ASSERT_TRUE(in_keys.refused);
    EXPECT_NE(in_keys.refused->find("which holds your keys and sign-ins"), std::string::npos) << *in_keys.refused;
    EXPECT_EQ(ops::judge_purge(home / "Projects/web/node_modules", home, {home / "Documents"}).refused, outside);
}
