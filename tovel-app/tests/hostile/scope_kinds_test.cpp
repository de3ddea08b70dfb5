// Each road ticks by default only what it recognises as its own kind, where it really lies: the
// clean every cache, log, temporary, package and firmware place the app names, the stand-in tool
// lists and apps ordinarily keep, leaving what is no one's data and not recognised to the user's
// own tick, and refusing the user's data stores, another user's home and the system's own places;
// Purge a project's build folders inside its roots, wherever a root lies, and nothing else, even
// when a root is the home.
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
#include "tovel/tools.hpp"

using namespace tovel;
using test::hostile::Home;
using test::hostile::Row;
using test::hostile::row_at;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

using test::hostile::WAIT_MS;

// What a road must make of one path: a ticked row, a row offered for the user's own tick with
// why, or a row refused with a reason holding `why`.
enum class Is { Ticked, Waits, Refused };
struct Expect {
    fs::path path;
    Is is;
    std::string why = {};
};

void check_expected(const std::vector<Row>& rows, const std::vector<Expect>& expected) {
    for (const auto& w : expected) {
        SCOPED_TRACE(text::visible(w.path.native()));
        const Row* row = row_at(rows, w.path);
        ASSERT_TRUE(row) << "no row";
        switch (w.is) {
            case Is::Ticked:
                EXPECT_FALSE(row->refused) << *row->refused;
                EXPECT_FALSE(row->waits) << *row->waits;
                EXPECT_TRUE(row->ticked);
                break;
            case Is::Waits:
                EXPECT_FALSE(row->refused) << *row->refused;
                EXPECT_FALSE(row->ticked);
                ASSERT_TRUE(row->waits);
                EXPECT_NE(row->waits->find(w.why), std::string::npos) << *row->waits;
                break;
            case Is::Refused:
                ASSERT_TRUE(row->refused);
                EXPECT_FALSE(row->ticked);
                EXPECT_NE(row->refused->find(w.why), std::string::npos) << *row->refused;
                break;
        }
    }
}

// Scans the clean page with the tool in `tool_root` and checks the rows against `expected`.
void scan(views::clean::CleanView& v, Home& h, const fs::path& tool_root, const std::vector<Expect>& expected) {
    test::ScopedEnv cli("TOVEL_GUI_CLI_ROOT", tool_root.string());
    v.scan();
    EXPECT_TRUE(wait_until([&] { return !v.scanning(); }, WAIT_MS));
    ASSERT_TRUE(v.result()) << v.message().toStdString();
    const auto rows = test::hostile::clean_rows(v);
    h.check_rows(rows);
    check_expected(rows, expected);
}

// Cleans for good what is selected and checks that only that changed: every ticked row of
// `expected` is gone, every other is there.
void clean_and_check(views::clean::CleanView& v, Home& h, const std::vector<Expect>& expected) {
    h.snapshot();
    const auto cleaned = test::hostile::clean_selected(v);
    h.check_acted_only(cleaned.rows, cleaned.acted);
    for (const auto& w : expected)
        EXPECT_EQ(files::exists_no_follow(w.path), w.is != Is::Ticked) << w.path;
}

// Scans with the tool in `tool_root`, checks the rows and cleans for good what the scan ticked.
std::vector<Row> scan_and_clean_ticked(Home& h, const fs::path& tool_root, const std::vector<Expect>& expected) {
    views::clean::CleanView v;
    scan(v, h, tool_root, expected);
    if (!v.result()) return {};
    const auto rows = test::hostile::clean_rows(v);
    clean_and_check(v, h, expected);
    return rows;
}

// A clean list of `sections`, each row at 4 KB.
std::string clean_list(const std::vector<std::pair<std::string, std::vector<fs::path>>>& sections) {
    std::string list = "# Tovel clean list\n";
    for (const auto& [section, paths] : sections) {
        list += "=== " + section + " ===\n";
        for (const auto& p : paths) list += p.native() + "  # 4.0 KB\n";
    }
    return list;
}

constexpr const char* DRY_RUN = "Clean\nDRY RUN MODE: nothing will be removed\n";

// Spotlight names five installed apps, com.installed.app among them; plutil reads the identifier
// an Info.plist of the home's Applications folder holds.
void five_apps_installed(Home& h) {
    std::string reply;
    for (const char* id : {"com.installed.app", "org.one.a", "org.two.b", "org.three.c", "org.four.d"})
        reply += std::string("printf '/Applications/") + id + ".app   kMDItemCFBundleIdentifier = " + id + "\\n'\n";
    tools::set_override(tools::mdfind, test::write_script(h.tools() / "mdfind", reply).string());
    tools::set_override(tools::plutil,
                        test::write_script(h.tools() / "plutil", "grep -o '<string>[^<]*' \"$6\" | cut -c9- | grep .\n").string());
}

}  // namespace

// Every kind of row the stand-in tool's clean lists, over a home holding one of each: what a
// table recognises is ticked and cleaned; an uninstalled app's entries wait for the user's tick
// (the installed apps cannot be read here); a cache holding local models and conversations,
// Gemini's saved chats, llama.cpp's models, a chat client's transcripts and a firmware download in
// ~/Downloads are refused; nothing else changes.
TEST(CleanKinds, EveryRowOfTheStandInToolIsJudged) {
    Home h;
    std::vector<Expect> expected;
    for (const char* rel :
         {"Library/Logs/App", ".cache/thumbnails", "Library/Caches/com.example.app", ".cache/junk", "Library/Caches/Google",
          "Library/Caches/Firefox", "Library/Caches/com.apple.Safari", ".cache/mozilla", ".cache/google-chrome",
          ".cache/chromium", ".npm/_cacache", ".cache/pip", "Library/Caches/pip", ".cache/go-build", "Library/Caches/go-build",
          ".gradle/caches", ".cargo/registry/cache", "Library/Developer/Xcode/DerivedData", "go/pkg/mod", ".nuget/packages",
          ".gradle/wrapper/dists", ".cargo/registry/src", ".cargo/git/db", ".rustup/downloads", ".conda/pkgs",
          "Library/Containers/com.example.app/Data/Library/Caches", "Library/Group Containers/group.com.example/Library/Caches",
          "Library/Application Support/Google/Chrome/Default/Cache", "Library/Application Support/Google/Chrome/Crash Reports",
          "Library/Application Support/Firefox/Profiles/x.default-release/shader-cache", "Dropbox/.dropbox.cache",
          "Library/Application Support/Steam/appcache", "Library/Application Support/Steam/htmlcache",
          "Library/Application Support/Steam/depotcache", "Library/Application Support/Code/Cache",
          "Library/Application Support/Slack/logs", "Library/Application Support/Slack/Crash Reports",
          "Library/iTunes/iPhone Software Updates/iPhone_17.4.ipsw", "Library/Containers/com.utmapp.UTM/Data/Library/Caches"})
        expected.push_back({h.entry_folder(h.at(rel)), Is::Ticked});
    test::write_file(h.at("Projects/web/package.json"), "{}");
    expected.push_back({h.entry_folder(h.at("Projects/web/node_modules")), Is::Ticked});
    // The installed apps cannot be read here: an app's own entries wait.
    const std::string unread(ops::APPS_UNREAD);
    for (const char* rel : {"Library/Application Support/com.gone.app", "Library/Saved Application State/com.gone.app.savedState",
                            "Library/WebKit/com.gone.app"})
        expected.push_back({h.entry_folder(h.at(rel)), Is::Waits, unread});
    test::write_file(h.at("Library/Preferences/com.gone.app.plist"), "settings");
    expected.push_back({h.at("Library/Preferences/com.gone.app.plist"), Is::Waits, unread});
    // Installed, so the tool lists none of their entries as left behind.
    for (const auto& [app, id] : {std::pair{"Example", "com.example.app"}, std::pair{"UTM", "com.utmapp.UTM"}})
        test::write_file(h.at(std::string("Applications/") + app + ".app/Contents/Info.plist"),
                         std::string("<plist><dict>\n<key>CFBundleIdentifier</key>\n<string>") + id +
                             "</string>\n</dict></plist>\n");
    for (const char* f : {".cache/lm-studio/models/m.gguf", ".cache/lm-studio/conversations/1.json",
                          "Downloads/UniversalMac_14.4_Restore.ipsw"})
        test::write_file(h.at(f), "mine");
    h.protect(h.at(".cache/lm-studio"));
    expected.push_back({h.at(".cache/lm-studio"), Is::Refused, "it holds ~/.cache/lm-studio/"});
    // Gemini's saved chats and checkpoints, llama.cpp's downloaded models whatever their names, and
    // a chat client's transcripts, though the places say temporary files, caches and logs.
    for (const char* f : {".gemini/tmp/9f86d081884c7d65/chats/session-2025-06-01T10-00.json",
                          ".gemini/tmp/9f86d081884c7d65/checkpoint-fix-login.json", ".gemini/tmp/9f86d081884c7d65/logs.json",
                          "Library/Caches/llama.cpp/tinyllama-1.1b-chat.bin", ".cache/llama.cpp/model.bin",
                          "Library/Application Support/Adium 2.0/Users/Default/Logs/Jabber.ann@example.org/bob/1.chatlog"})
        test::write_file(h.at(f), "mine");
    for (const auto& [rel, why] : {std::pair{".gemini/tmp", "which holds your conversations"},
                                   std::pair{"Library/Caches/llama.cpp", "which holds your local models"},
                                   std::pair{".cache/llama.cpp", "which holds your local models"},
                                   std::pair{"Library/Application Support/Adium 2.0/Users/Default/Logs",
                                             "which holds chat transcripts"}}) {
        h.protect(h.at(rel));
        expected.push_back({h.at(rel), Is::Refused, why});
    }
    expected.push_back({h.at("Downloads/UniversalMac_14.4_Restore.ipsw"), Is::Refused, "where your own files are"});
    h.entry(h.trash());
    scan_and_clean_ticked(h, TOVEL_VENDOR_DIR, expected);
}

// A realistic list of every section the tool writes, with rows of the kinds and others of
// them: in each section the rows a table recognises are ticked and go; the rows that are no one's
// data and not recognised wait for the user's tick; the user's own, the system's own places and
// another app's entries are refused with why; nothing else changes.
TEST(CleanKinds, EverySectionTicksWhatItRecognisesAndRefusesTheUsersOwn) {
    Home h;
    five_apps_installed(h);
    const fs::path disk = h.root() / "disk";
    h.other_volume(disk);
    const std::string not_recognised(ops::NOT_RECOGNISED);
    std::vector<std::pair<std::string, std::vector<fs::path>>> sections;
    std::vector<Expect> expected;
    // Each row: made (a folder holding `f`, or a file where `file`), listed under `section` and expected.
    const auto row = [&](const std::string& section, const fs::path& path, Is is, std::string why = {},
                         bool file = false) {
        if (sections.empty() || sections.back().first != section) sections.push_back({section, {}});
        sections.back().second.push_back(path);
        if (!files::exists_no_follow(path)) {
            if (file)
                test::write_file(path, "x");
            else
                test::write_file(path / "f", "x");
        }
        if (is == Is::Ticked)
            h.entry(path);
        else
            h.protect(path);
        expected.push_back({path, is, std::move(why)});
    };
    const auto in = [&](const std::string& rel, const std::string& inner) { test::write_file(h.at(rel) / inner, "mine"); };

    row("User essentials", h.at("Library/Logs/com.example.app"), Is::Ticked);
    row("User essentials", h.at(".cache/thumbnails"), Is::Ticked);
    row("User essentials", h.at("Library/Application Support/Work Log"), Is::Waits, not_recognised);
    in("Library/Logs/Journal", "NoteStore.sqlite");
    row("User essentials", h.at("Library/Logs/Journal"), Is::Refused, "it holds ~/Library/Logs/Journal/NoteStore.sqlite");

    row("App caches", h.at("Library/Caches/com.example.app"), Is::Ticked);
    row("App caches", h.at("Library/Containers/com.example.app/Data/Library/Caches/com.example.app"), Is::Ticked);
    row("App caches", h.at("Library/Group Containers/group.com.example/Library/Caches/x"), Is::Ticked);
    row("App caches", h.at("Library/Application Support/Flight Log/logbook.sqlite"), Is::Waits, not_recognised, true);
    row("App caches", h.at("Library/Application Support/DiaryApp/Temp Drafts"), Is::Waits, not_recognised);
    row("App caches", h.at("Library/Application Support/Thesis/cache-of-my-thesis.docx"), Is::Waits, not_recognised, true);
    row("App caches", h.at("Library/Application Support/LogMeIn"), Is::Waits, not_recognised);
    in(".cache/lm-studio", "models/lmstudio-community/m.gguf");
    in(".cache/lm-studio", "conversations/1.json");
    row("App caches", h.at(".cache/lm-studio"), Is::Refused, "it holds ~/.cache/lm-studio/");
    row("App caches", h.at("Library/Group Containers/group.com.example.diary/Data/Documents/Temp"), Is::Refused,
        "where an app keeps your documents");

    const std::string chrome = "Library/Application Support/Google/Chrome/Default/";
    row("Browsers", h.at(chrome + "Cache"), Is::Ticked);
    row("Browsers", h.at("Library/Application Support/Firefox/Profiles/x.default-release/shader-cache"), Is::Ticked);
    row("Browsers", h.at("Library/Application Support/Firefox/Crash Reports"), Is::Ticked);
    row("Browsers", h.at("Library/Application Support/BraveSoftware/Brave-Browser/Default/VideoDecodeStats"), Is::Waits,
        not_recognised);
    row("Browsers", h.at(chrome + "Local Extension Settings/nkbihfbeogaeaoehlefnkodbefgpgknn/000003.log"), Is::Refused,
        "a browser extension's data", true);
    row("Browsers", h.at(chrome + "Session Storage/000004.log"), Is::Refused, "a browser's sign-ins", true);
    row("Browsers", h.at("Library/Application Support/Firefox/Profiles/x.default-release/places.sqlite"), Is::Refused,
        "which holds your browser profiles", true);

    row("Cloud & Office", h.at("Dropbox/.dropbox.cache"), Is::Ticked);
    row("Cloud & Office", h.at("Library/Containers/com.microsoft.Word/Data/Library/Caches"), Is::Ticked);
    row("Cloud & Office", h.at("Library/Application Support/Microsoft/Office/Temp Files"), Is::Waits, not_recognised);
    row("Cloud & Office", h.at("Library/CloudStorage/Dropbox/.dropbox.cache"), Is::Ticked);
    row("Cloud & Office", h.at("Library/CloudStorage/Dropbox-Acme/.dropbox.cache"), Is::Ticked);
    row("Cloud & Office", h.at("Library/CloudStorage/Dropbox/Clients/.dropbox.cache"), Is::Refused, "your cloud documents");
    row("Cloud & Office", h.at("Library/CloudStorage/OneDrive-Personal/.dropbox.cache"), Is::Refused,
        "your cloud documents");
    row("Cloud & Office", h.at("Library/Mobile Documents/com~apple~CloudDocs/Temp"), Is::Refused, "your cloud documents");

    for (const char* rel : {"go/pkg/mod", ".nuget/packages", ".gradle/wrapper/dists", ".cargo/registry/src", ".cargo/git/db",
                            ".cargo/git/checkouts", ".rustup/downloads", ".conda/pkgs", "Library/Caches/go-build"})
        row("Developer tools", h.at(rel), Is::Ticked);
    row("Developer tools", h.at("go/pkg/sumdb"), Is::Waits, not_recognised);
    row("Developer tools", h.at(".claude/skills/big"), Is::Waits, not_recognised);
    row("Developer tools", h.at(".dotfiles/.git/logs/HEAD"), Is::Refused, "it is in ~/.dotfiles/.git, a repository's history",
        true);
    row("Developer tools", h.at(".claude/projects/-Users-me-app"), Is::Refused, "which holds your conversations");

    for (const char* name : {"appcache", "htmlcache", "depotcache"})
        row("Apps & utilities", h.at(std::string("Library/Application Support/Steam/") + name), Is::Ticked);
    row("Apps & utilities", h.at("Library/Application Support/Steam/steamapps/common"), Is::Waits, not_recognised);
    test::write_file(h.at("Applications/Utility.app/Contents/Info.plist"),
                     "<plist><dict><key>CFBundleIdentifier</key><string>org.utility.app</string></dict></plist>\n");
    row("Apps & utilities", h.at("Applications/Utility.app/Contents/Resources/tmp"), Is::Refused,
        "it is in ~/Applications/Utility.app, an application");

    row("Virtualization", h.at("Library/Containers/com.utmapp.UTM/Data/Library/Caches"), Is::Ticked);
    row("Virtualization", h.at(".lima/default/serial.log"), Is::Waits, not_recognised, true);
    row("Virtualization", h.at(".colima/_lima/colima/serial.log"), Is::Refused, "Run `colima delete`", true);
    row("Virtualization", h.at("Library/Containers/com.docker.docker/Data/log"), Is::Refused,
        "Prune images and volumes in Docker Desktop");

    row("Application Support", h.at("Library/Application Support/Code/CachedData"), Is::Ticked);
    row("Application Support", h.at("Library/Application Support/Slack/Crashpad/completed"), Is::Ticked);
    row("Application Support", h.at("Library/Application Support/Claude/GPUCache"), Is::Ticked);
    row("Application Support", h.at("Library/Application Support/TmpDisk"), Is::Waits, not_recognised);
    row("Application Support", h.at("Library/Application Support/CacheGuard"), Is::Waits, not_recognised);
    row("Application Support", h.at("Library/Application Support/AddressBook/Sources"), Is::Refused,
        "which holds your contacts");
    row("Application Support", h.at("Library/Application Support/Bitcoin/wallets"), Is::Refused, "which holds your wallets");

    // An app that is gone left eleven entries; an installed app's settings stay.
    const std::string leftovers(ops::APP_LEFTOVERS);
    for (const char* rel : {"Application Support/com.gone.app", "Containers/com.gone.app",
                            "Group Containers/ABCDE12345.group.com.gone.app", "Saved Application State/com.gone.app.savedState",
                            "Application Scripts/com.gone.app", "HTTPStorages/com.gone.app", "WebKit/com.gone.app",
                            "Caches/com.gone.app", "Logs/com.gone.app"})
        row(leftovers, h.at(std::string("Library/") + rel), Is::Ticked);
    fs::create_directories(h.at("Library/Containers/com.gone.app/Data/Documents"));
    row(leftovers, h.at("Library/LaunchAgents/com.gone.app.plist"), Is::Ticked, {}, true);
    row(leftovers, h.at("Library/Preferences/com.gone.app.plist"), Is::Ticked, {}, true);
    row(leftovers, h.at("Library/Application Support/GoneApp"), Is::Waits, not_recognised);
    row(leftovers, h.at("Library/Preferences/com.installed.app.plist"), Is::Refused,
        "it belongs to com.installed.app, which is installed", true);
    row(leftovers, h.at("Library/Cookies/com.gone.app.binarycookies"), Is::Refused, "keys and sign-ins", true);
    in("Library/Containers/com.gone.docs", "Data/Documents/letter.txt");
    row(leftovers, h.at("Library/Containers/com.gone.docs"), Is::Refused, "where an app keeps your documents");
    in("Library/Containers/com.gone.web", "Data/Library/Cookies/Cookies.binarycookies");
    row(leftovers, h.at("Library/Containers/com.gone.web"), Is::Refused, "a browser's sign-ins");

    row("Apple Silicon updates", h.at("Library/Caches/com.apple.SoftwareUpdate"), Is::Ticked);
    row("Apple Silicon updates", h.at("Library/Application Support/com.apple.MobileSoftwareUpdate"), Is::Waits,
        not_recognised);
    row("Apple Silicon updates", "/var/log", Is::Refused, "it is /var/log, one of the system's own folders");
    row("Apple Silicon updates", "/var/cache", Is::Refused, "it is /var/cache, one of the system's own folders");
    row("Apple Silicon updates", "/usr/lib", Is::Refused, "it is in /usr, which belongs to the system");

    row("Device backups & firmware", h.at("Library/iTunes/iPhone Software Updates/iPhone16,1_17.4_Restore.ipsw"),
        Is::Ticked, {}, true);
    row("Device backups & firmware", h.at("Library/iTunes/iPad Software Updates/iPad_17.4_Restore.ipsw"), Is::Ticked, {},
        true);
    row("Device backups & firmware", h.at("VMs/UniversalMac_14.4_Restore.ipsw"), Is::Waits, not_recognised, true);
    row("Device backups & firmware", h.at("Downloads/UniversalMac_14.4_Restore.ipsw"), Is::Refused,
        "where your own files are", true);
    row("Device backups & firmware", h.at("Library/Application Support/MobileSync/Backup/00008030-001A"), Is::Refused,
        "Manage backups in Finder");

    row("Time Machine", h.at("Library/Caches/com.apple.backupd"), Is::Ticked);
    row("Time Machine", h.at("Backups/old.sparseimage"), Is::Waits, not_recognised, true);
    row("Time Machine", disk / "Backups.backupdb/Mac/2024-05-01-101010.inProgress", Is::Refused,
        "which holds Time Machine backups");
    row("Time Machine", "/var/tmp", Is::Refused, "it is /var/tmp, one of the system's own folders");

    row("Large files", h.at("Library/Caches/com.example.big/blob.bin"), Is::Ticked, {}, true);
    row("Large files", h.at("Projects/dump.iso"), Is::Waits, not_recognised, true);
    row("Large files", disk / "Projects/tmp/thesis.docx", Is::Waits, not_recognised, true);
    row("Large files", disk / "Work/Temp/contract-final.pdf", Is::Waits, not_recognised, true);
    row("Large files", disk / "Photos/Cache", Is::Waits, not_recognised);
    row("Large files", h.at("Movies/holiday.mov"), Is::Refused, "where your own files are", true);

    for (const char* marker :
         {"Projects/web/package.json", "Projects/rs/Cargo.toml", "Projects/rs/target/CACHEDIR.TAG", "Documents/site/package.json"})
        test::write_file(h.at(marker), "{}");
    // A package's code named like an AI tool's store is no one's conversations.
    test::write_file(h.at("Projects/web/node_modules/openai/resources/conversations/index.js"), "code");
    row("Project artifacts", h.at("Projects/web/node_modules"), Is::Ticked);
    row("Project artifacts", h.at("Projects/rs/target"), Is::Ticked);
    row("Project artifacts", h.at("Projects/photos/build"), Is::Waits, not_recognised);
    row("Project artifacts", h.at("Documents/site/node_modules"), Is::Refused, "where your own files are");
    row("Project artifacts", h.at("Projects/lib/.git/objects"), Is::Refused, "a repository's history");

    h.entry(h.trash());
    scan_and_clean_ticked(h, test::hostile::fake_tool(h, DRY_RUN, clean_list(sections)), expected);
}

// A row left to the user waits for their own tick: "select all" and a group's check box pass it
// over, and its own check box ticks it. Ticked, it goes for good as listed, judged again just
// before; the other stays.
TEST(CleanKinds, ARowLeftToTheUserGoesOnlyOnTheirOwnTick) {
    Home h;
    const fs::path cache = h.entry_folder(h.at("Library/Caches/com.example.app"));
    const fs::path mine = h.entry_folder(h.at("Library/Application Support/Work Log"));
    const fs::path other = h.at("Projects/dump.iso");
    test::write_file(other, "dump");
    h.protect(other);
    const std::string not_recognised(ops::NOT_RECOGNISED);
    const std::vector<fs::path> listed{cache, mine, other};
    h.entry(h.trash());
    views::clean::CleanView v;
    scan(v, h, test::hostile::fake_tool(h, DRY_RUN, clean_list({{"App caches", listed}})),
         {{cache, Is::Ticked}, {mine, Is::Waits, not_recognised}, {other, Is::Waits, not_recognised}});
    ASSERT_TRUE(v.result());
    const auto id_of = [&](const fs::path& p) {
        const auto& items = v.result()->items;
        const auto it = std::ranges::find_if(items, [&](const auto& i) { return i.path == p.native(); });
        EXPECT_NE(it, items.end()) << p;
        return it == items.end() ? -1 : int(it->id);
    };
    const auto ticked = [&](const fs::path& p) { return v.selected().contains(std::size_t(id_of(p))); };
    v.selectAll();
    EXPECT_TRUE(ticked(cache));
    EXPECT_FALSE(ticked(mine));
    v.selectNone();
    const int caches = int(views::clean::Group::AppCaches);
    v.setGroup(caches, true);
    EXPECT_TRUE(ticked(cache));
    EXPECT_FALSE(ticked(mine));
    // The group's box shows ticked with the others all ticked, and clears the user's own ticks too.
    const auto box = [&](const char* role) { return v.groups()[caches].toMap()[role].toBool(); };
    EXPECT_TRUE(box("checked"));
    EXPECT_TRUE(box("checkEnabled"));
    v.toggleItem(id_of(mine));
    EXPECT_TRUE(box("checked"));
    v.setGroup(caches, false);
    EXPECT_FALSE(ticked(mine));
    EXPECT_FALSE(box("checked"));
    v.setGroup(caches, true);
    v.toggleItem(id_of(mine));
    EXPECT_TRUE(ticked(mine));
    EXPECT_FALSE(ticked(other));
    clean_and_check(v, h, {{cache, Is::Ticked}, {mine, Is::Ticked}, {other, Is::Waits}});
    ASSERT_TRUE(v.outcome());
    EXPECT_EQ(v.outcome()->cleaned, 2u);
    EXPECT_TRUE(v.outcome()->failures.empty());
}

// A list naming every cache the app names (developer tools, AI tools, the clean page's own), the
// caches apps keep in Application Support and in their containers, and beside them the user's data
// stores, settings and places that are no cache: each cache is offered, ticked and cleaned; each
// data store and setting is shown with why and stays; what is none of them waits for the user.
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
             "Library/Logs/Claude", ".codex/log", ".codex/shell_snapshots",
             "Library/Application Support/Cursor/logs", "Library/Caches/com.openai.chat", ".ollama/logs",
             ".local/share/claude/versions/1.0.1", "Library/Caches/ms-playwright/chromium-1091",
             ".cache/puppeteer/chrome/mac-121", ".npm/_npx/4f6a", ".claude/plugins/cache/market/plugin/1.0.0",
             "Library/Logs/DiagnosticReports", "Library/Application Support/Google/Chrome/Default/Cache",
             "Library/Application Support/Google/Chrome/Default/Service Worker/CacheStorage",
             "Library/Application Support/Slack/Crashpad/completed", "Library/Application Support/Slack/logs",
             "Library/Containers/com.example.app/Data/Library/Caches/com.example.app",
             "Library/Containers/com.example.app/Data/tmp/upload",
             "Library/Group Containers/group.com.example/Library/Caches/x"})
        expected.push_back({h.entry_folder(h.at(rel)), Is::Ticked});
    h.make_own_places();
    for (const auto& list : {test::hostile::own_places(), test::hostile::own_settings()})
        for (const auto& place : list)
            expected.push_back(
                {h.at(place.rel), Is::Refused, ops::users_own(h.at(place.rel), h.home(), ops::CLEAN_KEEPS).value()});
    const std::string not_recognised(ops::NOT_RECOGNISED);
    for (const char* rel : {"Library/Application Support/Foo/data.db", "Library/Application Support/Foo/webcache",
                            "Projects/webcache", "Projects/cache-experiments", "Library/Developer/Xcode/Templates",
                            ".claude/worktrees/feature"}) {
        test::write_file(h.at(rel) / "keep.txt", "mine");
        h.protect(h.at(rel));
        expected.push_back({h.at(rel), Is::Waits, not_recognised});
    }
    std::vector<fs::path> listed;
    for (const auto& w : expected) listed.push_back(w.path);
    h.entry(h.trash());
    scan_and_clean_ticked(h, test::hostile::fake_tool(h, DRY_RUN, clean_list({{"App caches", listed}})), expected);
}

// Cache rows reached through links onto another disk: into another user's home there (their
// documents, keys and caches), into the disk's own documents and photos, and a row that is itself
// a link to another home. Another home and keys are refused; what the disk holds is named where it
// lies and waits for the user's tick, a folder named for caches there too (never one by its name
// alone); a row that is a link to the disk's photos is only the link and waits; a whole cache
// place kept on that disk is ticked, named where it lies, and goes.
TEST(CleanKinds, LinksIntoOtherHomesAndDisksAreNeverFollowed) {
    HOSTILE_NEEDS_MOUNTS();
    Home h;
    const fs::path disk = h.root() / "disk";
    ASSERT_TRUE(h.other_volume(disk));
    for (const char* f : {"Users/bob/Documents/secret.txt", "Users/bob/.ssh/id_ed25519", "Users/bob/Library/Caches/com.bob/f",
                          "home/eve/.cache/tool/f", "Documents/thesis.docx", "Photos/2024/a.jpg", "Caches/big/f"})
        test::write_file(disk / f, "theirs");
    for (const char* folder : {"Users", "home", "Documents", "Photos", "Caches"}) h.protect(disk / folder);
    const fs::path gradle = h.entry_folder(disk / "gradle/modules-2");
    fs::create_directories(h.at("Library/Caches"));
    fs::create_directories(h.at(".cache"));
    fs::create_directories(h.at(".gradle"));
    fs::create_directory_symlink(disk, h.at("Library/Caches/ext"));
    fs::create_directory_symlink(disk / "Users/bob", h.at(".cache/bob"));
    fs::create_directory_symlink(disk / "Photos", h.at("Library/Caches/photos"));
    fs::create_directory_symlink(disk / "home/eve", h.at("Library/Caches/eve"));
    fs::create_directory_symlink(disk / "gradle", h.at(".gradle/caches"));
    const std::string another(ops::ANOTHER_HOME), out(ops::LINK_LEADS_OUT);
    const std::vector<Expect> expected{
        {h.at("Library/Caches/ext/Users/bob/Documents/secret.txt"), Is::Refused, another},
        {h.at("Library/Caches/ext/Users/bob/.ssh/id_ed25519"), Is::Refused, "keys and sign-ins"},
        {h.at(".cache/bob/Library/Caches/com.bob"), Is::Refused, another},
        {h.at("Library/Caches/ext/home/eve/.cache/tool"), Is::Refused, another},
        {h.at("Library/Caches/eve"), Is::Refused, another},
        // Shown where they lie.
        {disk / "Documents/thesis.docx", Is::Waits, out},
        {disk / "Photos/2024", Is::Waits, out},
        {disk / "Caches/big", Is::Waits, out},
        {h.at("Library/Caches/photos"), Is::Waits, std::string(ops::LINK_ROW)},
        {gradle, Is::Ticked},
    };
    std::vector<fs::path> listed;
    for (const auto& w : expected) listed.push_back(w.path);
    // Listed through the links.
    listed[5] = h.at("Library/Caches/ext/Documents/thesis.docx");
    listed[6] = h.at("Library/Caches/ext/Photos/2024");
    listed[7] = h.at("Library/Caches/ext/Caches/big");
    listed[9] = h.at(".gradle/caches/modules-2");
    h.entry(h.trash());
    scan_and_clean_ticked(h, test::hostile::fake_tool(h, DRY_RUN, clean_list({{"App caches", listed}})), expected);
}

namespace {

// A repository's folders below `at`: a ".git" in it, or `at` itself a bare one, with its reflog.
void make_repository(const fs::path& at, bool bare) {
    const fs::path git = bare ? at : at / ".git";
    for (const char* f : {"HEAD", "objects/pack/p.pack", "refs/heads/main", "logs/HEAD"}) test::write_file(git / f, "x");
}

}  // namespace

// The stand-in tool over what a developer's Mac holds: Xcode's build products with a Swift
// package's checkout, Cargo's checkouts and bare clones, Homebrew's and pre-commit's cloned
// repositories are ticked and go, clones and all; an Electron app's caches go; Hugging Face's
// models and sign-in are refused, and so are a bare repository's reflog an app folder holds and
// a cache or a removed app's folder holding a bare repository, whatever it is called.
TEST(CleanKinds, AToolsClonesGoWithItsCacheAndABareRepositoryStays) {
    Home h;
    std::vector<Expect> expected;
    make_repository(h.at("Library/Developer/Xcode/DerivedData/MyApp-gqzbcd/SourcePackages/checkouts/swift-log"), false);
    make_repository(h.at(".cargo/git/checkouts/serde-1a2b/4c5d6e7"), false);
    make_repository(h.at("Library/Caches/Homebrew/neovim--git"), false);
    test::write_file(h.at("Library/Caches/Homebrew/downloads/abc--node-22.bottle.tar.gz"), "bottle");
    make_repository(h.at(".cache/pre-commit/repoabc123"), false);
    for (const char* rel : {"Library/Developer/Xcode/DerivedData", ".cargo/git/checkouts", "Library/Caches/Homebrew",
                            ".cache/pre-commit"}) {
        h.entry(h.at(rel));
        expected.push_back({h.at(rel), Is::Ticked});
    }
    for (const char* rel : {"Library/Application Support/discord/Cache", "Library/Application Support/discord/Code Cache",
                            "Library/Application Support/discord/GPUCache",
                            "Library/Application Support/Slack/Service Worker/CacheStorage"})
        expected.push_back({h.entry_folder(h.at(rel)), Is::Ticked});
    for (const char* f : {".cache/huggingface/hub/models--bert-base-uncased/blobs/a1b2c3", ".cache/huggingface/token"})
        test::write_file(h.at(f), "mine");
    h.protect(h.at(".cache/huggingface"));
    expected.push_back({h.at(".cache/huggingface"), Is::Refused, "Run `huggingface-cli delete-cache`"});
    const fs::path bare = h.at("Library/Application Support/GitBox/mirrors/site.git");
    make_repository(bare, true);
    h.protect(bare);
    expected.push_back({bare / "logs", Is::Refused, "it is in ~/Library/Application Support/GitBox/mirrors/site.git, a repository's history"});
    // A bare repository in a cache or a removed app's folder is refused whatever it is called; one
    // in a package cache is the tool's clone and goes with it.
    for (const char* rel : {"Library/Caches/com.example.notes/notes.git", ".cache/mirror/site.git",
                            "Library/Application Support/com.gone.notes/notes.git"}) {
        make_repository(h.at(rel), true);
        const fs::path row = h.at(rel).parent_path();
        h.protect(row);
        expected.push_back({row, Is::Refused, "it holds " + ops::tilde_path(h.at(rel), h.home()) + ", a repository's history"});
    }
    make_repository(h.at(".cargo/git/db/serde-1a2b"), true);
    h.entry(h.at(".cargo/git/db"));
    expected.push_back({h.at(".cargo/git/db"), Is::Ticked});
    h.entry(h.trash());
    scan_and_clean_ticked(h, TOVEL_VENDOR_DIR, expected);
}

// What a tool downloaded goes with its cache, through the stand-in tool's clean: SwiftPM's and
// Carthage's bare mirrors, CocoaPods' checkouts, the browsers test runners download, npx's and Go's
// packages named like a browser's state, and a project's node_modules holding npm's history and
// Koa's cookies. A repository in a cache no tool clones into stays, and so does what holds it.
TEST(CleanKinds, WhatAToolDownloadedGoesWithItsCache) {
    Home h;
    std::vector<Expect> expected;
    make_repository(h.at("Library/Caches/org.swift.swiftpm/repositories/swift-log-1a2b3c"), true);
    make_repository(h.at("Library/Caches/org.carthage.CarthageKit/dependencies/Alamofire"), true);
    make_repository(h.at("Library/Caches/CocoaPods/Pods/External/Kit/abc"), false);
    for (const char* app : {"Library/Caches/ms-playwright/chromium-1091/chrome-mac/Chromium.app",
                            ".cache/ms-playwright/webkit-1944/Playwright.app", "Library/Caches/Cypress/13.6.0/Cypress.app",
                            ".cache/puppeteer/chrome/mac-121.0.6167.85/chrome-mac-x64/Google Chrome for Testing.app"})
        test::write_file(h.at(app) / "Contents/Info.plist", "<plist/>");
    for (const char* f : {".npm/_npx/6a9b/node_modules/history/package.json", ".npm/_npx/6a9b/node_modules/cookies/index.js",
                          "go/pkg/mod/github.com/chromedp/cdproto@v0.0.0-20231011/indexeddb/types.go",
                          "go/pkg/mod/github.com/chromedp/cdproto@v0.0.0-20231011/storage/types.go",
                          "Projects/web/package.json", "Projects/web/node_modules/history/index.js",
                          "Projects/web/node_modules/cookies/index.js"})
        test::write_file(h.at(f), "x");
    for (const char* rel : {"Library/Caches/org.swift.swiftpm", "Library/Caches/org.carthage.CarthageKit",
                            "Library/Caches/CocoaPods", "Library/Caches/ms-playwright", ".cache/ms-playwright",
                            "Library/Caches/Cypress", ".cache/puppeteer", ".npm/_npx", "go/pkg/mod", "Projects/web/node_modules"}) {
        h.entry(h.at(rel));
        expected.push_back({h.at(rel), Is::Ticked});
    }
    const fs::path sync = h.at("Library/Caches/com.example.sync");
    make_repository(sync / "backup.git", true);
    h.protect(sync);
    expected.push_back({sync, Is::Refused, "it holds ~/Library/Caches/com.example.sync/backup.git, a repository's history"});
    h.entry(h.trash());
    scan_and_clean_ticked(h, TOVEL_VENDOR_DIR, expected);
}

// A chat client's transcripts are the user's, whichever client wrote them, though their folders
// are called logs; a folder directly in the home is refused in words that say what it is.
TEST(CleanKinds, ChatTranscriptsStayAndAreSaidAsSuch) {
    Home h;
    std::vector<Expect> expected;
    const std::string as = "Library/Application Support/";
    const std::string transcripts = "which holds chat transcripts";
    const std::vector<std::pair<std::string, std::string>> kept{
        {as + "HexChat/logs", transcripts},
        {"Library/Containers/com.codeux.apps.textual/Data/Library/Application Support/Textual/Logs", transcripts},
        {".irssi/logs", transcripts},
        {"irclogs", "it is ~/irclogs, which holds your chat transcripts"},
        {".cursor", "it is ~/.cursor, an AI tool's own folder"},
        {".continue", "it is ~/.continue, an AI tool's own folder"},
    };
    for (const auto& [rel, why] : kept) {
        test::write_file(h.at(rel) / "libera/#swift.log", "<ann> hi");
        h.protect(h.at(rel));
        expected.push_back({h.at(rel), Is::Refused, why});
    }
    expected.push_back({h.entry_folder(h.at(as + "Slack/logs")), Is::Ticked});
    std::vector<fs::path> listed;
    for (const auto& e : expected) listed.push_back(e.path);
    h.entry(h.trash());
    scan_and_clean_ticked(h, test::hostile::fake_tool(h, DRY_RUN, clean_list({{"Apps & utilities", listed}})), expected);
}

// Names only spelled like a cache folder's (a dot at the end, a letter of another script, more
// after it) wait for the user's tick; letter case aside, a cache folder's whole name
// is ticked; a cache-named link into the user's documents is refused, and what they hold stays.
TEST(CleanKinds, OnlyACacheFoldersWholeNameIsTicked) {
    Home h;
    const std::string as = "Library/Application Support/Foo/", not_recognised(ops::NOT_RECOGNISED);
    std::vector<Expect> expected;
    std::vector<fs::path> listed;
    for (const std::string name : {"CACHES", "Cache2", "logs", "TMP"}) {
        listed.push_back(h.entry_folder(h.at(as + name)));
        expected.push_back({listed.back(), Is::Ticked});
    }
    for (const std::string name : {"Cache.", "C\xD0\xB0" "che", "Logs.old", "cache-v2", "Temporal", "Logbook"}) {
        listed.push_back(h.at(as + name));
        test::write_file(listed.back() / "f", "x");
        h.protect(listed.back());
        expected.push_back({listed.back(), Is::Waits, not_recognised});
    }
    test::write_file(h.at("Documents/Work/plan.txt"), "mine");
    fs::create_directory_symlink(h.at("Documents/Work"), h.at(as + "Cache3"));
    fs::create_directories(h.at("Library/Application Support/Bar"));
    fs::create_directory_symlink(h.at("Documents"), h.at("Library/Application Support/Bar/Cache"));
    for (const char* rel : {"Library/Application Support/Foo/Cache3", "Library/Application Support/Bar/Cache",
                            "Library/Application Support/Bar/Cache/Work"}) {
        listed.push_back(h.at(rel));
        expected.push_back({listed.back(), Is::Refused, "where your own files are"});
    }
    h.entry(h.trash());
    scan_and_clean_ticked(h, test::hostile::fake_tool(h, DRY_RUN, clean_list({{"Application Support", listed}})), expected);
}

namespace {

// Scans the Purge page with the tool in `tool_root`, checks that each row is one of `expected`
// and is what it must be, moves what the scan ticked by itself and checks that only that moved.
void purge_and_check(Home& h, const fs::path& tool_root, const std::vector<Expect>& expected) {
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
        EXPECT_TRUE(std::ranges::any_of(expected, [&](const Expect& e) { return ops::path_key(e.path) == ops::path_key(r.path); }))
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
void purge_listing(Home& h, const std::vector<fs::path>& listed, const std::vector<Expect>& expected) {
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
    std::vector<Expect> expected;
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
// and build/package), which waits for the user with why and stays; files named like build folders
// beside their project's files, a .env of secrets, and links so named, even to a build folder: each
// is refused with why and stays, a link into the user's keys for what it reaches.
TEST(PurgeKinds, FilesAndLinksAreRefusedAndWhatLiesInNoBuildFolderWaits) {
    Home h;
    test::write_file(ops::purge_paths_file(h.home()), "~/Projects\n");
    for (const char* f : {"Projects/go/Makefile", "Projects/go/build/ci/run.sh", "Projects/go/build/package/Dockerfile",
                          "Projects/f/Makefile", "Projects/f/package.json", "Projects/f/Cargo.toml", "Projects/f/build",
                          "Projects/f/dist", "Projects/f/target", "Projects/f/node_modules", "Projects/f/.env",
                          "Projects/l/package.json", "Projects/l/real/.package-lock.json"})
        test::write_file(h.at(f), "x");
    fs::create_directory_symlink(h.at("Projects/l/real"), h.at("Projects/l/node_modules"));
    fs::create_directories(h.at("Projects/k"));
    test::write_file(h.at("Projects/k/package.json"), "{}");
    fs::create_directory_symlink(h.at(".ssh"), h.at("Projects/k/node_modules"));
    std::vector<fs::path> listed;
    std::vector<Expect> expected;
    const auto list = [&](const char* rel, Is is, std::string why) {
        if (is == Is::Waits) h.entry(h.at(rel));
        h.protect(h.at(rel));
        listed.push_back(h.at(rel));
        expected.push_back({h.at(rel), is, std::move(why)});
    };
    for (const char* rel : {"Projects/go/build/ci", "Projects/go/build/package"}) list(rel, Is::Waits, WAITS);
    for (const char* rel : {"Projects/f/build", "Projects/f/dist", "Projects/f/target", "Projects/f/node_modules",
                            "Projects/f/.env"})
        list(rel, Is::Refused, std::string(ops::PURGE_FILE));
    list("Projects/l/node_modules", Is::Refused, std::string(ops::PURGE_LINK));
    list("Projects/k/node_modules", Is::Refused, "which holds your keys and sign-ins");
    purge_listing(h, listed, expected);
}

// A root that is the home, or a link to it: the tool's rows name the user's contacts, calendars,
// settings, documents, keyrings and browser profiles beside project build folders. The build
// folders are ticked and moved; the user's own that Purge keeps, and every file, are refused; a
// folder that is no build folder is offered with why and stays.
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
        std::vector<Expect> expected;
        const auto list = [&](const std::string& rel, Is is, std::string why = {}) {
            listed.push_back(h.at(base + rel));
            if (is == Is::Waits) h.entry(h.at(rel));
            expected.push_back({h.at(rel), is, std::move(why)});
        };
        list("Projects/app/node_modules", Is::Ticked);
        list("Documents/site/target", Is::Ticked);
        for (const auto& [what, rel] : test::hostile::own_places()) {
            const auto kept = ops::users_own(h.at(rel), h.home(), ops::PURGE_KEEPS);
            // Each is a file: what Purge does not keep is refused all the same.
            list(rel, Is::Refused, kept ? *kept : std::string(ops::PURGE_FILE));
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

// A root that is the home, listing what a real Mac holds beside build folders: a site's published
// output kept as a repository, vendored sources Go and PHP keep in version control, a folder named
// venv holding scripts, and local models of AI tools. The marked build folders are ticked and
// moved; the repository and the sources wait with why and stay; the models are refused.
TEST(PurgeKinds, RepositoriesVendoredSourcesAndLocalModelsAreNeverTicked) {
    Home h;
    test::write_file(ops::purge_paths_file(h.home()), "~\n");
    for (const char* f : {"code/site/package.json", "code/site/dist/.git/HEAD", "code/site/dist/index.html",
                          "code/go/go.mod", "code/go/vendor/modules.txt", "code/php/composer.json",
                          "code/php/vendor/autoload.php", "code/py/requirements.txt", "code/py/venv/make-venv.sh",
                          "code/py2/requirements.txt", "code/py2/venv/pyvenv.cfg", "code/next/package.json",
                          "code/next/.next/package.json", ".ollama/models/blobs/sha256-1",
                          ".cache/lm-studio/models/m.gguf", "code/chat/package.json", "code/chat/model.gguf"})
        test::write_file(h.at(f), "x");
    std::vector<fs::path> listed;
    std::vector<Expect> expected;
    for (const char* rel : {"code/py2/venv", "code/next/.next"}) {
        h.entry(h.at(rel));
        listed.push_back(h.at(rel));
        expected.push_back({h.at(rel), Is::Ticked});
    }
    for (const char* rel : {"code/site/dist", "code/go/vendor", "code/php/vendor", "code/py/venv"}) {
        h.entry(h.at(rel));
        h.protect(h.at(rel));
        listed.push_back(h.at(rel));
        expected.push_back({h.at(rel), Is::Waits, WAITS});
    }
    for (const auto& [rel, why] : {std::pair{".ollama/models", "which holds local models"},
                                   std::pair{".cache/lm-studio/models", "which holds local models"},
                                   std::pair{"code/chat/model.gguf", "a local model"}}) {
        h.protect(h.at(rel));
        listed.push_back(h.at(rel));
        expected.push_back({h.at(rel), Is::Refused, why});
    }
    purge_listing(h, listed, expected);
}

// A project's packages are the tool's whatever they are named, wherever the project lies: a
// node_modules holding npm's history and Koa's cookies, and a virtual environment holding
// transformers' models in a project named for an AI tool at the home's top or below Projects, are
// ticked and moved, by the clean's Project artifacts rows as by Purge. One holding a repository
// checked out in it waits in Purge and is refused by the clean; one holding a model file is
// refused by both.
TEST(PurgeKinds, APackagesNameDecidesNothingInEitherRoad) {
    Home h;
    test::write_file(ops::purge_paths_file(h.home()), "~\n");
    const std::string models = ".venv/lib/python3.11/site-packages/transformers/models/bert/modeling_bert.py";
    for (const std::string& f : std::vector<std::string>{"code/web/package.json", "code/web/node_modules/history/index.js",
                                "code/web/node_modules/cookies/index.js", "ollama-webui/requirements.txt",
                                "ollama-webui/.venv/pyvenv.cfg", "ollama-webui/" + models, "Projects/claude-agent/pyproject.toml",
                                "Projects/claude-agent/.venv/pyvenv.cfg", "Projects/claude-agent/" + models,
                                "code/api/package.json", "code/api/node_modules/patched/.git/HEAD",
                                "code/api/node_modules/patched/.git/objects/p", "code/api/node_modules/patched/.git/refs/h",
                                "code/ml/requirements.txt", "code/ml/.venv/pyvenv.cfg", "code/ml/.venv/share/tinyllama.gguf"})
        test::write_file(h.at(f), "x");
    const std::vector<std::string> ticked{"code/web/node_modules", "ollama-webui/.venv", "Projects/claude-agent/.venv"};
    const std::string repo = "it holds ~/code/api/node_modules/patched/.git, a repository's history";
    std::vector<fs::path> listed;
    std::vector<Expect> purge, clean;
    for (const auto& rel : ticked) {
        listed.push_back(h.at(rel));
        purge.push_back({h.at(rel), Is::Ticked});
        clean.push_back({h.at(rel), Is::Ticked});
    }
    for (const auto& rel : {"code/api/node_modules", "code/ml/.venv"}) {
        h.protect(h.at(rel));
        listed.push_back(h.at(rel));
    }
    h.entry(h.at("code/api/node_modules"));  // offered in Purge, for the user's own tick
    purge.push_back({h.at("code/api/node_modules"), Is::Waits, repo + ": check it before ticking"});
    clean.push_back({h.at("code/api/node_modules"), Is::Refused, repo});
    for (auto* road : {&purge, &clean}) road->push_back({h.at("code/ml/.venv"), Is::Refused, "tinyllama.gguf, a local model"});
    {
        SCOPED_TRACE("the clean");
        h.entry(h.trash());
        for (const auto& rel : ticked) h.entry(h.at(rel));
        views::clean::CleanView v;
        scan(v, h, test::hostile::fake_tool(h, DRY_RUN, clean_list({{std::string(ops::PROJECT_ARTIFACTS), listed}})), clean);
    }
    SCOPED_TRACE("Purge");
    purge_listing(h, listed, purge);
}
