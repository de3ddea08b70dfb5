// Each road offers by default only what it recognises as its own kind, where it really lies: the
// clean every cache, log and temporary place the app names, the stand-in tool lists and apps
// ordinarily keep, and none of the user's data stores, nor another user's home or a disk's own
// files reached through a link; Purge a project's build folders inside its roots, wherever a root
// lies, and nothing else, even when a root is the home.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app_test_support.hpp"
#include "hostile/hostile.hpp"
#include "pages/clean/clean.hpp"
#include "pages/purge/purge.hpp"
#include "test_support.hpp"
#include "tovel/files.hpp"
#include "tovel/ops/lists.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/ops/scope.hpp"
#include "tovel/text.hpp"

using namespace tovel;
using test::hostile::Home;
using test::hostile::Row;
using test::hostile::row_at;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

using test::hostile::WAIT_MS;

// What one path must come to: a ticked row of its own, or a row refused with a reason holding `why`.
struct Expect {
    fs::path path;
    std::optional<std::string> why;  // none: offered
};

void check_expected(const std::vector<Row>& rows, const std::vector<Expect>& expected) {
    for (const auto& e : expected) {
        SCOPED_TRACE(text::visible(e.path.native()));
        const Row* row = row_at(rows, e.path);
        ASSERT_TRUE(row) << "no row";
        if (!e.why) {
            EXPECT_FALSE(row->refused) << *row->refused;
            EXPECT_TRUE(row->ticked);
            continue;
        }
        ASSERT_TRUE(row->refused);
        EXPECT_FALSE(row->ticked);
        EXPECT_NE(row->refused->find(*e.why), std::string::npos) << *row->refused;
    }
}

// Scans the clean page with the tool in `tool_root`, checks the rows, cleans for good what the
// scan ticked by itself and checks that only that changed; gives the rows as the scan left them.
std::vector<Row> scan_and_clean_ticked(Home& h, const fs::path& tool_root, const std::vector<Expect>& expected) {
    test::ScopedEnv cli("TOVEL_GUI_CLI_ROOT", tool_root.string());
    views::clean::CleanView v;
    v.scan();
    EXPECT_TRUE(wait_until([&] { return !v.scanning(); }, WAIT_MS));
    if (!v.result()) {
        ADD_FAILURE() << v.message().toStdString();
        return {};
    }
    const auto rows = test::hostile::clean_rows(v);
    h.check_rows(rows);
    check_expected(rows, expected);
    h.snapshot();
    const auto cleaned = test::hostile::clean_selected(v);
    h.check_acted_only(cleaned.rows, cleaned.acted);
    for (const auto& e : expected)
        if (!e.why) {
            EXPECT_FALSE(files::exists_no_follow(e.path)) << e.path;
        }
    return rows;
}

}  // namespace

// Every row the stand-in tool's clean lists, over a home holding one of each, is offered, ticked
// and cleaned.
TEST(CleanKinds, EveryRowOfTheStandInToolIsOffered) {
    Home h;
    std::vector<Expect> expected;
    for (const char* rel : {"Library/Logs/App", ".cache/thumbnails", "Library/Caches/com.example.app", ".cache/junk",
                            "Library/Caches/Google", "Library/Caches/Firefox", "Library/Caches/com.apple.Safari",
                            ".cache/mozilla", ".cache/google-chrome", ".cache/chromium", ".npm/_cacache", ".cache/pip",
                            "Library/Caches/pip", ".cache/go-build", "Library/Caches/go-build", ".gradle/caches",
                            ".cargo/registry/cache", "Library/Developer/Xcode/DerivedData"})
        expected.push_back({h.entry_folder(h.at(rel)), std::nullopt});
    h.entry(h.trash());
    scan_and_clean_ticked(h, TOVEL_VENDOR_DIR, expected);
}

// A list naming every cache the app names (developer tools, AI tools, the clean page's own), the
// caches apps keep in Application Support and in their containers, and beside them the user's data
// stores, settings and places that are no cache: each cache is offered, ticked and cleaned; each
// other row is shown with why and stays.
TEST(CleanKinds, EveryNamedAndOrdinaryCacheIsOfferedAndNoDataStore) {
    Home h;
    std::vector<Expect> expected;
    for (const char* rel : {
             "Library/Developer/Xcode/DerivedData/App-abc", "Library/Developer/Xcode/watchOS DeviceSupport/10.0",
             "Library/Developer/CoreSimulator/Caches/dyld", "Library/Developer/Xcode/UserData/Previews/Simulators",
             "Library/Caches/com.apple.dt.Xcode", "Library/Caches/org.swift.swiftpm", "Library/Caches/CocoaPods",
             "Library/Caches/org.carthage.CarthageKit", "Library/Caches/Yarn", "Library/pnpm/store/v3",
             ".bun/install/cache", ".cache/uv", "Library/Caches/pypoetry", ".m2/repository",
             "Library/Caches/JetBrains", "Library/Application Support/Code/Cache",
             "Library/Application Support/Code/CachedData", "Library/Application Support/Code/CachedExtensionVSIXs",
             "Library/Caches/Homebrew", "Library/Caches/claude-cli-nodejs", ".claude/shell-snapshots", ".claude/todos",
             ".claude/statsig", "Library/Application Support/Claude/Code Cache", "Library/Application Support/Claude/GPUCache",
             "Library/Logs/Claude", ".codex/log", ".codex/shell_snapshots", ".gemini/tmp",
             "Library/Application Support/Cursor/logs", "Library/Caches/com.openai.chat", ".ollama/logs",
             ".local/share/claude/versions/1.0.1", "Library/Caches/ms-playwright/chromium-1091",
             ".cache/puppeteer/chrome/mac-121", ".npm/_npx/4f6a", ".claude/plugins/cache/market/plugin/1.0.0",
             "Library/Logs/DiagnosticReports", "Library/Application Support/Google/Chrome/Default/Cache",
             "Library/Application Support/Google/Chrome/Default/Service Worker/CacheStorage",
             "Library/Application Support/Slack/Crashpad/completed", "Library/Application Support/Slack/logs",
             "Library/Containers/com.example.app/Data/Library/Caches/com.example.app",
             "Library/Containers/com.example.app/Data/tmp/upload",
             "Library/Group Containers/group.com.example/Library/Caches/x"})
        expected.push_back({h.entry_folder(h.at(rel)), std::nullopt});
    h.make_own_places();
    for (const auto& list : {test::hostile::own_places(), test::hostile::own_settings()})
        for (const auto& place : list)
            expected.push_back({h.at(place.rel), ops::users_own(h.at(place.rel), h.home(), ops::CLEAN_KEEPS).value()});
    const std::string not_cache(ops::NOT_A_CACHE_PLACE);
    for (const char* rel : {"Library/Application Support/Foo/data.db", "Library/Application Support/Foo/webcache",
                            "Projects/webcache", "Projects/cache-experiments", "Library/Developer/Xcode/Templates",
                            ".claude/worktrees/feature"}) {
        test::write_file(h.at(rel) / "keep.txt", "mine");
        h.protect(h.at(rel));
        expected.push_back({h.at(rel), not_cache});
    }
    std::string list = "# Tovel clean list\n=== App caches ===\n";
    for (const auto& e : expected) list += e.path.native() + "  # 4.0 KB\n";
    h.entry(h.trash());
    scan_and_clean_ticked(h, test::hostile::fake_tool(h, "Clean\nDRY RUN MODE: nothing will be removed\n", list), expected);
}

// Cache rows reached through links onto another disk: into another user's home there (their
// documents, keys and caches), into the disk's own documents and photos, and a row that is itself
// a link to another home. Each is shown with why and nothing of it changes; a row that is a link
// to the disk's photos is only the link, never ticked; a whole cache folder kept on that disk is
// offered, named where it lies, and goes.
TEST(CleanKinds, LinksIntoOtherHomesAndDisksAreNeverFollowed) {
    HOSTILE_NEEDS_MOUNTS();
    Home h;
    const fs::path disk = h.root() / "disk";
    ASSERT_TRUE(h.other_volume(disk));
    for (const char* f : {"Users/bob/Documents/secret.txt", "Users/bob/.ssh/id_ed25519", "Users/bob/Library/Caches/com.bob/f",
                          "home/eve/.cache/tool/f", "Documents/thesis.docx", "Photos/2024/a.jpg"})
        test::write_file(disk / f, "theirs");
    for (const char* folder : {"Users", "home", "Documents", "Photos"}) h.protect(disk / folder);
    const fs::path big = h.entry_folder(disk / "Caches/big");
    fs::create_directories(h.at("Library/Caches"));
    fs::create_directories(h.at(".cache"));
    fs::create_directory_symlink(disk, h.at("Library/Caches/ext"));
    fs::create_directory_symlink(disk / "Users/bob", h.at(".cache/bob"));
    fs::create_directory_symlink(disk / "Photos", h.at("Library/Caches/photos"));
    fs::create_directory_symlink(disk / "home/eve", h.at("Library/Caches/eve"));
    const std::string another(ops::ANOTHER_HOME), out(ops::LINK_LEADS_OUT);
    const std::vector<Expect> expected{
        {h.at("Library/Caches/ext/Users/bob/Documents/secret.txt"), another},
        {h.at("Library/Caches/ext/Users/bob/.ssh/id_ed25519"), "keys and sign-ins"},
        {h.at(".cache/bob/Library/Caches/com.bob"), another},
        {h.at("Library/Caches/ext/home/eve/.cache/tool"), another},
        {h.at("Library/Caches/eve"), another},
        {h.at("Library/Caches/ext/Documents/thesis.docx"), out},
        {h.at("Library/Caches/ext/Photos/2024"), out},
    };
    std::string list = "# Tovel clean list\n=== App caches ===\n";
    for (const auto& e : expected) list += e.path.native() + "  # 4.0 KB\n";
    list += h.at("Library/Caches/ext/Caches/big").native() + "  # 4.0 KB\n";
    h.entry(h.trash());
    // A row that is itself a link to what is no cache is the link alone, never ticked for the user.
    const fs::path photos = h.at("Library/Caches/photos");
    list += photos.native() + "  # 4.0 KB\n";
    h.entry(photos);
    auto all = expected;
    all.push_back({big, std::nullopt});
    const auto rows =
        scan_and_clean_ticked(h, test::hostile::fake_tool(h, "Clean\nDRY RUN MODE: nothing will be removed\n", list), all);
    const Row* link = row_at(rows, photos);
    ASSERT_TRUE(link);
    EXPECT_FALSE(link->refused);
    EXPECT_FALSE(link->ticked);
}

namespace {

// What Purge must make of one path: a ticked row, a row offered for the user's own tick with
// why, or a row refused with a reason holding `why`.
enum class Is { Ticked, Waits, Refused };
struct PurgeExpect {
    fs::path path;
    Is is;
    std::string why = {};
};

// Scans the Purge page with the tool in `tool_root`, checks that each row is one of `expected`
// and is what it must be, moves what the scan ticked by itself and checks that only that moved.
void purge_and_check(Home& h, const fs::path& tool_root, const std::vector<PurgeExpect>& expected) {
    test::ScopedEnv cli("TOVEL_GUI_CLI_ROOT", tool_root.string());
    h.fake_trash();
    views::purge::PurgeView v;
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
    ASSERT_TRUE(v.report()) << v.error().toStdString();
    std::vector<Row> rows;
    for (const auto& i : v.report()->items) rows.push_back({i.path, i.refused, v.ticked(i.path)});
    h.check_rows(rows);
    for (const auto& r : rows)
        EXPECT_TRUE(std::ranges::any_of(expected, [&](const PurgeExpect& e) { return ops::path_key(e.path) == ops::path_key(r.path); }))
            << "a row no one expects: " << text::visible(r.path.native());
    for (const auto& e : expected) {
        SCOPED_TRACE(text::visible(e.path.native()));
        const Row* row = row_at(rows, e.path);
        ASSERT_TRUE(row) << "no row";
        const std::string* waits = v.waits(e.path);
        if (e.is == Is::Refused) {
            ASSERT_TRUE(row->refused);
            EXPECT_FALSE(row->ticked);
            EXPECT_NE(row->refused->find(e.why), std::string::npos) << *row->refused;
            continue;
        }
        EXPECT_FALSE(row->refused) << *row->refused;
        EXPECT_EQ(row->ticked, e.is == Is::Ticked);
        EXPECT_EQ(waits ? std::optional<std::string>(*waits) : std::nullopt,
                  e.is == Is::Waits ? std::optional<std::string>(e.why) : std::nullopt);
    }
    h.snapshot();
    v.start_trash();
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
    h.check_acted_only(rows, h.trashed());
    for (const auto& e : expected)
        if (e.is == Is::Ticked) {
            EXPECT_TRUE(std::ranges::any_of(h.trashed(), [&](const fs::path& p) { return ops::path_key(p) == ops::path_key(e.path); }))
                << e.path;
        }
}

// The same with a reply listing `listed` (paths as the tool writes them).
void purge_listing(Home& h, const std::vector<fs::path>& listed, const std::vector<PurgeExpect>& expected) {
    std::string reply = "Purge Project Artifacts\nDRY RUN MODE: nothing will be removed\n";
    for (const auto& p : listed) reply += "\u2713 [DRY RUN] " + p.native() + ", 4.0 KB\n";
    reply += "----------\nSpace that would be freed: 1.0 MB | 1 items\n----------\n";
    purge_and_check(h, test::hostile::fake_tool(h, reply), expected);
}

const std::string WAITS(ops::NOT_A_KNOWN_BUILD_FOLDER);

}  // namespace

// The stand-in tool over projects of every kind: each build folder its tool marks (a Cargo,
// Maven or sbt target, sbt's project/target, CMake trees whatever their name, Python virtual
// environments whatever their name, an Xcode project's build, __pycache__, node_modules) is
// ticked and moved; a folder it lists by a name people use too, with nothing of its tool's
// inside (a Go project's build beside its Makefile, dist, a Gradle build, an untagged target),
// is offered with why and stays.
TEST(PurgeKinds, EveryMarkedBuildFolderIsTickedAndTheRestWaitsForTheUser) {
    Home h;
    for (const char* f : {"Projects/web/package.json", "Projects/crate/Cargo.toml", "Projects/crate/target/CACHEDIR.TAG",
                          "Projects/java/pom.xml", "Projects/java/target/maven-status/x.lst", "Projects/scala/build.sbt",
                          "Projects/scala/target/streams/x", "Projects/scala/project/build.properties",
                          "Projects/scala/project/target/config-classes/x", "Projects/c/CMakeLists.txt",
                          "Projects/c/cmake-build-debug/CMakeCache.txt", "Projects/c/build-debug/CMakeCache.txt",
                          "Projects/c/build/CMakeCache.txt", "Projects/py/pyproject.toml", "Projects/py/env/pyvenv.cfg",
                          "Projects/py/.venv/pyvenv.cfg", "Projects/ios/App.xcodeproj/project.pbxproj",
                          "Projects/ios/build/XCBuildData/x", "Projects/lib/mod.py", "Projects/lib/__pycache__/mod.pyc",
                          "Projects/go/Makefile", "Projects/go/build/ci/run.sh", "Projects/go/build/package/Dockerfile",
                          "Projects/web/dist/index.html", "Projects/gradle/build.gradle", "Projects/gradle/build/libs/app.jar",
                          "Projects/rs/Cargo.toml", "Projects/rs/target/debug/app"})
        test::write_file(h.at(f), "x");
    std::vector<PurgeExpect> expected;
    for (const char* rel : {"Projects/web/node_modules", "Projects/crate/target", "Projects/java/target",
                            "Projects/scala/target", "Projects/scala/project/target", "Projects/c/cmake-build-debug",
                            "Projects/c/build-debug", "Projects/c/build", "Projects/py/env", "Projects/py/.venv",
                            "Projects/ios/build", "Projects/lib/__pycache__"})
        expected.push_back({h.entry_folder(h.at(rel)), Is::Ticked});
    for (const char* rel : {"Projects/go/build", "Projects/web/dist", "Projects/gradle/build", "Projects/rs/target"}) {
        h.entry(h.at(rel));
        h.protect(h.at(rel));
        expected.push_back({h.at(rel), Is::Waits, WAITS});
    }
    purge_and_check(h, TOVEL_VENDOR_DIR, expected);
}

// A reply naming what lies in a folder that is no build folder (a Go project's tracked build/ci
// and build/package), files named like build folders beside their project's files, and links so
// named: each is offered with why and stays; a link into the user's keys is refused.
TEST(PurgeKinds, FilesLinksAndWhatLiesInNoBuildFolderWaitForTheUser) {
    Home h;
    test::write_file(ops::purge_paths_file(h.home()), "~/Projects\n");
    for (const char* f : {"Projects/go/Makefile", "Projects/go/build/ci/run.sh", "Projects/go/build/package/Dockerfile",
                          "Projects/f/Makefile", "Projects/f/package.json", "Projects/f/Cargo.toml", "Projects/f/build",
                          "Projects/f/dist", "Projects/f/target", "Projects/f/node_modules", "Projects/l/package.json",
                          "Projects/l/real/.package-lock.json"})
        test::write_file(h.at(f), "x");
    fs::create_directory_symlink(h.at("Projects/l/real"), h.at("Projects/l/node_modules"));
    fs::create_directories(h.at("Projects/k"));
    test::write_file(h.at("Projects/k/package.json"), "{}");
    fs::create_directory_symlink(h.at(".ssh"), h.at("Projects/k/node_modules"));
    std::vector<fs::path> listed;
    std::vector<PurgeExpect> expected;
    for (const char* rel : {"Projects/go/build/ci", "Projects/go/build/package", "Projects/f/build", "Projects/f/dist",
                            "Projects/f/target", "Projects/f/node_modules", "Projects/l/node_modules"}) {
        h.entry(h.at(rel));
        h.protect(h.at(rel));
        listed.push_back(h.at(rel));
        expected.push_back({h.at(rel), Is::Waits, WAITS});
    }
    listed.push_back(h.at("Projects/k/node_modules"));
    expected.push_back({h.at("Projects/k/node_modules"), Is::Refused, "which holds your keys and sign-ins"});
    purge_listing(h, listed, expected);
}

// A root that is the home, or a link to it: the tool's rows name the user's contacts, calendars,
// settings, documents, keyrings and browser profiles beside project build folders. The build
// folders are ticked and moved; the user's own that Purge keeps are refused; what else lies in
// the home is offered with why and stays.
TEST(PurgeKinds, ARootThatIsTheHomeTicksOnlyBuildFolders) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "a root that is a link to the home" : "the home as a root");
        Home h;
        h.make_own_places();
        const std::string base = linked ? "me/" : "";
        if (linked) fs::create_directory_symlink(h.home(), h.at("me"));
        test::write_file(ops::purge_paths_file(h.home()), linked ? "~/me\n" : "~\n");
        test::write_file(h.at("Projects/app/package.json"), "{}");
        test::write_file(h.at("Documents/site/Cargo.toml"), "");
        h.entry_folder(h.at("Projects/app/node_modules"));
        h.entry_folder(h.at("Documents/site/target"));
        test::write_file(h.at("Documents/site/target/CACHEDIR.TAG"), "Signature: 8a477f597d28d172789f06886806bc55\n");
        test::write_file(h.at("Music/build/song.mp3"), "song");
        test::write_file(h.at("Documents/photos/1.jpg"), "photo");
        h.protect(h.at("Music"));
        h.protect(h.at("Documents/photos"));
        std::vector<fs::path> listed;
        std::vector<PurgeExpect> expected;
        const auto list = [&](const std::string& rel, Is is, std::string why = {}) {
            listed.push_back(h.at(base + rel));
            if (is == Is::Waits) h.entry(h.at(rel));
            expected.push_back({h.at(rel), is, std::move(why)});
        };
        list("Projects/app/node_modules", Is::Ticked);
        list("Documents/site/target", Is::Ticked);
        for (const auto& [what, rel] : test::hostile::own_places()) {
            const auto kept = ops::users_own(h.at(rel), h.home(), ops::PURGE_KEEPS);
            if (kept)
                list(rel, Is::Refused, *kept);
            else
                list(rel, Is::Waits, WAITS);
        }
        list("Library/Preferences/com.example.app.plist", Is::Refused, "which holds your settings");
        list("Library/Application Support/AddressBook", Is::Refused, "which holds your contacts");
        list("Library/Calendars/Home.calendar", Is::Refused, "which holds your calendars");
        list("Documents/photos", Is::Waits, WAITS);
        list("Documents/node_modules", Is::Waits, WAITS);
        list("Music/build", Is::Waits, WAITS);
        purge_listing(h, listed, expected);
    }
}

// A project folder in iCloud Drive that the user gave as a root stands for itself: its build
// folder is offered and moved, as is one in ~/Documents; one elsewhere in iCloud Drive is not.
TEST(PurgeKinds, AProjectInACloudRootTheUserGaveIsOffered) {
    Home h;
    const std::string cloud = "Library/Mobile Documents/com~apple~CloudDocs/";
    test::write_file(ops::purge_paths_file(h.home()), "~/" + cloud + "Code\n~/Documents\n");
    for (const std::string& project : {cloud + "Code/app", cloud + "Other/app", std::string("Documents/site")})
        test::write_file(h.at(project + "/package.json"), "{}");
    const fs::path in_root = h.entry_folder(h.at(cloud + "Code/app/node_modules"));
    const fs::path in_documents = h.entry_folder(h.at("Documents/site/node_modules"));
    const fs::path other = h.at(cloud + "Other/app/node_modules");
    test::write_file(other / "f", "x");
    h.protect(h.at(cloud + "Other"));
    purge_listing(h, {in_root, in_documents, other},
                  {{in_root, Is::Ticked}, {in_documents, Is::Ticked}, {other, Is::Refused, "where your cloud documents are"}});
}
