#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "tovel/files.hpp"
#include "tovel/ops/trashes.hpp"
#include "test_support.hpp"

using namespace tovel;
namespace fs = std::filesystem;

namespace {

// A home with both Trashes, a trashed project, a link to the Trash, a link above one, a data
// folder named by $XDG_DATA_HOME and a volume with its own Trash.
class TrashHome : public ::testing::Test {
protected:
    void SetUp() override {
        test::write_file(home / ".Trash/old.txt", "x");
        test::write_file(home / ".local/share/Trash/files/proj/node_modules/a.js", "x");
        test::write_file(home / ".local/share/Trash/info/proj.trashinfo", "[Trash Info]\n");
        test::write_file(home / "xdg/Trash/files/b", "x");
        test::write_file(home / "proj/node_modules/a.js", "x");
        test::write_file(tmp / "vol/.Trashes/501/c", "x");
        test::write_file(tmp / "stick/.Trash-0/files/f", "x");
        test::write_file(tmp / "outer/vol/.Trash-65534/files/g", "x");
        test::write_file(tmp / "alike/.Trash-me/x", "x");
        test::write_file(tmp / "alike/sub/.Trash-/x", "x");
        test::write_file(tmp / "alike/sub/.Trash-0", "a file");
        fs::create_symlink(home / ".local/share/Trash", home / "trash-link");
        fs::create_symlink(home / ".local/share", home / "share-link");
        folders = ops::trash_folders(home, (home / "xdg").string());
    }
    // The Trash at `rel` under the home, made anew holding the files `made`.
    fs::path fresh_trash(const char* rel, const std::vector<const char*>& made) {
        const fs::path t = home / rel;
        fs::remove_all(t);
        fs::create_directories(t);
        for (const char* f : made) test::write_file(t / f, "x");
        return t;
    }
    // What lies under `folder`, spelled from it.
    static std::set<fs::path> under(const fs::path& folder) {
        std::set<fs::path> out;
        for (const auto& [path, what] : test::tree(folder)) out.insert(path.lexically_relative(folder));
        return out;
    }
    test::TempDir tmp;
    fs::path home = tmp / "home";
    // The user emptying is the one whose home this is.
    test::ScopedEnv home_env{"HOME", home.string()};
    test::ScopedEnv xdg_env{"XDG_DATA_HOME", (home / "xdg").string()};
    std::vector<fs::path> folders;
};

TEST_F(TrashHome, EveryPathStandsToTheTrashAsItReallyIs) {
    using P = ops::TrashPlace;
    const std::pair<std::string, P> cases[] = {
        {".Trash", P::Is},
        {".TRASH", P::Is},
        {".Trash/old.txt", P::Inside},
        {".local/share/Trash", P::Is},
        {".local/share/Trash/", P::Is},
        {".local/share/Trash/files/proj/node_modules", P::Inside},
        {".local/share", P::Holds},
        {".local", P::Holds},
        {"xdg/Trash", P::Is},
        {"xdg", P::Holds},
        {"xdg/Trash/files/b", P::Inside},
        // A link is judged as the link; what lies behind one is judged where it really is.
        {"trash-link", P::None},
        {"trash-link/files/proj", P::Inside},
        {"share-link/Trash", P::Is},
        {"share-link/Trash/info/proj.trashinfo", P::Inside},
        {"proj/node_modules", P::None},
        {"proj", P::None},
        {".Trashcan", P::None},
        {"../vol", P::Holds},
        {"../vol/.Trashes", P::Is},
        {"../vol/.Trashes/501/c", P::Inside},
        {"../vol/.Trash-1000/files/d", P::Inside},
        // Another user's Trash, and one a level down: whatever holds one is not offered.
        {"../stick", P::Holds},
        {"../stick/.Trash-0", P::Is},
        {"../outer", P::Holds},
        {"../outer/vol", P::Holds},
        {"../outer/vol/.Trash-65534/files/g", P::Inside},
        {"../alike", P::None},
    };
    for (const auto& [rel, place] : cases) {
        const fs::path path = rel.starts_with("../") ? tmp / rel.substr(3) : home / rel;
        EXPECT_EQ(ops::trash_place(path, folders), place) << rel;
        EXPECT_EQ(ops::trash_refusal(path, folders).has_value(), place != P::None) << rel;
    }
}

TEST_F(TrashHome, NestedRepeatedAndLinkedItemsCountOnce) {
    test::write_file(home / "proj/node_modules/dep/node_modules/b.js", "x");
    // Two entries spelled alike but for case: two on a volume that tells case.
    test::write_file(home / "Caches/Foo/a", "x");
    test::write_file(home / "Caches/foo/b", "x");
    fs::create_symlink(home / "proj/node_modules", home / "nm-link");
    fs::create_symlink(home / "proj", home / "proj-link");
    const fs::path nm = home / "proj/node_modules";
    const fs::path inner = nm / "dep/node_modules";
    const std::pair<std::vector<fs::path>, std::vector<std::size_t>> cases[] = {
        {{nm, inner, fs::path(nm.string() + "/")}, {0}},
        {{inner, nm}, {1}},
        {{nm, home / "proj-link/node_modules"}, {0}},
        {{home / "proj-link/node_modules/dep/node_modules", nm}, {1}},
        {{nm, home / "nm-link"}, {0, 1}},
        {{home / "nm-link", home / "nm-link/"}, {0}},
        {{home / "gone/a", home / "gone/a/b", home / "gone/c"}, {0, 2}},
        {{home / ".local/share/Trash", home / "share-link/Trash", home / "trash-link"}, {0, 2}},
        {{home / "Caches/Foo", home / "Caches/foo", home / "Caches/FOO"}, {0, 1, 2}},
        {{home / "Caches/foo", home / "Caches/Foo/", home / "Caches//foo"}, {0, 1}},
    };
    for (const auto& [paths, kept] : cases) {
        std::string shown;
        for (const auto& p : paths) shown += p.string() + " ";
        EXPECT_EQ(ops::counted_once(paths), kept) << shown;
        // A move's entries meet as twins alike; what lies inside another is an entry of its own.
        ops::Entries entries;
        std::vector<std::size_t> own;
        for (std::size_t i = 0; i < paths.size(); ++i)
            if (entries.insert(paths[i])) own.push_back(i);
        for (const std::size_t i : kept) EXPECT_NE(std::ranges::find(own, i), own.end()) << shown << i;
        for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_TRUE(entries.contains(paths[i])) << shown << i;
    }
}

TEST_F(TrashHome, ALinkIsMeasuredAsTheLink) {
    EXPECT_TRUE(ops::link_bytes(home / "trash-link").has_value());
    EXPECT_LT(*ops::link_bytes(home / "trash-link"), 4096u);
    EXPECT_FALSE(ops::link_bytes(home / ".Trash").has_value());
    EXPECT_FALSE(ops::link_bytes(home / "nothing").has_value());
}

TEST_F(TrashHome, ATrashIsEmptiedEntryWithItsRecord) {
    const fs::path t = home / ".local/share/Trash";
    test::write_file(t / "files/kept/inner.txt", "x");
    test::write_file(t / "info/kept.trashinfo", "[Trash Info]\n");
    test::write_file(t / "info/orphan.trashinfo", "[Trash Info]\n");
    test::write_file(t / "files/unrecorded", "x");
    test::write_file(home / "outside/keep.txt", "x");
    fs::create_symlink(home / "outside", t / "files/link");
    test::write_file(t / "info/link.trashinfo", "[Trash Info]\n");
    files::testing::on_remove([](const std::string& name) { return name == "inner.txt" ? EACCES : 0; });
    // Reached through a link above it, as a tool line may name it.
    const auto emptied = ops::empty_trash_folder(home / "share-link/Trash");
    files::testing::on_remove({});
    ASSERT_TRUE(emptied.reason);
    EXPECT_NE(emptied.reason->find("kept"), std::string::npos) << *emptied.reason;
    // What stayed keeps its record; everything else went with its own.
    EXPECT_TRUE(fs::exists(t / "files/kept/inner.txt"));
    EXPECT_TRUE(fs::exists(t / "info/kept.trashinfo"));
    for (const char* gone : {"files/proj", "info/proj.trashinfo", "info/orphan.trashinfo", "files/unrecorded",
                             "files/link", "info/link.trashinfo"})
        EXPECT_FALSE(files::exists_no_follow(t / gone)) << gone;
    EXPECT_TRUE(fs::exists(home / "outside/keep.txt"));
    EXPECT_TRUE(fs::is_directory(t / "files"));
    EXPECT_TRUE(fs::is_directory(t / "info"));

    // The Finder's Trash has no records: each entry goes.
    EXPECT_EQ(ops::empty_trash_folder(home / ".Trash").reason, std::nullopt);
    EXPECT_TRUE(fs::is_empty(home / ".Trash"));
    EXPECT_EQ(ops::empty_trash_folder(home / "no-such-trash").reason, std::nullopt);
}

// A Trash keeps its entries by which Trash it is, never by what they are called: ~/.Trash holds
// them right in it, so folders or files named files or info are entries like any other and go;
// the desktop's holds them in files/ with their records in info/, its bookkeeping (expunged/,
// directorysizes) goes with them, and anything else beside those two is no entry of it and stays.
// The Trash's measure counts exactly what goes.
TEST_F(TrashHome, ATrashIsEmptiedByItsOwnLayout) {
    using L = ops::TrashLayout;
    struct Case {
        const char* what;
        const char* trash;  // under the home
        L layout;
        std::vector<const char*> made;   // files written under the Trash
        std::size_t entries;             // the entries that go
        std::set<fs::path> left;         // what is under the Trash afterwards
    };
    const Case cases[] = {
        {"folders named files and info in the Finder's Trash", ".Trash", L::Flat,
         {"files/a.txt", "files/sub/b", "info/x.trashinfo", "old.txt"}, 3, {}},
        {"a file named files in the Finder's Trash", ".Trash", L::Flat, {"files", "report.pdf"}, 2, {}},
        {"a file named info beside a folder named files", ".Trash", L::Flat,
         {"info", "files/c", "files.trashinfo"}, 3, {}},
        {"a file named files beside a folder named info", ".Trash", L::Flat, {"files", "info/d"}, 2, {}},
        {"entries named files and info in the desktop's Trash", ".local/share/Trash", L::Desktop,
         {"files/files/a.txt", "files/info", "info/files.trashinfo", "info/info.trashinfo", "directorysizes",
          "expunged/3891024/old.txt", "notes.txt"},
         2, {"files", "info", "notes.txt"}},
        {"a desktop Trash with neither files/ nor info/", ".local/share/Trash", L::Desktop,
         {"loose.txt", "old/x"}, 0, {"loose.txt", "old", "old/x"}},
        {"an entry named files in $XDG_DATA_HOME's Trash", "xdg/Trash", L::Desktop,
         {"files/files", "info/files.trashinfo"}, 1, {"files", "info"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path t = fresh_trash(c.trash, c.made);
        EXPECT_EQ(ops::mounted_trash(t), std::nullopt);
        const auto found = ops::find_trash(t);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->layout, c.layout);
        EXPECT_EQ(ops::trash_unfit(t, found), std::nullopt);
        const auto before = test::tree(tmp.path());
        const auto usage = ops::trash_usage(t);

        const auto emptied = ops::empty_trash_folder(t, found);

        EXPECT_EQ(emptied.reason, std::nullopt);
        EXPECT_EQ(emptied.entries, c.entries);
        // What the Trash's figure counts is what went, to the block.
        ASSERT_TRUE(usage && usage->bytes);
        EXPECT_EQ(*usage->bytes, emptied.removed.bytes);
        EXPECT_EQ(under(t), c.left);
        // Nothing outside the Trash changed.
        auto want = before;
        std::erase_if(want, [&](const auto& e) {
            const auto rel = e.first.lexically_relative(t);
            return rel != "." && *rel.begin() != ".." && !c.left.contains(rel);
        });
        EXPECT_EQ(test::tree(tmp.path()), want);
    }
}

// Whatever stays in a Trash is said, in either layout: an entry that would not go, one put in the
// Trash while it was emptied (with its record), a file in info/ that is no record, a mount point
// named files; the rest goes.
TEST_F(TrashHome, WhatStaysInATrashIsSaid) {
    struct Case {
        const char* what;
        const char* trash;  // under the home
        std::vector<const char*> made;
        const char* locked = nullptr;  // a file that will not go
        std::vector<const char*> late;  // written as the first entry goes
        const char* says = nullptr;     // how the reason begins
        std::set<fs::path> left;        // what is under the Trash afterwards
        bool mount = false;             // a tmpfs on the Trash's "files"
    };
    const Case cases[] = {
        {"an entry named files that will not go", ".Trash", {"files/locked.txt", "files/other", "info/x", "old.txt"},
         "locked.txt", {}, "1 item stayed in the Trash: files (", {"files", "files/locked.txt"}},
        {"an entry put in the Finder's Trash as it is emptied", ".Trash", {"files/a", "info"}, nullptr, {"late.txt"},
         "1 item stayed in the Trash: late.txt (put in the Trash while it was emptied)", {"late.txt"}},
        {"an entry put in the desktop's Trash as it is emptied", ".local/share/Trash",
         {"files/files", "info/files.trashinfo"}, nullptr, {"files/late.txt", "info/late.txt.trashinfo"},
         "1 item stayed in the Trash: late.txt (put in the Trash while it was emptied)",
         {"files", "info", "files/late.txt", "info/late.txt.trashinfo"}},
        {"a file in info/ that is no record", ".local/share/Trash", {"files/info", "info/info.trashinfo", "info/notes.txt"},
         nullptr, {}, "1 item stayed in the Trash: notes.txt (not a record of the Trash)", {"files", "info", "info/notes.txt"}},
        {"a mount point named files in the Finder's Trash", ".Trash", {"old.txt"}, nullptr, {},
         "1 item stayed in the Trash: files (kept files (a mount point))", {"files", "files/inside.txt"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path t = fresh_trash(c.trash, c.made);
        std::optional<test::ScopedMount> mount;
        if (c.mount) {
            if (!test::can_mount()) continue;
            fs::create_directories(t / "files");
            mount.emplace(test::ScopedMount::tmpfs(t / "files"));
            ASSERT_TRUE(mount->made());
            test::write_file(t / "files/inside.txt", "kept");
        }
        bool put = false;
        files::testing::on_remove([&](const std::string& name) {
            if (!put) {
                put = true;
                for (const char* f : c.late) test::write_file(t / f, "late");
            }
            return c.locked && name == c.locked ? EACCES : 0;
        });
        const auto emptied = ops::empty_trash_folder(t, ops::find_trash(t));
        files::testing::on_remove({});

        ASSERT_TRUE(emptied.reason);
        EXPECT_TRUE(emptied.reason->starts_with(c.says)) << *emptied.reason;
        EXPECT_FALSE(emptied.stopped);
        EXPECT_EQ(under(t), c.left);
    }
}

// A Trash emptied in part counts what went, entries and records with the files in them, whether
// an entry would not go or a stop came.
TEST_F(TrashHome, ATrashEmptiedInPartCountsWhatWent) {
    struct Case {
        const char* what;
        bool locked;     // the entry "locked" cannot go
        bool stop;       // a stop comes as the second entry begins
        const char* why;
    };
    const Case cases[] = {
        {"an entry that stays", true, false, "1 item stayed in the Trash: locked ("},
        {"a stop", false, true, "stopped before the Trash was empty"},
    };
    for (const auto& c : cases) {
        const fs::path t = home / ".local/share/Trash";
        fs::remove_all(t);
        for (const char* name : {"one", "two", "locked"}) {
            test::write_file(t / "files" / name / "blob", std::string(6000, 'x'));
            test::write_file(t / "info" / (std::string(name) + ".trashinfo"), "[Trash Info]\n");
        }
        std::map<fs::path, std::uint64_t> blocks;
        std::set<fs::path> folders;
        for (const auto& e : fs::recursive_directory_iterator(t)) {
            struct stat st {};
            if (::lstat(e.path().c_str(), &st) == 0) blocks[e.path()] = std::uint64_t(st.st_blocks) * 512;
            if (e.is_directory()) folders.insert(e.path());
        }
        std::stop_source stop;
        int entries_begun = 0;
        files::testing::on_remove([&](const std::string& name) {
            if ((name == "one" || name == "two" || name == "locked") && ++entries_begun == 2 && c.stop) stop.request_stop();
            return c.locked && name == "locked" ? EACCES : 0;
        });
        const auto emptied = ops::empty_trash_folder(t, stop.get_token());
        files::testing::on_remove({});

        ASSERT_TRUE(emptied.reason) << c.what;
        EXPECT_TRUE(emptied.reason->starts_with(c.why)) << c.what << ": " << *emptied.reason;
        EXPECT_EQ(emptied.stopped, c.stop) << c.what;
        files::Removed gone;
        // Its folders count for their space, never as files.
        for (const auto& [path, bytes] : blocks)
            if (!files::exists_no_follow(path)) {
                gone.files += !folders.contains(path);
                gone.bytes += bytes;
            }
        std::size_t entries = 0;
        for (const char* name : {"one", "two", "locked"}) entries += !files::exists_no_follow(t / "files" / name);
        EXPECT_GT(entries, 0u) << c.what;
        EXPECT_EQ(emptied.entries, entries) << c.what;
        EXPECT_EQ(emptied.removed, gone) << c.what;
        // What stayed keeps its record.
        for (const char* name : {"one", "two", "locked"}) {
            if (files::exists_no_follow(t / "files" / name)) {
                EXPECT_TRUE(files::exists_no_follow(t / "info" / (std::string(name) + ".trashinfo"))) << c.what << name;
            }
        }
    }
}

// A Trash is what it is, not what it is called: only the user's own Trash folders (folders above
// them may be links) are Trashes to empty. A link named like a Trash, to Documents, to the home or
// to the real Trash, a copied Trash and another user's are refused whole, whoever asks.
TEST_F(TrashHome, OnlyTheUsersOwnTrashIsEmptied) {
    using P = ops::TrashPlace;
    test::write_file(home / "Documents/taxes-2025.pdf", "taxes");
    test::write_file(home / "Documents/thesis/ch1.tex", "thesis");
    test::write_file(home / ".ssh/id_ed25519", "key");
    test::write_file(home / ".cache/.Trash-65534/files/theirs", "theirs");
    test::write_file(home / ".cache/.Trash-65534/info/theirs.trashinfo", "[Trash Info]\n");
    test::write_file(home / ".cache/copy/.Trash/files/c", "copied");
    for (const char* d : {"junk", "j0", "j1", "j2"}) fs::create_directories(home / ".cache" / d);
    fs::create_symlink(home / "Documents", home / ".cache/junk/.Trash");
    fs::create_symlink(home, home / ".cache/j0/.Trash-0");
    fs::create_symlink(home / ".local/share/Trash", home / ".cache/j1/.Trashes");
    fs::create_symlink("../../.ssh", home / ".cache/j2/.TRASH-1000");
    struct Case {
        const char* rel;  // under the home
        P place;
        const char* own;  // the Trash folder it is, as the user's Trash folders spell it
    };
    const Case cases[] = {
        // Links, whatever they are called and wherever they lead, are links.
        {".cache/junk/.Trash", P::None, nullptr},
        {".cache/j0/.Trash-0", P::None, nullptr},
        {".cache/j1/.Trashes", P::None, nullptr},
        {".cache/j2/.TRASH-1000", P::None, nullptr},
        {"trash-link", P::None, nullptr},
        // Folders named like a Trash that are none of the user's.
        {".cache/.Trash-65534", P::Is, nullptr},
        {".cache/copy/.Trash", P::Is, nullptr},
        {".local/share/Trash/files/..", P::Inside, nullptr},
        {"Documents", P::None, nullptr},
        // The user's own, spelled any way that reaches the folder itself.
        {".local/share/Trash", P::Is, ".local/share/Trash"},
        {"share-link/Trash", P::Is, ".local/share/Trash"},
        {"share-link/Trash/", P::Is, ".local/share/Trash"},
        {".Trash", P::Is, ".Trash"},
        {"xdg/Trash", P::Is, "xdg/Trash"},
    };
    for (const auto& c : cases) {
        const fs::path path = home / c.rel;
        EXPECT_EQ(ops::trash_place(path, folders), c.place) << c.rel;
        const auto own = ops::own_trash(path, folders);
        EXPECT_EQ(own, c.own ? std::optional(home / c.own) : std::nullopt) << c.rel;
        if (c.own) continue;
        const auto before = test::tree(tmp.path());
        const auto emptied = ops::empty_trash_folder(path);
        EXPECT_EQ(emptied.reason, std::string(ops::NOT_OWN_TRASH)) << c.rel;
        EXPECT_EQ(emptied.removed, files::Removed{}) << c.rel;
        EXPECT_EQ(test::tree(tmp.path()), before) << c.rel;
    }
    // The user's own Trash, reached through a link above it, is emptied and nothing else changes.
    auto want = test::tree(tmp.path());
    std::erase_if(want, [&](const auto& e) {
        const auto rel = e.first.lexically_relative(home / ".local/share/Trash");
        const auto top = rel.begin();
        return top != rel.end() && (*top == "files" || *top == "info") && std::next(top) != rel.end();
    });
    EXPECT_EQ(ops::empty_trash_folder(home / "share-link/Trash").reason, std::nullopt);
    EXPECT_EQ(test::tree(tmp.path()), want);
}

// What was found is what is emptied: every folder the emptying opens is the one found, so ~/Documents
// renamed into the place of the Trash, of its files/ or info/, of an entry of files/ or of a folder
// inside one, before the emptying or while it runs, is never emptied in its stead. A swap of a
// folder of the Trash itself empties nothing; a swapped entry stays with its record, the rest goes;
// what was put in the Trash since goes with it; nothing found changes when nothing is swapped.
TEST_F(TrashHome, EveryFolderTheEmptyingOpensIsTheOneFound) {
    const fs::path t = home / ".local/share/Trash";
    const fs::path documents = home / "Documents";
    // `place` renamed away (beside it, as ".reviewed") and Documents renamed into it.
    const auto swap_in = [&](const fs::path& place) {
        fs::rename(place, fs::path(place.native() + ".reviewed"));
        fs::rename(documents, place);
    };
    enum Kept { Nothing, Everything, Proj };  // what of the Trash found stays
    const struct {
        const char* what;
        std::function<void()> before;  // after the Trash was found, before the emptying
        const char* during = nullptr;  // swapped as the removal reaches this name
        Kept kept = Nothing;
        const char* says = nullptr;    // the reason, or how it begins; none when emptied
    } cases[] = {
        {"nothing changed", [] {}},
        {"a file trashed since", [&] { test::write_file(t / "files/new.txt", "x"); }},
        {"Documents renamed into the place of the Trash", [&] { swap_in(t); }, nullptr, Everything,
         "changed since it was found"},
        {"a link to Documents in the place of the Trash",
         [&] {
             fs::rename(t, fs::path(t.native() + ".reviewed"));
             fs::create_directory_symlink(documents, t);
         },
         nullptr, Everything, "changed since it was found"},
        {"the Trash renamed away", [&] { fs::rename(t, fs::path(t.native() + ".reviewed")); }, nullptr, Everything,
         "changed since it was found"},
        {"Documents renamed into the place of files/", [&] { swap_in(t / "files"); }, nullptr, Everything,
         "changed since it was found"},
        {"a link to Documents in the place of files/",
         [&] {
             fs::rename(t / "files", t / "files.reviewed");
             fs::create_directory_symlink(documents, t / "files");
         },
         nullptr, Everything, "changed since it was found"},
        {"Documents renamed into the place of info/", [&] { swap_in(t / "info"); }, nullptr, Everything,
         "changed since it was found"},
        {"files/ gone", [&] { fs::rename(t / "files", t / "files.reviewed"); }, nullptr, Everything,
         "changed since it was found"},
        {"Documents renamed into the place of an entry", [&] { swap_in(t / "files/proj"); }, nullptr, Proj,
         "1 item stayed in the Trash: proj (changed since it was found)"},
        {"Documents renamed into the place of a record", [&] { swap_in(t / "info/proj.trashinfo"); }, nullptr, Proj,
         "2 items stayed in the Trash: proj.trashinfo ("},
        {"Documents renamed into the place of the Trash while it is emptied", [] {}, "old.txt", Nothing},
        {"Documents renamed into the place of a folder inside an entry while it is emptied", [] {}, "sub", Proj,
         "1 item stayed in the Trash: proj (changed while it was emptied)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& p : {t, documents, fs::path(t.native() + ".reviewed")}) fs::remove_all(p);
        test::write_file(t / "files/proj/a.js", "x");
        test::write_file(t / "files/proj/sub/b.js", "x");
        test::write_file(t / "files/old.txt", "x");
        test::write_file(t / "info/proj.trashinfo", "[Trash Info]\n");
        test::write_file(t / "info/old.txt.trashinfo", "[Trash Info]\n");
        test::write_file(documents / "taxes-2025.pdf", "taxes");
        test::write_file(documents / "thesis/ch1.tex", "thesis");
        const auto found = ops::find_trash(t);
        ASSERT_TRUE(found);
        ASSERT_TRUE(found->files && found->info);
        EXPECT_EQ(found->entries.size(), 2u);
        EXPECT_EQ(found->records.size(), 2u);
        c.before();
        const bool swapped = c.kept == Everything;
        bool changed = false;
        EXPECT_EQ(ops::trash_unfit(t, found, &changed).has_value(), swapped);
        EXPECT_EQ(changed, swapped);
        bool done = false;
        fs::path during;
        files::testing::on_remove([&](const std::string& name) {
            if (c.during && name == c.during && !done) {
                done = true;
                during = name == std::string("sub") ? t / "files/proj/sub" : t;
                swap_in(during);
            }
            return 0;
        });
        const auto emptied = ops::empty_trash_folder(t, found);
        files::testing::on_remove({});

        EXPECT_EQ(emptied.changed, swapped);
        if (c.says) {
            ASSERT_TRUE(emptied.reason);
            EXPECT_TRUE(emptied.reason->starts_with(c.says)) << *emptied.reason;
        } else {
            EXPECT_EQ(emptied.reason, std::nullopt);
        }
        // Documents, wherever it is now, holds all it held.
        fs::path docs = documents;
        for (const fs::path& p : {t, t / "files", t / "info", t / "files/proj", t / "info/proj.trashinfo",
                                  t / "files/proj/sub", fs::path(t.native() + ".reviewed") / "files/proj/sub"})
            if (!fs::exists(docs / "taxes-2025.pdf") && fs::exists(p / "taxes-2025.pdf")) docs = p;
        EXPECT_EQ(test::read_file(docs / "taxes-2025.pdf"), "taxes");
        EXPECT_EQ(test::read_file(docs / "thesis/ch1.tex"), "thesis");
        // The Trash found, wherever it is now, lost what it held but what stays.
        const fs::path at = fs::exists(fs::path(t.native() + ".reviewed")) ? fs::path(t.native() + ".reviewed") : t;
        const bool all_kept = c.kept == Everything;
        const bool proj_kept = all_kept || c.kept == Proj;
        EXPECT_EQ(files::exists_no_follow(at / "files/old.txt") || files::exists_no_follow(at / "files.reviewed/old.txt"),
                  all_kept);
        EXPECT_EQ(files::exists_no_follow(at / "info/old.txt.trashinfo") ||
                      files::exists_no_follow(at / "info.reviewed/old.txt.trashinfo"),
                  all_kept);
        // A swapped entry keeps its record, so it can still be put back.
        if (proj_kept && c.kept == Proj && std::string(c.what).find("record") == std::string::npos) {
            EXPECT_TRUE(files::exists_no_follow(at / "info/proj.trashinfo"));
        }
        EXPECT_FALSE(files::exists_no_follow(at / "files/new.txt"));
    }
}

// A Trash whose files/ or info/ is a link or a file is shown for its size and never emptied: what a
// link leads to is no part of it.
TEST_F(TrashHome, ATrashWhoseFoldersAreNoFoldersIsNeverEmptied) {
    const fs::path t = home / ".local/share/Trash";
    test::write_file(home / "Documents/taxes-2025.pdf", "taxes");
    const struct {
        const char* what;
        const char* sub;
        bool link;
        const char* says;
    } cases[] = {
        {"files/ a link to Documents", "files", true, "its files folder is not a folder, so it is never emptied"},
        {"info/ a link to Documents", "info", true, "its info folder is not a folder, so it is never emptied"},
        {"files/ a file", "files", false, "its files folder is not a folder, so it is never emptied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(t);
        test::write_file(t / "files/old.txt", "x");
        test::write_file(t / "info/old.txt.trashinfo", "[Trash Info]\n");
        fs::remove_all(t / c.sub);
        if (c.link)
            fs::create_directory_symlink(home / "Documents", t / c.sub);
        else
            test::write_file(t / c.sub, "a file");
        EXPECT_EQ(ops::mounted_trash(t), std::string(c.says));
        const auto emptied = ops::empty_trash_folder(t, ops::find_trash(t));
        EXPECT_EQ(emptied.reason, std::string(c.says));
        EXPECT_EQ(emptied.removed, files::Removed{});
        EXPECT_EQ(test::read_file(home / "Documents/taxes-2025.pdf"), "taxes");
    }
    // Folders, as a Trash has them: it may be emptied.
    fs::remove_all(t);
    test::write_file(t / "files/old.txt", "x");
    fs::create_directories(t / "info");
    EXPECT_EQ(ops::mounted_trash(t), std::nullopt);
}

// Emptying a Trash never enters a mount point: one deep in a trashed folder, one mounted as an
// entry of files/, or files/ mounted itself. What lies behind each stays, with its record, and
// the reason names it. Mounting needs root: skipped where the system refuses it.
TEST_F(TrashHome, EmptyingNeverEntersAMountPoint) {
    enum Kind { Bind, Tmpfs };
    struct Case {
        const char* what;
        Kind kind;
        const char* at;  // under the Trash
        const char* says;
        std::vector<const char*> gone, stay;  // under the Trash
    };
    const Case cases[] = {
        {"a folder of the same file system bound deep in a trashed folder", Bind, "files/proj/sub/bindmnt",
         "1 item stayed in the Trash: proj (kept proj/sub/bindmnt (a mount point))",
         {"files/loose", "info/loose.trashinfo", "files/proj/a.txt", "files/mnt", "info/mnt.trashinfo"},
         {"info/proj.trashinfo", "files/proj/sub/bindmnt"}},
        {"a tmpfs as an entry of files/", Tmpfs, "files/mnt", "1 item stayed in the Trash: mnt (kept mnt (a mount point))",
         {"files/loose", "info/loose.trashinfo", "files/proj", "info/proj.trashinfo"},
         {"info/mnt.trashinfo", "files/mnt/inside.txt"}},
        {"files/ itself a tmpfs", Tmpfs, "files", "its files folder is a mount point, so it is never emptied", {},
         {"info/loose.trashinfo", "info/proj.trashinfo", "files/inside.txt"}},
        {"files/ bound from a folder of the same file system", Bind, "files", "its files folder is a mount point, so it is never emptied", {},
         {"info/loose.trashinfo", "info/proj.trashinfo"}},
        {"info/ itself a tmpfs", Tmpfs, "info", "its info folder is a mount point, so it is never emptied", {},
         {"files/loose", "files/proj/a.txt", "info/inside.txt"}},
    };
    const fs::path t = home / ".local/share/Trash";
    const fs::path outside = tmp / "outside";
    test::write_file(outside / "precious.txt", "mine");
    test::write_file(outside / "inner/blob.bin", std::string(3000, 'x'));
    for (const auto& c : cases) {
        fs::remove_all(t);
        test::write_file(t / "files/loose", "x");
        test::write_file(t / "files/proj/a.txt", "x");
        fs::create_directories(t / "files/proj/sub/bindmnt");
        fs::create_directories(t / "files/mnt");
        for (const char* name : {"loose", "proj", "mnt"})
            test::write_file(t / "info" / (std::string(name) + ".trashinfo"), "[Trash Info]\n");
        const auto mount = c.kind == Tmpfs ? test::ScopedMount::tmpfs(t / c.at) : test::ScopedMount::bind(outside, t / c.at);
        if (!mount.made()) GTEST_SKIP() << "this system refuses to mount";
        if (c.kind == Tmpfs) test::write_file(t / c.at / "inside.txt", "kept");

        const auto emptied = ops::empty_trash_folder(t);

        EXPECT_EQ(emptied.reason, std::string(c.says)) << c.what;
        for (const char* f : c.gone) EXPECT_FALSE(files::exists_no_follow(t / f)) << c.what << ": " << f;
        for (const char* f : c.stay) EXPECT_TRUE(files::exists_no_follow(t / f)) << c.what << ": " << f;
        EXPECT_EQ(test::read_file(outside / "precious.txt"), "mine") << c.what;
        EXPECT_TRUE(fs::exists(outside / "inner/blob.bin")) << c.what;
    }
}

// The Trash itself a mount point, as a bind mount of another folder carries that folder's device
// and inode: emptying it would empty what is mounted there. So is a Trash whose mount identity
// cannot be told. Nothing goes, and the reason says why.
TEST_F(TrashHome, ATrashThatIsAMountIsNeverEmptied) {
    enum Kind { Bind, Tmpfs, Untold };
    const struct {
        const char* what;
        Kind kind;
        const char* says;
    } cases[] = {
        {"another folder bound on the Trash", Bind, "the Trash is a mount point, so it is never emptied"},
        {"a tmpfs on the Trash", Tmpfs, "the Trash is a mount point, so it is never emptied"},
        {"a Trash whose mount identity cannot be told", Untold,
         "whether the Trash is a mount point could not be told, so it is never emptied"},
    };
    const fs::path t = home / ".local/share/Trash";
    const fs::path documents = home / "Documents";
    test::write_file(documents / "files/taxes-2025.pdf", "taxes");
    test::write_file(documents / "info/taxes-2025.pdf.trashinfo", "[Trash Info]\n");
    test::write_file(documents / "thesis/chapter1", "words");
    for (const auto& c : cases) {
        std::optional<test::ScopedMount> mount;
        if (c.kind != Untold) {
            mount.emplace(c.kind == Bind ? test::ScopedMount::bind(documents, t) : test::ScopedMount::tmpfs(t));
            if (!mount->made()) GTEST_SKIP() << "this system refuses to mount";
            if (c.kind == Tmpfs) test::write_file(t / "files/inside.txt", "kept");
        }
        files::testing::mount_table_only(c.kind == Untold);
        files::testing::mount_table_unreadable(c.kind == Untold);
        const auto why = ops::mounted_trash(t);
        const auto emptied = ops::empty_trash_folder(t);
        files::testing::mount_table_only(false);
        files::testing::mount_table_unreadable(false);

        EXPECT_EQ(why, std::string(c.says)) << c.what;
        EXPECT_EQ(emptied.reason, std::string(c.says)) << c.what;
        EXPECT_EQ(emptied.entries, 0u) << c.what;
        EXPECT_EQ(emptied.removed, files::Removed{}) << c.what;
        if (c.kind == Tmpfs) {
            EXPECT_EQ(test::read_file(t / "files/inside.txt"), "kept") << c.what;
        }
        mount.reset();
        EXPECT_EQ(test::read_file(documents / "files/taxes-2025.pdf"), "taxes") << c.what;
        EXPECT_EQ(test::read_file(documents / "thesis/chapter1"), "words") << c.what;
        EXPECT_TRUE(fs::exists(t / "files/proj/node_modules/a.js")) << c.what;
    }
    EXPECT_EQ(ops::mounted_trash(t), std::nullopt);
}

// Emptying counts the space it freed: a trashed file whose other name stays elsewhere frees
// nothing; its record and the files with no other name do.
TEST_F(TrashHome, ATrashedHardLinkToAKeptFileFreesNothing) {
    const fs::path t = home / ".local/share/Trash";
    fs::remove_all(t);
    test::write_file(home / "Documents/report.pdf", std::string(64 * 1024, 'r'));
    fs::create_directories(t / "files");
    std::error_code ec;
    fs::create_hard_link(home / "Documents/report.pdf", t / "files/report.pdf", ec);
    if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();
    test::write_file(t / "info/report.pdf.trashinfo", "[Trash Info]\n");
    struct stat file {}, record {};
    ASSERT_EQ(::lstat((t / "files/report.pdf").c_str(), &file), 0);
    ASSERT_EQ(::lstat((t / "info/report.pdf.trashinfo").c_str(), &record), 0);

    const auto emptied = ops::empty_trash_folder(t);
    EXPECT_EQ(emptied.reason, std::nullopt);
    EXPECT_EQ(emptied.entries, 1u);
    EXPECT_EQ(emptied.removed.bytes, std::uint64_t(record.st_blocks) * 512);
    EXPECT_EQ(emptied.removed.linked, std::uint64_t(file.st_blocks) * 512);
    EXPECT_EQ(test::read_file(home / "Documents/report.pdf").size(), 64u * 1024);
}

// A Trash inside an entry stays, and says so.
TEST_F(TrashHome, ATrashInATrashEntryStays) {
    const fs::path t = home / ".local/share/Trash";
    test::write_file(t / "files/backup/.Trash-0/files/f", "x");
    test::write_file(t / "files/backup/notes", "x");
    test::write_file(t / "info/backup.trashinfo", "[Trash Info]\n");
    const auto emptied = ops::empty_trash_folder(t);
    ASSERT_TRUE(emptied.reason);
    EXPECT_NE(emptied.reason->find("kept backup/.Trash-0 (a Trash)"), std::string::npos) << *emptied.reason;
    EXPECT_TRUE(fs::exists(t / "files/backup/.Trash-0/files/f"));
    EXPECT_TRUE(fs::exists(t / "info/backup.trashinfo"));
    EXPECT_FALSE(fs::exists(t / "files/backup/notes"));
}

}  // namespace
