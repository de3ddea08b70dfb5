#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "test_support.hpp"
#include "tovel/ops/apps.hpp"
#include "tovel/ops/scope.hpp"
#include "tovel/process.hpp"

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
    const std::string home_or_above(ops::HOME_OR_ABOVE), shared(ops::SHARED_FOLDER), elsewhere(ops::NOT_AN_APP_PLACE),
        documents("it is ~/Documents, where your own files are");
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
        {"~/Documents", false, documents},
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
            // A shared place that is one of the user's own is said as that, where the road knows it.
            const bool shared_place = c.refused == home_or_above || c.refused == shared || c.refused == documents;
            EXPECT_EQ(ops::shared_place(path, home), shared_place ? (c.refused == documents ? shared : c.refused) : std::nullopt)
                << c.path;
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
        {caches / "com.docs.app", std::string("it is ~/Documents, where your own files are")},
        {caches / "com.own.app", std::nullopt},
        {real_home / "Library/Caches/own", std::nullopt},
        {real_home / "Library", std::string(ops::SHARED_FOLDER)},
        {real_home, std::string(ops::HOME_OR_ABOVE)},
        {tmp / "real", std::string(ops::HOME_OR_ABOVE)},
    };
    for (const auto& c : cases) EXPECT_EQ(ops::outside_app_scope(c.path, home), c.refused) << c.path;
}

// An uninstall takes the app's own cookie file, a file named after its identifier right in
// ~/Library/Cookies or ~/Library/HTTPStorages where it really lies, in any letter case; every other
// cookie file there, one of that name as a folder or link, the Cookies folder itself and an
// identifier that is no app's stay as any plan line is judged. Inside an app's own folder a cookie
// file is that app's, as all it holds, and goes with the line that names it.
TEST(AppScope, AnAppsOwnCookieFileIsItsOwnAndNoOtherCookie) {
    test::TempDir tmp;
    const fs::path real_home = tmp / "real/ann";
    const fs::path home = tmp / "home";
    const fs::path cookies = home / "Library/Cookies";
    for (const char* f : {"Library/Cookies/com.gone.app.binarycookies", "Library/Cookies/com.other.app.binarycookies",
                          "Library/Cookies/Cookies.binarycookies", "Library/Cookies/com.vendor.binarycookies",
                          "Library/Cookies/sub/com.gone.app.binarycookies", "Library/Cookies/com.dir.app.binarycookies/c",
                          "Library/Application Support/x/com.gone.app.binarycookies", ".ssh/id",
                          "Library/HTTPStorages/com.gone.app.binarycookies", "Library/HTTPStorages/com.other.app.binarycookies",
                          "Library/HTTPStorages/com.gone.app/httpstorages.sqlite",
                          "Library/HTTPStorages/com.gone.app/com.gone.app.binarycookies"})
        test::write_file(real_home / f, "x");
    fs::create_directory_symlink(real_home, home);
    fs::create_symlink(real_home / ".ssh/id", real_home / "Library/Cookies/com.link.app.binarycookies");
    fs::create_directories(real_home / "Library/Caches");
    fs::create_directory_symlink(real_home / "Library/Cookies", real_home / "Library/Caches/com.up.app");
    const ops::AppScope scope(home);
    const struct {
        fs::path path;
        std::string app_id;
        bool own;
    } cases[] = {
        {cookies / "com.gone.app.binarycookies", "com.gone.app", true},
        {cookies / "com.gone.app.binarycookies", "COM.Gone.App", true},
        {real_home / "Library/Cookies/com.gone.app.binarycookies", "com.gone.app", true},
        {home / "Library/Caches/com.up.app/com.gone.app.binarycookies", "com.gone.app", true},
        {cookies / "com.gone.app.binarycookies", "com.other.app", false},
        {cookies / "com.gone.app.binarycookies", "", false},
        {cookies / "com.gone.app.binarycookies", "com.gone", false},
        {cookies / "com.other.app.binarycookies", "com.gone.app", false},
        {cookies / "Cookies.binarycookies", "Cookies", false},
        {cookies / "com.vendor.binarycookies", "com.vendor", false},
        {cookies / "com.dir.app.binarycookies", "com.dir.app", false},
        {cookies / "com.link.app.binarycookies", "com.link.app", false},
        {cookies / "sub/com.gone.app.binarycookies", "com.gone.app", false},
        {cookies, "com.gone.app", false},
        {cookies / "", "com.gone.app", false},
        // The system keeps an app's own cookies in HTTPStorages too.
        {home / "Library/HTTPStorages/com.gone.app.binarycookies", "com.gone.app", true},
        {home / "Library/HTTPStorages/com.other.app.binarycookies", "com.gone.app", false},
    };
    for (const auto& c : cases) {
        const auto why = scope.outside_of(c.path, c.app_id);
        if (c.own) {
            EXPECT_EQ(why, std::nullopt) << c.path << " of " << c.app_id;
            // Without its app it is a sign-in like any other.
            EXPECT_NE(scope.outside(c.path), std::nullopt) << c.path;
        } else {
            EXPECT_NE(why, std::nullopt) << c.path << " of " << c.app_id;
            EXPECT_EQ(why, scope.outside(c.path)) << c.path << " of " << c.app_id;
        }
    }
    for (const fs::path& p : {home / "Library/Application Support/x/com.gone.app.binarycookies",
                              home / "Library/HTTPStorages/com.gone.app/com.gone.app.binarycookies"})
        EXPECT_EQ(scope.outside_of(p, "com.gone.app"), std::nullopt) << p;
}


namespace tovel::ops {
void PrintTo(const BundleRow& row, std::ostream* os) {
    *os << row.path << (row.target ? " (target)" : "") << ": " << row.refused.value_or("offered");
}
}  // namespace tovel::ops

namespace {

// A folder shaped as the system keeps an application: its Contents with an Info.plist.
fs::path make_bundle(const fs::path& at) {
    test::write_file(at / "Contents/Info.plist", "<plist/>");
    return at;
}

}  // namespace

// What an uninstall recognises as another application, found by what is there: a folder named
// ".app" holding its Contents (or an iPhone app's Wrapper). A plan line that is one, lies in one
// (as spelled or through a link above) or holds one at any depth is refused, naming the bundle; the
// app's own caches, preferences, support folders and containers are offered, a cache folder named
// like an identifier too, and so is what lies in or holds only a bundle being removed.
TEST(AppScope, AnotherApplicationIsNeitherTakenNorTakenWithWhatHoldsIt) {
    test::TempDir tmp;
    const fs::path home = tmp / "home";
    const fs::path apps = home / "Applications", lib = home / "Library";
    const fs::path foo = make_bundle(apps / "Foo.app");
    make_bundle(foo / "Contents/Library/LoginItems/Foo Helper.app");
    const fs::path viewer2 = make_bundle(apps / "Viewer-2.0.app");
    fs::create_directory_symlink(viewer2, apps / "Viewer.app");
    const fs::path other = make_bundle(apps / "Other.app");
    test::write_file(other / "Contents/Resources/x", "x");
    make_bundle(apps / "Tools/Term.app");
    make_bundle(apps / "Tools/More/Java Tool.app");
    test::write_file(apps / "Tools/readme", "r");
    make_bundle(apps / "Suite/Foo Suite.app");
    test::write_file(apps / "Suite/readme", "r");
    test::write_file(apps / "Wrapped.app/Wrapper/Inner.app/Info.plist", "<plist/>");
    // A folder named like a bundle, without one's Contents: going does not make what it holds its own.
    make_bundle(apps / "Kit.app/Tools/Inner Tool.app");
    test::write_file(apps / "Kit.app/notes", "n");
    test::write_file(lib / "Caches/com.foo.app/c", "c");
    test::write_file(lib / "Preferences/com.foo.app.plist", "p");
    test::write_file(lib / "Application Support/Foo/data", "d");
    test::write_file(lib / "Containers/com.foo.app/Data/Library/Caches/x", "x");
    test::write_file(lib / "Application Support/Deep/a/b/c/readme", "r");
    make_bundle(lib / "Application Support/Deep/a/b/c/Nested.app");
    test::write_file(lib / "Application Support/Plain.app/f", "not a bundle");
    fs::create_directory_symlink(other / "Contents", lib / "Caches/com.up.link");
    fs::create_directory_symlink(other, lib / "Caches/com.to.other");
    fs::create_directory_symlink(apps / "Tools", lib / "Application Support/ToolsLink");
    fs::create_directory_symlink(apps, lib / "Application Support/AppsLink");

    const std::set<fs::path> removing{foo, apps / "Viewer.app", viewer2, apps / "Suite/Foo Suite.app", apps / "Kit.app"};
    const ops::IsRemoved removed = [&](const fs::path& p) { return removing.contains(p); };
    const auto another = [](const std::string& how, const std::string& bundle) {
        return how + "~/Applications/" + bundle + ", another application";
    };
    const struct {
        std::string what;
        fs::path path;
        std::optional<std::string> refused;
    } cases[] = {
        // Offered.
        {"the bundle that goes", foo, std::nullopt},
        {"what lies in the bundle that goes", foo / "Contents/Library", std::nullopt},
        {"a link to a bundle that goes", apps / "Viewer.app", std::nullopt},
        {"the bundle it leads to", viewer2, std::nullopt},
        {"a folder holding only a bundle that goes", apps / "Suite", std::nullopt},
        {"its cache, named like an identifier", lib / "Caches/com.foo.app", std::nullopt},
        {"its preferences", lib / "Preferences/com.foo.app.plist", std::nullopt},
        {"its support folder", lib / "Application Support/Foo", std::nullopt},
        {"its container", lib / "Containers/com.foo.app", std::nullopt},
        {"a folder named like a bundle that is none", lib / "Application Support/Plain.app", std::nullopt},
        {"a link to another app, moved as the link", lib / "Caches/com.to.other", std::nullopt},
        {"a link to a folder of apps, moved as the link", lib / "Application Support/ToolsLink", std::nullopt},
        {"not there", lib / "Caches/com.gone.app", std::nullopt},
        {"what holds no app in a folder named like a bundle that goes", apps / "Kit.app/notes", std::nullopt},
        // Refused, naming the bundle.
        {"another app's bundle", other, another("it is ", "Other.app")},
        {"a file inside it", other / "Contents/Resources/x", another("it is in ", "Other.app")},
        {"through a link above", lib / "Caches/com.up.link/Resources", another("it is in ", "Other.app")},
        {"a folder holding other apps", apps / "Tools", another("it holds ", "Tools/Term.app")},
        {"one of them through a link above", lib / "Application Support/ToolsLink/Term.app", another("it is ", "Tools/Term.app")},
        {"a folder of them through a link above", lib / "Application Support/AppsLink/Tools/",
         another("it holds ", "Tools/Term.app")},
        {"a folder holding one deeper", apps / "Tools/More", another("it holds ", "Tools/More/Java Tool.app")},
        {"a folder named like a bundle that goes, holding another app", apps / "Kit.app",
         another("it holds ", "Kit.app/Tools/Inner Tool.app")},
        {"a folder inside it holding that app", apps / "Kit.app/Tools", another("it holds ", "Kit.app/Tools/Inner Tool.app")},
        {"an iPhone app's wrapper", apps / "Wrapped.app", another("it is ", "Wrapped.app")},
        {"an app deep inside", lib / "Application Support/Deep",
         "it holds ~/Library/Application Support/Deep/a/b/c/Nested.app, another application"},
        {"the folder that holds them all", apps, another("it holds ", "Other.app")},
    };
    const ops::AppScope scope(home);
    for (const auto& c : cases) {
        const auto why = scope.held(c.path, removed);
        if (c.refused && c.what == "the folder that holds them all") {
            // Which of its apps it meets first is the listing's order.
            ASSERT_TRUE(why) << c.what;
            EXPECT_TRUE(why->starts_with("it holds ~/Applications/")) << *why;
            continue;
        }
        EXPECT_EQ(why, c.refused) << c.what;
    }
    EXPECT_TRUE(ops::is_application_bundle(foo));
    EXPECT_FALSE(ops::is_application_bundle(apps / "Viewer.app"));  // a link is the link
    EXPECT_FALSE(ops::is_application_bundle(lib / "Caches/com.foo.app"));
}

// The bundle the list gives is one row; a link named like a bundle is two, each judged on its own:
// the link where it lies, and the application bundle it leads to, never among the user's own files.
// A link to anything that is no application bundle is refused and gives no second row.
TEST(AppScope, ABundleThatIsALinkIsTheLinkAndTheBundleItLeadsTo) {
    test::TempDir tmp;
    const fs::path home = tmp / "home";
    const fs::path apps = tmp / "Applications";
    const fs::path viewer2 = make_bundle(apps / "Viewer-2.0.app");
    fs::create_directory_symlink(viewer2, apps / "Viewer.app");
    fs::create_directory_symlink(apps / "Viewer.app", apps / "Chain.app");
    fs::create_directory_symlink("Viewer-2.0.app", apps / "Relative.app");
    make_bundle(apps / "Plain.app");
    test::write_file(home / "Documents/taxes/t.pdf", "t");
    fs::create_directory_symlink(home / "Documents", apps / "Linked.app");
    const fs::path kept_doc = make_bundle(home / "Documents/Kept.app");
    fs::create_directory_symlink(kept_doc, apps / "Docs.app");
    const fs::path secret = make_bundle(home / ".ssh/Key.app");
    fs::create_directory_symlink(secret, apps / "Secret.app");
    test::write_file(home / "Library/Caches/com.cache.app/c", "c");
    fs::create_directory_symlink(home / "Library/Caches/com.cache.app", apps / "Cache.app");
    fs::create_directory_symlink(apps / "gone.app", apps / "Dangling.app");
    fs::create_directory_symlink(viewer2, apps / "NotNamedLikeABundle");

    using Rows = std::vector<ops::BundleRow>;
    const std::string not_bundle = ", which is not an application bundle";
    const struct {
        fs::path listed;
        Rows rows;
    } cases[] = {
        {apps / "Plain.app", {{apps / "Plain.app", std::nullopt}}},
        {apps / "Viewer.app", {{apps / "Viewer.app", std::nullopt}, {viewer2, std::nullopt, true}}},
        {apps / "Viewer.app/", {{apps / "Viewer.app", std::nullopt}, {viewer2, std::nullopt, true}}},
        {apps / "Chain.app", {{apps / "Chain.app", std::nullopt}, {viewer2, std::nullopt, true}}},
        {apps / "Relative.app", {{apps / "Relative.app", std::nullopt}, {viewer2, std::nullopt, true}}},
        {apps / "Linked.app", {{apps / "Linked.app", "it is a link to ~/Documents" + not_bundle}}},
        {apps / "Cache.app", {{apps / "Cache.app", "it is a link to ~/Library/Caches/com.cache.app" + not_bundle}}},
        {apps / "Dangling.app", {{apps / "Dangling.app", std::string(ops::LINK_TO_NOTHING)}}},
        {apps / "NotNamedLikeABundle", {{apps / "NotNamedLikeABundle", std::string(ops::NOT_AN_APP_BUNDLE)}}},
        {apps / "Docs.app",
         {{apps / "Docs.app", std::nullopt}, {kept_doc, "it is in ~/Documents, where your own files are", true}}},
        // A link that stands for a place of secrets is no bundle's place either.
        {apps / "Secret.app",
         {{apps / "Secret.app", "it is in ~/.ssh, which holds your keys and sign-ins"},
          {secret, "it is in ~/.ssh, which holds your keys and sign-ins", true}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ops::bundle_rows(c.listed, home), c.rows) << c.listed;
}

// The roads that move an app's entries to the Trash leave an entry that holds what is the user's
// beyond the app (documents, cloud documents, keys and wallets, a repository, a local model), an
// application or another user's home, each alone: the Leftovers page (held_back over what an app's
// entry keeps) and an uninstall (AppScope::held) alike. Each entry is one of a gone app's beside
// entries of the same app that still go: its cookies, web storage, sign-ins and a browser's
// profile are its own, an empty store keeps nothing, settings go with the app, a link inside is
// never followed, and a look that cannot finish leaves the entry too.
TEST(AppScope, AnEntryHoldingTheUsersOwnStaysAlone) {
    test::TempDir tmp;
    const fs::path home = tmp / "home", lib = home / "Library";
    const auto file = [&](const std::string& rel) { test::write_file(lib / rel, "mine"); };
    for (const char* rel : {"Containers/com.gone.app/Data/Documents/draft.txt",
                            "Group Containers/group.com.gone.app/Data/Documents/Temp/t.txt",
                            "Containers/com.gone.cloud/Data/Library/Mobile Documents/iCloud~com~gone~cloud/Documents/n.txt",
                            "Application Support/com.gone.browser/Default/Login Data",
                            "Application Support/com.gone.browser/Default/History",
                            "Application Support/com.gone.browser/Default/Cache/c",
                            "Application Support/com.gone.keys/Keychains/login.keychain-db",
                            "Application Support/com.gone.wallet/wallets/default_wallet",
                            "Application Support/com.gone.vault/Passwords.kdbx",
                            "Application Support/com.gone.profile/Profiles/x.default/cookies.sqlite",
                            "Application Support/com.gone.repo/src/.git/HEAD",
                            "Application Support/com.gone.notes/notes.git/HEAD",
                            "Application Support/com.gone.notes/notes.git/refs/heads/main",
                            "Application Support/com.gone.notes/notes.git/objects/pack/p.pack",
                            "Application Support/com.gone.llm/weights/llama-3-8b.Q4_0.gguf",
                            "Application Support/com.gone.updater/Gone Updater.app/Contents/Info.plist",
                            "Containers/com.gone.plain/Data/Library/Caches/c",
                            "Containers/com.gone.plain/Data/Library/Preferences/com.gone.plain.plist",
                            "Containers/com.gone.plain/Data/Library/Cookies/Cookies.binarycookies",
                            "WebKit/com.gone.plain/WebsiteData/IndexedDB/v1/x",
                            "Caches/com.gone.app/c", "Application Support/com.gone.plain/state.json",
                            "Application Support/com.gone.plain/Local Storage/leveldb/000003.log",
                            "Application Support/com.gone.plain/Session Storage/000004.log",
                            "Application Support/com.gone.plain/Cookies",
                            "Application Support/com.gone.linked/data"})
        file(rel);
    // Stores that hold nothing keep nothing; a repository's HEAD alone is none.
    for (const char* rel : {"Containers/com.gone.plain/Data/Documents", "Application Support/com.gone.plain/Keychains",
                            "Application Support/com.gone.plain/wallets", "Application Support/com.gone.plain/refs",
                            "Application Support/com.gone.plain/objects"})
        fs::create_directories(lib / rel);
    test::write_file(lib / "Application Support/com.gone.plain/logs/HEAD", "ref: refs/heads/main");
    // Links inside lead to the user's own and are never followed: each goes as the link.
    test::write_file(home / "Documents/taxes.pdf", "taxes");
    test::write_file(home / ".ssh/id", "key");
    fs::create_directory_symlink(home / "Documents", lib / "Application Support/com.gone.linked/Documents");
    fs::create_symlink(home / ".ssh/id", lib / "Application Support/com.gone.linked/Login Data");
    // Another user's home, where the user database puts it: outside this home, in a folder an
    // uninstall may list.
    const fs::path users = tmp / "Library/Application Support/com.gone.users";
    test::write_file(users / "homes/bob/notes.txt", "bob's");
    const test::ScopedUsers bob({users / "homes/bob"});

    const std::string as = "it holds ~/Library/Application Support/";
    const struct {
        fs::path rel;  // below ~/Library, or a full path
        std::optional<std::string> why;  // the start of the reason; none: it goes
    } cases[] = {
        {"Containers/com.gone.app", "it holds ~/Library/Containers/com.gone.app/Data/Documents, where an app keeps your documents"},
        {"Group Containers/group.com.gone.app",
         "it holds ~/Library/Group Containers/group.com.gone.app/Data/Documents, where an app keeps your documents"},
        {"Containers/com.gone.cloud",
         "it holds ~/Library/Containers/com.gone.cloud/Data/Library/Mobile Documents, where cloud documents are"},
        {"Application Support/com.gone.keys", as + "com.gone.keys/Keychains, which holds keychains"},
        {"Application Support/com.gone.wallet", as + "com.gone.wallet/wallets, which holds wallets"},
        {"Application Support/com.gone.vault", as + "com.gone.vault/Passwords.kdbx, a password database"},
        {"Application Support/com.gone.repo", as + "com.gone.repo/src/.git, a repository's history"},
        {"Application Support/com.gone.notes", as + "com.gone.notes/notes.git, a repository's history"},
        {"Application Support/com.gone.llm", as + "com.gone.llm/weights/llama-3-8b.Q4_0.gguf, a local model"},
        {"Application Support/com.gone.updater", as + "com.gone.updater/Gone Updater.app, "},
        {users, "it holds " + (users / "homes/bob").native() + ", another user's home folder"},
        // What the rest of the app left goes: its sessions with it.
        {"Containers/com.gone.plain", std::nullopt},
        {"WebKit/com.gone.plain", std::nullopt},
        {"Caches/com.gone.app", std::nullopt},
        {"Application Support/com.gone.plain", std::nullopt},
        {"Application Support/com.gone.browser", std::nullopt},
        {"Application Support/com.gone.profile", std::nullopt},
        {"Application Support/com.gone.linked", std::nullopt},
    };
    const ops::OwnPlaces own(home, ops::APP_ENTRY_KEEPS);
    const ops::AppScope scope(home);
    const ops::IsRemoved none;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel.native());
        const fs::path entry = lib / c.rel;
        for (const auto& why : {ops::held_back(entry, own), scope.held(entry, none)}) {
            if (!c.why) {
                EXPECT_EQ(why, std::nullopt);
                continue;
            }
            ASSERT_TRUE(why);
            EXPECT_TRUE(why->starts_with(*c.why)) << *why;
        }
    }
    // An application is named as each road sees it.
    const fs::path updater = lib / "Application Support/com.gone.updater";
    EXPECT_TRUE(ops::held_back(updater, own)->ends_with(", an application"));
    EXPECT_TRUE(scope.held(updater, none)->ends_with(", another application"));
    // An uninstall that removes that bundle too takes what holds it.
    const fs::path bundle = updater / "Gone Updater.app";
    EXPECT_EQ(scope.held(updater, [&](const fs::path& p) { return p == bundle; }), std::nullopt);
    // A removed browser's profiles where it keeps them are its own, like any app's; the clean,
    // which removes for good, keeps them.
    const fs::path firefox = lib / "Application Support/Firefox";
    test::write_file(firefox / "Profiles/x.default-release/places.sqlite", "history");
    EXPECT_EQ(scope.outside_of(firefox, "org.mozilla.firefox"), std::nullopt);
    EXPECT_EQ(scope.held(firefox, none), std::nullopt);
    EXPECT_EQ(ops::judge_clean(firefox / "Profiles", home).refused,
              "it is in ~/Library/Application Support/Firefox, which holds your browser profiles");
    // The look goes as far as the entry holds, ended only by the worker's Stop: an entry it could
    // not read through stays, on both roads.
    const fs::path plain = lib / "Containers/com.gone.plain";
    std::stop_source stop;
    stop.request_stop();
    {
        const proc::StopScope stopped(stop.get_token());
        for (const auto& why : {ops::held_back(plain, own), scope.held(plain, none)}) EXPECT_EQ(why, ops::HELD_LOOK_UNFINISHED);
    }
    // What another volume mounted inside holds would go along unseen: the mount table names it.
    const fs::path mnt = lib / "Caches/com.gone.app/disk";
    fs::create_directories(mnt);
    auto mounted = test::ScopedMount::tmpfs(mnt);
    if (!mounted.made()) GTEST_SKIP() << "the system refused a mount";
    for (const auto& why : {ops::held_back(lib / "Caches/com.gone.app", own), scope.held(lib / "Caches/com.gone.app", none)})
        EXPECT_EQ(why, "it holds a mounted volume at ~/Library/Caches/com.gone.app/disk, which would go with it");
}
