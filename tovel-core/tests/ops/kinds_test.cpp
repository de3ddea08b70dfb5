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

namespace {

// Makes each entry below `base`: a folder where it ends with "/", else a small file.
void make_all(const fs::path& base, const std::vector<std::string>& entries) {
    for (const auto& e : entries)
        if (e.ends_with('/'))
            fs::create_directories(base / e);
        else
            test::write_file(base / e, "x");
}

}  // namespace

// A build folder is known by what its tool always writes inside it, whatever its name where the
// tool lets it be named, and a name only a tool uses also by its project's file beside it; a
// name people give their own folders too is never known by what lies beside it, and neither is a
// file, a link, a folder whose marker is a link, or a project's own folder a tool was run in.
TEST(Kinds, BuildFoldersAreKnownByWhatTheirToolWrites) {
    test::TempDir tmp;
    const struct {
        std::string rel;                  // the folder judged
        std::vector<std::string> made;    // below the project holding it
        std::optional<std::string> what;  // none: not a build folder
    } cases[] = {
        {"web/node_modules", {"package.json", "node_modules/left-pad/"}, "a Node.js project's packages"},
        {"pnpm/node_modules", {"node_modules/.modules.yaml"}, "a Node.js project's packages"},
        {"crate/target", {"Cargo.toml", "target/CACHEDIR.TAG"}, "a Rust project's build output"},
        {"old-crate/target", {"target/.rustc_info.json"}, "a Rust project's build output"},
        {"java/target", {"pom.xml", "target/maven-status/"}, "a Maven project's build output"},
        {"scala/target", {"build.sbt", "target/streams/"}, "an sbt project's build output"},
        {"scala/project/target", {"build.properties", "target/config-classes/"}, "an sbt project's build output"},
        {"clion/cmake-build-debug", {"CMakeLists.txt", "cmake-build-debug/CMakeCache.txt"}, "a CMake build folder"},
        {"qt/build-debug", {"CMakeLists.txt", "build-debug/CMakeCache.txt"}, "a CMake build folder"},
        {"c/build", {"CMakeLists.txt", "build/CMakeCache.txt"}, "a CMake build folder"},
        {"vs/out/build/x64-Debug", {"x64-Debug/CMakeCache.txt"}, "a CMake build folder"},
        {"m/builddir", {"meson.build", "builddir/meson-private/"}, "a Meson build folder"},
        {"py/env", {"requirements.txt", "env/pyvenv.cfg", "env/bin/"}, "a Python virtual environment"},
        {"py/.venv", {".venv/pyvenv.cfg"}, "a Python virtual environment"},
        {"tools-3.12", {"tools-3.12/pyvenv.cfg"}, "a Python virtual environment"},
        {"uv/.venv", {"pyproject.toml", ".venv/lib/"}, "a Python project's environment"},
        {"ios/build", {"App.xcodeproj/project.pbxproj", "build/XCBuildData/", "build/Release/"},
         "an Xcode project's build output"},
        {"net/obj", {"App.csproj", "obj/project.assets.json"}, "a .NET project's intermediate build files"},
        {"lib/__pycache__", {"mod.py", "__pycache__/mod.cpython-312.pyc"}, "a Python project's compiled files"},
        {"pods/Pods", {"Pods/Manifest.lock"}, "an Xcode project's pods"},
        {"CASE/NODE_MODULES", {"package.json", "NODE_MODULES/"}, "a Node.js project's packages"},
        // Names people use too, with nothing of a tool's inside.
        {"go/build", {"Makefile", "build/ci/", "build/package/"}, std::nullopt},
        {"go/build/ci", {"Makefile", "build/ci/"}, std::nullopt},
        {"web/dist", {"package.json", "dist/index.html"}, std::nullopt},
        {"lib/dist", {"setup.py", "dist/lib-1.0.tar.gz"}, std::nullopt},
        {"gradle/build", {"build.gradle", "build/libs/"}, std::nullopt},
        {"net/bin", {"App.csproj", "bin/Debug/"}, std::nullopt},
        {"ex/deps", {"mix.exs", "deps/jason/"}, std::nullopt},
        {"rs/target", {"Cargo.toml", "target/debug/"}, std::nullopt},
        {"py/envs", {"pyproject.toml", "envs/"}, std::nullopt},
        {"photos/build", {"build/2024/"}, std::nullopt},
        // Files so named, beside what would have made a folder one.
        {"f1/build", {"Makefile", "build"}, std::nullopt},
        {"f2/dist", {"package.json", "dist"}, std::nullopt},
        {"f3/target", {"Cargo.toml", "target"}, std::nullopt},
        {"f4/node_modules", {"package.json", "node_modules"}, std::nullopt},
        // A project's own folder a tool was run in: its sources are there too.
        {"insource", {"insource/CMakeLists.txt", "insource/CMakeCache.txt", "insource/main.c"}, std::nullopt},
        {"venv-here", {"venv-here/pyvenv.cfg", "venv-here/.git/"}, std::nullopt},
        {"scraper", {"scraper/pyvenv.cfg", "scraper/scrape.py"}, std::nullopt},
        {"node-venv", {"node-venv/pyvenv.cfg", "node-venv/package.json"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel);
        const fs::path project = tmp / ("p-" + std::to_string(&c - cases)) / fs::path(c.rel).parent_path();
        fs::create_directories(project);
        make_all(project, c.made);
        const auto what = ops::build_folder(project / fs::path(c.rel).filename());
        EXPECT_EQ(what ? std::optional<std::string>(*what) : std::nullopt, c.what);
    }
    // Links: one named like a build folder, and a folder whose marker is a link.
    const fs::path p = tmp / "links";
    make_all(p, {"package.json", "real/.package-lock.json", "cmake-build-x/", "CMakeCache.txt"});
    fs::create_directory_symlink(p / "real", p / "node_modules");
    fs::create_symlink(p / "CMakeCache.txt", p / "cmake-build-x/CMakeCache.txt");
    EXPECT_EQ(ops::build_folder(p / "node_modules"), std::nullopt);
    EXPECT_EQ(ops::build_folder(p / "cmake-build-x"), std::nullopt);
    EXPECT_EQ(ops::build_folder(p / "gone"), std::nullopt);
}

// Purge ticks a project's build folder (the stand-in tool's rows among them) inside a root,
// wherever the root lies; leaves anything else inside a root, with its reason, to the user's own
// tick; and never offers what lies outside every root, the user's data stores or secrets, even
// under a root that is the home.
TEST(Kinds, PurgeTicksBuildFoldersAndLeavesTheRestToTheUser) {
    test::TempDir tmp;
    const fs::path home = tmp / "home";
    make_all(home, {"Projects/web/package.json", "Projects/web/node_modules/left-pad/", "Projects/web/src/components/",
                    "Projects/web/dist/index.html", "Projects/crate/Cargo.toml", "Projects/crate/target/CACHEDIR.TAG",
                    "Projects/crate/target/debug/", "Projects/java/pom.xml", "Projects/java/target/maven-status/",
                    "Projects/py/pyproject.toml", "Projects/py/.venv/pyvenv.cfg", "Projects/py/env/pyvenv.cfg",
                    "Projects/c/CMakeLists.txt", "Projects/c/cmake-build-debug/CMakeCache.txt",
                    "Projects/c/build-debug/CMakeCache.txt", "Projects/ios/App.xcodeproj/project.pbxproj",
                    "Projects/ios/build/XCBuildData/", "Projects/scala/build.sbt",
                    "Projects/scala/project/target/config-classes/", "Projects/lib/mod.py", "Projects/lib/__pycache__/",
                    "Projects/go/Makefile", "Projects/go/build/ci/", "Projects/go/build/package/",
                    "Projects/net/App.csproj", "Projects/net/bin/Debug/", "Projects/photos/build/2024/",
                    "Projects/files/Makefile", "Projects/files/build", "Projects/files/package.json",
                    "Projects/files/node_modules", "Projects/files/dist", "Projects/files/target",
                    "Documents/site/package.json", "Documents/site/node_modules/x/", "Documents/taxes.pdf",
                    "Library/Mobile Documents/com~apple~CloudDocs/app/package.json",
                    "Library/Mobile Documents/com~apple~CloudDocs/app/node_modules/x/",
                    "Library/Mobile Documents/com~apple~CloudDocs/other/package.json",
                    "Library/Mobile Documents/com~apple~CloudDocs/other/node_modules/x/", ".ssh/keys/package.json",
                    ".ssh/keys/node_modules/x/", ".config/coc/extensions/package.json",
                    ".config/coc/extensions/node_modules/x/", "Library/Application Support/AddressBook/x/package.json",
                    "Library/Application Support/AddressBook/x/node_modules/y/",
                    "Library/Calendars/Home.calendar/Info.plist"});
    const fs::path icloud = home / "Library/Mobile Documents/com~apple~CloudDocs";
    const std::vector<fs::path> roots{home / "Projects", home / "Documents", icloud / "app"};
    const std::vector<fs::path> whole_home{home}, documents{home / "Documents"}, keys{home / ".ssh/keys"};
    enum class Is { Ticked, Waits, Refused };
    const std::string waits(ops::NOT_A_KNOWN_BUILD_FOLDER), outside(ops::OUTSIDE_PURGE_ROOTS);
    const struct {
        std::string rel;
        const std::vector<fs::path>& roots;
        Is is;
        std::string why = {};  // a part of the reason
    } cases[] = {
        // The stand-in tool's rows, and the other build folders.
        {"Projects/web/node_modules", roots, Is::Ticked},
        {"Projects/crate/target", roots, Is::Ticked},
        {"Projects/java/target", roots, Is::Ticked},
        {"Projects/py/.venv", roots, Is::Ticked},
        {"Projects/py/env", roots, Is::Ticked},
        {"Projects/c/cmake-build-debug", roots, Is::Ticked},
        {"Projects/c/build-debug", roots, Is::Ticked},
        {"Projects/ios/build", roots, Is::Ticked},
        {"Projects/scala/project/target", roots, Is::Ticked},
        {"Projects/lib/__pycache__", roots, Is::Ticked},
        // What lies in one is its build's too.
        {"Projects/crate/target/debug", roots, Is::Ticked},
        // A project in Documents, and in the cloud folder the user gave as a root.
        {"Documents/site/node_modules", roots, Is::Ticked},
        {"Library/Mobile Documents/com~apple~CloudDocs/app/node_modules", roots, Is::Ticked},
        // Inside a root but not known as a build folder: the user's to tick.
        {"Projects/go/build", roots, Is::Waits, waits},
        {"Projects/go/build/ci", roots, Is::Waits, waits},
        {"Projects/go/build/package", roots, Is::Waits, waits},
        {"Projects/web/dist", roots, Is::Waits, waits},
        {"Projects/net/bin", roots, Is::Waits, waits},
        {"Projects/photos/build", roots, Is::Waits, waits},
        {"Projects/web/src", roots, Is::Waits, waits},
        {"Projects/web", roots, Is::Waits, waits},
        {"Projects/web/package.json", roots, Is::Waits, waits},
        {"Projects/files/build", roots, Is::Waits, waits},
        {"Projects/files/node_modules", roots, Is::Waits, waits},
        {"Projects/files/dist", roots, Is::Waits, waits},
        {"Projects/files/target", roots, Is::Waits, waits},
        // Outside every root, though a build folder.
        {"Library/Mobile Documents/com~apple~CloudDocs/other/node_modules", roots, Is::Refused,
         "where your cloud documents are"},
        {"Projects/web/node_modules", documents, Is::Refused, outside},
        // A root that is the home ticks build folders only, and never offers the user's own.
        {"Projects/web/node_modules", whole_home, Is::Ticked},
        {"Documents/site/node_modules", whole_home, Is::Ticked},
        {"Documents/taxes.pdf", whole_home, Is::Waits, waits},
        {"Library/Calendars/Home.calendar", whole_home, Is::Refused, "which holds your calendars"},
        {"Library/Mobile Documents/com~apple~CloudDocs/app/node_modules", whole_home, Is::Refused,
         "where your cloud documents are"},
        {".ssh/keys/node_modules", whole_home, Is::Refused, "which holds your keys and sign-ins"},
        {".config/coc/extensions/node_modules", whole_home, Is::Refused, "which holds your settings"},
        {"Library/Application Support/AddressBook/x/node_modules", whole_home, Is::Refused, "which holds your contacts"},
        {"Documents", whole_home, Is::Refused, std::string(ops::SHARED_FOLDER)},
        // Secrets are never Purge's, whatever root holds them.
        {".ssh/keys/node_modules", keys, Is::Refused, "which holds your keys and sign-ins"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel + (&c.roots == &whole_home ? " (the home a root)" : ""));
        const auto j = ops::judge_purge(home / c.rel, home, c.roots);
        if (c.is == Is::Refused) {
            ASSERT_TRUE(j.refused);
            EXPECT_NE(j.refused->find(c.why), std::string::npos) << *j.refused;
            continue;
        }
        EXPECT_EQ(j.refused, std::nullopt);
        EXPECT_EQ(j.preticked, c.is == Is::Ticked);
        EXPECT_EQ(j.kind.empty(), c.is == Is::Waits);
        EXPECT_EQ(j.unticked, c.is == Is::Waits ? std::optional<std::string>(c.why) : std::nullopt);
    }
}
