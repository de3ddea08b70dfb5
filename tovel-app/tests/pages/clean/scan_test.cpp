#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <tuple>

#include "test_support.hpp"
#include "tovel/ops/du.hpp"
#include "platform/access.hpp"
#include "platform/trash.hpp"
#include "tovel/files.hpp"
#include "tovel/ops/listed.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/ops/scope.hpp"
#include "tovel/parse.hpp"
#include "tovel/tools.hpp"
#include "pages/clean/scan.hpp"
#include "pages/clean/tasks.hpp"

using namespace tovel;
using namespace tovel::views::clean;
namespace fs = std::filesystem;

namespace {

// What goes with a path: it and all below it, its folders too.
using test::disk_bytes;

// The blocks of a folder itself, which stay when what it holds goes.
std::uint64_t own_blocks(const fs::path& folder) {
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 ? std::uint64_t(st.st_blocks) * 512 : 0;
}

// A clean list whose "/h/" paths lie in `home`, each item made there as a folder, as a tool lists
// what it found.
model::CleanPreview listed_in(const fs::path& home, std::string list) {
    for (std::size_t at = list.find("/h/"); at != std::string::npos; at = list.find("/h/", at))
        list.replace(at, 3, home.string() + "/");
    for (const auto& item : parse::parse_clean_list(list).items) fs::create_directories(item.path);
    return parse::parse_clean_list(list);
}

// A path item recorded as the scan records it.
Item found(std::string label, const fs::path& path, std::uint64_t size = 0, ItemKind kind = ItemKind::path()) {
    ScanResult r;
    r.items.push_back({std::move(label), path.string(), std::nullopt, std::move(kind), 0, size, true, Group::AppCaches});
    record_found(r);
    return r.items[0];
}

// The fake tool of a test: it writes `list` as its clean list.
void tool_lists(const fs::path& tool, const std::string& list) {
    test::write_file(tool / "list.txt", list);
    test::write_script(tool / "tov", "mkdir -p \"$HOME/.config/tovel\"\ncp '" + (tool / "list.txt").string() +
                                         "' \"$HOME/.config/tovel/clean-list.txt\"\n");
}

struct ForSystem {
    explicit ForSystem(platform::System s) { platform::set_system_for_tests(s); }
    ~ForSystem() { platform::set_system_for_tests(std::nullopt); }
};

// A home of its own, on Linux, with the desktop's Trash where it keeps it, scanned with a fake tool.
struct ToolHome {
    test::TempDir home;
    test::TempDir tool;
    test::ScopedEnv home_env{"HOME", home.path().string()};
    test::ScopedEnv xdg_env{"XDG_DATA_HOME", std::nullopt};
    test::ScopedEnv root_env{"TOVEL_GUI_CLI_ROOT", tool.path().string()};
    ForSystem on_linux{platform::System::Linux};
    fs::path h = home.path();
    fs::path own = h / ".local/share/Trash";
};

}  // namespace

TEST(CleanScan, ItemLabels) {
    const std::pair<const char*, const char*> cases[] = {
        {"/Users/a/Library/Caches/Google/Chrome", "Google \u203A Chrome"},
        {"/Users/a/Library/Caches/com.example.app", "com.example.app"},
        {"/Users/a/Library/Logs/foo.log", "foo.log"},
        {"/Users/a/Library/Application Support/x", "x"},
        {"/x", "x"},
        {"/", ""},
    };
    for (const auto& [path, label] : cases) EXPECT_EQ(item_label(path), label) << path;
}

TEST(CleanScan, PreviewEntriesAreGroupedAndRecommended) {
    test::TempDir home;
    test::ScopedEnv env("HOME", home.path().string());
    const auto preview = listed_in(home.path(),
        "=== App caches ===\n"
        "/h/Library/Caches/com.openai.chat  # 10 MB\n"
        "/h/Library/Caches/com.example  # 1 MB\n"
        "/h/Library/Caches/com.example/sub  # 1 MB counted under /h/Library/Caches/com.example\n"
        "=== Developer tools ===\n"
        "/h/Library/Developer/Xcode/DerivedData  # 60 MB\n"
        "/h/Library/Developer/Logs/big  # 60 MB\n"
        "/h/.npm/_cacache\n"
        "=== System caches ===\n"
        "/h/Library/Caches/com.apple.x  # 2 MB\n"
        "=== Diagnostic data ===\n"
        "/h/Library/Logs/y  # 1 KB\n");
    ScanResult r;
    std::size_t id = 0;
    add_preview_items(preview, {}, r, id);
    ASSERT_EQ(r.items.size(), 7u);
    struct Want { Group group; bool recommended; std::optional<std::uint64_t> size; };
    const Want want[] = {
        {Group::Ai, true, 10485760},        {Group::AppCaches, true, 1048576}, {Group::Developer, false, 62914560},
        {Group::Developer, true, 62914560}, {Group::Developer, true, std::nullopt}, {Group::System, true, 2097152},
        {Group::System, true, 1024},
    };
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(r.items[i].group, want[i].group) << i;
        EXPECT_EQ(r.items[i].recommended, want[i].recommended) << i;
        EXPECT_EQ(r.items[i].size, want[i].size) << i;
        EXPECT_EQ(r.items[i].id, i);
    }
    EXPECT_EQ(id, 7u);
    EXPECT_EQ(r.total_bytes, 10485760u + 1048576 + 2 * 62914560 + 2097152 + 1024);
}

// A row's group is told by where it really lies, as the core judges it: an AI tool's own folder
// whatever its section, never for a name inside a longer one nor for the home's own name; a
// developer tool's large row keeps its tick only where it holds logs.
TEST(CleanScan, RowsAreGroupedByWhereTheyLie) {
    test::TempDir tmp;
    const fs::path home = tmp / "claude";
    test::ScopedEnv env("HOME", home.string());
    const struct {
        const char* section;
        const char* rel;
        const char* size;
        Group group;
        bool ticked;
    } cases[] = {
        {"App caches", "Library/Caches/com.openai.chat", "10 MB", Group::Ai, true},
        {"App caches", "Library/Caches/com.january.planner", "10 MB", Group::AppCaches, true},
        {"App caches", "Library/Caches/Cursory", "10 MB", Group::AppCaches, true},
        {"App caches", "Library/Caches/Geminids", "10 MB", Group::AppCaches, true},
        {"App caches", "Library/Caches/com.example.app", "10 MB", Group::AppCaches, true},
        {"Application Support", "Library/Application Support/Claude/GPUCache", "10 MB", Group::Ai, true},
        {"Developer tools", ".claude/shell-snapshots", "60 MB", Group::Ai, true},
        {"Developer tools", ".codex/log", "1 MB", Group::Ai, true},
        {"Developer tools", ".gradle/caches", "10 MB", Group::Developer, true},
        {"Developer tools", "Library/Developer/Xcode/DerivedData", "60 MB", Group::Developer, false},
        {"Developer tools", "Library/Developer/Xcode/DerivedData/LogsViewer-bqxwzq", "60 MB", Group::Developer, false},
        {"Developer tools", "Library/Developer/Xcode/DerivedData/App-abcdef/Logs", "60 MB", Group::Developer, true},
        {"Developer tools", "Library/Logs/CoreSimulator", "60 MB", Group::Developer, true},
        {"Developer tools", ".npm/_logs", "60 MB", Group::Developer, true},
    };
    std::string list, section;
    for (const auto& c : cases) {
        if (c.section != section) list += "=== " + (section = c.section) + " ===\n";
        list += "/h/" + std::string(c.rel) + "  # " + c.size + "\n";
    }
    ScanResult r;
    std::size_t id = 0;
    add_preview_items(listed_in(home, list), {}, r, id);
    ASSERT_EQ(r.items.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].rel);
        EXPECT_EQ(r.items[i].group, cases[i].group);
        EXPECT_EQ(r.items[i].recommended, cases[i].ticked);
    }
}

// A crafted home whose tool lists every kind of Trash under ordinary sections. What lies in a
// Trash is never a row; a Trash is a Trash row, unticked, and one reached twice (or the page's own)
// is one row; a folder holding a Trash is shown for its size only, with its reason; look-alikes
// keep their group; a link is a link.
// A size no disk can hold is unknown: never counted in what was found, never ticked.
TEST(CleanScan, ImpossibleSizesAreNeitherCountedNorTicked) {
    test::TempDir home;
    test::ScopedEnv env("HOME", home.path().string());
    const auto preview = listed_in(home.path(),
        "=== App caches ===\n"
        "/h/Library/Caches/com.example.a  # 99999 TB\n"
        "/h/Library/Caches/com.example.b  # 2 MB\n"
        "/h/Library/Caches/com.example.c  # 18000000000000000 KB\n");
    ScanResult r;
    std::size_t id = 0;
    add_preview_items(preview, {}, r, id);
    ASSERT_EQ(r.items.size(), 3u);
    const bool ticked[] = {false, true, false};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(r.items[i].recommended, ticked[i]) << i;
    EXPECT_EQ(r.total_bytes, 2u << 20);
}

// A size the list gives that cannot be read is unknown: shown as such, never ticked, never counted.
// An entry the list gives no size is unknown too, and keeps its tick.
TEST(CleanScan, SizesThatCannotBeReadStayUnknown) {
    struct Case {
        const char* note;
        bool ticked;
    };
    const Case cases[] = {
        {"  # NaN MB", false},  {"  # -5 MB", false},    {"  # 9.01 PB", false},  {"  # 1e400 GB", false},
        {"  # 8 PB", false},    {"  # inf KB", false},   {"  # 1,5 MB", false},   {"  # 4 KB KB", false},
        {"  # 99999 TB", false}, {"  # 18446744073709551616", false}, {"  # 12 EB, 3 items", false},
        {"  # --", false},      {"", true},              {"  # Size unknown", true}, {"  # 27 items", true},
        {"  #", true},
        // One size or unknown: a note that reads as two sizes is neither.
        {"  # 5 MB, 3.0 GB", false}, {"  # 5 MB (3.0 GB)", false},
    };
    test::TempDir home;
    test::ScopedEnv env("HOME", home.path().string());
    for (const auto& c : cases) {
        const std::string line = std::string("/h/Library/Caches/com.example.a") + c.note;
        const auto preview =
            listed_in(home.path(), "=== Developer tools ===\n" + line + "\n/h/Library/Caches/b  # 2 KB\n");
        ScanResult r;
        std::size_t id = 0;
        add_preview_items(preview, {}, r, id);
        ASSERT_EQ(r.items.size(), 2u) << line;
        EXPECT_EQ(r.items[0].size, std::nullopt) << line;
        EXPECT_EQ(r.items[0].recommended, c.ticked) << line;
        EXPECT_EQ(r.items[1].size, 2048u) << line;
        EXPECT_EQ(r.total_bytes, 2048u) << line;
    }
}

// A row is a full path that is there. One the list names that is not (a "~" left as written, a
// relative path, a place gone, a top-level folder that is not there, a name like one that is) is
// shown with why, for no size: never ticked, never counted, whatever size the list gave it.
TEST(CleanScan, RowsThatAreNotThereOrNotFullPathsAreNeitherTickedNorCounted) {
    const test::TempDir home;
    const test::ScopedEnv home_env("HOME", home.path().string());
    test::write_file(home / ".cache/real/f", std::string(100 * 1024, 'x'));
    test::write_file(home / ".cache/Alike/f", "x");
    const struct {
        std::string path;
        const char* why;  // none: a row to tick
    } cases[] = {
        {(home / ".cache/real").string(), nullptr},
        {"~/.cache/ghost", ops::NOT_FULL_PATH.data()},
        {"~", ops::NOT_FULL_PATH.data()},
        {"~/.cache/real", ops::NOT_FULL_PATH.data()},
        {".cache/real", ops::NOT_FULL_PATH.data()},
        {(home / ".cache/ghost").string(), ops::NOT_THERE.data()},
        {(home / "no/such/folder").string(), ops::NOT_THERE.data()},
        {"/Users-not-here", ops::NOT_THERE.data()},
        {(home / ".cache/alike").string(), ops::LOOK_ALIKE.data()},
    };
    std::string list = "=== App caches ===\n";
    for (const auto& c : cases) list += c.path + "  # 5 MB\n";
    const auto preview = parse::parse_clean_list(list);
    ScanResult r;
    std::size_t id = 0;
    add_preview_items(preview, {}, r, id);
    ASSERT_EQ(r.items.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const Item& row = r.items[i];
        EXPECT_EQ(row.path, c.path);
        EXPECT_EQ(row.selectable(), c.why == nullptr) << c.path;
        EXPECT_EQ(row.recommended, c.why == nullptr) << c.path;
        EXPECT_EQ(row.hint, c.why ? std::optional<std::string>(c.why) : std::nullopt) << c.path;
        if (c.why) {
            EXPECT_EQ(row.size, std::nullopt) << c.path;
        }
    }
    EXPECT_EQ(r.total_bytes, 5u << 20);
}

TEST(CleanScan, TrashPlacesAreOfferedOnlyAsATrash) {
    test::TempDir home;
    test::TempDir data;
    test::TempDir tool;
    test::ScopedEnv home_env("HOME", home.path().string());
    test::ScopedEnv xdg_env("XDG_DATA_HOME", data.path().string());
    test::ScopedEnv root_env("TOVEL_GUI_CLI_ROOT", tool.path().string());
    const std::string h = home.path().string(), x = data.path().string();
    enum Offer { Gone, TrashRow, Refused, Row, Listed, NotTheCleans, Absent };
    struct Place {
        std::string path;
        const char* section;
        Offer offer;
        Group group;
        bool recommended;
        std::string_view why = {};  // shown for its size: the reason
    };
    const Place places[] = {
        {h + "/.Trash", "User essentials", TrashRow, Group::Trash, false},
        {h + "/.Trash/installer.dmg", "App caches", Gone, {}, false},
        {h + "/.local/share/Trash", "User essentials", TrashRow, Group::Trash, false},
        {h + "/.local/share/Trash/files", "User essentials", Gone, {}, false},
        {h + "/.local/share/Trash/info", "User essentials", Gone, {}, false},
        {h + "/.local/share/Trash/files/proj/node_modules", "Developer tools", Gone, {}, false},
        {x + "/Trash/files", "System caches", Gone, {}, false},
        {"/media/me/Stick/.Trash-1000/files", "App caches", Gone, {}, false},
        {"/Volumes/Stick/.Trashes/501", "App caches", Gone, {}, false},
        {"/Volumes/Stick/.trash/x", "App caches", Gone, {}, false},
        {h + "/.local/share", "User essentials", Refused, Group::AppCaches, false},
        // Another user's Trash in a cache folder, and one a level down.
        {h + "/.cache/stick", "App caches", Refused, Group::AppCaches, false},
        {h + "/.cache/copied", "App caches", Refused, Group::AppCaches, false},
        {x, "App caches", Refused, Group::AppCaches, false},
        {h + "/.cache/thumbnails", "User essentials", Row, Group::AppCaches, true},
        {h + "/.cache/.Trashy", "App caches", Row, Group::AppCaches, true},
        // Named like a Trash and no cache of an app's: not the clean's either.
        {h + "/Documents/Trash", "App caches", NotTheCleans, Group::AppCaches, false,
         "it is in ~/Documents, where your own files are"},
        {"/Volumes/Stick/.Trash-me", "App caches", Absent, Group::AppCaches, false},
        // Where they really are: a Trash reached through a link above it (the same Trash as a row
        // above, so folded into it), what lies in a Trash behind a link, and links themselves: one
        // reaching the user's Trash folds into its row, any other goes as the link.
        {h + "/.cache/shareLink/Trash/", "App caches", Gone, {}, false},
        {h + "/.cache/viaLink/files", "App caches", Gone, {}, false},
        {h + "/.cache/volumeLink/x", "App caches", Gone, {}, false},
        {h + "/.cache/shareLink", "App caches", Row, Group::AppCaches, false},
        {h + "/.cache/viaLink", "App caches", Gone, {}, false},
        {h + "/.cache/volumeLink", "App caches", Row, Group::AppCaches, false},
        // The desktop's own Trash named by a tool line: the page's own Trash row stands for it.
        {x + "/Trash/", "App caches", Gone, {}, false},
        // A line is the bytes the tool wrote; one with ".." (here reaching a Trash through a link)
        // or a U+FFFD that may stand for such bytes is shown with why, and no other row is judged
        // by it.
        {h + "/.cache/bad\xFFname", "App caches", Row, Group::AppCaches, true},
        {h + "/.cache/lnkF/..", "App caches", Listed, Group::AppCaches, false},
        {h + "/.cache/odd\xEF\xBF\xBD", "App caches", Listed, Group::AppCaches, false},
    };
    for (const char* name : {"bad\xFFname", "bad\xEF\xBF\xBDname", "odd\xFE", "odd\xEF\xBF\xBD"})
        fs::create_directories(home / ".cache" / name);
    fs::create_directories(home / ".local/share/Trash/files");
    fs::create_symlink(home / ".local/share/Trash/files", home / ".cache/lnkF");
    fs::create_directories(home / ".local/share/Trash/files/proj/node_modules");
    fs::create_directories(home / ".Trash");
    fs::create_directories(data / "Trash/files");
    fs::create_directories(data / "stick/.Trash-1000");
    fs::create_directories(home / ".cache/thumbnails");
    fs::create_directories(home / ".cache/.Trashy");
    fs::create_directories(home / "Documents/Trash");
    test::write_file(home / ".cache/stick/.Trash-65534/files/f", "x");
    test::write_file(home / ".cache/copied/vol/.Trash-0/info/f.trashinfo", "x");
    fs::create_symlink(home / ".local/share/Trash", home / ".cache/viaLink");
    fs::create_symlink(home / ".local/share", home / ".cache/shareLink");
    fs::create_symlink(data / "stick/.Trash-1000", home / ".cache/volumeLink");
    std::string list;
    for (const auto& p : places) list += std::string("=== ") + p.section + " ===\n" + p.path + "  # 1 MB\n";
    tool_lists(tool.path(), list);

    const auto tracker = views::clean_progress::DryRunTracker::create();
    const auto r = run_scan(tracker);
    ASSERT_TRUE(r.has_value()) << r.error();
    std::uint64_t rows = 0;
    for (const auto& p : places) {
        const auto row = std::ranges::find(r->items, p.path, &Item::path);
        if (p.offer == Gone) {
            EXPECT_EQ(row, r->items.end()) << p.path;
            continue;
        }
        ASSERT_NE(row, r->items.end()) << p.path;
        EXPECT_EQ(row->group, p.group) << p.path;
        EXPECT_EQ(row->recommended, p.recommended) << p.path;
        EXPECT_EQ(row->kind.tag, p.offer == TrashRow ? ItemKind::Tag::Trash
                                 : p.offer == Row    ? ItemKind::Tag::Path
                                                     : ItemKind::Tag::SizeOnly)
            << p.path;
        if (p.offer == Absent) {
            EXPECT_EQ(row->hint, std::string(ops::NOT_THERE)) << p.path;
            EXPECT_EQ(row->size, std::nullopt) << p.path;
        }
        if (p.offer == Refused) {
            EXPECT_EQ(row->hint, "it holds a Trash, which would go with it") << p.path;
        }
        if (p.offer == NotTheCleans) {
            EXPECT_EQ(row->hint, std::string(p.why)) << p.path;
        }
        if (p.offer == Listed) {
            EXPECT_EQ(row->hint, p.path.ends_with("..") ? "path contains `..`" : std::string(ops::UNSURE_BYTES));
            EXPECT_EQ(row->size, std::nullopt) << p.path;
        }
        // A link frees what the link takes, never what it points to.
        if (p.path.find("Link") != std::string::npos) {
            EXPECT_LT(row->size, 4096u) << p.path;
        }
        if (p.offer == Row || p.offer == TrashRow)
            if (p.path.find("Link") == std::string::npos) rows += row->size.value_or(0);
    }
    // One own Trash row for the desktop's Trash; every Trash counted once in the total.
    const auto own = std::ranges::find(r->items, (data / "Trash").string(), &Item::path);
    ASSERT_NE(own, r->items.end());
    EXPECT_EQ(own->kind, ItemKind::trash());
    EXPECT_EQ(std::ranges::count(r->items, ItemKind::trash(), &Item::kind), 3);
    std::uint64_t links = 0;
    for (const auto& i : r->items)
        if (i.path.find("Link") != std::string::npos) links += i.size.value_or(0);
    EXPECT_EQ(r->total_bytes, rows + links + own->size.value_or(0));
}

// A Trash row empties its Trash entry by entry with each record, wherever the row reached it;
// a folder holding a Trash is refused even when it comes as a row to delete.
TEST(CleanScan, ATrashRowEmptiesTheTrashAndAHolderIsRefused) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    test::ScopedEnv xdg_env("XDG_DATA_HOME", std::nullopt);
    const ForSystem on_linux(platform::System::Linux);
    const fs::path t = home / ".local/share/Trash";
    test::write_file(t / "files/proj/node_modules/a.js", "x");
    test::write_file(t / "info/proj.trashinfo", "[Trash Info]\n");
    test::write_file(home / ".local/share/app/keep", "x");
    fs::create_symlink(home / ".local/share", home / "shareLink");
    // Reached through a link above it, spelled with a trailing separator or not.
    for (const std::string end : {"", "/"}) {
        test::write_file(t / "files/proj/node_modules/a.js", "x");
        test::write_file(t / "info/proj.trashinfo", "[Trash Info]\n");
        const auto row = found("Trash", (home / "shareLink/Trash").string() + end, 10, ItemKind::trash());
        EXPECT_EQ(clean_item(row, home.path()), std::nullopt) << end;
        EXPECT_TRUE(fs::is_empty(t / "files")) << end;
        EXPECT_TRUE(fs::is_empty(t / "info")) << end;
    }
    EXPECT_EQ(clean_item(found("share", home / ".local/share"), home.path()), "it holds a Trash, which would go with it");
    EXPECT_TRUE(fs::exists(home / ".local/share/app/keep"));
    // A Trash row whose place is no longer a Trash is not emptied as one.
    EXPECT_EQ(clean_item(found("Trash", home / ".local/share/app", 0, ItemKind::trash()), home.path()),
              "it is no longer a Trash");
    EXPECT_TRUE(fs::exists(home / ".local/share/app/keep"));
}

// A Trash row emptied in part, and a cache folder hiding a Trash deeper than the scan looks: what
// went is freed and counted, the item is partly done, and its reason says what stayed and why.
TEST(CleanScan, WhatWentOfAPartlyCleanedItemIsCounted) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    test::ScopedEnv xdg_env("XDG_DATA_HOME", std::nullopt);
    const ForSystem on_linux(platform::System::Linux);
    const fs::path t = home / ".local/share/Trash";
    const fs::path deep = home / ".cache/deep";
    struct Case {
        const char* what;
        bool trash;        // the Trash row, else the cache folder
        bool stop;         // a stop comes as the Trash's second entry begins
        const char* says;  // in the reason, after "partly done: "
    };
    const Case cases[] = {
        {"a Trash entry that stays", true, false, "1 item stayed in the Trash: locked (Permission denied)"},
        {"a stop while the Trash empties", true, true, "; the clean was stopped"},
        {"a Trash deep in a cache folder", false, false, "; kept deep/a/b/c/.Trash-0 (a Trash)"},
    };
    for (const auto& c : cases) {
        fs::remove_all(t);
        for (const char* name : {"one", "two", "locked"}) {
            test::write_file(t / "files" / name / "blob", std::string(6000, 'x'));
            test::write_file(t / "info" / (std::string(name) + ".trashinfo"), "[Trash Info]\n");
        }
        test::write_file(deep / "blob", std::string(6000, 'x'));
        test::write_file(deep / "a/b/c/.Trash-0/files/f", "x");
        const fs::path root = c.trash ? t : deep;
        std::map<fs::path, std::uint64_t> blocks;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (struct stat st {}; ::lstat(e.path().c_str(), &st) == 0) blocks[e.path()] = std::uint64_t(st.st_blocks) * 512;
        const Item item = c.trash ? found("Trash", t, 1, ItemKind::trash()) : found("deep", deep, 1);
        std::stop_source stop;
        int entries_begun = 0;
        files::testing::on_remove([&](const std::string& name) {
            if ((name == "one" || name == "two" || name == "locked") && ++entries_begun == 2 && c.stop) stop.request_stop();
            return !c.stop && name == "locked" ? EACCES : 0;
        });
        const auto outcome = run_clean({item}, views::kit::WorkProgress(1, 1), stop.get_token());
        files::testing::on_remove({});

        std::uint64_t gone = 0;
        for (const auto& [path, bytes] : blocks)
            if (!files::exists_no_follow(path)) gone += bytes;
        EXPECT_GT(gone, 0u) << c.what;
        EXPECT_EQ(outcome.freed, gone) << c.what;
        EXPECT_EQ(outcome_line(outcome), "0 item(s) cleaned \u00B7 1 partly done") << c.what;
        ASSERT_EQ(outcome.failures.size(), 1u) << c.what;
        const std::string& reason = outcome.failures[0].second;
        EXPECT_TRUE(reason.starts_with("partly done: ")) << c.what << ": " << reason;
        EXPECT_NE(reason.find(c.says), std::string::npos) << c.what << ": " << reason;
    }
    EXPECT_TRUE(fs::exists(deep / "a/b/c/.Trash-0/files/f"));
}

// The Trash rows of a scan, each emptied by the layout of the Trash it is: the Finder's, named by
// a tool line, holds its entries right in it, whatever they are called (folders named files and
// info, a file named files); the desktop's own holds them in files/ with their records in info/,
// entries named files and info among them. A row counts as cleaned only when its Trash is empty;
// what stays is said on its row.
TEST(CleanScan, EachTrashRowIsEmptiedByItsLayoutAndWhatStaysIsSaid) {
    struct Case {
        const char* what;
        std::vector<const char*> made;  // under the home
        const char* locked;             // a file that will not go
        const char* line;
        std::map<std::string, std::string> failures;  // a row under the home, how its reason ends
        std::set<fs::path> left;                       // what stays in the two Trashes, under the home
    };
    const std::set<fs::path> bare{".Trash", ".local/share/Trash", ".local/share/Trash/files", ".local/share/Trash/info"};
    const auto with = [&](std::set<fs::path> more) {
        more.insert(bare.begin(), bare.end());
        return more;
    };
    const Case cases[] = {
        {"folders named files and info in the Finder's Trash",
         {".Trash/files/a.txt", ".Trash/info/b.trashinfo", ".Trash/old.txt", ".local/share/Trash/files/x",
          ".local/share/Trash/info/x.trashinfo"},
         nullptr, "2 item(s) cleaned", {}, bare},
        {"a file named files in the Finder's Trash, entries named files and info in the desktop's",
         {".Trash/files", ".Trash/notes", ".local/share/Trash/files/files", ".local/share/Trash/files/info/y",
          ".local/share/Trash/info/files.trashinfo", ".local/share/Trash/info/info.trashinfo"},
         nullptr, "2 item(s) cleaned", {}, bare},
        {"an entry of each that will not go",
         {".Trash/files/locked.txt", ".Trash/files/other", ".Trash/info", ".local/share/Trash/files/info/locked.txt",
          ".local/share/Trash/files/info/other", ".local/share/Trash/info/info.trashinfo",
          ".local/share/Trash/files/gone", ".local/share/Trash/info/gone.trashinfo"},
         "locked.txt", "0 item(s) cleaned \u00B7 2 partly done",
         {{".Trash", "; 1 item stayed in the Trash: files (Permission denied)"},
          {".local/share/Trash", "; 1 item stayed in the Trash: info (Permission denied)"}},
         with({".Trash/files", ".Trash/files/locked.txt", ".local/share/Trash/files/info",
               ".local/share/Trash/files/info/locked.txt", ".local/share/Trash/info/info.trashinfo"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolHome at;
        const fs::path& h = at.h;
        for (const char* f : c.made) test::write_file(h / f, "x");
        test::write_file(h / "Documents/keep.txt", "mine");
        tool_lists(at.tool.path(), "=== User essentials ===\n" + (h / ".Trash").string() + "  # 4 KB\n");
        const auto r = run_scan(views::clean_progress::DryRunTracker::create());
        ASSERT_TRUE(r.has_value()) << r.error();
        std::vector<Item> trashes;
        for (const auto& i : r->items)
            if (i.group == Group::Trash) trashes.push_back(i);
        ASSERT_EQ(trashes.size(), 2u);
        for (const auto& t : trashes) {
            EXPECT_EQ(t.kind, ItemKind::trash()) << t.path;
            EXPECT_EQ(t.hint, std::nullopt) << t.path;
        }
        files::testing::on_remove([&](const std::string& name) { return c.locked && name == c.locked ? EACCES : 0; });
        const auto outcome = run_clean(trashes, views::kit::WorkProgress(trashes.size(), 1), {});
        files::testing::on_remove({});

        EXPECT_EQ(outcome_line(outcome), c.line);
        std::map<std::string, std::string> failures;
        for (const auto& [path, why] : outcome.failures) failures[fs::path(path).lexically_relative(h).string()] = why;
        EXPECT_EQ(failures.size(), c.failures.size());
        for (const auto& [row, ends] : c.failures) EXPECT_TRUE(failures[row].ends_with(ends)) << row << ": " << failures[row];
        std::set<fs::path> left;
        for (const fs::path& trash : {h / ".Trash", at.own}) {
            left.insert(trash.lexically_relative(h));
            for (const auto& [path, what] : test::tree(trash)) left.insert(path.lexically_relative(h));
        }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(test::read_file(h / "Documents/keep.txt"), "mine");
    }
}

// The Finder empties the Finder's Trash; what it leaves there is said on the row, never a success.
// Its own view settings of the folder are no trashed item.
TEST(CleanScan, WhatTheFinderLeavesInTheTrashIsSaid) {
    const struct {
        const char* what;
        const char* finder;  // what the Finder removes, as find(1) selects it below ~/.Trash
        std::optional<std::string> ends;
    } cases[] = {
        {"every entry went", "", std::nullopt},
        {"a folder named files stayed", "! -name files", "1 item stayed in the Trash: files (the Finder left it there)"},
        {"nothing went", "-name nothing", "2 items stayed in the Trash: files (the Finder left it there)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir home;
        test::TempDir bin;
        const ForSystem mac(platform::System::Mac);
        const test::ScopedEnv home_env("HOME", home.path().string());
        test::write_file(home / ".Trash/files/a.txt", std::string(9000, 'a'));
        test::write_file(home / ".Trash/old.txt", std::string(9000, 'o'));
        test::write_file(home / ".Trash/.DS_Store", "view");
        tools::set_override(tools::osascript, test::write_script(bin / "osascript",
            "find \"$HOME/.Trash\" -mindepth 1 -maxdepth 1 ! -name .DS_Store " + std::string(c.finder) +
            " -exec rm -rf {} +\n").string());
        const auto done = clean_one(found("Trash", home / ".Trash", 18000, ItemKind::trash()), home.path());
        tools::clear_overrides();
        if (c.ends) {
            ASSERT_TRUE(done.reason);
            EXPECT_TRUE(done.reason->ends_with(*c.ends)) << *done.reason;
        } else {
            EXPECT_EQ(done.reason, std::nullopt) << *done.reason;
        }
    }
}

// Entries named like a Trash, listed by the tool, through the page's scan and a permanent clean
// of every row that can be ticked: a Trash row is only the user's own Trash. A link, whatever its
// name, goes as the link, or folds into the Trash row when it reaches the user's Trash; another
// user's Trash and a copied one are shown for their size with the reason. A Trash row made up for
// any of them is not emptied. Nothing else on disk changes.
TEST(CleanScan, ATrashRowIsOnlyTheUsersOwnTrash) {
    const ToolHome at;
    const fs::path& h = at.h;
    const fs::path& own = at.own;
    test::write_file(own / "files/old.txt", "old");
    test::write_file(own / "info/old.txt.trashinfo", "[Trash Info]\n");
    test::write_file(h / "Documents/taxes-2025.pdf", "taxes");
    test::write_file(h / "Documents/thesis/ch1.tex", "thesis");
    test::write_file(h / "Pictures/p.jpg", "picture");
    test::write_file(h / ".ssh/id_ed25519", "key");
    test::write_file(h / ".cache/.Trash-65534/files/theirs", "theirs");
    test::write_file(h / ".cache/.Trash-65534/info/theirs.trashinfo", "[Trash Info]\n");
    test::write_file(h / ".cache/copy/.Trash/files/c", "copied");
    enum Shown { Link, Folded, ForSize };
    struct Entry {
        const char* rel;  // under the home
        const char* to;   // for a link, where it points under the home
        Shown shown;
        bool ticked;
        std::string_view why = ops::NOT_OWN_TRASH;  // for a row shown for its size
    };
    const Entry entries[] = {
        // A link standing for the user's own files is none of the clean's, even as the link.
        {".cache/junk/.Trash", "Documents", ForSize, false, "it is ~/Documents, where your own files are"},
        {".cache/j0/.Trash-0", "", ForSize, false, "it holds ~/Documents, where your own files are"},
        {".cache/j1/.Trashes", ".local/share/Trash", Folded, false},
        {".cache/j2/.trash-1000", ".ssh", ForSize, false, "it is ~/.ssh, which holds your keys and sign-ins"},
        {".cache/j3/.Trash", ".local/share/Trash/files", Link, false},
        {".cache/.Trash-65534", nullptr, ForSize, false},
        {".cache/copy/.Trash", nullptr, ForSize, false},
    };
    std::string list = "=== App caches ===\n";
    for (const auto& e : entries) {
        if (e.to) {
            fs::create_directories((h / e.rel).parent_path());
            fs::create_symlink(h / e.to, h / e.rel);
        }
        list += (h / e.rel).string() + "  # 1 MB\n";
    }
    tool_lists(at.tool.path(), list);

    const auto r = run_scan(views::clean_progress::DryRunTracker::create());
    ASSERT_TRUE(r.has_value()) << r.error();
    for (const auto& e : entries) {
        const auto row = std::ranges::find(r->items, (h / e.rel).string(), &Item::path);
        if (e.shown == Folded) {
            EXPECT_EQ(row, r->items.end()) << e.rel;
            continue;
        }
        ASSERT_NE(row, r->items.end()) << e.rel;
        EXPECT_EQ(row->kind.tag, e.shown == Link ? ItemKind::Tag::Path : ItemKind::Tag::SizeOnly) << e.rel;
        EXPECT_EQ(row->recommended, e.ticked) << e.rel;
        EXPECT_EQ(row->hint, std::string(e.shown == ForSize ? e.why : ops::LINK_ROW)) << e.rel;
        if (e.shown == Link) {
            EXPECT_LT(row->size, 4096u) << e.rel;
        }
    }
    ASSERT_EQ(std::ranges::count(r->items, ItemKind::trash(), &Item::kind), 1);
    EXPECT_EQ(std::ranges::find(r->items, ItemKind::trash(), &Item::kind)->path, own.string());

    // A Trash row made up for any of them is refused, by the page and by the emptying itself.
    const auto before = test::tree(h);
    for (const auto& e : entries) {
        EXPECT_EQ(clean_item(found("Trash", h / e.rel, 1, ItemKind::trash()), h), "it is no longer a Trash") << e.rel;
        EXPECT_EQ(platform::empty_trash(h / e.rel, h).reason, std::string(ops::NOT_OWN_TRASH)) << e.rel;
    }
    EXPECT_EQ(test::tree(h), before);

    // Every row that can be ticked, cleaned for good: the links went as links, the user's Trash
    // was emptied, and nothing else changed.
    auto want = before;
    for (const auto& e : entries)
        if (e.shown == Link) want.erase(h / e.rel);
    std::erase_if(want, [&](const auto& entry) {
        return entry.first.parent_path() == own / "files" || entry.first.parent_path() == own / "info";
    });
    const auto outcome = run_clean(r->items, views::kit::WorkProgress(r->items.size(), 1), {});
    EXPECT_TRUE(outcome.failures.empty()) << outcome.failures.front().first << ": " << outcome.failures.front().second;
    EXPECT_EQ(test::tree(h), want);
}

// The permanent clean never enters a mount: a folder of the same file system bound deep in a
// listed cache folder, and a tmpfs mounted as an entry of the Trash's files/. The rest goes, the
// outcome names what was kept, and what lies behind each mount is untouched. Mounting needs
// root: skipped where the system refuses it.
TEST(CleanScan, APermanentCleanNeverEntersAMount) {
    const ToolHome at;
    test::TempDir outside;
    const fs::path& h = at.h;
    const fs::path& own = at.own;
    test::write_file(h / ".cache/m2/top.bin", std::string(5000, 'x'));
    test::write_file(h / ".cache/m2/sub/x", "x");
    fs::create_directories(h / ".cache/m2/sub/bindmnt");
    test::write_file(outside / "precious.txt", "mine");
    test::write_file(outside / "inner/blob.bin", std::string(3000, 'x'));
    test::write_file(own / "files/old.txt", "old");
    fs::create_directories(own / "files/mnt");
    for (const char* name : {"old.txt", "mnt"})
        test::write_file(own / "info" / (std::string(name) + ".trashinfo"), "[Trash Info]\n");
    tool_lists(at.tool.path(), "=== App caches ===\n" + (h / ".cache/m2").string() + "  # 1 MB\n");
    const auto bound = test::ScopedMount::bind(outside.path(), h / ".cache/m2/sub/bindmnt");
    const auto tmpfs = test::ScopedMount::tmpfs(own / "files/mnt");
    if (!bound.made() || !tmpfs.made()) GTEST_SKIP() << "this system refuses to mount";
    test::write_file(own / "files/mnt/inside.txt", "kept");

    const auto r = run_scan(views::clean_progress::DryRunTracker::create());
    ASSERT_TRUE(r.has_value()) << r.error();
    std::vector<Item> picked;
    for (const auto& i : r->items)
        if (i.path == (h / ".cache/m2").string() || i.kind == ItemKind::trash()) picked.push_back(i);
    ASSERT_EQ(picked.size(), 2u);
    const auto outcome = run_clean(picked, views::kit::WorkProgress(2, 1), {});

    EXPECT_EQ(outcome_line(outcome), "0 item(s) cleaned \u00B7 2 partly done");
    ASSERT_EQ(outcome.failures.size(), 2u);
    for (const auto& [path, reason] : outcome.failures) {
        const bool trash = path == own.string();
        EXPECT_TRUE(reason.ends_with(trash ? "1 item stayed in the Trash: mnt (kept mnt (a mount point))"
                                           : "; kept m2/sub/bindmnt (a mount point)"))
            << path << ": " << reason;
    }
    EXPECT_EQ(test::read_file(outside / "precious.txt"), "mine");
    EXPECT_TRUE(fs::exists(outside / "inner/blob.bin"));
    EXPECT_EQ(test::read_file(own / "files/mnt/inside.txt"), "kept");
    EXPECT_TRUE(fs::exists(own / "info/mnt.trashinfo"));
    EXPECT_FALSE(fs::exists(h / ".cache/m2/top.bin"));
    EXPECT_FALSE(fs::exists(own / "files/old.txt"));
}

// The stand-in tool lists no Trash: a file put in the desktop Trash is never among its rows.
TEST(CleanScan, TheStandInListsNoTrash) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    test::ScopedEnv xdg_env("XDG_DATA_HOME", std::nullopt);
    test::ScopedEnv root_env("TOVEL_GUI_CLI_ROOT", std::string(TOVEL_VENDOR_DIR));
    test::write_file(home / ".local/share/Trash/files/installer.dmg", std::string(5000, 'x'));
    test::write_file(home / ".local/share/Trash/info/installer.dmg.trashinfo", "[Trash Info]\n");
    test::write_file(home / ".cache/thumbnails/a.png", std::string(5000, 'y'));
    const auto tracker = views::clean_progress::DryRunTracker::create();
    const auto r = run_scan(tracker);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_TRUE(std::ranges::any_of(r->items, [](const Item& i) { return i.path.ends_with("/.cache/thumbnails"); }));
    for (const auto& i : r->items) {
        if (i.kind != ItemKind::trash()) {
            EXPECT_EQ(i.path.find("share/Trash"), std::string::npos) << i.path;
        }
    }
    // The page's own Trash row measures that Trash.
    const auto own = std::ranges::find(r->items, ItemKind::trash(), &Item::kind);
    ASSERT_NE(own, r->items.end());
    EXPECT_EQ(own->path, (home / ".local/share/Trash").string());
    EXPECT_GE(own->size, 5000u);
}

// A folder du could not wholly read may be large: it is shown with what was read and why, not
// dropped below the size a separate row needs.
TEST(CleanScan, SeparateFoldersDuCouldNotWhollyReadStay) {
    test::TempDir home;
    test::TempDir bin;
    const ForSystem mac(platform::System::Mac);
    tools::set_override(tools::du, test::write_script(bin / "du",
        "case \"$2\" in *huggingface) echo '12\t'\"$2\"; echo 'du: hub: Permission denied' >&2; exit 1;; "
        "*.ollama/models) echo 'du: models: Permission denied' >&2; exit 1;; *) echo '4\t'\"$2\";; esac\n").string());
    fs::create_directories(home / ".cache/huggingface");
    fs::create_directories(home / ".ollama/models");
    fs::create_directories(home / ".lmstudio/models");

    ScanResult r;
    std::size_t id = 0;
    add_own_items({}, home.path(), r, id);
    tools::clear_overrides();

    std::vector<std::pair<std::string, std::optional<std::uint64_t>>> separate;
    for (const auto& i : r.items) {
        if (i.group != Group::Separate) continue;
        separate.emplace_back(i.label, i.size);
        EXPECT_TRUE(i.unread && i.unread->find("Permission denied") != std::string::npos) << i.label;
    }
    // du gave no size for the models: unknown, not 0.
    EXPECT_EQ(separate, (std::vector<std::pair<std::string, std::optional<std::uint64_t>>>{
                            {"Ollama models", std::nullopt}, {"Hugging Face cache", 12288}}));
}

TEST(CleanScan, OwnItemsTrashSeparateAndFreeSpace) {
    test::TempDir home;
    test::TempDir bin;
    const ForSystem mac(platform::System::Mac);
    test::write_file(home / ".Trash/a", std::string(5000, 'x'));
    // Manage Separately lists only folders above 50 MiB: fake du answers per path.
    tools::set_override(tools::du, test::write_script(bin / "du",
        "case \"$2\" in *Docker*|*docker*) echo '51200\t'\"$2\";; *.ollama/models) echo '51201\t'\"$2\";; "
        "*/.Trash) echo '8\t'\"$2\";; *) echo '100\t'\"$2\";; esac\n").string());
    tools::set_override(tools::tmutil, test::write_script(bin / "tmutil",
        "echo 'Snapshot dates for all disks:'\necho '2026-12-01-101010'\necho '  2026-12-02-111111  '\n").string());
    tools::set_override(tools::df, test::write_script(bin / "df",
        "echo 'Filesystem 1024-blocks Used Available Capacity'\necho '/dev/disk3s1 4096 50 +2048 50%'\n").string());
    fs::create_directories(home / "Library/Containers/com.docker.docker/Data");
    fs::create_directories(home / ".ollama/models");
    fs::create_directories(home / "Library/Logs/DiagnosticReports");

    ScanResult r;
    std::size_t id = 3;
    add_own_items({}, home.path(), r, id);
    tools::clear_overrides();

    std::vector<std::string> labels;
    for (const auto& i : r.items) labels.push_back(i.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Diagnostic reports", "Time Machine snapshot 2026-12-01-101010",
                                                "Time Machine snapshot 2026-12-02-111111", "Trash", "Ollama models"}));
    EXPECT_EQ(r.items[1].kind, ItemKind::snapshot("2026-12-01-101010"));
    // The Trash counts what emptying it takes: not the folder itself.
    const std::uint64_t trash_size = 8192u - own_blocks(home / ".Trash");
    EXPECT_EQ(r.items[3].size, trash_size);
    EXPECT_EQ(r.items[3].path, (home / ".Trash").string());
    EXPECT_EQ(r.items[4].kind.tag, ItemKind::Tag::SizeOnly);
    EXPECT_EQ(r.items[4].hint, "Run `ollama rm <model>` for models you no longer use");
    EXPECT_EQ(r.items.back().id, 7u);
    EXPECT_EQ(r.total_bytes, 102400u + trash_size + 51201u * 1024);
    EXPECT_EQ(r.free_bytes, 2048u * 1024);

    // Elsewhere the Trash card measures the desktop's Trash.
    const ForSystem on_linux(platform::System::Linux);
    test::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    test::write_file(home / ".local/share/Trash/files/b", std::string(5000, 'x'));
    tools::set_override(tools::du, test::write_script(bin / "du", "echo '16\t'\"$2\"\n").string());
    ScanResult desktop;
    add_own_items({}, home.path(), desktop, id);
    tools::clear_overrides();
    const auto trash = std::ranges::find(desktop.items, ItemKind::trash(), &Item::kind);
    ASSERT_NE(trash, desktop.items.end());
    EXPECT_EQ(trash->path, (home / ".local/share/Trash").string());
    EXPECT_EQ(trash->size, 16384u - own_blocks(home / ".local/share/Trash"));
}

// du and df that answer and then fail: the size is partial and says why, free space is unknown.
TEST(CleanScan, OwnItemsAdmitFailedReadings) {
    test::TempDir home;
    test::TempDir bin;
    const ForSystem mac(platform::System::Mac);
    fs::create_directories(home / "Library/Logs/DiagnosticReports");
    fs::create_directories(home / ".Trash");
    tools::set_override(tools::du, test::write_script(bin / "du",
        "echo '8\t'\"$2\"; echo \"du: cannot read directory '$2/x': Permission denied\" >&2; exit 1\n").string());
    tools::set_override(tools::tmutil, (bin / "missing").string());
    tools::set_override(tools::df, test::write_script(bin / "df", "echo 'df: /: No such file' >&2; exit 1\n").string());
    ScanResult r;
    std::size_t id = 0;
    add_own_items({}, home.path(), r, id);
    tools::clear_overrides();
    ASSERT_EQ(r.items.size(), 2u);
    for (const auto& i : r.items) {
        EXPECT_EQ(i.size, 8192u - (i.label == "Trash" ? own_blocks(home / ".Trash") : 0)) << i.label;
        ASSERT_TRUE(i.unread) << i.label;
        EXPECT_TRUE(i.unread->find("Permission denied") != std::string::npos) << *i.unread;
        EXPECT_FALSE(i.recommended) << i.label;
    }
    EXPECT_EQ(r.free_bytes, std::nullopt);
}

// Replies that cannot be read are said on the rows they would have given, never dropped: du's on
// the place it measured, a failed snapshot listing where the snapshots would be.
TEST(CleanScan, OwnItemsSayRepliesThatCannotBeRead) {
    test::TempDir home;
    test::TempDir bin;
    const ForSystem mac(platform::System::Mac);
    fs::create_directories(home / "Library/Logs/DiagnosticReports");
    fs::create_directories(home / ".Trash");
    fs::create_directories(home / ".ollama/models");
    tools::set_override(tools::du, test::write_script(bin / "du", "echo n/a\n").string());
    tools::set_override(tools::tmutil, test::write_script(bin / "tmutil",
        "echo '2026-12-01-101010'; echo 'tmutil: cannot reach the disk' >&2; exit 1\n").string());
    tools::set_override(tools::df, (bin / "missing").string());
    ScanResult r;
    std::size_t id = 0;
    add_own_items({}, home.path(), r, id);
    tools::clear_overrides();
    using Row = std::tuple<std::string, std::optional<std::uint64_t>, std::optional<std::string>, bool>;
    std::vector<Row> got;
    for (const auto& i : r.items) got.emplace_back(i.label, i.size, i.unread, i.selectable() && i.recommended);
    const std::string du_said(ops::UNREADABLE_REPLY);
    EXPECT_EQ(got, (std::vector<Row>{
                       {"Diagnostic reports", std::nullopt, du_said, false},
                       {"Time Machine snapshots", std::nullopt, "tmutil: cannot reach the disk", false},
                       {"Trash", std::nullopt, du_said, false},
                       {"Ollama models", std::nullopt, du_said, false},
                   }));
    EXPECT_FALSE(r.items[1].selectable());
    EXPECT_EQ(r.total_bytes, 0u);
}

// A running app holds a cache kept on another disk: its identifier is on the way the list reached
// the row, not where the row lies.
TEST(CleanScan, AHolderIsToldByTheWayTheListReachedItsCache) {
    test::TempDir home;
    test::TempDir bin;
    const fs::path bundle = home / "Applications/Foo.app";
    test::write_file(bundle / "Contents/Info.plist", "");
    test::write_file(bundle / "Contents/Info.plist.value", "com.foo.app\n");
    tools::set_override(
        tools::plutil,
        test::write_script(bin / "plutil", "[ -f \"$6.value\" ] || exit 1\ncat \"$6.value\"\n").string());
    tools::set_override(
        tools::ps,
        test::write_script(bin / "ps", "echo '" + (bundle / "Contents/MacOS/Foo").string() + "'\n").string());
    Item blob{"blob", "/Volumes/Ext/cache/blob", std::nullopt, ItemKind::path(), 0, 1, true, Group::AppCaches};
    EXPECT_TRUE(cache_holders({blob}, home.path()).empty());
    blob.listed = (home / "Library/Caches/com.foo.app/blob").string();
    const auto holders = cache_holders({blob}, home.path());
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].name, "Foo");
    EXPECT_EQ(holders[0].bundle_id, "com.foo.app");
    tools::clear_overrides();
}

// The identifier is one argument of the script, exactly as the app gave it: a quote, a line
// break or a script of its own never changes which app is asked. One that cannot travel as
// itself is refused, never sent as another.
TEST(CleanScan, QuitRequestCarriesTheIdentifierExactlyOrNotAtAll) {
    const std::string ids[] = {"com.quo\"te.app", "com.\"evil\" to quit\ndo shell script \"x", "com.back\\slash",
                               "com.quote.app'", "-e"};
    for (const auto& id : ids) {
        const auto args = quit_app_args(id);
        ASSERT_TRUE(args) << id;
        ASSERT_EQ(args->size(), 7u);
        EXPECT_EQ((*args)[3], "tell application id (item 1 of argv) to quit");
        EXPECT_EQ(args->back(), id);
    }
    for (const std::string& id : {std::string("com.nul\0.app", 12), std::string("com.bad\xff"), std::string()})
        EXPECT_EQ(quit_app_args(id), std::unexpected(std::string(UNSAYABLE_ID))) << id;
}

TEST(CleanScan, PreviewReadsOnlyAListWrittenByThisRun) {
    test::TempDir home;
    test::TempDir tool;
    test::ScopedEnv env("HOME", home.path().string());
    const fs::path list = home / ".config/tovel/clean-list.txt";
    // A list left by an earlier run must not be offered again.
    test::write_file(list, "=== Old ===\n/old/path  # 1 KB\n");
    fs::last_write_time(list, fs::file_time_type::clock::now() - std::chrono::hours(1));
    test::write_script(tool / "tov", "printf '\xE2\x9E\xA4 App caches\\r\\n'\nexit 0\n");
    std::vector<std::string> lines;
    auto stale = run_preview({tool.path()}, [&](const std::string& l) { lines.push_back(l); });
    ASSERT_FALSE(stale.has_value());
    EXPECT_EQ(stale.error().display(),
              "io error: cannot read clean preview " + list.string() + ": the tool did not write a new list");
    EXPECT_EQ(lines, std::vector<std::string>{"\xE2\x9E\xA4 App caches"});

    test::write_script(tool / "tov", "mkdir -p \"$HOME/.config/tovel\"\n"
                                     "printf '=== App caches ===\\n/h/Caches/x  # 2 KB\\n' > \"$HOME/.config/tovel/clean-list.txt\"\n");
    auto fresh = run_preview({tool.path()}, [](const std::string&) {});
    ASSERT_TRUE(fresh.has_value()) << fresh.error().display();
    ASSERT_EQ(fresh->items.size(), 1u);
    EXPECT_EQ(fresh->items[0].size, 2048u);

    test::write_script(tool / "tov", "echo 'disk on fire' >&2\nexit 3\n");
    auto failed = run_preview({tool.path()}, [](const std::string&) {});
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().display(), "tovel exited with status 3: disk on fire");

    fs::remove(list);
    test::write_script(tool / "tov", "exit 0\n");
    EXPECT_EQ(run_preview({tool.path()}, [](const std::string&) {}).error().user_message(),
              error::TovelError(error::TovelError::NotFound{""}).user_message());
}

// A broken tool that writes section headers without end is stopped at its byte bound, named, and
// the scan's estimate keeps one mark per section name while it reads them.
TEST(CleanScan, SectionHeadersWithoutEndStopAtTheBound) {
    const struct {
        const char* what;
        const char* writes;
        std::size_t sections;
    } cases[] = {
        {"one header over and over", "yes \"\xE2\x9E\xA4 App caches$pad\"", 1},
        {"a new header each line", "seq 1 100000000 | sed \"s/.*/\xE2\x9E\xA4 Section &$pad/\"",
         views::clean_progress::MAX_SECTIONS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ToolHome at;
        // Headers padded as a tool may pad its columns: a hundred thousand of them reach the bound.
        test::write_script(at.tool / "tov", "pad=$(printf '%500s' '')\n" + std::string(c.writes) + "\n");
        const auto tracker = views::clean_progress::DryRunTracker::create();
        const auto r = run_scan(tracker);
        ASSERT_FALSE(r.has_value());
        EXPECT_TRUE(r.error().starts_with("Tidyvane's cleaning engine wrote far more than it should, so it was stopped."))
            << r.error();
        EXPECT_EQ(tracker.sections(), c.sections);
    }
}

TEST(CleanScan, PreviewListIsUnderTheRootWithoutAHomeFolder) {
    test::TempDir tool;
    test::write_script(tool / "tov", "exit 0\n");
    for (const std::optional<std::string>& home : {std::optional<std::string>(), std::optional<std::string>("")}) {
        test::ScopedEnv env("HOME", home);
        const auto r = run_preview({tool.path()}, [](const std::string&) {});
        ASSERT_FALSE(r.has_value());
        EXPECT_TRUE(r.error().display().starts_with("io error: cannot read clean preview /.config/tovel/clean-list.txt: "))
            << r.error().display();
    }
}

TEST(CleanScan, CleaningOneItemByKind) {
    test::TempDir home;
    test::TempDir bin;
    test::write_file(home / "Library/Caches/app/a", "x");
    test::write_file(home / "target/keep", "x");
    fs::create_symlink(home / "target", home / "Library/Caches/link");
    const auto item = [](std::string path, ItemKind kind = ItemKind::path()) { return found("label", path, 0, kind); };
    EXPECT_EQ(clean_item(item((home / "Library/Caches/app").string()), home.path()), std::nullopt);
    EXPECT_FALSE(fs::exists(home / "Library/Caches/app"));
    // A link to a folder goes as a link; what it points to stays.
    EXPECT_EQ(clean_item(item((home / "Library/Caches/link").string()), home.path()), std::nullopt);
    EXPECT_TRUE(fs::exists(home / "target/keep"));
    EXPECT_EQ(clean_item(item((home / "Library/Caches/app").string()), home.path()), "no longer exists");
    EXPECT_EQ(clean_item(item(home.path().string()), home.path()), "refusing to remove a top-level system or home directory");
    EXPECT_EQ(clean_item(item("relative/x"), home.path()), "path is not absolute");

    const auto log = bin / "log";
    tools::set_override(tools::tmutil, test::write_script(bin / "tmutil", "echo \"$@\" > '" + log.string() + "'\n").string());
    tools::set_override(tools::osascript, test::write_script(bin / "osascript", "echo '  Finder got an error  ' >&2\nexit 1\n").string());
    EXPECT_EQ(clean_item(item("/", ItemKind::snapshot("2026-12-01-101010")), home.path()), std::nullopt);
    EXPECT_EQ(test::read_file(log), "deletelocalsnapshots 2026-12-01-101010\n");
    {
        const ForSystem mac(platform::System::Mac);
        const test::ScopedEnv home_env("HOME", home.path().string());
        test::write_file(home / ".Trash/old.txt", "x");
        EXPECT_EQ(clean_item(item((home / ".Trash").string(), ItemKind::trash()), home.path()), "Finder got an error");
    }
    tools::clear_overrides();
}

TEST(CleanScan, RunCleanSkipsSizeOnlyRowsAndGoesOnAfterAFailure) {
    test::TempDir home;
    test::ScopedEnv env("HOME", home.path().string());
    test::write_file(home / "Library/Caches/a/x", std::string(10, 'x'));
    const std::vector<Item> items = {
        {"gone", (home / "Library/Caches/gone").string(), std::nullopt, ItemKind::path(), 0, 100, true, Group::AppCaches},
        {"big", (home / "VirtualBox VMs").string(), "hint", ItemKind::size_only(), 1, 999, false, Group::Separate},
        found("a", home / "Library/Caches/a", 40),
    };
    const std::uint64_t went = disk_bytes(home / "Library/Caches/a");
    views::kit::WorkProgress progress(2, 140);
    const auto outcome = run_clean(items, progress);
    EXPECT_EQ(outcome.cleaned, 1u);
    EXPECT_EQ(outcome.freed, went);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].second, "no longer exists");
    const auto s = progress.snapshot();
    EXPECT_EQ(s.items_done, 2u);
    EXPECT_EQ(s.bytes_done, went);
    EXPECT_EQ(s.current, "a");
}

// What a clean frees is what went, as the removal counted it: never the scan's figure for an item,
// whether that said more than was there (a list that claimed 5 MB of 200 KB), nothing, a size no
// disk holds, or a size not wholly read.
TEST(CleanScan, RunCleanCountsWhatWent) {
    test::TempDir home;
    test::ScopedEnv env("HOME", home.path().string());
    const struct {
        const char* what;
        std::optional<std::uint64_t> size;
        bool unread;
    } cases[] = {
        {"more than was there", 5 * 1024 * 1024, false},
        {"unknown", std::nullopt, false},
        {"no disk holds it", UINT64_MAX, false},
        {"not wholly read", 400, true},
    };
    for (const auto& c : cases) {
        test::write_file(home / "Library/Caches/a/x", std::string(100'000, 'x'));
        test::write_file(home / "Library/Caches/b/x", std::string(200 * 1024, 'x'));
        const std::uint64_t went = disk_bytes(home / "Library/Caches/a") + disk_bytes(home / "Library/Caches/b");
        std::vector<Item> items = {found("a", home / "Library/Caches/a", 40), found("b", home / "Library/Caches/b")};
        items[1].size = c.size;
        if (c.unread) items[1].unread = "du: cannot read directory 'b/x': Permission denied";
        views::kit::WorkProgress progress(items.size(), 40);
        const auto outcome = run_clean(items, progress);
        EXPECT_EQ(outcome.cleaned, 2u) << c.what;
        EXPECT_EQ(outcome.freed, went) << c.what;
        EXPECT_FALSE(outcome.freed_partial) << c.what;
    }
}

TEST(CleanScan, RunCleanAskedToStopLeavesTheRestUntouched) {
    test::TempDir home;
    test::ScopedEnv env("HOME", home.path().string());
    test::write_file(home / "Library/Caches/a/x", std::string(10, 'x'));
    const std::vector<Item> items = {found("a", home / "Library/Caches/a", 40)};
    views::kit::WorkProgress progress(1, 40);
    std::stop_source stop;
    stop.request_stop();
    const auto outcome = run_clean(items, progress, stop.get_token());
    EXPECT_EQ(outcome.cleaned, 0u);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].second, STOPPED_BEFORE_CLEAN);
    EXPECT_TRUE(fs::exists(home / "Library/Caches/a/x"));
}

// A crafted home scanned, then changed before the clean: a link swapped in for a listed folder,
// for one of its parents or deep inside one never leads the clean into the documents it points
// to; every item left carries its own reason.
TEST(CleanScan, RunCleanRechecksEachItemAndNeverFollowsALink) {
    test::TempDir tmp;
    const fs::path home = fs::canonical(tmp.path());
    test::ScopedEnv env("HOME", home.string());
    for (const char* f : {"Documents/letter.txt", "Documents/app/notes.txt", "Documents/app/sub/b"})
        test::write_file(home / f, "mine");
    for (const char* f : {".cache/app/a", ".cache/app/sub/b", "Library/Caches/one/a", "Library/Caches/one/sub/b",
                          "Library/Caches/two/a", "Library/Caches/locked/a", "Library/Caches/gone/a",
                          "Library/Caches/ok/a", "Library/Caches/h1/x/a", "Library/Caches/h2/x/a"})
        test::write_file(home / f, std::string(10, 'x'));
    fs::create_directories(home / "Library/Logs");
    for (const std::string n : {"1", "2"})
        fs::create_directory_symlink(home / "Library/Caches" / ("h" + n), home / "Library/Logs" / ("via" + n));
    struct Case {
        const char* name;
        fs::path path;
        std::function<void()> change;  // between the scan and the clean
        std::optional<std::string> reason;
        std::optional<fs::path> listed = std::nullopt;  // a row listed through a link above
    };
    const Case cases[] = {
        {"the item swapped for a link", home / "Library/Caches/one",
         [&] {
             fs::remove_all(home / "Library/Caches/one");
             fs::create_symlink(home / "Documents", home / "Library/Caches/one");
         },
         std::string(views::kit::CHANGED_SINCE_FOUND)},
        {"a parent swapped for a link", home / ".cache/app",
         [&] {
             fs::rename(home / ".cache", home / ".cache-old");
             fs::create_symlink(home / "Documents", home / ".cache");
         },
         std::string(views::kit::CHANGED_SINCE_FOUND)},
        {"a link swapped in deeper", home / "Library/Caches/two",
         [&] { fs::create_symlink(home / "Documents", home / "Library/Caches/two/sub"); }, std::nullopt},
        {"protected", home, {}, "refusing to remove a top-level system or home directory"},
        {"no longer there", home / "Library/Caches/gone", [&] { fs::remove_all(home / "Library/Caches/gone"); },
         "no longer exists"},
        {"permission denied", home / "Library/Caches/locked", {}, "Permission denied"},
        {"untouched", home / "Library/Caches/ok", {}, std::nullopt},
        {"reached through a link above", home / "Library/Caches/h2/x", {}, std::nullopt, home / "Library/Logs/via2/x"},
        {"the link above it put on the documents", home / "Library/Caches/h1/x",
         [&] {
             fs::remove(home / "Library/Logs/via1");
             fs::create_directory_symlink(home / "Documents/app", home / "Library/Logs/via1");
         },
         std::string(views::kit::CHANGED_SINCE_FOUND), home / "Library/Logs/via1/x"},
    };
    std::vector<Item> items;
    for (const auto& c : cases) {
        items.push_back(found(c.name, c.path, 10));
        if (c.listed) items.back().listed = c.listed->string();
    }
    for (const auto& c : cases)
        if (c.change) c.change();
    files::testing::on_remove([](const std::string& name) { return name == "locked" ? EACCES : 0; });

    // What goes is what the three cleaned take on disk.
    const std::uint64_t went = disk_bytes(home / "Library/Caches/two") + disk_bytes(home / "Library/Caches/ok") +
                               disk_bytes(home / "Library/Caches/h2/x");
    views::kit::WorkProgress progress(items.size(), 10 * items.size());
    const auto outcome = run_clean(items, progress);
    files::testing::on_remove({});

    std::size_t failed = 0;
    for (const auto& c : cases) {
        const auto it = std::ranges::find(outcome.failures, c.path.string(), [](const auto& f) { return f.first; });
        if (!c.reason) {
            EXPECT_EQ(it, outcome.failures.end()) << c.name << ": " << it->second;
            continue;
        }
        ++failed;
        ASSERT_NE(it, outcome.failures.end()) << c.name;
        EXPECT_EQ(it->second, *c.reason) << c.name;
    }
    EXPECT_EQ(outcome.failures.size(), failed);
    EXPECT_EQ(outcome.cleaned, 3u);
    EXPECT_EQ(outcome.freed, went);
    EXPECT_EQ(progress.snapshot().bytes_done, went);
    EXPECT_TRUE(fs::exists(home / "Library/Caches/h1/x/a"));
    EXPECT_FALSE(fs::exists(home / "Library/Caches/h2/x"));
    for (const char* f : {"Documents/letter.txt", "Documents/app/notes.txt", "Documents/app/sub/b"})
        EXPECT_EQ(test::read_file(home / f), "mine") << f;
    EXPECT_FALSE(fs::exists(home / "Library/Caches/two"));
    EXPECT_TRUE(fs::exists(home / ".cache-old/app/sub/b"));
    EXPECT_TRUE(fs::exists(home / "Library/Caches/locked/a"));
}

// A Trash folder that is itself a link is no Trash row, whether it is the page's own Trash or one
// a tool line names, nor is the folder it reaches: the page's own is shown for what it reaches,
// with the reason, and cleaning every row that can be ticked leaves what it reaches as it was.
TEST(CleanScan, ATrashThatIsALinkIsNeverEmptied) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;  // the tool's rows, "{real}" for where the Trash really is
    };
    const Case cases[] = {
        {"the page's own Trash is a link", {}},
        {"a tool line names the folder the own Trash reaches", {"{real}"}},
        {"a tool line names a Trash that is a link", {"{home}/.Trash"}},
    };
    for (const auto& c : cases) {
        test::TempDir home;
        test::TempDir elsewhere;
        test::TempDir tool;
        test::ScopedEnv home_env("HOME", home.path().string());
        test::ScopedEnv xdg_env("XDG_DATA_HOME", std::nullopt);
        test::ScopedEnv root_env("TOVEL_GUI_CLI_ROOT", tool.path().string());
        const ForSystem on_linux(platform::System::Linux);
        const fs::path real = elsewhere / "Trash";
        test::write_file(real / "files/big.bin", std::string(200'000, 'x'));
        test::write_file(real / "info/big.bin.trashinfo", "[Trash Info]\n");
        fs::create_directories(home / ".local/share");
        fs::create_directory_symlink(real, home / ".local/share/Trash");
        const fs::path finder = elsewhere / "Finder";  // the Finder's Trash, also elsewhere
        test::write_file(finder / "old.bin", std::string(200'000, 'y'));
        fs::create_directory_symlink(finder, home / ".Trash");
        std::string list = "=== User essentials ===\n";
        std::vector<std::string> listed;
        for (std::string line : c.lines) {
            for (const auto& [key, value] : {std::pair{std::string("{real}"), real.string()},
                                             std::pair{std::string("{home}"), home.path().string()}})
                if (const auto at = line.find(key); at != std::string::npos) line.replace(at, key.size(), value);
            list += line + "  # 4 KB\n";
            listed.push_back(line);
        }
        tool_lists(tool.path(), list);
        const auto r = run_scan(views::clean_progress::DryRunTracker::create());
        ASSERT_TRUE(r.has_value()) << c.what << ": " << r.error();
        EXPECT_EQ(std::ranges::count(r->items, ItemKind::trash(), &Item::kind), 0) << c.what;
        const auto own = std::ranges::find(r->items, (home / ".local/share/Trash").string(), &Item::path);
        ASSERT_NE(own, r->items.end()) << c.what;
        EXPECT_EQ(own->kind, ItemKind::size_only()) << c.what;
        EXPECT_EQ(own->hint, std::string(TRASH_IS_A_LINK)) << c.what;
        EXPECT_GE(own->size, 200'000u) << c.what;
        EXPECT_LT(r->total_bytes, 200'000u) << c.what;
        for (const auto& path : listed) {
            const auto row = std::ranges::find(r->items, path, &Item::path);
            ASSERT_NE(row, r->items.end()) << c.what;
            EXPECT_EQ(row->kind, ItemKind::size_only()) << c.what;
            EXPECT_EQ(row->hint, std::string(ops::NOT_OWN_TRASH)) << c.what;
        }
        const auto before = test::tree(elsewhere.path());
        run_clean(r->items, views::kit::WorkProgress(r->items.size(), 1), {});
        EXPECT_EQ(test::tree(elsewhere.path()), before) << c.what;
    }
}

TEST(CleanScan, TheTrashIsWhereTheSystemKeepsIt) {
    const fs::path home = "/home/me";
    struct Case { platform::System system; std::optional<std::string> data; const char* want; };
    const Case cases[] = {
        {platform::System::Mac, "/data", "/home/me/.Trash"},
        {platform::System::Linux, std::nullopt, "/home/me/.local/share/Trash"},
        {platform::System::Linux, "relative", "/home/me/.local/share/Trash"},
        {platform::System::Linux, "/data", "/data/Trash"},
    };
    for (const auto& c : cases) {
        const ForSystem system(c.system);
        test::ScopedEnv env("XDG_DATA_HOME", c.data);
        EXPECT_EQ(platform::trash_folder(home), c.want) << c.data.value_or("<unset>");
    }
}

// The user's own Trash a mount point (another folder bound on it, a tmpfs as its files/), with a
// tool line naming it or none: the row shows its size with the reason, is never ticked nor
// counted, and cleaning every row leaves what is mounted there as it was. A mount made after the
// scan is refused just before the Trash would be emptied.
TEST(CleanScan, ATrashThatIsAMountIsShownForItsSizeAndNeverEmptied) {
    enum When { AtScan, AfterScan };
    const struct {
        const char* what;
        const char* at;  // under the Trash
        bool listed;     // a tool line names the Trash
        When when;
        const char* says;
    } cases[] = {
        {"Documents bound on the Trash", "", false, AtScan, "the Trash is a mount point, so it is never emptied"},
        {"the same, a tool line naming it", "", true, AtScan, "the Trash is a mount point, so it is never emptied"},
        {"Documents bound on its files folder", "files", false, AtScan,
         "its files folder is a mount point, so it is never emptied"},
        {"Documents bound on the Trash after the scan", "", false, AfterScan,
         "the Trash is a mount point, so it is never emptied"},
    };
    for (const auto& c : cases) {
        const ToolHome at;
        const fs::path& h = at.h;
        test::write_file(at.own / "files/old.txt", "old");
        test::write_file(at.own / "info/old.txt.trashinfo", "[Trash Info]\n");
        test::write_file(h / "Documents/files/taxes-2025.pdf", std::string(200'000, 't'));
        test::write_file(h / "Documents/info/taxes-2025.pdf.trashinfo", "[Trash Info]\n");
        test::write_file(h / "Documents/thesis/ch1.tex", "thesis");
        tool_lists(at.tool.path(), "=== User essentials ===\n" + (c.listed ? at.own.string() + "  # 4 KB\n" : ""));
        std::optional<test::ScopedMount> mount;
        const auto bind = [&] {
            mount.emplace(test::ScopedMount::bind(h / "Documents", at.own / c.at));
            return mount->made();
        };
        if (c.when == AtScan && !bind()) GTEST_SKIP() << "this system refuses to mount";

        const auto r = run_scan(views::clean_progress::DryRunTracker::create());
        ASSERT_TRUE(r.has_value()) << c.what << ": " << r.error();
        if (c.when == AfterScan && !bind()) GTEST_SKIP() << "this system refuses to mount";
        const auto row = std::ranges::find(r->items, at.own.string(), &Item::path);
        ASSERT_NE(row, r->items.end()) << c.what;
        EXPECT_EQ(std::ranges::count(r->items, at.own.string(), &Item::path), 1) << c.what;
        if (c.when == AtScan) {
            EXPECT_EQ(row->kind, ItemKind::size_only()) << c.what;
            EXPECT_EQ(row->hint, std::string(c.says)) << c.what;
            EXPECT_FALSE(row->recommended) << c.what;
            if (c.at == std::string_view()) {
                EXPECT_GE(row->size, 200'000u) << c.what;
            }
            EXPECT_LT(r->total_bytes, 200'000u) << c.what;
        }
        const auto before = test::tree(h / "Documents");
        std::vector<Item> every = r->items;
        const auto outcome = run_clean(every, views::kit::WorkProgress(every.size(), 1), {});
        EXPECT_EQ(test::tree(h / "Documents"), before) << c.what;
        if (c.when == AfterScan) {
            const auto failed = std::ranges::find(outcome.failures, at.own.string(), [](const auto& f) { return f.first; });
            ASSERT_NE(failed, outcome.failures.end()) << c.what;
            EXPECT_EQ(failed->second, c.says) << c.what;
        }
    }
}

// What a permanent clean frees counts a file only when its last name goes: a Trash holding only a
// hard link to a file kept in Documents frees its record alone, and a cache folder holding such a
// link frees its own file alone.
TEST(CleanScan, AFileKeptUnderAnotherNameIsNotFreed) {
    const ToolHome at;
    const fs::path& h = at.h;
    const std::string five_mb(5 << 20, 'd');
    test::write_file(h / "Documents/data.bin", five_mb);
    fs::create_directories(at.own / "files");
    fs::create_directories(h / ".cache/app");
    std::error_code ec;
    fs::create_hard_link(h / "Documents/data.bin", at.own / "files/data.bin", ec);
    fs::create_hard_link(h / "Documents/data.bin", h / ".cache/app/data.bin", ec);
    if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();
    test::write_file(at.own / "info/data.bin.trashinfo", "[Trash Info]\n");
    test::write_file(h / ".cache/app/own.bin", std::string(8192, 'o'));
    struct stat data {}, record {}, own {}, folder {};
    ASSERT_EQ(::lstat((h / "Documents/data.bin").c_str(), &data), 0);
    ASSERT_EQ(::lstat((h / ".cache/app").c_str(), &folder), 0);
    ASSERT_EQ(::lstat((at.own / "info/data.bin.trashinfo").c_str(), &record), 0);
    ASSERT_EQ(::lstat((h / ".cache/app/own.bin").c_str(), &own), 0);
    const std::uint64_t data_bytes = std::uint64_t(data.st_blocks) * 512;
    // The cache folder's size as a scan found it: what du counts, the linked file included.
    const std::uint64_t cache_size = data_bytes + std::uint64_t(own.st_blocks) * 512 + 4096;

    const auto cleaned = [&](const Item& item) {
        return run_clean({item}, views::kit::WorkProgress(1, 1), {});
    };
    const auto trash = cleaned(found("Trash", at.own, data_bytes + 12288, ItemKind::trash()));
    EXPECT_EQ(trash.cleaned, 1u);
    EXPECT_EQ(trash.freed, std::uint64_t(record.st_blocks) * 512);
    const auto cache = cleaned(found("app", h / ".cache/app", cache_size));
    EXPECT_EQ(cache.cleaned, 1u);
    EXPECT_EQ(cache.freed, std::uint64_t(own.st_blocks + folder.st_blocks) * 512);
    EXPECT_EQ(test::read_file(h / "Documents/data.bin"), five_mb);
}

// A row the app keeps shows for its size with why and is never ticked nor counted; one a Manage
// Separately row already shows goes, and the Manage Separately row counts its bytes, whatever holds it.
TEST(CleanScan, KeptRowsAreShownForTheirSizeOnlyAndCountedOnce) {
    test::TempDir home;
    const fs::path hf = home / ".cache/huggingface", pip = home / ".cache/pip", cache = home / ".cache";
    test::write_file(hf / "model.bin", "m");
    test::write_file(pip / "wheel", "w");
    ScanResult r;
    r.items = {
        {"huggingface", hf.string(), std::nullopt, ItemKind::path(), 0, 10, true, Group::AppCaches},
        {"pip", pip.string(), std::nullopt, ItemKind::path(), 1, 5, true, Group::AppCaches},
        {".cache", cache.string(), std::nullopt, ItemKind::path(), 2, 20, true, Group::AppCaches},
        {"Hugging Face cache", hf.string(), std::string("hint"), ItemKind::size_only(), 3, 10, false, Group::Separate},
    };
    r.total_bytes = 45;
    ops::KeptPlaces kept;
    kept.add_separate(hf, "Hugging Face cache", "Run `huggingface-cli delete-cache`");
    mark_kept(r, kept);

    std::vector<std::tuple<std::size_t, bool, bool, std::string>> rows;
    for (const auto& i : r.items) rows.emplace_back(i.id, i.selectable(), i.recommended, i.hint.value_or(""));
    const std::vector<std::tuple<std::size_t, bool, bool, std::string>> expected = {
        {1, true, true, ""},
        {2, false, false, "it holds Hugging Face cache, which Tidyvane won't clean: Run `huggingface-cli delete-cache`"},
        {3, false, false, "hint"},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(r.total_bytes, 15u);
}
