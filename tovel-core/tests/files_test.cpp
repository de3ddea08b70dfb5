#include "tovel/files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "test_support.hpp"
#include "tovel/launchd.hpp"
#include "tovel/leftovers.hpp"

using namespace tovel;
namespace fs = std::filesystem;

namespace {

struct FailEntry {
    explicit FailEntry(std::string name) { files::testing::fail_entry(std::move(name)); }
    ~FailEntry() { files::testing::fail_entry({}); }
};

std::vector<std::string> sorted_names(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(p.filename());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// A damaged entry costs that entry only, in every listing that meets it.
TEST(ListFolder, AnEntryThatCannotBeReadIsPassedOver) {
    test::TempDir tmp;
    for (const char* name : {"a.app", "bad.app", "c.app", "z.plist", "b.plist"}) test::write_file(tmp / name, "");
    const FailEntry fail("bad.app");

    EXPECT_EQ(sorted_names(files::list_folder(tmp.path())),
              (std::vector<std::string>{"a.app", "b.plist", "c.app", "z.plist"}));
    EXPECT_EQ(sorted_names(leftovers::apps_in(tmp.path(), 1)), (std::vector<std::string>{"a.app", "c.app"}));
    std::vector<fs::path> plists;
    const std::pair<launchd::Scope, fs::path> folders[] = {{launchd::Scope::UserAgent, tmp.path()}};
    for (const auto& s : launchd::load_from(folders)) plists.push_back(s.plist);
    EXPECT_EQ(sorted_names(plists), (std::vector<std::string>{"b.plist", "z.plist"}));

    EXPECT_TRUE(files::list_folder(tmp / "missing").empty());
}

// A look says when it is done with each folder it looked in (the first one too, and one it could not
// list): once, after every entry of it was met. What it passed over it never leaves.
TEST(LookInside, LeavesEachFolderOnceAfterItsEntries) {
    test::TempDir tmp;
    for (const char* f : {"a/x", "a/y/z", "b/w", "f"}) test::write_file(tmp / f, "");
    const auto rel = [&](const fs::path& p) {
        const std::string r = p.lexically_relative(tmp.path()).string();
        return r == "." ? std::string() : r;
    };
    std::vector<std::pair<bool, std::string>> said;  // left or met, and which
    const files::Looked looked = files::look_inside(
        tmp.path(), {},
        [&](const fs::path& entry, unsigned char) {
            said.emplace_back(false, rel(entry));
            // A file entered is a folder that cannot be listed.
            return entry.filename() == "b" ? files::Step::Pass : files::Step::Enter;
        },
        [&](const fs::path& folder) { said.emplace_back(true, rel(folder)); });
    EXPECT_TRUE(looked.whole);
    std::set<std::string> met, left;
    for (const auto& [leaves, place] : said) {
        if (leaves) {
            EXPECT_TRUE(left.insert(place).second) << place << " left twice";
            continue;
        }
        met.insert(place);
        EXPECT_FALSE(left.contains(fs::path(place).parent_path().string())) << place << " met after its folder was left";
    }
    EXPECT_EQ(met, (std::set<std::string>{"a", "a/x", "a/y", "a/y/z", "b", "f"}));
    EXPECT_EQ(left, (std::set<std::string>{"", "a", "a/x", "a/y", "a/y/z", "f"}));
}

namespace {

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

mode_t mode_of(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

}  // namespace

// What is at the target before, the mode asked for, and the file left after. A link is written
// through to the file it names (which keeps its bits), unless the caller says to replace it.
TEST(WriteAtomic, ReplacesTheTargetWholeWithTheRightPermissions) {
    const mode_t umask_was = ::umask(022);
    struct Case {
        const char* what;
        std::optional<mode_t> old_mode;  // a regular file there first (the link's target when there is one)
        const char* link_there;          // a link to "dotfiles/prefs.json" there first, spelled so
        std::optional<mode_t> asked;
        files::AtLink at_link;
        mode_t expected;
    };
    const auto through = files::AtLink::write_through, replace = files::AtLink::replace;
    const Case cases[] = {
        {"new file, no mode", std::nullopt, nullptr, std::nullopt, through, 0644},
        {"new file, script", std::nullopt, nullptr, 0755, through, 0755},
        {"old file keeps its bits", 0600, nullptr, std::nullopt, through, 0600},
        {"asked bits win", 0600, nullptr, 0755, through, 0755},
        {"a relative link is written through", 0600, "dotfiles/prefs.json", std::nullopt, through, 0600},
        {"a chain of links is written through", 0640, "chain", std::nullopt, through, 0640},
        {"a link to nothing yet makes its target", std::nullopt, "dotfiles/prefs.json", std::nullopt, through, 0644},
        {"a link in a shared folder is replaced", 0600, "dotfiles/prefs.json", std::nullopt, replace, 0644},
    };
    for (const auto& c : cases) {
        test::TempDir tmp;
        const fs::path target = tmp / "prefs.json", victim = tmp / "dotfiles/prefs.json";
        fs::create_directories(victim.parent_path());
        const fs::path old_file = c.link_there ? victim : target;
        if (c.old_mode) {
            test::write_file(old_file, "old text that is longer than the new");
            ::chmod(old_file.c_str(), *c.old_mode);
        }
        if (c.link_there) {
            if (std::string_view(c.link_there) == "chain") fs::create_symlink("dotfiles/prefs.json", tmp / "chain");
            fs::create_symlink(c.link_there, target);
        }

        const auto written = files::write_atomic(target, "new", c.asked, c.at_link);

        ASSERT_TRUE(written) << c.what << ": " << written.error().message();
        const bool through_link = c.link_there && c.at_link == through;
        const fs::path landed = through_link ? victim : target;
        EXPECT_EQ(test::read_file(landed), "new") << c.what;
        EXPECT_TRUE(S_ISREG(mode_of(landed))) << c.what;
        EXPECT_EQ(mode_of(landed) & 07777, c.expected) << c.what;
        EXPECT_EQ(S_ISLNK(mode_of(target)), through_link) << c.what;
        if (c.link_there && !through_link) {
            EXPECT_EQ(test::read_file(victim), "old text that is longer than the new") << c.what;
        }
        EXPECT_EQ(names_in(victim.parent_path()).size(), fs::exists(victim) ? 1u : 0u) << c.what << ": a temporary file was left";
        for (const auto& name : names_in(tmp.path()))
            EXPECT_TRUE(name == "prefs.json" || name == "dotfiles" || name == "chain") << c.what << ": " << name << " was left";
    }
    ::umask(umask_was);
}

TEST(WriteAtomic, ALinkThatNeverEndsIsRefused) {
    test::TempDir tmp;
    fs::create_symlink("b", tmp / "a");
    fs::create_symlink("a", tmp / "b");
    const auto written = files::write_atomic(tmp / "a", "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), std::make_error_code(std::errc::too_many_symbolic_link_levels));
    EXPECT_TRUE(fs::is_symlink(tmp / "a"));
}

TEST(WriteAtomic, ALinkPlantedAtTheTemporaryNameIsNeverFollowed) {
    test::TempDir tmp;
    const fs::path target = tmp / "list", victim = tmp / "victim";
    test::write_file(victim, "precious");
    fs::create_symlink(victim, tmp / ".planted.tmp");
    files::testing::next_temp_name(".planted.tmp");

    ASSERT_TRUE(files::write_atomic(target, "mine"));

    EXPECT_EQ(test::read_file(target), "mine");
    EXPECT_EQ(test::read_file(victim), "precious");
    EXPECT_TRUE(fs::is_symlink(tmp / ".planted.tmp"));
    EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{".planted.tmp", "list", "victim"}));
}

// Each failure gives the system's reason and leaves what was there as it was, with nothing beside.
TEST(WriteAtomic, AFailureLeavesTheOldFileWhole) {
    struct Case {
        const char* what;
        const char* target;
        int simulated;  // a write that fails half way
        std::errc reason;
    };
    const Case cases[] = {
        {"disk full half way", "file", ENOSPC, std::errc::no_space_on_device},
        {"a folder at the target", "folder", 0, std::errc::is_a_directory},
        {"no such folder", "missing/file", 0, std::errc::no_such_file_or_directory},
    };
    for (const auto& c : cases) {
        test::TempDir tmp;
        const std::string old(100000, 'o');
        test::write_file(tmp / "file", old);
        test::write_file(tmp / "folder/inside", "kept");
        const auto before = names_in(tmp.path());
        files::testing::fail_next_write(c.simulated);

        const auto written = files::write_atomic(tmp / c.target, std::string(200000, 'n'));
        files::testing::fail_next_write(0);

        ASSERT_FALSE(written) << c.what;
        EXPECT_EQ(written.error(), std::make_error_code(c.reason)) << c.what;
        EXPECT_EQ(test::read_file(tmp / "file"), old) << c.what;
        EXPECT_EQ(test::read_file(tmp / "folder/inside"), "kept") << c.what;
        EXPECT_EQ(names_in(tmp.path()), before) << c.what;
    }
}

// A crafted cache beside a documents folder: whatever links are in the cache or swapped in while
// it goes, the documents survive, and a change to the listed entry stops the removal.
TEST(RemoveNoFollow, NeverWalksThroughALink) {
    using Hook = std::function<int(const std::string&, const fs::path&)>;
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> before;  // after the entry was recorded
        Hook hook;
        const char* folder;  // the listed entry's folder, under the temporary folder
        bool stop;
        bool changed;
        std::errc error;  // with `changed` false: std::errc() for success
        std::vector<const char*> gone, kept;
    };
    const auto swap_for_link = [](const char* name, const char* from, const char* to) {
        return Hook([=](const std::string& n, const fs::path& t) {
            if (n == name) {
                fs::rename(t / from, t / to);
                fs::create_symlink(t / "docs", t / from);
            }
            return 0;
        });
    };
    const Case cases[] = {
        {"a link deep inside goes as a link",
         [](const fs::path& t) { fs::create_symlink(t / "docs", t / "cache/app/sub/docs-link"); }, {}, "cache", false,
         false, std::errc(), {"cache/app"}, {"docs/letter.txt", "cache"}},
        {"the entry is a link", [](const fs::path& t) {
             fs::remove_all(t / "cache/app");
             fs::create_symlink(t / "docs", t / "cache/app");
         }, {}, "cache", false, true, std::errc(), {}, {"docs/letter.txt", "cache/app"}},
        {"a link on the way to its folder", [](const fs::path& t) { fs::create_symlink(t / "cache", t / "via"); }, {},
         "via", false, true, std::errc(), {}, {"cache/app/sub/b", "docs/letter.txt"}},
        {"a folder swapped for a link while going down", {}, swap_for_link("sub", "cache/app/sub", "moved"), "cache",
         false, false, std::errc(), {"cache/app"}, {"docs/letter.txt", "moved/b"}},
        {"the entry swapped for a link at the last moment", {}, swap_for_link("app", "cache/app", "moved"), "cache",
         false, true, std::errc(), {}, {"docs/letter.txt", "moved/sub/b", "cache/app"}},
        {"an entry that cannot go keeps its folder, the rest goes", {},
         [](const std::string& n, const fs::path&) { return n == "b" ? EACCES : 0; }, "cache", false, false,
         std::errc::permission_denied, {"cache/app/a", "cache/app/sub/deeper"}, {"cache/app/sub/b", "docs/letter.txt"}},
        {"nothing there", [](const fs::path& t) { fs::remove_all(t / "cache/app"); }, {}, "cache", false, false,
         std::errc::no_such_file_or_directory, {}, {"docs/letter.txt"}},
        {"stopped", {}, {}, "cache", true, false, std::errc::operation_canceled, {}, {"cache/app/sub/b"}},
    };
    for (const auto& c : cases) {
        test::TempDir tmp;
        const fs::path t = fs::canonical(tmp.path());
        test::write_file(t / "docs/letter.txt", "mine");
        for (const char* f : {"cache/app/a", "cache/app/sub/b", "cache/app/sub/deeper/c"}) test::write_file(t / f, "x");
        struct stat st {};
        ASSERT_EQ(::lstat((t / "cache/app").c_str(), &st), 0);
        const files::EntryId found{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::uint32_t(st.st_mode & S_IFMT)};
        if (c.before) c.before(t);
        if (c.hook) files::testing::on_remove([&](const std::string& n) { return c.hook(n, t); });
        std::stop_source stop;
        if (c.stop) stop.request_stop();

        const auto removed = files::remove_no_follow(t / c.folder, "app", found, stop.get_token());
        files::testing::on_remove({});

        if (c.changed) {
            ASSERT_FALSE(removed) << c.what;
            EXPECT_TRUE(removed.error().changed) << c.what;
        } else if (c.error != std::errc()) {
            ASSERT_FALSE(removed) << c.what;
            EXPECT_FALSE(removed.error().changed) << c.what;
            EXPECT_EQ(removed.error().error, std::make_error_code(c.error)) << c.what;
        } else {
            EXPECT_TRUE(removed) << c.what;
        }
        for (const char* f : c.gone) EXPECT_FALSE(files::exists_no_follow(t / f)) << c.what << ": " << f;
        for (const char* f : c.kept) EXPECT_TRUE(files::exists_no_follow(t / f)) << c.what << ": " << f;
        EXPECT_EQ(test::read_file(t / "docs/letter.txt"), "mine") << c.what;
    }
}

// A cache folder holding Trashes of every kind at any depth, and things mounted in it: each
// stays with the folders above it and is named; the rest goes, and what went is counted.
TEST(RemoveNoFollow, KeepsEveryTrashItMeetsAndStaysOnItsFileSystem) {
    using Why = files::Kept::Why;
    struct Case {
        const char* what;
        std::vector<const char*> files;               // made under cache/app
        std::function<void(const fs::path&)> before;  // more of the home, under the temporary folder
        const char* other_device;                     // an entry the removal reads as mounted
        std::vector<std::pair<const char*, Why>> kept;  // below cache/, with why
        std::vector<const char*> stay;                // under cache/app
        const char* mount_point = nullptr;            // an entry the removal reads as a mount point
    };
    const auto home_link = [](const char* in_app) {
        return [=](const fs::path& t) {
            fs::create_directories(t / "home");
            fs::create_symlink(t / "cache/app" / in_app, t / "home/.local");
        };
    };
    const Case cases[] = {
        {"another user's Trash", {"stick/.Trash-0/files/f", "stick/.Trash-0/info/f.trashinfo"}, {}, nullptr,
         {{"app/stick/.Trash-0", Why::Trash}}, {"stick/.Trash-0/files/f", "stick/.Trash-0/info/f.trashinfo"}},
        {"a Trash two folders down", {"vol/disk/.Trash-65534/files/f"}, {}, nullptr,
         {{"app/vol/disk/.Trash-65534", Why::Trash}}, {"vol/disk/.Trash-65534/files/f"}},
        {"a Finder volume Trash, letters in any case", {"v/.Trashes/501/f", "w/.TRASH/g"}, {}, nullptr,
         {{"app/v/.Trashes", Why::Trash}, {"app/w/.TRASH", Why::Trash}}, {"v/.Trashes/501/f", "w/.TRASH/g"}},
        {"the user's Trash, reached from the home through a link", {"data/share/Trash/files/f"},
         home_link("data"), nullptr, {{"app/data/share/Trash", Why::Trash}}, {"data/share/Trash/files/f"}},
        {"something mounted in it", {"mnt/f", "mnt/.Trash-0/g"}, {}, "mnt", {{"app/mnt", Why::OtherFileSystem}},
         {"mnt/f", "mnt/.Trash-0/g"}},
        {"a mount point of its own file system", {"m2/sub/bindmnt/precious.txt"}, {}, nullptr,
         {{"app/m2/sub/bindmnt", Why::MountPoint}}, {"m2/sub/bindmnt/precious.txt"}, "bindmnt"},
        {"names that only look like a Trash", {".Trash-/f", ".Trash-me/f", ".Trashy/f", "Trash/f"}, {}, nullptr, {}, {}},
        {"a link to a Trash goes as the link", {}, [](const fs::path& t) {
             test::write_file(t / "vol/.Trash-0/files/f", "x");
             fs::create_symlink(t / "vol/.Trash-0", t / "cache/app/.Trash-0");
         }, nullptr, {}, {}},
    };
    for (const auto& c : cases) {
        test::TempDir tmp;
        const fs::path t = fs::canonical(tmp.path());
        const fs::path app = t / "cache/app";
        test::write_file(app / "top.bin", std::string(5000, 'x'));
        test::write_file(app / "deep/er/f", "x");
        for (const char* f : c.files) test::write_file(app / f, "x");
        test::ScopedEnv home("HOME", (t / "home").string());
        test::ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
        if (c.before) c.before(t);
        files::testing::other_device(c.other_device ? c.other_device : "");
        files::testing::mount_point(c.mount_point ? c.mount_point : "");
        struct stat top {};
        ASSERT_EQ(::lstat((app / "top.bin").c_str(), &top), 0);

        const auto removed = files::remove_no_follow(t / "cache", "app");
        files::testing::other_device({});
        files::testing::mount_point({});

        // What was not kept went, and counts.
        EXPECT_FALSE(fs::exists(app / "top.bin")) << c.what;
        EXPECT_FALSE(fs::exists(app / "deep")) << c.what;
        const files::Removed went = removed ? *removed : removed.error().removed;
        EXPECT_GE(went.files, 2u) << c.what;
        EXPECT_GE(went.bytes, std::uint64_t(top.st_blocks) * 512) << c.what;
        if (c.kept.empty()) {
            EXPECT_TRUE(removed) << c.what;
            EXPECT_FALSE(files::exists_no_follow(app)) << c.what;
            if (fs::exists(t / "vol")) {
                EXPECT_TRUE(fs::exists(t / "vol/.Trash-0/files/f")) << c.what;
            }
            continue;
        }
        ASSERT_FALSE(removed) << c.what;
        EXPECT_FALSE(removed.error().changed) << c.what;
        EXPECT_FALSE(removed.error().error) << c.what;
        std::vector<files::Kept> want;
        for (const auto& [path, why] : c.kept) want.push_back({path, why});
        auto kept = removed.error().kept;
        std::ranges::sort(kept, {}, &files::Kept::path);
        EXPECT_EQ(kept, want) << c.what;
        EXPECT_NE(files::kept_reason(removed.error().kept).find(removed.error().kept.front().path.native()),
                  std::string::npos)
            << c.what;
        for (const char* f : c.stay) EXPECT_TRUE(fs::exists(app / f)) << c.what << ": " << f;
    }
}

// The entry asked for is judged against the folder it lies in: mounted there, or on another file
// system than that folder, it stays whole.
TEST(RemoveNoFollow, AnEntryMountedInItsFolderStaysWhole) {
    using Why = files::Kept::Why;
    for (const auto& [other_device, mount_point, why] :
         {std::tuple{"app", "", Why::OtherFileSystem}, std::tuple{"", "app", Why::MountPoint}}) {
        test::TempDir tmp;
        const fs::path t = fs::canonical(tmp.path());
        test::write_file(t / "cache/app/f", "x");
        files::testing::other_device(other_device);
        files::testing::mount_point(mount_point);
        const auto removed = files::remove_no_follow(t / "cache", "app");
        files::testing::other_device({});
        files::testing::mount_point({});
        ASSERT_FALSE(removed);
        EXPECT_EQ(removed.error().kept, (std::vector<files::Kept>{{"app", why}}));
        EXPECT_EQ(removed.error().removed, files::Removed{});
        EXPECT_TRUE(fs::exists(t / "cache/app/f"));
    }
}

// Real mounts, at any depth or as the entry itself: each stays whole and is named, told by the
// mount and not by the device alone (a bind mount of a folder on the same file system has the
// same one), whether the system says so of the entry or only its mount table does. What lies
// outside the folder asked, reached through a bind mount, is never touched. Mounting needs root:
// skipped where the system refuses it.
TEST(RemoveNoFollow, NeverEntersAMountPoint) {
    enum Kind { Bind, BindFile, Tmpfs };
    struct Case {
        const char* what;
        Kind kind;
        const char* at;  // where it is mounted, under cache/; the entry asked for is cache/app
    };
    const Case cases[] = {
        {"a folder of the same file system bound deep", Bind, "app/m2/sub/bindmnt"},
        {"a folder of the same file system bound as the entry itself", Bind, "app"},
        // The mount table writes a space, a backslash and a line feed in its own way.
        {"a tmpfs deep, at a name the mount table escapes", Tmpfs, "app/m2/tmp fs\\\ny"},
        {"a tmpfs as the entry itself", Tmpfs, "app"},
        {"a file bound over a file", BindFile, "app/m2/bound.txt"},
    };
    for (const bool table_only : {false, true})
        for (const auto& c : cases) {
            const std::string what = std::string(c.what) + (table_only ? ", told by the mount table" : "");
            test::TempDir tmp;
            const fs::path t = fs::canonical(tmp.path());
            const fs::path at = t / "cache" / c.at;
            test::write_file(t / "outside/precious.txt", "mine");
            test::write_file(t / "outside/inner/blob.bin", std::string(3000, 'x'));
            test::write_file(t / "cache/app/top.bin", "x");
            test::write_file(t / "cache/app/m2/sub/x", "x");
            if (c.kind == BindFile)
                test::write_file(at, "under");
            else
                fs::create_directories(at);
            auto mount = c.kind == Tmpfs      ? test::ScopedMount::tmpfs(at)
                         : c.kind == BindFile ? test::ScopedMount::bind(t / "outside/precious.txt", at)
                                              : test::ScopedMount::bind(t / "outside", at);
            if (!mount.made()) GTEST_SKIP() << "this system refuses to mount";
            if (c.kind == Tmpfs) test::write_file(at / "inside.txt", "kept");
            files::testing::mount_table_only(table_only);
            EXPECT_EQ(files::is_mount_point(at), files::Mount::Yes) << what;
            EXPECT_EQ(files::is_mount_point(t / "cache/app/m2/sub/x"), files::Mount::No) << what;
            EXPECT_EQ(files::is_mount_point(t / "outside"), files::Mount::No) << what;

            const auto removed = files::remove_no_follow(t / "cache", "app");
            files::testing::mount_table_only(false);

            ASSERT_FALSE(removed) << what;
            EXPECT_FALSE(removed.error().error) << what << ": " << removed.error().error.message();
            EXPECT_EQ(removed.error().kept, (std::vector<files::Kept>{{c.at, files::Kept::Why::MountPoint}})) << what;
            EXPECT_EQ(files::kept_reason(removed.error().kept), "kept " + std::string(c.at) + " (a mount point)") << what;
            EXPECT_TRUE(fs::exists(at)) << what;
            if (c.kind == Tmpfs) {
                EXPECT_EQ(test::read_file(at / "inside.txt"), "kept") << what;
            }
            // What lies outside, reached through the mount, is all there.
            EXPECT_EQ(test::read_file(t / "outside/precious.txt"), "mine") << what;
            EXPECT_TRUE(fs::exists(t / "outside/inner/blob.bin")) << what;
            // Around a deep mount the rest went.
            if (std::string_view(c.at) != "app") {
                EXPECT_FALSE(fs::exists(t / "cache/app/top.bin")) << what;
                EXPECT_FALSE(fs::exists(t / "cache/app/m2/sub/x")) << what;
            }
        }
}

// A link is never a mount point, whatever it points to.
TEST(IsMountPoint, ALinkToAMountIsNone) {
    test::TempDir tmp;
    const fs::path t = fs::canonical(tmp.path());
    fs::create_directories(t / "mnt");
    fs::create_symlink(t / "mnt", t / "link");
    EXPECT_EQ(files::is_mount_point(t / "mnt"), files::Mount::No);
    const auto mount = test::ScopedMount::tmpfs(t / "mnt");
    if (!mount.made()) GTEST_SKIP() << "this system refuses to mount";
    for (const bool table_only : {false, true}) {
        files::testing::mount_table_only(table_only);
        EXPECT_EQ(files::is_mount_point(t / "mnt"), files::Mount::Yes) << table_only;
        EXPECT_EQ(files::is_mount_point(t / "mnt/"), files::Mount::Yes) << table_only;
        EXPECT_EQ(files::is_mount_point(t / "link"), files::Mount::No) << table_only;
        EXPECT_EQ(files::is_mount_point(t), files::Mount::No) << table_only;
    }
    files::testing::mount_table_only(false);
    EXPECT_EQ(files::is_mount_point("/"), files::Mount::Yes);
}

// A listing asks of every row whether it is or holds a mount, where only the mount table tells:
// with a scope open the table is read once for all its rows, and answers as a reading of its own
// would (one that cannot be read leaves every row unknown, never "no"). A check made with a fresh
// scope reads it anew, whatever listing is open.
TEST(MountTableScope, AListingReadsTheTableOnce) {
    enum Open { None, Listing, Nested, FreshInside };
    const struct {
        const char* what;
        Open open;
        bool unreadable;
        bool once;  // one reading for all rows, else one per question
        files::Mount answer;
    } cases[] = {
        {"no listing open", None, false, false, files::Mount::No},
        {"a listing", Listing, false, true, files::Mount::No},
        {"a listing inside another", Nested, false, true, files::Mount::No},
        {"fresh checks inside a listing", FreshInside, false, false, files::Mount::No},
        {"an unreadable table, no listing open", None, true, false, files::Mount::Unknown},
        {"an unreadable table in a listing", Listing, true, true, files::Mount::Unknown},
    };
    test::TempDir tmp;
    const fs::path t = fs::canonical(tmp.path());
    std::vector<fs::path> rows;
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
        rows.push_back(t / name);
        fs::create_directories(t / name / "inside");
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        files::testing::mount_table_only(true);
        files::testing::mount_table_unreadable(c.unreadable);
        const std::size_t before = files::testing::mount_table_reads();
        {
            std::optional<files::MountTableScope> outer, listing;
            if (c.open == Nested) outer.emplace();
            if (c.open != None) listing.emplace();
            for (const auto& row : rows) {
                std::optional<files::FreshMountScope> fresh;
                if (c.open == FreshInside) fresh.emplace();
                EXPECT_EQ(files::is_mount_point(row), c.answer) << row;
                EXPECT_EQ(files::mount_below(row).mount, c.answer) << row;
            }
        }
        const std::size_t reads = files::testing::mount_table_reads() - before;
        files::testing::mount_table_only(false);
        files::testing::mount_table_unreadable(false);
        EXPECT_EQ(reads, c.once ? 1 : 2 * rows.size());
    }
}

// The mount table's escapes read back as the path's bytes; anything else stays as written.
TEST(IsMountPoint, TheMountTableIsReadAsThePathsBytes) {
    const struct {
        std::string_view field, path;
    } cases[] = {
        {"/plain", "/plain"},
        {"/Application\\040Support/x", "/Application Support/x"},
        {"/tab\\011line\\012back\\134slash", "/tab\tline\nback\\slash"},
        {"/cut\\04", "/cut\\04"},
        {"/not\\08", "/not\\08"},
    };
    for (const auto& c : cases) EXPECT_EQ(files::mount_table_path(c.field), c.path) << c.field;
}

// Asked to remove a Trash itself, the removal keeps it whole.
TEST(RemoveNoFollow, AskedForATrashKeepsIt) {
    test::TempDir tmp;
    const fs::path t = fs::canonical(tmp.path());
    test::write_file(t / ".Trash-1000/files/f", "x");
    const auto removed = files::remove_no_follow(t, ".Trash-1000");
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().kept, (std::vector<files::Kept>{{".Trash-1000", files::Kept::Why::Trash}}));
    EXPECT_EQ(removed.error().removed, files::Removed{});
    EXPECT_TRUE(fs::exists(t / ".Trash-1000/files/f"));
}

// Without a record the entry goes whatever it is: a link to a folder goes as a link.
TEST(RemoveNoFollow, ALinkGoesAsALinkAndBadNamesAreRefused) {
    test::TempDir tmp;
    const fs::path t = fs::canonical(tmp.path());
    test::write_file(t / "docs/letter.txt", "mine");
    fs::create_symlink(t / "docs", t / "link");
    EXPECT_TRUE(files::remove_no_follow(t, "link"));
    EXPECT_FALSE(files::exists_no_follow(t / "link"));
    EXPECT_EQ(test::read_file(t / "docs/letter.txt"), "mine");
    for (const char* name : {"", ".", "..", "docs/letter.txt"}) {
        const auto r = files::remove_no_follow(t, name);
        ASSERT_FALSE(r) << name;
        EXPECT_EQ(r.error().error, std::make_error_code(std::errc::invalid_argument)) << name;
    }
    EXPECT_FALSE(files::remove_no_follow("relative", "docs"));
    EXPECT_EQ(test::read_file(t / "docs/letter.txt"), "mine");
}

// A file reached through several links in what is removed frees its blocks once; every link
// still counts as an entry removed.
TEST(RemoveNoFollow, HardLinksCountTheirBlocksOnce) {
    test::TempDir tmp;
    const fs::path t = fs::canonical(tmp.path());
    test::write_file(t / "app/a/blob", std::string(64 * 1024, 'x'));
    test::write_file(t / "app/own", std::string(8 * 1024, 'y'));
    std::error_code ec;
    fs::create_hard_link(t / "app/a/blob", t / "app/again", ec);
    if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();
    fs::create_directories(t / "app/b");
    fs::create_hard_link(t / "app/a/blob", t / "app/b/third", ec);
    ASSERT_FALSE(ec) << ec.message();
    struct stat blob {}, own {};
    ASSERT_EQ(::lstat((t / "app/a/blob").c_str(), &blob), 0);
    ASSERT_EQ(::lstat((t / "app/own").c_str(), &own), 0);

    // Its folders go with it, and count.
    std::uint64_t folders = 0;
    for (const char* f : {"app", "app/a", "app/b"})
        if (struct stat st {}; ::lstat((t / f).c_str(), &st) == 0) folders += std::uint64_t(st.st_blocks) * 512;

    const auto removed = files::remove_no_follow(t, "app");
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->files, 4u);
    EXPECT_EQ(removed->bytes, std::uint64_t(blob.st_blocks + own.st_blocks) * 512 + folders);
}

// A file frees its space only when its last name goes: one whose other name stays outside what
// is removed frees nothing, and says how much it kept; names all inside free it once.
TEST(RemoveNoFollow, AFileWhoseOtherNameStaysFreesNothing) {
    struct Case {
        const char* what;
        std::vector<const char*> inside;   // names of the one file in what goes, under app/
        std::vector<const char*> outside;  // and beside it, which stay
        bool freed;
    };
    const Case cases[] = {
        {"one name, inside", {"blob"}, {}, true},
        {"every name inside", {"blob", "sub/again"}, {}, true},
        {"another name outside", {"blob"}, {"Documents/blob"}, false},
        {"two inside, one outside", {"blob", "sub/again"}, {"Documents/blob"}, false},
    };
    for (const auto& c : cases) {
        test::TempDir tmp;
        const fs::path t = fs::canonical(tmp.path());
        const fs::path first = t / "app" / c.inside.front();
        test::write_file(first, std::string(64 * 1024, 'x'));
        std::error_code ec;
        for (std::size_t i = 1; i < c.inside.size(); ++i) {
            fs::create_directories((t / "app" / c.inside[i]).parent_path());
            fs::create_hard_link(first, t / "app" / c.inside[i], ec);
        }
        for (const char* o : c.outside) {
            fs::create_directories((t / o).parent_path());
            fs::create_hard_link(first, t / o, ec);
        }
        if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();
        struct stat blob {};
        ASSERT_EQ(::lstat(first.c_str(), &blob), 0);
        const std::uint64_t blocks = std::uint64_t(blob.st_blocks) * 512;
        // The folders go with it whatever its names do.
        std::uint64_t folders = 0;
        for (const char* f : {"app", "app/sub"})
            if (struct stat st {}; ::lstat((t / f).c_str(), &st) == 0) folders += std::uint64_t(st.st_blocks) * 512;

        const auto removed = files::remove_no_follow(t, "app");
        ASSERT_TRUE(removed) << c.what;
        EXPECT_EQ(removed->files, c.inside.size()) << c.what;
        EXPECT_EQ(removed->bytes, (c.freed ? blocks : 0u) + folders) << c.what;
        EXPECT_EQ(removed->linked, c.freed ? 0u : blocks) << c.what;
        for (const char* o : c.outside) EXPECT_EQ(test::read_file(t / o).size(), 64u * 1024) << c.what;
    }
}

// Where neither statx nor the mount table tells whether an entry is a mount point, it counts as
// one: the removal keeps it whole and says it could not be told. Where nothing is, nothing is mounted.
TEST(RemoveNoFollow, AnEntryWhoseMountIdentityCannotBeToldIsKept) {
    test::TempDir tmp;
    const fs::path t = fs::canonical(tmp.path());
    test::write_file(t / "cache/app/f", "x");
    files::testing::mount_table_only(true);
    files::testing::mount_table_unreadable(true);
    EXPECT_EQ(files::is_mount_point(t / "cache/app"), files::Mount::Unknown);
    EXPECT_EQ(files::is_mount_point(t / "cache/none"), files::Mount::No);
    const auto removed = files::remove_no_follow(t / "cache", "app");
    files::testing::mount_table_only(false);
    files::testing::mount_table_unreadable(false);

    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().kept, (std::vector<files::Kept>{{"app", files::Kept::Why::MountUntold}}));
    EXPECT_EQ(files::kept_reason(removed.error().kept), "kept app (perhaps a mount point: it could not be told)");
    EXPECT_EQ(removed.error().removed, files::Removed{});
    EXPECT_EQ(test::read_file(t / "cache/app/f"), "x");
}

// Go makes the modules of its cache read-only, folders and files. The user's own read-only
// folders inside what is removed are opened up one by one and go, without a file's mode changed;
// another owner's folder, an immutable one and what a link inside leads to keep their modes and all
// they hold, and so does the folder that holds what is removed.
TEST(RemoveNoFollow, TheUsersOwnReadOnlyFoldersGo) {
    enum Odd { None, Theirs, Immutable, Linked, Above };
    const struct {
        const char* what;
        Odd odd;
        const char* at;  // below the root: the odd read-only folder
    } cases[] = {
        {"Go's module cache", None, nullptr},
        {"another user's folder inside", Theirs, "go/pkg/mod/github.com/theirs/tool@v1.0.0"},
        {"an immutable folder inside", Immutable, "go/pkg/mod/github.com/locked/tool@v1.0.0"},
        {"a link inside to a read-only folder elsewhere", Linked, "outside/ro"},
        {"the folder holding the cache read-only", Above, "go/pkg"},
    };
    const auto run = [](const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; };
    const auto immutable = [&](const fs::path& p, bool on) {
        return run(std::string("chattr -R ") + (on ? "+i '" : "-i '") + p.string() + "'");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir tmp;
        const fs::path t = fs::canonical(tmp.path());
        const fs::path mod = t / "go/pkg/mod";
        test::write_file(mod / "cache/download/github.com/x/y/@v/v1.2.3.zip", "zip");
        test::write_file(mod / "cache/download/github.com/x/y/@v/v1.2.3.mod", "module github.com/x/y\n");
        test::go_module(mod / "github.com/x/y@v1.2.3");
        test::go_module(mod / "golang.org/x/text@v0.14.0");
        const fs::path odd = c.at ? t / c.at : fs::path();
        if (c.odd == Theirs || c.odd == Immutable || c.odd == Linked) test::go_module(odd);
        if (c.odd == Theirs) {
            ASSERT_TRUE(run("chown -R 65534:65534 '" + odd.string() + "'"));
        }
        if (c.odd == Immutable && !immutable(odd, true)) {
            std::cerr << "this file system keeps no immutable flag: that row did not run\n";
            continue;
        }
        if (c.odd == Linked) fs::create_directory_symlink(odd, mod / "github.com/x/ro");
        if (c.odd == Above) ::chmod(odd.c_str(), 0555);
        ::chmod((mod / "github.com/x").c_str(), 0555);
        const auto held = c.odd != None && c.odd != Above ? test::tree(odd) : decltype(test::tree(odd)){};
        struct stat was {};
        if (c.odd != None) ::lstat(odd.c_str(), &was);

        std::expected<files::Removed, files::RemoveFailure> removed;
        {
            const test::ModesHold modes;
            if (!modes.active()) GTEST_SKIP() << "folder modes do not hold here";
            removed = files::remove_no_follow(t / "go/pkg", "mod");
        }

        const bool whole = c.odd == None || c.odd == Linked;
        EXPECT_EQ(removed.has_value(), whole);
        if (!removed) {
            EXPECT_TRUE(removed.error().error) << "a failure says why";
        }
        EXPECT_EQ(files::exists_no_follow(mod), !whole);
        // Every module of the user's own went, whatever else stayed.
        for (const char* gone : {"github.com/x/y@v1.2.3", "golang.org/x/text@v0.14.0", "cache/download"})
            EXPECT_FALSE(files::exists_no_follow(mod / gone)) << gone;
        if (c.odd != None) {
            struct stat now {};
            ASSERT_EQ(::lstat(odd.c_str(), &now), 0);
            EXPECT_EQ(now.st_mode, was.st_mode);
            EXPECT_EQ(now.st_uid, was.st_uid);
            if (c.odd != Above) {
                EXPECT_EQ(test::tree(odd), held);
            }
        }
        if (c.odd == Immutable) immutable(odd, false);
    }
}

// Go's read-only module folders, opened up as a removal goes through them: each that stays (an
// entry in it could not go, was kept as a mount point, or the removal was stopped inside it) has
// the mode it had again, the entry asked for included; what went is gone.
TEST(RemoveNoFollow, FoldersItOpenedUpThatStayGetTheirModesBack) {
    enum Leaves { Fails, Kept, Stopped };
    const struct {
        const char* what;
        Leaves leaves;
        std::error_code error;
    } cases[] = {
        {"an entry that cannot go", Fails, std::make_error_code(std::errc::permission_denied)},
        {"an entry kept as a mount point", Kept, {}},
        // Its first file went, so its folder was opened up; the second is where the stop comes.
        {"stopped inside a folder", Stopped, std::make_error_code(std::errc::operation_canceled)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir tmp;
        const fs::path t = fs::canonical(tmp.path());
        const fs::path mod = t / "go/pkg/mod", module = mod / "github.com/x/y@v1.2.3";
        const fs::path stuck = module / "internal/parse/stuck";
        test::write_file(stuck / "one", "1");
        test::write_file(stuck / "two", "2");
        test::write_file(mod / "cache/download/github.com/x/y/@v/v1.2.3.zip", "zip");
        test::go_module(module);
        test::go_module(mod / "golang.org/x/text@v0.14.0");
        // Every folder read-only, the cache's own included.
        std::vector<fs::path> folders{mod};
        for (const auto& e : fs::recursive_directory_iterator(mod))
            if (e.is_directory()) folders.push_back(e.path());
        std::map<fs::path, mode_t> was;
        for (auto f = folders.rbegin(); f != folders.rend(); ++f) {
            ::chmod(f->c_str(), 0555);
            struct stat st {};
            ASSERT_EQ(::lstat(f->c_str(), &st), 0);
            was[*f] = st.st_mode;
        }

        std::stop_source stop;
        int met = 0;
        std::expected<files::Removed, files::RemoveFailure> removed;
        {
            const test::ModesHold modes;
            if (!modes.active()) GTEST_SKIP() << "folder modes do not hold here";
            files::testing::on_remove([&](const std::string& name) {
                if (c.leaves == Fails && name == "stuck") return EACCES;
                if (c.leaves == Stopped && (name == "one" || name == "two") && ++met == 2) stop.request_stop();
                return 0;
            });
            files::testing::mount_point(c.leaves == Kept ? "stuck" : "");
            removed = files::remove_no_follow(t / "go/pkg", "mod", std::nullopt, stop.get_token());
            files::testing::on_remove({});
            files::testing::mount_point({});
        }

        ASSERT_FALSE(removed);
        EXPECT_EQ(removed.error().error, c.error) << removed.error().error.message();
        // What stayed keeps the folders on the way to it, and every folder there is as it was.
        for (fs::path f = stuck; f != mod.parent_path(); f = f.parent_path())
            EXPECT_TRUE(files::is_folder_no_follow(f)) << f;
        for (const auto& [folder, mode] : was) {
            struct stat now {};
            if (::lstat(folder.c_str(), &now) != 0) continue;
            EXPECT_EQ(now.st_mode, mode) << folder;
        }
        if (c.leaves == Stopped) continue;
        EXPECT_EQ(test::read_file(stuck / "one"), "1");
        for (const fs::path& gone : {mod / "golang.org", mod / "cache", module / "go.mod", module / "util.go",
                                     module / "internal/parse/parse.go"})
            EXPECT_FALSE(files::exists_no_follow(gone)) << gone;
    }
}

// A file of several hard links is listed once per place however often the place reaches it, with
// the blocks du counts; across places the repeat is what a sum of their sizes counts too much.
TEST(LinkedFiles, EachOnceAndTheRepeatAcrossPlaces) {
    test::TempDir tmp;
    const fs::path t = tmp.path();
    test::write_file(t / "a/blob", std::string(64 * 1024, 'x'));
    test::write_file(t / "a/own", std::string(8 * 1024, 'y'));
    test::write_file(t / "c/alone", std::string(8 * 1024, 'z'));
    fs::create_directories(t / "a/deep");
    std::error_code ec;
    fs::create_hard_link(t / "a/blob", t / "a/deep/again", ec);
    if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();
    fs::create_directories(t / "b");
    fs::create_hard_link(t / "a/blob", t / "b/third", ec);
    ASSERT_FALSE(ec) << ec.message();
    // A link to a folder holding another link is never followed.
    fs::create_directory_symlink(t / "b", t / "c/to-b");
    struct stat blob {};
    ASSERT_EQ(::lstat((t / "a/blob").c_str(), &blob), 0);
    // The file, with how many of its three names a place holds.
    const auto file = [&](std::uint64_t names) {
        return files::LinkedFile{std::uint64_t(blob.st_dev), std::uint64_t(blob.st_ino),
                                 std::uint64_t(blob.st_blocks) * 512, names, 3};
    };
    const std::uint64_t bytes = file(1).bytes;

    const auto a = files::linked_files(t / "a");
    const auto b = files::linked_files(t / "b");
    const auto c = files::linked_files(t / "c");
    EXPECT_EQ(a, std::vector{file(2)});
    EXPECT_EQ(b, std::vector{file(1)});
    EXPECT_EQ(files::linked_files(t / "b/third"), std::vector{file(1)});  // a place that is the file itself
    EXPECT_TRUE(c.empty());
    EXPECT_TRUE(files::linked_files(t / "missing").empty());

    const struct {
        std::vector<const std::vector<files::LinkedFile>*> places;
        std::uint64_t repeated;
    } sums[] = {
        {{&a}, 0}, {{&a, &b}, bytes}, {{&b, &c, &a}, bytes}, {{&a, &b, &b}, 2 * bytes}, {{}, 0},
    };
    for (const auto& s : sums) EXPECT_EQ(files::repeated_bytes(s.places), s.repeated) << s.places.size();
    EXPECT_EQ(files::merge_linked({&a, &b, &c}), std::vector{file(3)});
    // Removing places frees the file only with its last name: a place that leaves one outside frees none of it.
    const struct {
        std::vector<const std::vector<files::LinkedFile>*> places;
        std::uint64_t unfreed;
    } frees[] = {
        {{&a}, bytes},           // b/third stays
        {{&b}, bytes},           // a's two names stay
        {{&a, &b}, bytes},       // counted twice, freed once
        {{&b, &c, &a}, bytes},
        {{&c}, 0},
        {{}, 0},
    };
    for (const auto& f : frees) EXPECT_EQ(files::unfreed_bytes(f.places), f.unfreed) << f.places.size();
}
