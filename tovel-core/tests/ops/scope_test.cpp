// What each road that acts on a listing is for, and the user's own places, which none of them
// takes: a table of places × spellings × links, judged by every road.
#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "test_support.hpp"
#include "tovel/files.hpp"
#include "tovel/names.hpp"
#include "tovel/ops/apps.hpp"
#include "tovel/ops/lists.hpp"
#include "tovel/ops/scope.hpp"

using namespace tovel;
namespace fs = std::filesystem;

namespace {

// The home's bytes joined to `rel` as bytes, so "~//x" and "~/x/." stay as spelled.
fs::path at(const fs::path& home, const std::string& rel) { return fs::path(home.native() + "/" + rel); }

// The spellings a listing may give one path: as it is, with a trailing separator, with "/." at
// its end, with a doubled separator, in other letter case, and as the data volume names it.
std::vector<std::pair<std::string, fs::path>> spellings(const fs::path& home, const std::string& rel) {
    std::string upper = rel;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const std::size_t slash = rel.find('/');
    const std::string doubled = slash == std::string::npos ? "/" + rel : rel.substr(0, slash) + "//" + rel.substr(slash + 1);
    return {
        {"as listed", at(home, rel)},
        {"trailing separator", at(home, rel + "/")},
        {"/. at its end", at(home, rel + "/.")},
        {"doubled separator", at(home, doubled)},
        {"letter case", at(home, upper)},
        {"data volume", fs::path("/System/Volumes/Data" + home.native() + "/" + rel)},
    };
}

struct Kinds {
    bool clean, purge, uninstall;  // refused by each road
};

}  // namespace

TEST(Scope, EntryOfNamesTheEntryAListedPathEndsIn) {
    const struct {
        const char* listed;
        const char* entry;
    } cases[] = {
        {"/a/b", "/a/b"},     {"/a/b/", "/a/b"},   {"/a/b/.", "/a/b"}, {"/a//b//", "/a/b"},
        {"/a/./b", "/a/b"},   {"//a/b", "/a/b"},   {"/", "/"},         {"/.", "/"},
        {"/a/b/..", "/a/b/.."}, {"a/b/", "a/b"},   {".", "."},         {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ops::listed_entry(c.listed).native(), c.entry) << c.listed;
}

// Every road refuses the user's own places in every spelling, as the place, inside it, holding
// it, through a link above and as a link at the end; the clean keeps settings as well; Purge
// keeps projects in Documents as its own; an uninstall moves an app's preferences.
TEST(Scope, TheUsersOwnPlacesAreNoListingsInAnySpelling) {
    test::TempDir tmp;
    const fs::path home = tmp / "home";
    for (const char* f : {"Documents/thesis/ch1.txt", "Documents/taxes.pdf", "Desktop/d", "Downloads/x.dmg",
                          ".ssh/id_ed25519", ".gnupg/k", "Library/Keychains/login.keychain-db", "Library/Cookies/c",
                          "Library/Mobile Documents/com~apple~CloudDocs/x", "Library/CloudStorage/Dropbox/x",
                          "Library/Mail/V10/m", "Library/Messages/chat.db", "Library/Preferences/com.x.plist",
                          "Library/Caches/com.x/f", "Library/Application Support/Foo/Cache/f", ".cache/junk/f"})
        test::write_file(home / f, "x");
    fs::create_directory_symlink(home / "Documents", home / ".cache/lnk");
    fs::create_directory_symlink(home / "Documents", home / "Library/Caches/com.docs");
    fs::create_directory_symlink(home / "Documents", home / "Library/Application Support/Docs");
    fs::create_directory_symlink(home / ".ssh", home / "Library/Caches/com.keys");
    fs::create_directory_symlink(home / "Library/Mobile Documents", home / "Library/Application Support/Cloud");
    // A link lying in Mail to a cache, reached through a link to its folder.
    fs::create_directory_symlink(home / "Library/Caches/com.x", home / "Library/Mail/V10/cache");
    fs::create_directory_symlink(home / "Library/Mail/V10", home / "Library/Caches/com.mail");

    constexpr Kinds ALL{true, true, true}, NOT_PURGE{true, false, true}, NOT_UNINSTALL{true, true, false},
        NONE{false, false, false};
    const struct {
        std::string rel;
        Kinds refused;
        bool link = false;  // only what it reaches makes it one of them
    } cases[] = {
        {"Documents/thesis", NOT_PURGE},
        {"Documents/taxes.pdf", NOT_PURGE},
        {"Desktop/d", NOT_PURGE},
        {"Downloads/x.dmg", NOT_PURGE},
        {".ssh/id_ed25519", ALL},
        {".gnupg", ALL},
        {"Library/Keychains/login.keychain-db", ALL},
        {"Library/Cookies/c", ALL},
        {"Library/Mobile Documents/com~apple~CloudDocs", ALL},
        {"Library/CloudStorage/Dropbox", ALL},
        {"Library/Mail/V10", ALL},
        {"Library/Messages/chat.db", ALL},
        {"Library/Preferences/com.x.plist", NOT_UNINSTALL},
        // Through a link above: judged where it really lies.
        {".cache/lnk/taxes.pdf", NOT_PURGE, true},
        {"Library/Caches/com.keys/id_ed25519", ALL, true},
        {"Library/Application Support/Cloud/com~apple~CloudDocs", ALL, true},
        // A link lying in one is judged where it lies, however it is reached, not by what it reaches.
        {"Library/Mail/V10/cache", ALL, true},
        {"Library/Caches/com.mail/cache", ALL, true},
        // A link at the end stands for what it reaches, whatever its spelling.
        {"Library/Caches/com.docs", NOT_PURGE, true},
        {"Library/Application Support/Docs", NOT_PURGE, true},
        // What holds none of them.
        {"Library/Caches/com.x", NONE},
        {"Library/Application Support/Foo/Cache", NONE},
        {".cache/junk", NONE},
    };
    for (const auto& c : cases) {
        for (const auto& [how, path] : spellings(home, c.rel)) {
            SCOPED_TRACE(c.rel + " (" + how + ")");
            const auto clean = ops::judge_clean(path, home);
            const auto purge = ops::judge_purge(path, home, {home});
            // A spelling this volume does not take as the place (another letter case, the data
            // volume's) names nothing here: the spelling alone still says whose it is.
            const bool there = files::exists_no_follow(ops::listed_entry(path));
            const bool told = there || !c.link;
            if (told) {
                EXPECT_EQ(ops::users_own(path, home, ops::CLEAN_KEEPS).has_value(), c.refused.clean);
                EXPECT_EQ(ops::users_own(path, home, ops::PURGE_KEEPS).has_value(), c.refused.purge);
            }
            EXPECT_EQ(clean.refused.has_value(), c.refused.clean || !there) << clean.refused.value_or("");
            // None is a project's build folder: what Purge keeps is refused, and so is a file or a
            // link; a folder waits for the user's own tick.
            const fs::path lies = ops::real_parents(ops::listed_entry(path)).value_or(path);
            EXPECT_EQ(purge.refused.has_value(), c.refused.purge || !there || !files::is_folder_no_follow(lies))
                << purge.refused.value_or("");
            EXPECT_TRUE(purge.refused || !purge.preticked);
            // The uninstall judges a plan line below the shared level; the place itself is shared.
            if (told && c.rel.find('/') != std::string::npos) {
                EXPECT_EQ(ops::outside_app_scope(path, home).has_value(), c.refused.uninstall)
                    << ops::outside_app_scope(path, home).value_or("");
            }
        }
    }
    // The reason names the place and what it holds.
    EXPECT_EQ(ops::users_own(home / "Documents/taxes.pdf", home, ops::USERS_FILES),
              "it is in ~/Documents, where your own files are");
    EXPECT_EQ(ops::users_own(home / "Library", home, ops::USERS_FILES),
              "it holds ~/Library/Mobile Documents, where your cloud documents are");
    EXPECT_EQ(ops::users_own(home / ".ssh", home, ops::USERS_FILES), "it is ~/.ssh, which holds your keys and sign-ins");
    EXPECT_EQ(ops::users_own(home / "Library/Preferences/com.x.plist", home, ops::USERS_FILES), std::nullopt);
}

// The clean ticks caches and logs where they really lie, the system's too. A link above a row
// that leads out of such a place leaves the row to the user's tick, named where it lies.
TEST(Scope, TheCleanTakesCachesAndLogsWhereTheyReallyLie) {
    test::TempDir tmp;
    const fs::path home = tmp / "home", outside = tmp / "outside";
    for (const char* f : {"Library/Caches/real/f", "Library/Caches/com.x/f", "Projects/app/f", ".npm/_cacache/f",
                          "Applications/X.app/f"})
        test::write_file(home / f, "x");
    test::write_file(outside / "file", "x");
    fs::create_directories(home / ".cache");
    fs::create_directory_symlink(outside, home / ".cache/out");
    fs::create_directory_symlink(home / "Library/Caches/real", home / ".cache/in");
    fs::create_directory_symlink(home / "Projects", home / ".cache/proj");
    const std::string not_recognised(ops::NOT_RECOGNISED), link_out(ops::LINK_LEADS_OUT),
        shared(ops::SHARED_FOLDER), home_or_above(ops::HOME_OR_ABOVE), not_full(ops::NOT_FULL_PATH),
        untold(ops::PLACE_UNTOLD);
    const struct {
        fs::path listed;
        std::optional<std::string> refused;
        std::optional<fs::path> lies = std::nullopt;  // where it is named, when not where listed
        std::optional<std::string> unticked = std::nullopt;
    } cases[] = {
        {home / "Library/Caches/com.x", std::nullopt},
        {home / "Library/Caches/com.x/f", std::nullopt},
        {home / ".npm/_cacache", std::nullopt},
        // The system's own: the clean's, were they there (this system has no such folders).
        {"/Library/Caches/com.apple.x", untold},
        {"/private/var/log/x.log", untold},
        {"/var/folders/ab/cd/C/com.x", untold},
        {home / "Library/Caches", shared},
        {home / ".npm", shared},
        {home, home_or_above},
        {home / "Projects/app", std::nullopt, std::nullopt, not_recognised},
        {home / "Applications/X.app", std::nullopt, std::nullopt, not_recognised},
        {"/Applications/X.app", untold},
        {"/usr/local/lib/x", "it is in /usr, which belongs to the system"},
        {"/Library/Caches", shared},
        {"~/.cache/x", not_full},
        {"~", not_full},
        {home / ".cache/out/file", std::nullopt, outside / "file", link_out},
        {home / ".cache/proj/app", std::nullopt, home / "Projects/app", link_out},
        {home / ".cache/in/f", std::nullopt, home / "Library/Caches/real/f"},
        {home / ".cache/in/f/", std::nullopt, home / "Library/Caches/real/f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listed.native());
        const auto j = ops::judge_clean(c.listed, home);
        EXPECT_EQ(j.refused, c.refused);
        EXPECT_EQ(j.unticked, c.unticked);
        if (c.lies) {
            EXPECT_TRUE(j.elsewhere);
            EXPECT_EQ(j.place.path, *c.lies);
        } else if (!j.refused) {
            EXPECT_FALSE(j.elsewhere) << j.place.path;
        }
    }
}

// A whole cache place kept on another volume stays the clean's, named where it leads; a folder
// there is never one by its name alone, so what a link on the way leads to on another disk (a
// folder named for caches, its documents and photos) waits for the user's tick; a mount point
// itself is never the clean's, nor another user's home there, a link to it included.
TEST(Scope, ACacheFolderOnAnotherVolumeStaysCleanable) {
    test::TempDir tmp;
    const fs::path home = tmp / "home", disk = tmp / "disk";
    fs::create_directories(home / ".cache");
    fs::create_directories(home / "Library/Caches/mnt");
    fs::create_directories(disk);
    auto mounted = test::ScopedMount::tmpfs(disk);
    auto inner = test::ScopedMount::tmpfs(home / "Library/Caches/mnt");
    if (!mounted.made() || !inner.made()) GTEST_SKIP() << "the system refused a mount";
    for (const char* f : {"cache/blob", "big/blob", "Documents/thesis.docx", "Photos/2024/a.jpg",
                          "Users/bob/Library/Caches/com.x/f", "Users/bob/.ssh/id_ed25519", "home/eve/.cache/x/f"})
        test::write_file(disk / f, "x");
    fs::create_directory_symlink(disk / "cache", home / ".cache/big");
    fs::create_directory_symlink(disk, home / ".cache/ext");
    fs::create_directory_symlink(disk / "Users/bob/Library/Caches", home / ".cache/bob");
    fs::create_directory_symlink(disk / "home/eve/.cache", home / ".cache/eve");
    fs::create_directory_symlink(disk / "Users/bob", home / "Library/Caches/bob");
    fs::create_directory_symlink(disk / "Photos", home / "Library/Caches/photos");
    fs::create_directory_symlink(disk / "cache", home / "Library/Caches/disk");
    test::write_file(disk / "gradle/modules-2/f", "x");
    fs::create_directories(home / ".gradle");
    fs::create_directory_symlink(disk / "gradle", home / ".gradle/caches");
    const std::string another(ops::ANOTHER_HOME), out(ops::LINK_LEADS_OUT);
    const struct {
        fs::path listed;
        std::optional<std::string> refused;
        std::optional<std::string> unticked = std::nullopt;
    } cases[] = {
        {home / ".gradle/caches/modules-2", std::nullopt},
        {home / ".cache/big/blob", std::nullopt, out},
        {home / ".cache/ext/cache/blob", std::nullopt, out},
        {home / "Library/Caches/disk", std::nullopt, std::string(ops::LINK_ROW)},
        {home / ".cache/ext/big/blob", std::nullopt, out},
        {home / ".cache/ext/Photos/2024", std::nullopt, out},
        {home / ".cache/ext/Documents/thesis.docx", std::nullopt, out},
        {home / ".cache/bob/com.x", another},
        {home / ".cache/eve/x", another},
        {home / ".cache/ext/Users/bob/.ssh/id_ed25519",
         "it is in " + (disk / "Users/bob/.ssh").native() + ", which holds keys and sign-ins"},
        {home / "Library/Caches/bob", another},
        {home / "Library/Caches/mnt", std::string(files::IS_A_MOUNT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listed.native());
        const auto j = ops::judge_clean(c.listed, home);
        EXPECT_EQ(j.refused, c.refused);
        EXPECT_EQ(j.unticked, c.unticked);
    }
    const auto j = ops::judge_clean(home / ".cache/big/blob", home);
    EXPECT_TRUE(j.elsewhere);
    EXPECT_EQ(j.place.path, disk / "cache/blob");
    const auto kept = ops::judge_clean(home / ".gradle/caches/modules-2", home);
    EXPECT_TRUE(kept.elsewhere);
    EXPECT_EQ(kept.place.path, disk / "gradle/modules-2");
    // A row that is a link to what is no cache goes as the link alone, and only on the user's tick.
    const auto link = ops::judge_clean(home / "Library/Caches/photos", home);
    EXPECT_EQ(link.refused, std::nullopt);
    EXPECT_EQ(link.unticked, std::string(ops::LINK_ROW));
}

// Another user's home as the user database gives it is no cache place, whatever a link names it.
TEST(Scope, AnotherUsersHomeIsNoCachePlace) {
    test::TempDir tmp;
    const fs::path home = tmp / "home";
    fs::create_directories(home / ".cache");
    const auto homes = ops::users_homes();
    const auto theirs = std::ranges::find_if(homes, [&](const fs::path& h) {
        return fs::is_directory(h) && !names::within(home, h);
    });
    if (theirs == homes.end()) GTEST_SKIP() << "this system names no other user's home";
    fs::create_directory_symlink(*theirs, home / ".cache/theirs");
    EXPECT_EQ(ops::judge_clean(home / ".cache/theirs/.cache", home).refused, std::string(ops::ANOTHER_HOME));
    EXPECT_EQ(ops::judge_clean(home / ".cache/theirs", home).refused, std::string(ops::ANOTHER_HOME));
}

// Purge moves only what lies inside the roots its search used, where each really lies.
TEST(Scope, PurgeActsOnlyInsideItsRoots) {
    test::TempDir tmp;
    const fs::path home = tmp / "home", dev = tmp / "dev";
    for (const char* f : {"Projects/app/node_modules/f", "Projects/app/package.json", "Documents/site/dist/f",
                          "Documents/site/package.json", "Projects/esc/f", "Other/app/build/f", "Other/app/CMakeLists.txt",
                          "Library/Preferences/com.x.plist"})
        test::write_file(home / f, "x");
    test::write_file(dev / "tool/target/CACHEDIR.TAG", "x");
    test::write_file(dev / "tool/Cargo.toml", "x");
    fs::create_directory_symlink(dev, home / "Code");            // a root that is a link
    fs::create_directory_symlink(home / ".ssh", home / "Projects/esc/keys");
    fs::create_directory_symlink(home / "Other", home / "Projects/esc/other");
    test::write_file(home / ".ssh/id", "x");
    const std::vector<fs::path> roots{home / "Projects", home / "Documents", home / "Code"};
    const std::string outside(ops::OUTSIDE_PURGE_ROOTS);
    const struct {
        fs::path listed;
        std::optional<std::string> refused;
    } cases[] = {
        {home / "Projects/app/node_modules", std::nullopt},
        {home / "Projects/app/node_modules/", std::nullopt},
        {home / "Projects//app/./node_modules", std::nullopt},
        {home / "Documents/site/dist", std::nullopt},
        {home / "Code/tool/target", std::nullopt},
        {dev / "tool/target", std::nullopt},
        {home / "Projects", std::string(ops::SHARED_FOLDER)},
        {home / "Projects/app", std::nullopt},  // no build folder: offered for the user's own tick
        {dev, outside},
        {home / "Other/app/build", outside},
        {home / "Projects/esc/other/app/build", outside},
        {home / "Library/Preferences/com.x.plist", std::string("it is in ~/Library/Preferences, which holds your settings")},
        {home / "Projects/esc/keys/id", std::string("it is in ~/.ssh, which holds your keys and sign-ins")},
        {home / ".ssh/id", std::string("it is in ~/.ssh, which holds your keys and sign-ins")},
    };
    for (const auto& c : cases) EXPECT_EQ(ops::judge_purge(c.listed, home, roots).refused, c.refused) << c.listed;
}

// An app's bundle is its own only when it is an application bundle; a link at the end of a plan
// line is judged as the link in every spelling.
TEST(Scope, AnUninstallTakesOnlyAnApplicationBundleAndTheAppsOwnEntries) {
    test::TempDir tmp;
    const fs::path home = tmp / "home";
    for (const char* f : {"Documents/taxes/t.pdf", "Applications/X.app/Contents/Info.plist", "Downloads/Y.app/f",
                          "Library/Application Support/Own/f"})
        test::write_file(home / f, "x");
    test::write_file(home / "Applications/file.app", "x");
    fs::create_directory_symlink(home / "Documents", home / "Library/Application Support/Foo");
    // A link to the documents is said as what it stands for.
    const std::string not_bundle(ops::NOT_AN_APP_BUNDLE), documents("it is ~/Documents, where your own files are");
    const struct {
        fs::path path;
        bool bundle;
        std::optional<std::string> refused;
    } cases[] = {
        {home / "Applications/X.app", true, std::nullopt},
        {home / "Applications/X.app/", true, std::nullopt},
        {home / "Downloads/Y.app", true, std::nullopt},
        {home / "Documents/taxes", true, not_bundle},
        {home / "Applications/file.app", true, not_bundle},
        {home / "Library/Application Support/Own", false, std::nullopt},
        {home / "Library/Application Support/Foo", false, documents},
        {home / "Library/Application Support/Foo/", false, documents},
        {home / "Library/Application Support/Foo/.", false, documents},
        {home / "Library/Application Support//Foo//", false, documents},
    };
    for (const auto& c : cases) EXPECT_EQ(ops::outside_app_scope(c.path, home, c.bundle), c.refused) << c.path;
}

// Purge's roots are the purge paths file's entries, made full paths as the tool makes them, or the
// tool's defaults when the file lists none; when neither can be told, there are none to judge by.
TEST(Scope, PurgeRootsAreTheListedOnesOrTheToolsDefaults) {
    test::TempDir tmp;
    const fs::path home = tmp / "home";
    const fs::path file = ops::purge_paths_file(home);
    using Named = std::expected<std::vector<std::string>, std::string>;
    const auto defaults = [](Named named) { return [named] { return named; }; };
    const Named tool_defaults = std::vector<std::string>{"~/Projects", "~/dev"};
    const std::vector<fs::path> default_roots{home / "Projects", home / "dev"};
    const std::string unread(ops::PURGE_ROOTS_UNREAD);
    const struct {
        const char* what;
        std::optional<std::string> file;  // none: no file
        Named named;
        std::optional<std::vector<fs::path>> roots;  // none: not told
    } cases[] = {
        {"no file", std::nullopt, tool_defaults, default_roots},
        {"only comments", "# mine\n\n", tool_defaults, default_roots},
        {"entries", "~/Code\n$HOME/a\n${HOME}/b\n/srv/p\n~\n", tool_defaults,
         std::vector<fs::path>{home / "Code", home / "a", home / "b", "/srv/p", home}},
        {"a line read two ways stands for no root", "~/x\v\n~/y\n", tool_defaults, std::vector<fs::path>{home / "y"}},
        {"nothing but such lines", "~/x\v\n", tool_defaults, std::vector<fs::path>{}},
        {"bytes that are not UTF-8", "~/caf\xE9\n", tool_defaults, std::nullopt},
        {"the defaults cannot be had", "", std::unexpected(std::string("tovel exited with status 2")), std::nullopt},
        {"the tool names none", "", std::vector<std::string>{}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file);
        if (c.file) test::write_file(file, *c.file);
        const auto roots = ops::purge_roots(home, defaults(c.named));
        if (c.roots) {
            ASSERT_TRUE(roots) << roots.error();
            EXPECT_EQ(*roots, *c.roots);
        } else {
            ASSERT_FALSE(roots);
            EXPECT_TRUE(roots.error().starts_with(unread)) << roots.error();
        }
    }
    // A folder where the file should be is no list.
    fs::remove_all(file);
    fs::create_directories(file);
    EXPECT_FALSE(ops::purge_roots(home, defaults(tool_defaults)));
}
