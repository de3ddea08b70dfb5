#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <map>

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
    test::TempDir tmp;
    fs::path home = tmp / "home";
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
    };
    for (const auto& [paths, kept] : cases) {
        std::string shown;
        for (const auto& p : paths) shown += p.string() + " ";
        EXPECT_EQ(ops::counted_once(paths), kept) << shown;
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
        for (const auto& e : fs::recursive_directory_iterator(t)) {
            struct stat st {};
            if (!e.is_directory() && ::lstat(e.path().c_str(), &st) == 0) blocks[e.path()] = std::uint64_t(st.st_blocks) * 512;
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
        for (const auto& [path, bytes] : blocks)
            if (!files::exists_no_follow(path)) {
                ++gone.files;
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
