// What each road recognises as its own kind: tables of rows that must be offered beside rows that
// must be refused, each judged where it really lies.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "test_support.hpp"
#include "tovel/files.hpp"
#include "tovel/leftovers.hpp"
#include "tovel/ops/apps.hpp"
#include "tovel/ops/kinds.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/ops/scope.hpp"
#include "tovel/process.hpp"

using namespace tovel;
namespace fs = std::filesystem;

namespace {

// A folder holding one file, made below the home.
fs::path folder(const fs::path& home, const std::string& rel) {
    test::write_file(home / rel / "f", "x");
    return home / rel;
}

// What a row must come to: ticked (neither reason), offered and waiting for the user's tick, or
// refused; `why` is a part of the reason.
enum class Comes { Ticked, Unticked, Refused };
struct Expect {
    std::string rel;
    Comes comes;
    std::string why = {};
};

void expect_judged(const ops::Judged& j, Comes comes, const std::string& why) {
    switch (comes) {
        case Comes::Ticked:
            EXPECT_EQ(j.refused, std::nullopt);
            EXPECT_TRUE(j.preticked) << j.unticked.value_or("");
            EXPECT_FALSE(j.kind.empty());
            break;
        case Comes::Unticked:
            EXPECT_EQ(j.refused, std::nullopt);
            EXPECT_FALSE(j.preticked);
            ASSERT_TRUE(j.unticked);
            EXPECT_NE(j.unticked->find(why), std::string::npos) << *j.unticked;
            break;
        case Comes::Refused:
            ASSERT_TRUE(j.refused);
            EXPECT_NE(j.refused->find(why), std::string::npos) << *j.refused;
            break;
    }
}

// Five installed apps, com.installed.app among them.
leftovers::Installed five_apps() {
    return leftovers::Installed(
        std::set<std::string>{"com.installed.app", "org.one.a", "org.two.b", "org.three.c", "org.four.d"});
}

}  // namespace

// A cache folder's name counts only whole, letter case aside: never a word inside a longer name.
TEST(Kinds, CacheNamesCountOnlyWhole) {
    for (const char* name : {"Cache", "caches", "CODE CACHE", "GPUCache", "cache2", "shader-cache", ".dropbox.cache",
                             "htmlcache", "appcache", "depotcache", "Crash Reports", "Crashpad", "Logs", "log", "tmp",
                             "Temp", "Media Cache Files"})
        EXPECT_TRUE(ops::cache_name(name)) << name;
    for (const char* name : {"webcache", "Work Log", "Flight Log", "LogMeIn", "TmpDisk", "CacheGuard", "Temp Drafts",
                             "Temp Projects", "cache-of-my-thesis.docx", "app.log", "logs.txt", "Cache 2", ""})
        EXPECT_FALSE(ops::cache_name(name)) << name;
}

// The clean ticks every cache, log, temporary, package and firmware place the app names, the
// stand-in tool lists and apps ordinarily keep; leaves every other row that is no one's data to
// the user's tick, a folder or file merely named with the letters of a cache among them; and
// refuses the user's own data stores, their settings, what lies in an application, a repository's
// history and the system's own places, each with its reason.
TEST(Kinds, TheCleanTicksWhatATableRecognisesAndNoDataStore) {
    test::TempDir tmp;
    const fs::path home = tmp / "home";
    const std::string not_recognised(ops::NOT_RECOGNISED), shared(ops::SHARED_FOLDER);
    std::vector<Expect> cases;
    const auto ticked = [&](std::initializer_list<const char*> rels) {
        for (const char* rel : rels) cases.push_back({rel, Comes::Ticked});
    };
    ticked({
        // Developer caches and package caches.
        "Library/Developer/Xcode/DerivedData", "Library/Developer/Xcode/DerivedData/App-abcdef",
        "Library/Developer/Xcode/iOS DeviceSupport/17.0", "Library/Developer/Xcode/watchOS DeviceSupport/10.0",
        "Library/Developer/Xcode/tvOS DeviceSupport/17.0", "Library/Developer/Xcode/visionOS DeviceSupport/1.0",
        "Library/Developer/Xcode/Archives/2024-01-01", "Library/Developer/CoreSimulator/Caches/dyld",
        "Library/Developer/Xcode/UserData/Previews/Simulator Devices", "Library/Developer/Logs/big",
        "Library/Caches/com.apple.dt.Xcode", "Library/Caches/org.swift.swiftpm", "Library/Caches/CocoaPods",
        "Library/Caches/org.carthage.CarthageKit", ".npm/_cacache", "Library/Caches/Yarn", "Library/pnpm/store",
        ".bun/install/cache", "Library/Caches/pip", ".cache/uv", "Library/Caches/pypoetry", ".cargo/registry/cache",
        "Library/Caches/go-build", ".gradle/caches", ".m2/repository", "Library/Caches/JetBrains",
        "Library/Application Support/Code/Cache", "Library/Application Support/Code/CachedData",
        "Library/Application Support/Code/CachedExtensionVSIXs", "Library/Caches/Homebrew", "go/pkg/mod",
        "go/pkg/mod/cache/download", ".nuget/packages/newtonsoft.json", ".gradle/wrapper/dists/gradle-8.5-bin",
        ".cargo/registry/src/index.crates.io-6f17d22bba15001f", ".cargo/git/db/serde-1a2b", ".cargo/git/checkouts/serde-1a2b",
        ".rustup/downloads", ".conda/pkgs/numpy-1.26", "miniconda3/pkgs/python-3.12", ".ivy2/cache/org.scala-lang",
        // AI tools' caches, logs, temporary files and old versions.
        "Library/Caches/claude-cli-nodejs", ".claude/shell-snapshots", ".claude/todos", ".claude/statsig",
        "Library/Application Support/Claude/Cache", "Library/Application Support/Claude/Code Cache",
        "Library/Application Support/Claude/GPUCache", "Library/Logs/Claude", ".codex/log", ".codex/shell_snapshots",
        "Library/Application Support/Cursor/Cache", "Library/Application Support/Cursor/CachedData",
        "Library/Application Support/Cursor/logs", "Library/Caches/cursor-updater", "Library/Caches/copilot",
        "Library/Application Support/Windsurf/CachedData", "Library/Caches/com.openai.chat", ".ollama/logs",
        "Library/Caches/@deepseek-aidsh-desktop-updater", ".local/share/claude/versions/1.0.1",
        ".claude/local/versions/1.0.1", "Library/Caches/ms-playwright/chromium-1091", ".cache/puppeteer/chrome/mac-121",
        ".npm/_npx/4f6a", ".claude/plugins/cache/market/plugin/1.0.0",
        // The clean page's own row, and the stand-in tool's.
        "Library/Logs/DiagnosticReports", "Library/Logs/App", ".cache/thumbnails", "Library/Caches/com.example.app",
        ".cache/junk", "Library/Caches/Google", "Library/Caches/Firefox", "Library/Caches/com.apple.Safari",
        ".cache/mozilla", ".cache/google-chrome", ".cache/chromium", ".cache/pip", ".cache/go-build",
        // Ordinary caches apps keep, in their own folders, containers and group containers.
        "Library/Application Support/Google/Chrome/Default/Cache",
        "Library/Application Support/Google/Chrome/Default/Code Cache/js",
        "Library/Application Support/Google/Chrome/Default/GPUCache",
        "Library/Application Support/Google/Chrome/Default/Service Worker/CacheStorage",
        "Library/Application Support/Google/Chrome/Crash Reports", "Library/Application Support/Slack/Cache/Cache_Data",
        "Library/Application Support/Slack/logs", "Library/Application Support/Slack/Crashpad/completed",
        "Library/Containers/com.example.app/Data/Library/Caches/com.example.app",
        "Library/Containers/com.example.app/Data/Library/Logs", "Library/Containers/com.example.app/Data/tmp/upload",
        "Library/Group Containers/group.com.example/Library/Caches/x", "Library/Caches/Firefox/Profiles/x.default/cache2",
        "Library/Caches/Thunderbird/Profiles/x.default/cache2",
        "Library/Application Support/Steam/appcache", "Library/Application Support/Steam/htmlcache",
        "Library/Application Support/Steam/depotcache", "Library/Application Support/Adobe/Common/Media Cache Files",
        "Dropbox/.dropbox.cache", "Library/Application Support/Dropbox/.dropbox.cache",
        // A browser profile's own caches and crash reports.
        "Library/Application Support/Firefox/Profiles/x.default-release/shader-cache",
        "Library/Application Support/Firefox/Profiles/x.default-release/startupCache",
        "Library/Application Support/Firefox/Crash Reports/pending",
        // Firmware downloads and saved window state.
        "Library/iTunes/iPhone Software Updates", "Library/iTunes/iPad Software Updates/iPad_17.4.ipsw.d",
        "Library/iTunes/iPod Software Updates", "Library/iTunes/iPhone Software Updates/iPhone16,1_17.4_Restore.ipsw",
        // Named like an AI tool's store outside one: no one's models.
        "Library/Caches/com.example.ml/models",
        // Beside a tool's models and conversations and a chat client's transcripts, their caches and logs.
        "Library/Caches/nomic.ai/GPT4All", "Library/Logs/Adium 2.0", ".gemini/antigravity/Cache",
        "Library/Saved Application State/com.example.app.savedState",
    });
    const auto unticked = [&](std::initializer_list<const char*> rels) {
        for (const char* rel : rels) cases.push_back({rel, Comes::Unticked, not_recognised});
    };
    unticked({
        // A word in a longer name, a file by its own name or extension: no one's data, not recognised.
        "Library/Application Support/Work Log", "Library/Application Support/Flight Log/logbook.sqlite",
        "Library/Application Support/DiaryApp/Temp Drafts", "Library/Application Support/Temp Projects",
        "Library/Application Support/Thesis/cache-of-my-thesis.docx", "Library/Application Support/LogMeIn",
        "Library/Application Support/TmpDisk", "Library/Application Support/CacheGuard",
        "Library/Application Support/Foo/app.log", "Library/Application Support/Foo/data.db",
        "Library/Application Support/Foo/webcache/doc.txt", "Library/Application Support/MobileSync/Backup",
        "Library/Developer/Xcode/Projects",
        // Names in the home's visible folders say nothing.
        "Projects/webcache", "Projects/cache-experiments/thesis.tex", "Projects/app/logs", "Projects/tmp/thesis.docx",
        "tmp/scratch.txt", "Work/Temp/contract-final.pdf",
        // Beside a package cache, not in one; an AI tool's own files.
        "go/pkg", ".cargo/registry", ".claude/skills/big",
        // An app's container, outside the App leftovers section.
        "Library/Containers/com.example.gone",
    });
    const std::vector<Expect> refused{
        {"Library/Application Support/AddressBook/AddressBook-v22.abcddb", Comes::Refused, "which holds your contacts"},
        {"Library/Calendars/Home.calendar", Comes::Refused, "which holds your calendars"},
        {"Library/Safari/Bookmarks.plist", Comes::Refused, "which holds your browsing history and bookmarks"},
        {"Library/Safari/History.db", Comes::Refused, "which holds your browsing history and bookmarks"},
        {"Library/Group Containers/group.com.apple.notes/NoteStore.sqlite", Comes::Refused, "which holds your notes"},
        {"Library/Caches/Old Photos.photoslibrary/database", Comes::Refused, "a photo library"},
        {"Pictures/Photos Library.photoslibrary", Comes::Refused, "where your own files are"},
        {"Library/Containers/com.example.editor/Data/Documents/draft.txt", Comes::Refused,
         "where an app keeps your documents"},
        {"Library/Group Containers/group.com.example.diary/Data/Documents/Temp", Comes::Refused,
         "where an app keeps your documents"},
        {"Library/Group Containers/ABCDE12345.com.example.notes/Documents/Temp", Comes::Refused,
         "where an app keeps your documents"},
        {"Library/Application Support/Google/Chrome/Default/Login Data", Comes::Refused, "a browser's sign-ins"},
        {"Library/Application Support/Google/Chrome/Default/Login Data-journal", Comes::Refused, "a browser's sign-ins"},
        {"Library/Application Support/Google/Chrome/Default/Cookies", Comes::Refused, "a browser's sign-ins"},
        {"Library/Application Support/Google/Chrome/Default/Web Data", Comes::Refused, "a browser's sign-ins"},
        {"Library/Application Support/Google/Chrome/Default/History", Comes::Refused, "a browser's history"},
        {"Library/Application Support/Google/Chrome/Default/Bookmarks", Comes::Refused, "a browser's bookmarks"},
        {"Library/Application Support/Google/Chrome/Default/Local Extension Settings/nkbihfbeog/000003.log",
         Comes::Refused, "a browser extension's data"},
        {"Library/Application Support/Google/Chrome/Default/Session Storage/000004.log", Comes::Refused,
         "a browser's sign-ins"},
        {"Library/Application Support/Firefox/Profiles/x.default/key4.db", Comes::Refused,
         "which holds your browser profiles"},
        {"Library/Application Support/Firefox/Profiles/x.default/storage/default/https+++example.com/idb",
         Comes::Refused, "which holds your browser profiles"},
        {".mozilla/firefox/x.default/cookies.sqlite", Comes::Refused, "which holds your browser profiles"},
        {".password-store/mail.gpg", Comes::Refused, "which holds your passwords"},
        {".local/share/keyrings/login.keyring", Comes::Refused, "which holds your keyrings"},
        {".aws/credentials", Comes::Refused, "which holds your credentials"},
        {".kube/config", Comes::Refused, "which holds your credentials"},
        {".docker/config.json", Comes::Refused, "which holds your credentials"},
        {".config/gh/hosts.yml", Comes::Refused, "which holds your credentials"},
        {"Library/Application Support/Foo/.netrc", Comes::Refused, "which holds credentials"},
        {".config/someapp/settings.json", Comes::Refused, "which holds your settings"},
        {"Library/Preferences/com.example.app.plist", Comes::Refused, "which holds your settings"},
        {"Library/Containers/com.example.app/Data/Library/Preferences/com.example.app.plist", Comes::Refused,
         "which holds settings"},
        {".thunderbird/x.default/Mail", Comes::Refused, "which holds your mail"},
        {".electrum/wallets/default_wallet", Comes::Refused, "which holds your wallets"},
        {"Library/Application Support/Bitcoin/wallets", Comes::Refused, "which holds your wallets"},
        {"Library/Keychains/login.keychain-db", Comes::Refused, "which holds your keys and sign-ins"},
        // A repository's history, and local models and conversations, wherever they lie.
        {".dotfiles/.git/logs/HEAD", Comes::Refused, "it is in ~/.dotfiles/.git, a repository's history"},
        {"Library/Caches/com.example.vcs/repo/.git", Comes::Refused, "a repository's history"},
        {".lmstudio/models/lmstudio-community", Comes::Refused, "which holds local models"},
        {"jan/models/llama3-8b", Comes::Refused, "it is in ~/jan/models, which holds local models"},
        {"Library/Application Support/LM Studio/conversations/1.json", Comes::Refused, "which holds conversations"},
        {".cache/lm-studio/conversations/1.json", Comes::Refused, "which holds conversations"},
        {"Library/Caches/com.example.ai/model.gguf", Comes::Refused, "a local model"},
        {".claude/projects/-Users-me-app", Comes::Refused, "which holds your conversations"},
        {".codex/sessions/2025", Comes::Refused, "which holds your conversations"},
        {".gemini/tmp", Comes::Refused, "it is ~/.gemini/tmp, which holds your conversations"},
        {".gemini/tmp/9f86d081884c7d65/chats", Comes::Refused, "which holds your conversations"},
        {"Library/Caches/llama.cpp", Comes::Refused, "it is ~/Library/Caches/llama.cpp, which holds your local models"},
        {"Library/Caches/llama.cpp/tinyllama-1.1b-chat.bin", Comes::Refused, "which holds your local models"},
        {".cache/llama.cpp/ggml-org_gemma-3-1b-it-GGUF", Comes::Refused, "which holds your local models"},
        {"Library/Application Support/nomic.ai/GPT4All/gpt4all-6f1c.chat", Comes::Refused,
         "which holds your local models and conversations"},
        {".local/share/nomic.ai/GPT4All/ggml-gpt4all-j-v1.3-groovy.bin", Comes::Refused,
         "which holds your local models and conversations"},
        // A chat client's transcripts and an editor's unsaved edits, though named for logs or tmp.
        {"Library/Application Support/Adium 2.0/Users/Default/Logs", Comes::Refused, "which holds chat transcripts"},
        {".purple/logs/jabber", Comes::Refused, "it is in ~/.purple/logs, which holds chat transcripts"},
        {".local/share/weechat/logs", Comes::Refused, "which holds chat transcripts"},
        {".weechat/logs", Comes::Refused, "which holds chat transcripts"},
        {".vim/tmp", Comes::Refused, "it is ~/.vim/tmp, which holds an editor's unsaved edits"},
        {".vim/swap", Comes::Refused, "which holds an editor's unsaved edits"},
        {".vim/undo", Comes::Refused, "which holds an editor's unsaved edits"},
        {".local/state/nvim/swap", Comes::Refused, "which holds an editor's unsaved edits"},
        // A data store inside a cache folder is still one.
        {"Library/Caches/com.example.cookies/Cookies", Comes::Refused, "a browser's sign-ins"},
        {".cache/tool/keyrings", Comes::Refused, "which holds keyrings"},
        {".cache/tool/wallet.dat", Comes::Refused, "a wallet"},
        // What lies in an application.
        {"Applications/Foo.app/Contents/Resources/cache", Comes::Refused, "it is in ~/Applications/Foo.app, an application"},
        {"Library/Application Support/Foo/Foo.app/Contents/cache", Comes::Refused, "an application"},
        // The places themselves.
        {"Library/Caches", Comes::Refused, shared},
        {".cache", Comes::Refused, shared},
        {".npm", Comes::Refused, shared},
        {"Library/Saved Application State", Comes::Refused, shared},
        {"go", Comes::Refused, shared},
    };
    cases.insert(cases.end(), refused.begin(), refused.end());
    // A Time Machine backup on another disk, by what it is.
    const fs::path disk = tmp / "disk";
    for (const auto& c : cases) folder(home, c.rel);
    folder(disk, "Backups.backupdb/Mac/2024-01-01-101010.inProgress");
    // A file where a row is one: judged as the file.
    for (const char* file : {"Library/Application Support/Thesis/cache-of-my-thesis.docx",
                             "Library/iTunes/iPhone Software Updates/iPhone16,1_17.4_Restore.ipsw",
                             "Library/Application Support/Foo/app.log", "Library/Caches/com.example.ai/model.gguf",
                             "Library/Caches/llama.cpp/tinyllama-1.1b-chat.bin",
                             "Library/Application Support/nomic.ai/GPT4All/gpt4all-6f1c.chat",
                             ".local/share/nomic.ai/GPT4All/ggml-gpt4all-j-v1.3-groovy.bin"}) {
        fs::remove_all(home / file);
        test::write_file(home / file, "mine");
    }
    const ops::CleanTables tables(home);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel);
        expect_judged(ops::judge_clean(home / c.rel, home, tables), c.comes, c.why);
    }
    expect_judged(ops::judge_clean(disk / "Backups.backupdb/Mac/2024-01-01-101010.inProgress", home, tables),
                  Comes::Refused, "which holds Time Machine backups");
    // The system's own, judged by the spelling the list gives where this system has none: what
    // lies in its cache, log and temporary places is the clean's, never the place itself.
    for (const char* system : {"/System/Volumes/Data/private/var/folders/zz/xy/C/com.example.app", "/private/tmp/x",
                               "/Library/Caches/com.apple.x", "/Library/Logs/DiagnosticReports/x.crash",
                               "/private/var/log/install.log", "/var/tmp/x"}) {
        SCOPED_TRACE(system);
        EXPECT_TRUE(ops::cache_kind(ops::spelled_of(system), {ops::volume_key("/Users/ann")}));
    }
    // A home that holds none of them (the test's own lies in the system's temporary folder).
    const fs::path ann = "/Users/ann";
    const ops::CleanTables anns(ann);
    const struct {
        const char* path;
        const char* why;
    } system[] = {
        {"/tmp", "it is /tmp, one of the system's own folders"},
        {"/private/tmp", "it is /private/tmp, one of the system's own folders"},
        {"/var/log", "it is /var/log, one of the system's own folders"},
        {"/private/var/log", "it is /private/var/log, one of the system's own folders"},
        {"/var/tmp", "it is /var/tmp, one of the system's own folders"},
        {"/var/cache", "it is /var/cache, one of the system's own folders"},
        {"/private/var/folders", "it is /private/var/folders, one of the system's own folders"},
        {"/var/folders/zz/xy/C", "it is /var/folders/zz/xy/C, one of the system's own folders"},
        {"/var/folders/zz", "it is /var/folders/zz, one of the system's own folders"},
        {"/private/var", "it is /private/var, one of the system's own folders"},
        {"/usr/local/lib/x", "it is in /usr, which belongs to the system"},
        {"/System/Library/Caches/com.apple.x", "it is in /System, which belongs to the system"},
        {"/Library/Caches", shared.c_str()},
        {"/Library/Preferences/com.apple.x.plist", "it is in /Library/Preferences, which holds the system's settings"},
        {"/Library/Keychains/System.keychain", "it is in /Library/Keychains, which holds the system's keychains"},
        {"/Applications/X.app/Contents/tmp/x", ""},
    };
    for (const auto& c : system) {
        SCOPED_TRACE(c.path);
        expect_judged(ops::judge_clean(c.path, ann, anns), Comes::Refused, c.why);
    }
}

// Dropbox's cache is known by its place: in the home's Dropbox folder, and in the one Dropbox keeps
// in CloudStorage (one per account), where the files beside it stay the user's cloud documents, as
// does a folder so named anywhere else there, or one that leads into them.
TEST(Kinds, DropboxsCacheIsKnownByItsPlaceAmongCloudDocuments) {
    test::TempDir tmp;
    const fs::path home = tmp / "home", cloud = home / "Library/CloudStorage";
    test::write_file(cloud / "Dropbox/Documents/report.docx", "mine");
    fs::create_directories(cloud / "Dropbox-Link");
    fs::create_directory_symlink(cloud / "Dropbox/Documents", cloud / "Dropbox-Link/.dropbox.cache");
    const std::vector<Expect> cases{
        {"Dropbox/.dropbox.cache", Comes::Ticked},
        {"Library/CloudStorage/Dropbox/.dropbox.cache", Comes::Ticked},
        {"Library/CloudStorage/Dropbox/.dropbox.cache/cache/3f", Comes::Ticked},
        {"Library/CloudStorage/Dropbox-Acme Inc/.dropbox.cache", Comes::Ticked},
        {"Library/CloudStorage/Dropbox", Comes::Refused, "it is in ~/Library/CloudStorage, where your cloud documents are"},
        {"Library/CloudStorage/Dropbox/Documents", Comes::Refused, "where your cloud documents are"},
        {"Library/CloudStorage/Dropbox/Projects/.dropbox.cache", Comes::Refused, "where your cloud documents are"},
        {"Library/CloudStorage/Dropbox-/.dropbox.cache", Comes::Refused, "where your cloud documents are"},
        {"Library/CloudStorage/DropboxBackup/.dropbox.cache", Comes::Refused, "where your cloud documents are"},
        {"Library/CloudStorage/GoogleDrive-me@example.com/.dropbox.cache", Comes::Refused,
         "where your cloud documents are"},
        {"Library/CloudStorage/Dropbox-Link/.dropbox.cache", Comes::Refused, "where your cloud documents are"},
    };
    for (const auto& c : cases)
        if (!fs::exists(home / c.rel)) folder(home, c.rel);
    const ops::CleanTables tables(home);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel);
        expect_judged(ops::judge_clean(home / c.rel, home, tables), c.comes, c.why);
    }
}

// An AI tool's name counts only whole, and only where an AI tool's own folder lies: what a
// folder of another name keeps as "models" or "conversations" is its own cache's, and the home's
// own name says nothing.
TEST(Kinds, AnAIToolsNameCountsOnlyWhole) {
    test::TempDir tmp;
    const fs::path home = tmp / "claude";
    const struct {
        std::string rel;
        const char* holds;
        Comes comes;
        std::string why = {};
    } cases[] = {
        {"Library/Caches/com.january.planner", "models/Planner.momd", Comes::Ticked},
        {".cache/django", "models/0001.pyc", Comes::Ticked},
        {"Library/Caches/Cursory", "conversations/1.json", Comes::Ticked},
        {"Library/Caches/Geminids", "conversations/1.json", Comes::Ticked},
        {"Library/Caches/com.example.app", "models/m.bin", Comes::Ticked},
        {"Library/Caches/Jan", "models/m.bin", Comes::Refused, "it holds ~/Library/Caches/Jan/models, which holds local models"},
        {"Library/Caches/com.anthropic.claudefordesktop", "conversations/1.json", Comes::Refused, "which holds conversations"},
        {".cache/lm-studio", "models/m.bin", Comes::Refused, "which holds local models"},
        {"Library/Caches/ai.elementlabs.lmstudio", "models/m.bin", Comes::Refused, "which holds local models"},
    };
    for (const auto& c : cases) test::write_file(home / c.rel / c.holds, "x");
    const ops::CleanTables tables(home);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel);
        expect_judged(ops::judge_clean(home / c.rel, home, tables), c.comes, c.why);
    }
    const auto homes = ops::homes_of(home);
    const std::pair<std::string, bool> places[] = {
        {".claude/shell-snapshots", true}, {"Library/Application Support/LM Studio/Cache", true},
        {"Library/Caches/com.openai.chat", true}, {".local/share/claude/versions", true},
        {".config/github-copilot", true}, {"Library/Caches/com.january.planner", false}, {"Library/Caches/Cursory", false},
        {"Projects/claude/node_modules", false}, {"Library/Caches", false}, {"", false},
    };
    for (const auto& [rel, ai] : places) EXPECT_EQ(ops::in_ai_tool(ops::spelled_of(home / rel), homes), ai) << rel;
}

// A row that holds one of the user's own stores, an application or another user's home is never
// taken whole: looked for inside it where it really is, links never followed. An empty store
// keeps nothing.
TEST(Kinds, ARowHoldingTheUsersOwnIsNeverTakenWhole) {
    test::TempDir tmp;
    const fs::path home = tmp / "home";
    const auto file = [&](const std::string& rel) { test::write_file(home / rel, "mine"); };
    for (const char* f : {".cache/lm-studio/models/lmstudio-community/m.gguf", ".cache/lm-studio/conversations/1.json",
                          ".cache/tool/x/Local Extension Settings/abc/000003.log", "Library/Caches/com.example.web/WebKit/IndexedDB/x",
                          "Library/Caches/com.example.inst/Foo.app/Contents/Info.plist", "Library/Caches/com.example.repo/src/.git/HEAD",
                          "Library/Caches/com.example.link/blob", "Documents/letter.txt",
                          ".cache/worktree/src/main.c", ".cache/big/a/b/c/d",
                          "go/pkg/mod/github.com/openai/openai-go@v1.0.0/conversations/list.go",
                          "go/pkg/mod/github.com/acme/api@v1.2.0/models/user.go"})
        file(f);
    file(".cache/worktree/.git");  // a worktree's link to its repository
    fs::create_directories(home / "Library/Caches/com.example.ok/IndexedDB");
    fs::create_directory_symlink(home / "Documents", home / "Library/Caches/com.example.link/docs");
    const struct {
        const char* rel;
        std::optional<std::string> why;  // none: ticked
    } cases[] = {
        {".cache/lm-studio", "it holds ~/.cache/lm-studio/"},
        {".cache/tool", "it holds ~/.cache/tool/x/Local Extension Settings, a browser extension's data"},
        {"Library/Caches/com.example.web", "it holds ~/Library/Caches/com.example.web/WebKit/IndexedDB"},
        {"Library/Caches/com.example.inst", "it holds ~/Library/Caches/com.example.inst/Foo.app, an application"},
        {"Library/Caches/com.example.repo", "it holds ~/Library/Caches/com.example.repo/src/.git, a repository's history"},
        {".cache/worktree", "it holds ~/.cache/worktree/.git, a repository's history"},
        {"Library/Caches/com.example.ok", std::nullopt},
        // A package's code of an AI tool's names is no one's models or conversations.
        {"go/pkg/mod", std::nullopt},
        {"Library/Caches/com.example.link", std::nullopt},
    };
    const ops::CleanTables tables(home);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel);
        const auto j = ops::judge_clean(home / c.rel, home, tables);
        if (c.why) {
            ASSERT_TRUE(j.refused);
            EXPECT_TRUE(j.refused->starts_with(*c.why)) << *j.refused;
        } else {
            EXPECT_EQ(j.refused, std::nullopt);
            EXPECT_TRUE(j.preticked);
        }
    }
    // The look goes as far as the row holds, ended only by the scan's Stop: a look stopped before
    // it read it all says so, and the row waits for the user's tick.
    std::stop_source stop;
    stop.request_stop();
    {
        const proc::StopScope stopped(stop.get_token());
        expect_judged(ops::judge_clean(home / ".cache/big", home, tables), Comes::Unticked, ops::HELD_LOOK_UNFINISHED);
    }
    expect_judged(ops::judge_clean(home / ".cache/big", home, tables), Comes::Ticked, {});
    // What another volume inside holds is never entered nor taken with the row.
    const fs::path mnt = home / "Library/Caches/com.example.mnt/disk";
    fs::create_directories(mnt);
    auto mounted = test::ScopedMount::tmpfs(mnt);
    if (!mounted.made()) GTEST_SKIP() << "the system refused a mount";
    test::write_file(mnt / "models/m.gguf", "theirs");
    EXPECT_EQ(ops::judge_clean(home / "Library/Caches/com.example.mnt", home, tables).refused, std::nullopt);
}

// The section a row came from reaches its judgement: a Project artifacts row is a project's build
// folder; an App leftovers row is an app's entry that no installed app owns, where the installed
// apps can be read, its settings going with it, and an installed app's entry is refused even where
// they cannot all be; anything else is judged as every row is.
TEST(Kinds, TheSectionReachesTheJudgement) {
    test::TempDir tmp;
    const fs::path home = tmp / "home";
    const auto dir = [&](const std::string& rel) { folder(home, rel); };
    const auto file = [&](const std::string& rel) { test::write_file(home / rel, "x"); };
    for (const char* f : {"Projects/web/package.json", "Projects/rs/Cargo.toml", "Projects/rs/target/CACHEDIR.TAG",
                          "Library/LaunchAgents/com.gone.app.plist",
                          "Library/Preferences/com.gone.app.plist", "Library/Preferences/com.installed.app.plist",
                          "Library/Cookies/com.gone.app.binarycookies", "Library/Containers/com.gone.docs/Data/Documents/letter.txt",
                          "Projects/fork/package.json", "Projects/fork/node_modules/forked/.git/HEAD",
                          "Library/Application Support/com.gone.notes/notes.git/HEAD"})
        file(f);
    for (const char* d : {"Projects/web/node_modules/left-pad", "Projects/rs/target/debug", "Projects/photos/build",
                          "Library/Application Support/com.gone.app", "Library/Containers/com.gone.app/Data/Library/Caches",
                          "Library/Group Containers/ABCDE12345.group.com.gone.app/Library",
                          "Library/Saved Application State/com.gone.app.savedState", "Library/Application Scripts/com.gone.app",
                          "Library/HTTPStorages/com.gone.app", "Library/WebKit/com.gone.app/WebsiteData",
                          "Library/Caches/com.gone.app", "Library/Logs/com.gone.app", "Library/Caches/com.installed.app.helper",
                          "Library/Application Support/com.installed.other", "Library/Application Support/GoneApp",
                          "Library/Logs/GoneApp", "Library/Application Support/com.gone",
                          "Library/Application Support/com.gone.notes/notes.git/objects/pack",
                          "Library/Application Support/com.gone.notes/notes.git/refs/heads"})
        dir(d);
    fs::create_directories(home / "Library/Containers/com.gone.app/Data/Documents");
    const std::string artifacts(ops::PROJECT_ARTIFACTS), leftovers(ops::APP_LEFTOVERS), not_recognised(ops::NOT_RECOGNISED);
    const std::string gone(ops::LEFT_BY_A_GONE_APP), unread(ops::APPS_UNREAD);
    const struct {
        std::string rel;
        std::string section;
        Comes readable;  // with the installed apps read
        std::string why;
        Comes unreadable;  // when they cannot be
    } cases[] = {
        {"Projects/web/node_modules", artifacts, Comes::Ticked, "", Comes::Ticked},
        {"Projects/web/node_modules/left-pad", artifacts, Comes::Ticked, "", Comes::Ticked},
        {"Projects/rs/target", artifacts, Comes::Ticked, "", Comes::Ticked},
        {"Projects/photos/build", artifacts, Comes::Unticked, not_recognised, Comes::Unticked},
        {"Projects/fork/node_modules/forked", artifacts, Comes::Refused, "a repository's history", Comes::Refused},
        {"Projects/web/node_modules", "Large files", Comes::Unticked, not_recognised, Comes::Unticked},
        {"Library/Application Support/com.gone.app", leftovers, Comes::Ticked, "", Comes::Unticked},
        {"Library/Containers/com.gone.app", leftovers, Comes::Ticked, "", Comes::Unticked},
        {"Library/Group Containers/ABCDE12345.group.com.gone.app", leftovers, Comes::Ticked, "", Comes::Unticked},
        {"Library/Saved Application State/com.gone.app.savedState", leftovers, Comes::Ticked, "", Comes::Unticked},
        {"Library/Application Scripts/com.gone.app", leftovers, Comes::Ticked, "", Comes::Unticked},
        {"Library/HTTPStorages/com.gone.app", leftovers, Comes::Ticked, "", Comes::Unticked},
        {"Library/WebKit/com.gone.app", leftovers, Comes::Ticked, "", Comes::Unticked},
        {"Library/LaunchAgents/com.gone.app.plist", leftovers, Comes::Ticked, "", Comes::Unticked},
        {"Library/Preferences/com.gone.app.plist", leftovers, Comes::Ticked, "", Comes::Unticked},
        {"Library/Caches/com.gone.app", leftovers, Comes::Ticked, "", Comes::Unticked},
        {"Library/Logs/com.gone.app", leftovers, Comes::Ticked, "", Comes::Unticked},
        // A known owner refuses its entries however partial the set is.
        {"Library/Preferences/com.installed.app.plist", leftovers, Comes::Refused,
         "it belongs to com.installed.app, which is installed", Comes::Refused},
        {"Library/Caches/com.installed.app.helper", leftovers, Comes::Refused,
         "it belongs to com.installed.app, which is installed", Comes::Refused},
        {"Library/Application Support/com.installed.other", leftovers, Comes::Refused,
         "it belongs to com.installed, whose com.installed.app is installed", Comes::Refused},
        // The user's own go nowhere, whoever is installed.
        {"Library/Cookies/com.gone.app.binarycookies", leftovers, Comes::Refused, "keys and sign-ins", Comes::Refused},
        {"Library/Containers/com.gone.docs", leftovers, Comes::Refused, "where an app keeps your documents", Comes::Refused},
        {"Library/Application Support/com.gone.notes", leftovers, Comes::Refused,
         "it holds ~/Library/Application Support/com.gone.notes/notes.git, a repository's history", Comes::Refused},
        // No app's identifier: judged as every row is.
        {"Library/Application Support/GoneApp", leftovers, Comes::Unticked, not_recognised, Comes::Unticked},
        {"Library/Application Support/com.gone", leftovers, Comes::Unticked, not_recognised, Comes::Unticked},
        {"Library/Logs/GoneApp", leftovers, Comes::Ticked, "", Comes::Ticked},
        // Outside App leftovers an app's settings stay.
        {"Library/Preferences/com.gone.app.plist", "App caches", Comes::Refused, "which holds your settings", Comes::Refused},
    };
    int reads = 0;
    const ops::CleanTables readable(home, [&] {
        ++reads;
        return five_apps();
    });
    leftovers::Installed failed = five_apps();
    failed.spotlight_failed = "mdfind exited with status 1";
    const ops::CleanTables unreadable(home, [&] { return failed; });
    const ops::CleanTables too_few(home, [] { return leftovers::Installed(std::set<std::string>{"com.installed.app"}); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel + " (" + c.section + ")");
        const auto j = ops::judge_clean(home / c.rel, home, readable, c.section);
        expect_judged(j, c.readable, c.why);
        for (const auto* tables : {&unreadable, &too_few})
            expect_judged(ops::judge_clean(home / c.rel, home, *tables, c.section), c.unreadable,
                          c.unreadable == Comes::Unticked && c.readable != Comes::Unticked ? unread : c.why);
    }
    EXPECT_EQ(ops::judge_clean(home / "Library/Caches/com.gone.app", home, readable, leftovers).kind, gone);
    // The installed apps are read once for every row of a clean, and only when a row asks.
    EXPECT_EQ(reads, 1);
    const ops::CleanTables unasked(home, [&] {
        ++reads;
        return five_apps();
    });
    ops::judge_clean(home / "Library/Caches/com.gone.app", home, unasked, "App caches");
    EXPECT_EQ(reads, 1);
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
    EXPECT_EQ(ops::users_own(tmp / "Caches/keyrings/other/f", home, ops::USERS_FILES), std::nullopt);
    EXPECT_TRUE(ops::users_own(tmp / "Caches/keyrings/other/keyrings/f", home, ops::USERS_FILES));
    test::write_file(tmp / "Caches/keyrings/other/f", "x");
    const auto j = ops::judge_clean(tmp / "Caches/keyrings/other/f", home);
    EXPECT_EQ(j.refused, std::nullopt);
    EXPECT_EQ(j.unticked, std::string(ops::NOT_RECOGNISED));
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
// wherever the root lies; leaves any other folder inside a root, with its reason, to the user's
// own tick; and never offers a file, what lies outside every root, the user's data stores or
// secrets, even under a root that is the home.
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
                    "Projects/files/Makefile", "Projects/files/build", "Projects/files/package.json", "Projects/files/.env",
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
    const std::string waits(ops::NOT_A_KNOWN_BUILD_FOLDER), outside(ops::OUTSIDE_PURGE_ROOTS),
        file(ops::PURGE_FILE);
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
        // A file is no folder, whatever it is named: a build script beside a Makefile, a .env.
        {"Projects/web/package.json", roots, Is::Refused, file},
        {"Projects/files/build", roots, Is::Refused, file},
        {"Projects/files/node_modules", roots, Is::Refused, file},
        {"Projects/files/dist", roots, Is::Refused, file},
        {"Projects/files/target", roots, Is::Refused, file},
        {"Projects/files/.env", roots, Is::Refused, file},
        // Outside every root, though a build folder.
        {"Library/Mobile Documents/com~apple~CloudDocs/other/node_modules", roots, Is::Refused,
         "where your cloud documents are"},
        {"Projects/web/node_modules", documents, Is::Refused, outside},
        // A root that is the home ticks build folders only, and never offers the user's own.
        {"Projects/web/node_modules", whole_home, Is::Ticked},
        {"Documents/site/node_modules", whole_home, Is::Ticked},
        {"Documents/taxes.pdf", whole_home, Is::Refused, file},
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

// The project folders a real Mac holds, each under a Purge root: a build folder its tool always
// marks is ticked; a folder people also write by hand (tracked sources, docs, a repository), or
// one whose tool leaves no mark, waits for the user's tick; the user's own is never offered.
TEST(Kinds, PurgeClassesEveryKindOfProjectFolder) {
    test::TempDir tmp;
    const fs::path home = tmp / "home";
    const std::string waits(ops::NOT_A_KNOWN_BUILD_FOLDER);
    const struct {
        std::string rel;                // the row, below its own project holder in ~/Projects
        std::vector<std::string> made;  // below the project, the row's first folder
        Comes comes;
        std::string why = {};
    } cases[] = {
        // Web projects.
        {"next/.next", {"package.json", ".next/package.json", ".next/cache/"}, Comes::Ticked},
        {"nuxt/.nuxt", {"package.json", ".nuxt/dist/"}, Comes::Ticked},
        {"parcel/.parcel-cache", {"package.json", ".parcel-cache/data.mdb"}, Comes::Ticked},
        {"ng/.angular", {"angular.json", ".angular/cache/"}, Comes::Ticked},
        {"old/bower_components", {"bower.json", "bower_components/jquery/"}, Comes::Ticked},
        {"elm/elm-stuff", {"elm.json", "elm-stuff/0.19.1/"}, Comes::Ticked},
        {"web/coverage", {"package.json", "coverage/lcov.info"}, Comes::Unticked, waits},
        {"web/out", {"package.json", "out/index.html"}, Comes::Unticked, waits},
        {"rn/.expo", {"package.json", ".expo/devices.json"}, Comes::Unticked, waits},
        // A gh-pages worktree checked out as the build output is a repository, whatever marks it.
        {"site/dist", {"package.json", "dist/.git", "dist/index.html"}, Comes::Unticked, waits},
        {"xc/build", {"App.xcodeproj/", "build/XCBuildData/", "build/.git/HEAD"}, Comes::Unticked, waits},
        {"pk/node_modules", {"package.json", "node_modules/.package-lock.json", "node_modules/.git/HEAD"},
         Comes::Unticked, waits},
        // A package cloned into node_modules to patch it is a checkout; the packages beside are not.
        {"fork/node_modules/lib", {"package.json", "node_modules/.package-lock.json", "node_modules/lib/.git/HEAD"},
         Comes::Unticked, waits},
        {"fork2/node_modules/lib/src", {"package.json", "node_modules/.package-lock.json", "node_modules/lib/.git",
                                        "node_modules/lib/src/"},
         Comes::Unticked, waits},
        {"fork3/node_modules/lib/.git", {"package.json", "node_modules/.package-lock.json", "node_modules/lib/.git/"},
         Comes::Unticked, waits},
        {"fork4/node_modules/react", {"package.json", "node_modules/.package-lock.json", "node_modules/react/"},
         Comes::Ticked},
        // Python.
        {"py/__pycache__", {"app.py", "__pycache__/app.cpython-312.pyc"}, Comes::Ticked},
        {"py/.pytest_cache", {"pyproject.toml", ".pytest_cache/CACHEDIR.TAG"}, Comes::Ticked},
        {"py/.mypy_cache", {"pyproject.toml", ".mypy_cache/CACHEDIR.TAG"}, Comes::Ticked},
        {"py/.tox", {"tox.ini", ".tox/py312/"}, Comes::Ticked},
        {"py/.venv", {"pyproject.toml", ".venv/pyvenv.cfg", ".venv/lib/"}, Comes::Ticked},
        {"py2/venv", {"requirements.txt", "venv/pyvenv.cfg", "venv/bin/"}, Comes::Ticked},
        // A folder named venv with no environment's own file: the project's scripts about one.
        {"py3/venv", {"requirements.txt", "venv/make-venv.sh", "venv/README.md"}, Comes::Unticked, waits},
        {"docs/_build", {"conf.py", "Makefile", "_build/html/"}, Comes::Unticked, waits},
        // Go and PHP keep their vendored packages in version control.
        {"go/vendor", {"go.mod", "vendor/modules.txt", "vendor/github.com/"}, Comes::Unticked, waits},
        {"php/vendor", {"composer.json", "composer.lock", "vendor/autoload.php"}, Comes::Unticked, waits},
        // Apple platforms.
        {"ios/Pods", {"Podfile", "Pods/Manifest.lock"}, Comes::Ticked},
        {"mac/DerivedData", {"Mac.xcodeproj/", "DerivedData/Mac-abc/"}, Comes::Ticked},
        {"swift/.build", {"Package.swift", ".build/debug/"}, Comes::Ticked},
        {"xc2/build", {"App.xcodeproj/", "build/Release/"}, Comes::Unticked, waits},
        // JVM, Android, .NET.
        {"hand/target", {"pom.xml", "target/Main.java", "target/notes.txt"}, Comes::Unticked, waits},
        {"droid/.gradle", {"settings.gradle.kts", ".gradle/8.5/"}, Comes::Ticked},
        {"droid/app/.cxx", {"app/build.gradle.kts", "app/.cxx/Debug/"}, Comes::Ticked},
        {"net/obj", {"App.csproj", "obj/project.assets.json"}, Comes::Ticked},
        // Elixir, Zig, Dart, Terraform.
        {"ex/_build", {"mix.exs", "_build/dev/"}, Comes::Ticked},
        {"zig/.zig-cache", {"build.zig", ".zig-cache/o/"}, Comes::Ticked},
        {"zig/zig-out", {"build.zig", "zig-out/bin/"}, Comes::Ticked},
        {"flutter/.dart_tool", {"pubspec.yaml", ".dart_tool/package_config.json"}, Comes::Ticked},
        {"tf/.terraform", {"main.tf", ".terraform/providers/"}, Comes::Unticked, waits},
        // CMake, in source and out.
        {"c/cmake-build-release", {"CMakeLists.txt", "cmake-build-release/CMakeCache.txt"}, Comes::Ticked},
        {"c2/build", {"CMakeLists.txt", "build/CMakeCache.txt", "build/.git/"}, Comes::Unticked, waits},
        {"xc3/build", {"App.xcodeproj/", "build/XCBuildData/", "build/Release/App.app/Contents/Info.plist"}, Comes::Ticked},
        // A repository inside a build folder, bare or checked out at any depth, is the user's to judge.
        {"wiki/node_modules", {"package.json", "node_modules/.package-lock.json", "node_modules/wiki/wiki.git/HEAD",
                               "node_modules/wiki/wiki.git/objects/pack/", "node_modules/wiki/wiki.git/refs/heads/"},
         Comes::Unticked, "wiki/node_modules/wiki/wiki.git, a repository's history: check it before ticking"},
        {"fork5/node_modules", {"package.json", "node_modules/.package-lock.json", "node_modules/lib/.git/HEAD"},
         Comes::Unticked, "node_modules/lib/.git, a repository's history"},
        // A local model stays the user's, in a project too; a project's folder of them is no build's.
        {"ml/.venv", {"pyproject.toml", ".venv/pyvenv.cfg", ".venv/models/llama-3-8b.Q4_0.gguf"}, Comes::Refused,
         "ml/.venv/models/llama-3-8b.Q4_0.gguf, a local model"},
        {"chat/model.gguf", {"package.json"}, Comes::Refused, "a local model"},
        {"llama.cpp/models", {"CMakeLists.txt", "models/llama-3-8b.gguf"}, Comes::Unticked, waits},
    };
    const std::vector<fs::path> roots{home / "Projects"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel);
        const fs::path holder = home / "Projects" / ("c" + std::to_string(&c - cases));
        make_all(holder / *fs::path(c.rel).begin(), c.made);
        const fs::path row = holder / c.rel;
        if (!fs::exists(row)) test::write_file(row, "x");
        expect_judged(ops::judge_purge(row, home, roots), c.comes, c.why);
    }
}

// A root that is the home, or roots inside one another: build folders are ticked once by the
// nearest root, a link named like one is refused, and the user's own stays refused.
TEST(Kinds, PurgeUnderTheHomeAndNestedRoots) {
    test::TempDir tmp;
    const fs::path home = tmp / "home";
    make_all(home, {"code/web/package.json", "code/web/node_modules/.package-lock.json", "code/lib/package.json",
                    "code/api/package.json", "code/api/node_modules/.modules.yaml", ".ollama/models/blobs/sha256-1",
                    ".cache/lm-studio/models/x.gguf", ".cache/lm-studio/conversations/1.json", ".ollama/logs/server.log",
                    "Library/Application Support/Jan/conversations/a.json", "code/api/src/index.js"});
    fs::create_directory_symlink(home / "code/api/node_modules", home / "code/lib/node_modules");
    const std::string waits(ops::NOT_A_KNOWN_BUILD_FOLDER);
    const std::vector<fs::path> whole{home}, nested{home / "code", home / "code/web", home / "code/api/src"},
        in_src{home / "code/api/src"};
    const struct {
        std::string rel;
        const std::vector<fs::path>& roots;
        Comes comes;
        std::string why = {};
    } cases[] = {
        {"code/web/node_modules", whole, Comes::Ticked},
        {"code/web/node_modules", nested, Comes::Ticked},
        {"code/api/node_modules", nested, Comes::Ticked},
        {"code/lib/node_modules", nested, Comes::Refused, std::string(ops::PURGE_LINK)},
        {"code/api/src/index.js", nested, Comes::Refused, std::string(ops::PURGE_FILE)},
        {"code/web", nested, Comes::Unticked, waits},
        {".ollama/models", whole, Comes::Refused, "which holds local models"},
        {".ollama/models/blobs", whole, Comes::Refused, "which holds local models"},
        {".cache/lm-studio/models", whole, Comes::Refused, "which holds local models"},
        {".cache/lm-studio/conversations", whole, Comes::Refused, "which holds conversations"},
        {"Library/Application Support/Jan/conversations", whole, Comes::Refused, "which holds conversations"},
        {".ollama/logs", whole, Comes::Unticked, waits},
        {"code/api", in_src, Comes::Refused, std::string(ops::OUTSIDE_PURGE_ROOTS)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel + (&c.roots == &whole ? " (the home a root)" : ""));
        expect_judged(ops::judge_purge(home / c.rel, home, c.roots), c.comes, c.why);
    }
}

// Rows a Mac holds under names no earlier table used, each judged where it really lies: caches
// and downloads of every section are ticked, a folder only spelled like one (a space or a dot at
// its end, a letter from another script) or named so where names say nothing waits for the
// user's tick, and the user's own stays refused, letter case and links aside.
TEST(Kinds, AMacsOwnNamesAreJudgedByTheRule) {
    test::TempDir tmp;
    const fs::path home = tmp / "home";
    const std::string not_recognised(ops::NOT_RECOGNISED);
    const std::string as = "Library/Application Support/";
    std::vector<Expect> cases;
    for (const std::string& rel : std::vector<std::string>{
             "Library/Developer/Xcode/DerivedData/MyApp-gqzbcd/Build/Intermediates.noindex",
             "Library/Developer/Xcode/iOS DeviceSupport/iPhone15,2 17.5.1 (21F90)",
             "Library/Developer/CoreSimulator/Caches/dyld/23E224", ".npm/_cacache/content-v2", ".pnpm-store/v3",
             "Library/Caches/pip/http-v2", "Library/Caches/Homebrew/downloads", ".m2/repository/org/apache",
             ".bun/install/cache/react@18.3.1", ".cargo/registry/index/index.crates.io-6f17d22bba15001f",
             "Library/Containers/com.apple.Safari/Data/Library/Caches/com.apple.Safari/WebKitCache",
             "Library/Containers/com.tinyspeck.slackmacgap/Data/Library/Application Support/Slack/Cache",
             as + "Slack/Cache/Cache_Data", as + "Slack/Code Cache/js", as + "Slack/GPUCache",
             as + "Code/CachedExtensionVSIXs/ms-python.python-2024.8.0", as + "Code/logs/20240601T101010",
             as + "Code/Service Worker/CacheStorage/9a1b", as + "discord/Cache/Cache_Data", as + "discord/Code Cache/wasm",
             as + "discord/GPUCache", "Library/Caches/com.spotify.client/Data", "Library/Logs/DiagnosticReports/Retired",
             "Library/Logs/zoom.us", as + "zoom.us/logs", as + "SomeApp/CACHES", as + "Zoom/LOGS", as + "Helper/Cache2",
             "Library/Caches/Firefox/Profiles/x.default/CACHE2",
             "Library/Saved Application State/com.apple.Terminal.savedState", ".cache/pre-commit/repoabc",
             "Library/Group Containers/UBF8T346G9.Office/Library/Caches/com.microsoft.Word",
             "Library/iTunes/iPhone Software Updates/iPhone15,2_17.5.1_21F90_Restore.ipsw"})
        cases.push_back({rel, Comes::Ticked});
    for (const std::string& rel : std::vector<std::string>{
             as + "Logic", as + "Catalogs", as + "MyCacheApp/notes.db", as + "Temporal", as + "Logbook",
             as + "Foo/Caches.sqlite", as + "Spotify/PersistentCache/Storage", as + "Foo/Cache ", as + "Foo/Cache.",
             as + "Foo/C\xD0\xB0" "che", as + "Foo/Logs.old", as + "Foo/cache-v2", "Projects/app/Cache",
             "Projects/app/node_modules/.cache", "Sites/blog/tmp", "Library/Developer/Xcode/UserData/CodeSnippets",
             "Library/Fonts/Cache.ttc"})
        cases.push_back({rel, Comes::Unticked, not_recognised});
    const std::vector<Expect> refused{
        {"Library/Mail/V10/MailData", Comes::Refused, "which holds your mail and messages"},
        {"Library/Mail/V10/Caches", Comes::Refused, "which holds your mail and messages"},
        {"Library/Messages/Caches/Previews", Comes::Refused, "which holds your mail and messages"},
        {"Library/Mobile Documents/com~apple~CloudDocs/Cache", Comes::Refused, "where your cloud documents are"},
        {"Library/Mobile Documents/iCloud~md~obsidian/Documents/.obsidian/cache", Comes::Refused,
         "where your cloud documents are"},
        {"Pictures/Photos Library.photoslibrary/resources/derivatives", Comes::Refused, "where your own files are"},
        {as + "Photos Archive/Old.photoslibrary/Cache", Comes::Refused, "a photo library"},
        {"Documents/Thesis/Cache", Comes::Refused, "where your own files are"},
        {"Projects/app/.git/logs", Comes::Refused, "a repository's history"},
        {".config/git/.git/logs/refs", Comes::Refused, ""},
        {".ollama/models/blobs/sha256-6a0746a1ec1a", Comes::Refused, "which holds local models"},
        {as + "LM Studio/models/lmstudio-community", Comes::Refused, "which holds local models"},
        {"Library/Containers/com.example.writer/Data/Documents/Cache", Comes::Refused, "where an app keeps your documents"},
        {"Library/Group Containers/group.com.example.writer/Documents/Logs", Comes::Refused,
         "where an app keeps your documents"},
        {as + "Google/Chrome/Default/IndexedDB/https_web.whatsapp.com_0.indexeddb.leveldb", Comes::Refused,
         "a browser's sign-ins"},
        {as + "Google/Chrome/Default/Local Storage/leveldb/000005.log", Comes::Refused, "a browser's sign-ins"},
        {"Library/Keychains/Cache", Comes::Refused, "which holds your keys and sign-ins"},
        {"Library/Group Containers/group.com.apple.VoiceMemos.shared/Recordings", Comes::Refused,
         "which holds voice recordings"},
        {"Library/Group Containers/group.com.apple.reminders/Container_v1/Stores", Comes::Refused, "which holds reminders"},
        {"Library/Containers/com.apple.Stickies/Data/Library/Stickies", Comes::Refused, "which holds notes"},
        {"Library/Caches", Comes::Refused, std::string(ops::SHARED_FOLDER)},
        {"Library/Logs", Comes::Refused, std::string(ops::SHARED_FOLDER)},
    };
    cases.insert(cases.end(), refused.begin(), refused.end());
    for (const auto& c : cases) folder(home, c.rel);
    for (const char* file : {"Library/Application Support/MyCacheApp/notes.db", "Library/Application Support/Foo/Caches.sqlite",
                             "Library/Fonts/Cache.ttc",
                             "Library/iTunes/iPhone Software Updates/iPhone15,2_17.5.1_21F90_Restore.ipsw"}) {
        fs::remove_all(home / file);
        test::write_file(home / file, "mine");
    }
    // A cache-named link into the user's documents, and one holding the way to them.
    fs::create_directories(home / "Documents/Work");
    fs::create_directory_symlink(home / "Documents/Work", home / "Library/Caches/com.example.cache");
    fs::create_directories(home / "Library/Application Support/Bar");
    fs::create_directory_symlink(home / "Documents", home / "Library/Application Support/Bar/Cache");
    cases.push_back({"Library/Caches/com.example.cache", Comes::Refused, "where your own files are"});
    cases.push_back({"Library/Application Support/Bar/Cache", Comes::Refused, "where your own files are"});
    cases.push_back({"Library/Application Support/Bar/Cache/Work", Comes::Refused, "where your own files are"});
    // Repositories: a tool's clones in its package cache or build products go with it; a bare
    // repository is one whatever its folder is called.
    const auto repo = [&](const std::string& rel, bool bare) {
        const fs::path git = bare ? home / rel : home / rel / ".git";
        make_all(git, {"HEAD", "objects/pack/", "refs/heads/", "logs/HEAD"});
    };
    repo("Library/Developer/Xcode/DerivedData/MyApp-gqzbcd/SourcePackages/checkouts/swift-log", false);
    repo(".cargo/git/checkouts/serde-1a2b/4c5d6e7", false);
    repo(".cargo/git/db/serde-1a2b", true);
    repo("go/pkg/mod/cache/vcs/0a1b2c", true);
    repo("Library/Caches/Homebrew/neovim--git", false);
    repo(".cache/pre-commit/repoabc123", false);
    repo(".cfg", true);
    repo(".local/share/yadm/repo.git", true);
    repo(as + "GitBox/mirrors/site.git", true);
    repo("Library/Caches/com.example.git/work", false);
    repo("Library/Caches/com.example.notes/notes.git", true);
    repo(".cache/mirror/site.git", true);
    repo(".cargo/registry/cache/mirror.git", true);
    for (const char* rel : {"Library/Developer/Xcode/DerivedData", "Library/Developer/Xcode/DerivedData/MyApp-gqzbcd",
                            "Library/Developer/Xcode/DerivedData/MyApp-gqzbcd/SourcePackages/checkouts/swift-log/.git/logs",
                            ".cargo/git/checkouts", ".cargo/git/db", "go/pkg/mod", "Library/Caches/Homebrew",
                            ".cache/pre-commit"})
        cases.push_back({rel, Comes::Ticked});
    for (const char* rel : {".cfg/logs", ".cfg/logs/HEAD", ".local/share/yadm/repo.git/logs",
                            "Library/Application Support/GitBox/mirrors/site.git/logs"})
        cases.push_back({rel, Comes::Refused, "a repository's history"});
    cases.push_back({"Library/Caches/com.example.git", Comes::Refused, "it holds ~/Library/Caches/com.example.git/work/.git"});
    cases.push_back({"Library/Caches/com.example.notes", Comes::Refused,
                     "it holds ~/Library/Caches/com.example.notes/notes.git, a repository's history"});
    cases.push_back({".cache/mirror", Comes::Refused, "it holds ~/.cache/mirror/site.git, a repository's history"});
    cases.push_back({".cargo/registry/cache", Comes::Ticked});
    const ops::CleanTables tables(home);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel);
        expect_judged(ops::judge_clean(home / c.rel, home, tables), c.comes, c.why);
    }
    // On another disk a name says nothing, and a photo library is one wherever it lies.
    const fs::path disk = tmp / "Volumes/Backup";
    for (const char* rel : {"Logs/2023", "Library/Caches/com.example.app", "Users/Shared/tmp", "Projects/tmp/thesis.docx"})
        expect_judged(ops::judge_clean(folder(disk, rel), home, tables), Comes::Unticked, not_recognised);
    expect_judged(ops::judge_clean(folder(disk, "Photos Library.photoslibrary/Cache"), home, tables), Comes::Refused,
                  "a photo library");
    // What lies in the system's cache, log and temporary places as a Mac spells them.
    const std::vector<std::vector<std::string>> anns{ops::volume_key("/Users/ann")};
    for (const char* system : {"/private/var/folders/xx/yyyyyyyyyy/C/com.apple.QuickLook.thumbnailcache",
                               "/private/var/folders/xx/yyyyyyyyyy/T/TemporaryItems",
                               "/Library/Logs/DiagnosticReports/kernel-2024-06-01.panic",
                               "/Library/Logs/com.apple.xpc.launchd/launchd.log", "/Library/Caches/com.apple.iconservices.store"}) {
        SCOPED_TRACE(system);
        EXPECT_TRUE(ops::cache_kind(ops::spelled_of(system), anns));
    }
}

// What a tool downloaded or built is the tool's: in package caches, test runners' browser caches
// and a project's build folders a package's name says nothing ("history", "cookies", "indexeddb",
// "models"), a downloaded browser is the tool's download and a package cache's bare mirrors its
// clones. What is the user's by its form still holds a row: a model file, a repository where no
// tool clones. The clean's Project artifacts row and Purge's row for one build folder come to the
// same, wherever the project lies.
TEST(Kinds, WhatAToolDownloadedOrBuiltIsTheTools) {
    test::TempDir tmp;
    const fs::path home = tmp / "home";
    const std::string app = "/Contents/Info.plist";
    make_all(home, {
        // SwiftPM's and Carthage's bare mirrors, CocoaPods' checkouts.
        "Library/Caches/org.swift.swiftpm/repositories/swift-log-1a2b3c/HEAD",
        "Library/Caches/org.swift.swiftpm/repositories/swift-log-1a2b3c/objects/pack/",
        "Library/Caches/org.swift.swiftpm/repositories/swift-log-1a2b3c/refs/heads/",
        "Library/Caches/org.carthage.CarthageKit/dependencies/Alamofire/HEAD",
        "Library/Caches/org.carthage.CarthageKit/dependencies/Alamofire/objects/",
        "Library/Caches/org.carthage.CarthageKit/dependencies/Alamofire/refs/",
        "Library/Caches/CocoaPods/Pods/External/Kit/abc/.git/HEAD",
        // Test runners' browsers.
        "Library/Caches/ms-playwright/chromium-1091/chrome-mac/Chromium.app" + app,
        ".cache/ms-playwright/firefox-1425/firefox/Nightly.app" + app,
        "Library/Caches/Cypress/13.6.0/Cypress.app" + app,
        ".cache/puppeteer/chrome/mac-121.0.6167.85/chrome-mac-x64/Google Chrome for Testing.app" + app,
        // Packages named like a browser's state, in caches and in a project.
        ".npm/_npx/6a9b/node_modules/history/package.json", ".npm/_npx/6a9b/node_modules/cookies/index.js",
        "go/pkg/mod/github.com/chromedp/cdproto@v0.0.0-20231011/indexeddb/types.go",
        "go/pkg/mod/github.com/chromedp/cdproto@v0.0.0-20231011/storage/types.go",
        "Library/Caches/Yarn/v6/npm-history-4.10.1-3c2e-integrity/node_modules/history/index.js",
        ".cache/uv/archive-v0/Xq1b/cookies/__init__.py", ".cache/selenium/chrome/mac-arm64/121/Google Chrome for Testing.app" + app,
        "Projects/web/package.json", "Projects/web/node_modules/history/index.js",
        "Projects/web/node_modules/cookies/index.js",
        "Projects/web/node_modules/electron/dist/Electron.app" + app,
        // A project named for an AI tool, at the home's top and below Projects: transformers' code.
        "ollama-webui/backend/requirements.txt",
        "ollama-webui/backend/.venv/pyvenv.cfg",
        "ollama-webui/backend/.venv/lib/python3.11/site-packages/transformers/models/bert/modeling_bert.py",
        "Projects/claude-agent/pyproject.toml", "Projects/claude-agent/.venv/pyvenv.cfg",
        "Projects/claude-agent/.venv/lib/python3.11/site-packages/transformers/models/llama/modeling_llama.py",
        "Projects/claude-agent/.venv/lib/python3.11/site-packages/transformers/conversations/x.py",
        // Xcode's builds of the user's apps, and its previews.
        "Library/Developer/Xcode/DerivedData/MyApp-gqzbcd/Build/Products/Debug/MyApp.app" + app,
        // What holds a row all the same.
        "Library/Caches/com.example.sync/backup.git/HEAD", "Library/Caches/com.example.sync/backup.git/objects/",
        "Library/Caches/com.example.sync/backup.git/refs/", ".bun/install/cache/llm@1.0.0/weights.safetensors",
        "Projects/api/package.json", "Projects/api/node_modules/patched/.git/HEAD",
        "Projects/api/node_modules/patched/index.js", "Projects/ml/requirements.txt", "Projects/ml/.venv/pyvenv.cfg",
        "Projects/ml/.venv/share/tinyllama.gguf", "Library/Caches/ms-playwright-mirror/site.git/HEAD",
        "Library/Caches/ms-playwright-mirror/site.git/objects/", "Library/Caches/ms-playwright-mirror/site.git/refs/",
        // Beside them, a browser's own state outside any tool's place stays the user's.
        "Library/Caches/com.example.browser/Default/Cookies",
    });
    const std::string repo = "a repository's history";
    const std::vector<Expect> cases{
        {"Library/Caches/org.swift.swiftpm", Comes::Ticked},
        {"Library/Caches/org.carthage.CarthageKit", Comes::Ticked},
        {"Library/Caches/CocoaPods", Comes::Ticked},
        {"Library/Caches/ms-playwright", Comes::Ticked},
        {".cache/ms-playwright", Comes::Ticked},
        {"Library/Caches/Cypress", Comes::Ticked},
        {".cache/puppeteer", Comes::Ticked},
        {".npm/_npx", Comes::Ticked},
        {".npm/_npx/6a9b/node_modules/history", Comes::Ticked},
        {"go/pkg/mod", Comes::Ticked},
        {"Library/Caches/Yarn", Comes::Ticked},
        {".cache/uv", Comes::Ticked},
        {".cache/selenium", Comes::Ticked},
        {"go/pkg/mod/github.com/chromedp/cdproto@v0.0.0-20231011/indexeddb", Comes::Ticked},
        {"Library/Developer/Xcode/DerivedData", Comes::Ticked},
        {"Library/Caches/com.example.sync", Comes::Refused, "it holds ~/Library/Caches/com.example.sync/backup.git, " + repo},
        {".bun/install/cache", Comes::Refused, "weights.safetensors, a local model"},
        // A cache no tool is known for, though named like one: a repository there is the user's,
        // and so is a browser's state.
        {"Library/Caches/ms-playwright-mirror", Comes::Refused, repo},
        {"Library/Caches/com.example.browser", Comes::Refused, "a browser's sign-ins"},
    };
    const ops::CleanTables tables(home);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel);
        expect_judged(ops::judge_clean(home / c.rel, home, tables), c.comes, c.why);
    }

    // One build folder, one verdict: the clean's Project artifacts row and Purge's row (the home
    // its root) alike.
    const struct {
        std::string rel;
        bool offered;
        std::string why = {};
    } built[] = {
        {"Projects/web/node_modules", true},
        {"ollama-webui/backend/.venv", true},
        {"Projects/claude-agent/.venv", true},
        {"Projects/api/node_modules", false, "it holds ~/Projects/api/node_modules/patched/.git, " + repo},
        {"Projects/ml/.venv", false, "tinyllama.gguf, a local model"},
    };
    const std::vector<fs::path> roots{home};
    for (const auto& b : built) {
        SCOPED_TRACE(b.rel);
        const auto clean = ops::judge_clean(home / b.rel, home, tables, ops::PROJECT_ARTIFACTS);
        const auto purge = ops::judge_purge(home / b.rel, home, roots);
        if (b.offered) {
            expect_judged(clean, Comes::Ticked, {});
            expect_judged(purge, Comes::Ticked, {});
            EXPECT_EQ(clean.kind, purge.kind);
            continue;
        }
        // Neither ticks it; a repository's history is the user's to judge in Purge, never the
        // permanent clean's.
        expect_judged(clean, Comes::Refused, b.why);
        EXPECT_TRUE(purge.refused || !purge.preticked);
        const auto said = purge.refused ? purge.refused : purge.held;
        ASSERT_TRUE(said);
        EXPECT_NE(said->find(b.why), std::string::npos) << *said;
    }
}

// A chat client's transcripts are the user's on every road, though their folders are called logs:
// the clean refuses them, an uninstall and Leftovers leave an entry holding them. A folder
// directly in the home is refused in words that say what it is.
TEST(Kinds, ChatTranscriptsAreTheUsersOnEveryRoad) {
    test::TempDir tmp;
    const fs::path home = tmp / "home";
    const std::string as = "Library/Application Support/", textual = "Library/Containers/com.codeux.apps.textual/Data/";
    make_all(home, {as + "HexChat/logs/Libera/#swift.log", as + "HexChat/cache/x",
                    textual + "Library/Application Support/Textual/Logs/Libera/2024-06-01.txt", ".irssi/logs/libera/#rust.log",
                    "irclogs/libera/#rust.log", ".xchat2/xchatlogs/libera-#c.log", as + "Slack/logs/webapp.log",
                    ".cursor/extensions/x/package.json", ".continue/sessions/1.json", "Projects/app/x"});
    const ops::CleanTables tables(home);
    const struct {
        std::string rel;
        Comes clean;
        std::string why;
        bool entry_holds = true;  // an app's entry holding it stays on its uninstall
    } cases[] = {
        {as + "HexChat/logs", Comes::Refused, "which holds chat transcripts"},
        {textual + "Library/Application Support/Textual/Logs", Comes::Refused, "which holds chat transcripts"},
        {".irssi/logs", Comes::Refused, "which holds chat transcripts"},
        {".xchat2/xchatlogs", Comes::Refused, "which holds chat transcripts"},
        {"irclogs", Comes::Refused, "it is ~/irclogs, which holds your chat transcripts", false},
        {".cursor", Comes::Refused, "it is ~/.cursor, an AI tool's own folder", false},
        {".continue", Comes::Refused, "it is ~/.continue, an AI tool's own folder", false},
        {"Projects", Comes::Refused, std::string(ops::SHARED_FOLDER), false},
        // An app's logs are still its logs.
        {as + "Slack/logs", Comes::Ticked, {}, false},
        {as + "HexChat/cache", Comes::Ticked, {}, false},
    };
    const ops::AppScope scope(home);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel);
        expect_judged(ops::judge_clean(home / c.rel, home, tables), c.clean, c.why);
        if (!c.entry_holds) continue;
        // The client's own entry: its uninstall and Leftovers leave it for what it holds.
        const fs::path entry = (home / c.rel).parent_path();
        const auto held = ops::held_back(entry, ops::OwnPlaces(home, ops::APP_ENTRY_KEEPS));
        ASSERT_TRUE(held);
        EXPECT_NE(held->find("which holds chat transcripts"), std::string::npos) << *held;
        EXPECT_EQ(scope.held(entry, {}), held);
    }
    // Every road says the same of a folder directly in the home.
    EXPECT_EQ(scope.outside(home / ".cursor"), "it is ~/.cursor, an AI tool's own folder, which may hold your conversations");
    EXPECT_EQ(ops::judge_purge(home / "irclogs", home, {home}).refused, "it is ~/irclogs, which holds your chat transcripts");
}

// A kept entry names the app that owns it: the installed app nearest its identifier, by the name
// its bundle has where that is known, else one of its maker's; Apple's are macOS's.
TEST(Kinds, AKeptEntryNamesItsOwner) {
    leftovers::Installed installed(std::set<std::string>{"com.google.chrome", "com.google.drivefs", "org.one.a", "org.two.b", "org.three.c"});
    installed.bundles = {{"/Applications/Google Chrome.app", "com.google.chrome"}, {"/Applications/Google Drive.app", "com.google.drivefs"}};
    const auto apps = ops::installed_apps_of(installed);
    const std::pair<const char*, const char*> cases[] = {
        {"com.google.Chrome", "it belongs to Google Chrome (com.google.chrome), which is installed"},
        {"com.google.Chrome.helper", "it belongs to Google Chrome (com.google.chrome), which is installed"},
        {"com.google.drivefs.sync", "it belongs to Google Drive (com.google.drivefs), which is installed"},
        {"com.google.Keystone", "it belongs to com.google, whose Google Chrome (com.google.chrome) is installed"},
        {"org.one.a.helper", "it belongs to org.one.a, which is installed"},
        {"com.apple.Safari", "it belongs to macOS (com.apple.Safari)"},
    };
    for (const auto& [id, why] : cases) EXPECT_EQ(apps.owner(id), why) << id;
}
