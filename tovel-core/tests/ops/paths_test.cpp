/*
 * Checks the path helpers and the move to the Trash: shortening to ~ form, comparison keys for
 * paths, expanding ~ and $HOME, refusing listings and removals that would reach more than meant,
 * and sorting each path into moved or failed with a reason. TrashTest points both the trash
 * command and osascript at files that do not exist, so nothing moves for real unless a test
 * installs a script with use_trash or clears the overrides. TearDown clears them again.
 * move_to_trash returns trashed paths and (path, reason) failures, and each test checks both
 * against what is left on disk.
 */
#include <gtest/gtest.h>

#include <climits>
#include <stop_token>

#include "tovel/files.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/process.hpp"
#include "tovel/tools.hpp"
#include "test_support.hpp"

using namespace tovel;

// ~ replaces the home folder only at a folder boundary: "/Users/anna/x" stays as written. A byte
// that is not UTF-8 comes out as U+FFFD, so the result is always text.
TEST(TildePath, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"/Users/ann", "~"},
        {"/Users/ann/", "~"},
        {"/Users/ann/Library/Caches", "~/Library/Caches"},
        {"/Users/anna/x", "/Users/anna/x"},
        {"/tmp/x", "/tmp/x"},
        {"/Users/ann/bad\xFF", "~/bad\xEF\xBF\xBD"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ops::tilde_path(in, "/Users/ann"), out) << in;
}

// A key merges runs of separators, drops "." parts and a trailing separator, and keeps "/" and
// relative paths as they are.
TEST(PathKey, SpellingsOfOnePathMeet) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b", "/a/b"},   {"/a//b/", "/a/b"}, {"//a/./b", "/a/b"},
        {"/", "/"},         {"a/b/", "a/b"},    {"/a/b/c", "/a/b/c"},
    };
    for (const auto& [in, key] : cases) EXPECT_EQ(ops::path_key(in), key) << in;
    // A shared prefix is not the same path.
    EXPECT_NE(ops::path_key("/a/b"), ops::path_key("/a/bc"));
}

// Surrounding spaces are trimmed before a leading ~, ${HOME} or $HOME is replaced. "$HOMEx" still
// expands $HOME and keeps the x, while "~bob" is left alone.
TEST(ExpandHome, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"  ~/dev/app  ", "/Users/ann/dev/app"},
        {"${HOME}/dev/app", "/Users/ann/dev/app"},
        {"$HOME/dev/app", "/Users/ann/dev/app"},
        {"$HOMEx", "/Users/annx"},
        {"~", "/Users/ann"},
        {"~/", "/Users/ann/"},
        {"~bob/x", "~bob/x"},
        {"/opt/x", "/opt/x"},
        {"~//abs", "/Users/ann//abs"},  // joined as bytes: still under the home folder
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ops::expand_home(in, "/Users/ann").string(), out) << in;
    // The home folder's own bytes, never a look-alike.
    EXPECT_EQ(ops::expand_home("$HOME/x", "/Users/b\xFF").native(), "/Users/b\xFF/x");
}

// A path read from text is refused when it holds ".." or when U+FFFD in it may stand for bytes
// the text could not carry: its folder holds another entry that reads the same.
TEST(RefusedListing, DotDotAndBytesThatAreNotKnown) {
    test::TempDir dir;
    // R holds the UTF-8 bytes of U+FFFD.
    const std::string R = "\xEF\xBF\xBD";
    // Real folders: a name with a raw byte beside its look-alike with R, a name with R and no
    // twin, and a two-raw-byte name beside a one-R look-alike.
    for (const std::string& name : std::vector<std::string>{"bad\xFFname", "bad" + R + "name", "only" + R, "two\xFF\xFEx", "two" + R + "x"})
        std::filesystem::create_directories(dir / name / "node_modules");
    const std::string unsure(ops::UNSURE_BYTES);
    // nullopt means the listing may go ahead. A path whose R could stand for a raw-byte entry in
    // the same folder gets UNSURE_BYTES. With no such entry (the "only" and "gone" rows) it is
    // allowed. "lnk/.." is refused for its ".." although lnk does not exist.
    const std::pair<std::filesystem::path, std::optional<std::string>> cases[] = {
        {dir / "bad\xFFname/node_modules", std::nullopt},
        {dir / ("bad" + R + "name") / "node_modules", unsure},
        {dir / ("only" + R) / "node_modules", std::nullopt},
        {dir / ("two" + R + "x"), unsure},  // one replacement for two bytes
        {dir / ("gone" + R) / "x", std::nullopt},
        {dir / "lnk/..", std::string("path contains `..`")},
    };
    for (const auto& [path, why] : cases) EXPECT_EQ(ops::refused_listing(path), why) << path;
}

namespace {

namespace fs = std::filesystem;

// Only the first "{h}" is replaced.
std::string fill(std::string text, const fs::path& home) {
    if (auto at = text.find("{h}"); at != std::string::npos) text.replace(at, 3, home.string());
    return text;
}

class TrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(home);
        // Neither tool may be the real one unless a test says so.
        tools::set_override(tools::trash, (tmp / "no-trash").string());
        tools::set_override(tools::osascript, (tmp / "no-osascript").string());
    }
    void TearDown() override { tools::clear_overrides(); }

    // Writes text at home/name and returns that path.
    fs::path file(const std::string& name, const std::string& text = "data") {
        test::write_file(home / name, text);
        return home / name;
    }
    // The script body becomes tmp/trash and is used as the trash command until the next override.
    void use_trash(const std::string& body) {
        tools::set_override(tools::trash, test::write_script(tmp / "trash", body).string());
    }

    // tmp is declared before home, so it is built first and home's initializer can use it.
    test::TempDir tmp;
    fs::path home = tmp / "home";
};

}  // namespace

// A set of paths meets a member by what the file system reaches where both exist, and by its
// spelling, folded as a Mac volume folds names, only where one of them does not.
TEST(Places, MeetByWhatAPathReaches) {
    // The member exists and another folder sits beside it.
    test::TempDir dir;
    const fs::path real = dir / "home/cache/tool/1.0";
    fs::create_directories(real);
    fs::create_directories(dir / "home/cache/other/1.0");
    // Spelled like the member but for case, and there too: another folder on a volume that tells case.
    fs::create_directories(dir / "home/cache/Tool/1.0");
    // A link above the member, to test reaching it under another name.
    fs::create_directory_symlink(dir / "home", dir / "home-link");
    // Of the two members, only the first exists.
    ops::Places places;
    places.insert(real);
    places.insert(dir / "home/cache/Gone/2.0");
    struct Case { const char* what; fs::path path; bool member; };
    // Trace for "a missing path in another case": .../gone/2.0 is not on disk, so the folded
    // spelling matches the member "Gone". For "Tool", both folders exist and differ, so it is not
    // a member.
    const Case cases[] = {
        {"itself", real, true},
        {"a trailing separator", real.string() + "/", true},
        {"through a link above it", dir / "home-link/cache/tool/1.0", true},
        {"with \"..\"", dir / "home/cache/other/../tool/1.0", true},
        {"a missing path in another case", dir / "home/cache/gone/2.0", true},
        {"another folder", dir / "home/cache/other/1.0", false},
        {"another folder spelled like it but for case", dir / "home/cache/Tool/1.0", false},
        {"a folder there spelled like a member that is not there: the spelling decides", dir / "home/cache/GONE/2.0", true},
        {"its parent", dir / "home/cache/tool", false},
    };
    for (const auto& c : cases) EXPECT_EQ(places.contains(c.path), c.member) << c.what;
}

// guard_path returns a value when it accepts and an error reason when it refuses. "~/file" counts
// as not absolute because no ~ is expanded here. Only the listed folders themselves are refused: a
// path inside /System that is not there fails as "no longer exists". A dangling link is accepted
// because the link itself exists.
TEST(GuardPath, Table) {
    test::TempDir tmp;
    const fs::path home = tmp / "ann";
    test::write_file(home / "file", "x");
    fs::create_directories(home / "dir");
    fs::create_symlink(home / "missing-target", home / "dangling");

    const char* not_absolute = "path is not absolute";
    const char* top_level = "refusing to remove a top-level system or home directory";
    const char* dotdot = "path contains `..`";
    const char* gone = "no longer exists";
    struct Case {
        std::string path;
        const char* reason;  // nullptr: accepted
        // The home passed to the guard defaults to the test home; some rows give it with "/" or
        // "//." added, and it must still match.
        std::string home = "{h}";
    };
    std::vector<Case> cases = {
        {"", not_absolute},
        {"relative/file", not_absolute},
        {"./file", not_absolute},
        {"~/file", not_absolute},
        {"//", top_level},
        {"/./", top_level},
        {"/System/", top_level},
        {"//System", top_level},
        {"/System/.", top_level},
        {"/Users//", top_level},
        {"/usr/./", top_level},
        {"{h}", top_level},
        {"{h}/", top_level},
        {"{h}//.", top_level},
        {"{h}", top_level, "{h}/"},
        {"{h}/", top_level, "{h}//."},
        {"/System/Library/NoSuchThing", gone},  // inside a refused folder: only the guard's last test
        {"/Users/Shared/NoSuchThing", gone},
        {"/home/nosuchuser/NoSuchThing", gone},
        {"/home//", top_level},
        {"/..", dotdot},
        {"/Users/..", dotdot},
        {"{h}/dir/../file", dotdot},
        {"{h}/..", dotdot},
        {"{h}/dir/..", dotdot},
        {"{h}/vanished", gone},
        {"{h}/dir/vanished/", gone},
        {"{h}/file", nullptr},
        {"{h}/dir/", nullptr},
        {"{h}/./file", nullptr},
        {"{h}/dangling", nullptr},
        {"/usr/share", nullptr},  // "/usr/bin" is "/bin" where /bin links to it
    };
    // Each folder is tried four ways: as written, with a trailing "/", with a doubled leading "/",
    // and with "/." added.
    for (const char* folder : {"/", "/System", "/Library", "/Applications", "/Users", "/home", "/usr", "/bin", "/sbin",
                               "/etc", "/private", "/var", "/opt", "/Volumes"}) {
        cases.push_back({folder, top_level});
        cases.push_back({std::string(folder) + "/", top_level});
        cases.push_back({"/" + std::string(folder), top_level});
        cases.push_back({std::string(folder) + "/.", top_level});
    }
    for (const auto& c : cases) {
        // Both the path and the home have {h} filled in.
        const auto result = ops::guard_path(fill(c.path, home), fill(c.home, home));
        // A case that should be refused but passed prints "accepted", so the message shows what
        // came back.
        if (c.reason)
            EXPECT_EQ(result.has_value() ? "accepted" : result.error(), c.reason) << c.path << " home " << c.home;
        else
            EXPECT_TRUE(result.has_value()) << c.path << ": " << result.error();
    }
}

// The guard judges the folder a move would really reach, under any name a Mac volume gives it.
TEST(GuardPath, SeesThroughLinkedParentsCaseAndOtherNames) {
    test::TempDir tmp;
    const fs::path base = tmp.path();
    const fs::path home = base / "victim";
    test::write_file(home / "file", "x");
    // alias points at base itself, so alias/alias/victim reaches the home through two links.
    fs::create_directory_symlink(base, base / "alias");
    fs::create_directory_symlink(home, base / "home-link");
    fs::create_directories(base / "caf\xC3\xA9");  // the composed form
    fs::create_directories(base / "twin");
    fs::create_directories(base / "TWIN");          // a second folder on this case-sensitive disk
    fs::create_directories(base / "bad\xFE");

    const char* top_level = "refusing to remove a top-level system or home directory";
    struct Case {
        std::string path;
        const char* reason;  // nullptr: accepted
        std::string home = "{h}";
    };
    // Links above the path, case variants of a missing name, and other names for a system folder
    // such as /private/var or /System/Volumes/Data all reach a refused folder. The home given
    // through a link is still the home.
    const Case cases[] = {
        {"{b}/alias/victim", top_level},
        {"{b}/alias/alias/victim/", top_level},
        {"{b}/victim", top_level, "{b}/alias/victim"},
        {"{b}/victim", top_level, "{b}/home-link"},
        {"{b}/VICTIM", top_level},
        {"{b}/Victim/", top_level},
        {"/APPLICATIONS", top_level},
        {"/users", top_level},
        {"/uSR/", top_level},
        {"/private/var", top_level},
        {"/private/etc/", top_level},
        {"/PRIVATE/Var", top_level},
        {"/System/Volumes/Data", top_level},
        {"/System/Volumes/Data/Users", top_level},
        {"/system/volumes/data/applications", top_level},
        {"/System/Volumes/Data{h}", top_level},
        {"/System/Volumes/Data/Users/Shared/NoSuchThing", "no longer exists"},
        // Either Unicode form of the home is the home.
        {"{b}/cafe\xCC\x81", top_level, "{b}/caf\xC3\xA9"},
        {"{b}/caf\xC3\xA9", top_level, "{b}/CAFE\xCC\x81"},
        // Where both are there, the file system decides: two folders are two folders.
        {"{b}/TWIN", nullptr, "{b}/twin"},
        // Bytes that are not UTF-8 are compared as bytes.
        {"{b}/bad\xFE", nullptr, "{b}/bad\xFF"},
        {"{b}/bad\xFE", top_level, "{b}/bad\xFE"},
        // A link is moved as the link, never as what it points to.
        {"{b}/home-link", nullptr},
        {"{b}/alias/victim/file", nullptr},
        {"{b}/alias/home-link", nullptr},
    };
    // Replaces the first "{b}" and the first "{h}"; both marks are three characters, hence the
    // length 3.
    auto fill_in = [&](std::string text) {
        for (const auto& [mark, with] : {std::pair{"{b}", base}, std::pair{"{h}", home}})
            if (auto at = text.find(mark); at != std::string::npos) text.replace(at, 3, with.string());
        return text;
    };
    for (const auto& c : cases) {
        const auto result = ops::guard_path(fill_in(c.path), fill_in(c.home));
        if (c.reason)
            EXPECT_EQ(result.has_value() ? "accepted" : result.error(), c.reason) << c.path << " home " << c.home;
        else
            EXPECT_TRUE(result.has_value()) << c.path << ": " << result.error();
    }
}

TEST_F(TrashTest, HomeBehindALinkedParentStaysPut) {
    // The script deletes for real, so doc.txt surviving proves the command never got the home.
    use_trash("rm -rf \"$1\"");
    test::write_file(home / "doc.txt", "mine");
    fs::create_directory_symlink(tmp.path(), tmp / "alias");
    // The home folder reached through a link to its parent.
    const fs::path through_link = tmp / "alias" / home.filename();

    const auto outcome = ops::move_to_trash({through_link}, home);

    EXPECT_TRUE(outcome.trashed.empty());
    ASSERT_EQ(outcome.failed.size(), 1u);
    EXPECT_EQ(outcome.failed[0].second, "refusing to remove a top-level system or home directory");
    EXPECT_EQ(test::read_file(home / "doc.txt"), "mine");
}

TEST_F(TrashTest, RealTrashMovesFilesAndReportsTheRest) {
    // Uses the real trash command, and skips where there is none.
    tools::clear_overrides();
    if (!fs::exists(tools::trash)) GTEST_SKIP() << "no trash command here";
    // HOME and XDG_DATA_HOME point into the test folder, so the real Trash is made under the test
    // home.
    test::ScopedEnv home_env("HOME", home.string());
    test::ScopedEnv data_env("XDG_DATA_HOME", (home / ".local/share").string());
    const fs::path doc = file("doc.txt", "keep me");
    const fs::path folder = file("folder/inner.txt").parent_path();
    // One missing path, two real ones, the root and a relative path.
    const std::vector<fs::path> paths = {home / "gone.txt", doc, "/", folder, "relative"};

    const auto outcome = ops::move_to_trash(paths, home);

    // Moved paths come back in input order, and so do the failures with their reasons.
    EXPECT_EQ(outcome.trashed, (std::vector<fs::path>{doc, folder}));
    using Failure = std::pair<fs::path, std::string>;
    EXPECT_EQ(outcome.failed, (std::vector<Failure>{
                                  {home / "gone.txt", "no longer exists"},
                                  {"/", "refusing to remove a top-level system or home directory"},
                                  {"relative", "path is not absolute"},
                              }));
    EXPECT_FALSE(fs::exists(doc));
    EXPECT_FALSE(fs::exists(folder));
    // The Trash layout here keeps moved items in files/ and a .trashinfo record in info/.
    const fs::path trash = home / ".local/share/Trash";
    EXPECT_EQ(test::read_file(trash / "files/doc.txt"), "keep me");
    EXPECT_TRUE(fs::exists(trash / "files/folder/inner.txt"));
    EXPECT_TRUE(fs::exists(trash / "info/doc.txt.trashinfo"));
}

TEST_F(TrashTest, CommandFailuresLandInFailedWithTheirReason) {
    struct Case {
        const char* script;
        const char* reason;  // nullptr: moved
    };
    // Whether the path is gone afterwards decides the outcome, not the exit code. Exit 0 with the
    // file still there fails. Stderr, trimmed of spaces and blank lines, becomes the reason,
    // otherwise the exit status or signal does. A gone file counts as moved whatever follows, and
    // a bad stderr byte shows as U+FFFD.
    const Case cases[] = {
        {"rm -rf \"$1\"", nullptr},
        {"exit 0", "still in place, though the Trash command reported it moved"},
        {"printf '  trash: cannot move to Trash  \\n\\n' >&2; exit 0", "trash: cannot move to Trash"},
        {"echo 'trash: operation not permitted' >&2; exit 1", "trash: operation not permitted"},
        {"exit 3", "trash exited with exit status: 3"},
        // Gone is moved, whatever the command says after.
        {"rm -rf \"$1\"; exit 1", nullptr},
        {"rm -rf \"$1\"; echo 'trash: could not write the record' >&2; exit 2", nullptr},
        {"rm -rf \"$1\"; kill -9 $$", nullptr},
        {"printf 'bad \\377 byte\\n' >&2; exit 1", "bad \xEF\xBF\xBD byte"},
        {"kill -9 $$", "trash exited with signal: 9 (SIGKILL)"},
    };
    for (const auto& c : cases) {
        // Each row gets a fresh script and a fresh item, since an earlier row may have deleted it.
        use_trash(c.script);
        const fs::path p = file("item");
        const auto outcome = ops::move_to_trash({p}, home);
        if (c.reason) {
            ASSERT_EQ(outcome.failed.size(), 1u) << c.script;
            EXPECT_EQ(outcome.failed[0].first, p);
            EXPECT_EQ(outcome.failed[0].second, c.reason) << c.script;
            EXPECT_TRUE(outcome.trashed.empty());
        } else {
            EXPECT_EQ(outcome.trashed, std::vector<fs::path>{p}) << c.script;
            EXPECT_TRUE(outcome.failed.empty());
        }
    }
}

// Gone means nothing is there: a path the system cannot read after the command (its folder
// closed, a name longer than the system takes) is a failure with its own reason, never a move.
TEST_F(TrashTest, APathThatCannotBeReadIsNotGone) {
    const fs::path closed = file("closed/item").parent_path();
    // The script closes the item's folder and reports success.
    use_trash("chmod 000 \"$(dirname \"$1\")\"; exit 0");
    {
        const test::ModesHold modes;
        // Runs only when modes.active() reports true.
        if (modes.active()) {
            const auto outcome = ops::move_to_trash({closed / "item"}, home);
            EXPECT_TRUE(outcome.trashed.empty());
            ASSERT_EQ(outcome.failed.size(), 1u);
            // The path cannot be checked after the command, so it is a failure with STILL_THERE,
            // never a move.
            EXPECT_EQ(outcome.failed[0].second, ops::STILL_THERE);
        }
    }
    // Access is restored so the item can be read: it must be unchanged.
    fs::permissions(closed, fs::perms::owner_all);
    EXPECT_EQ(test::read_file(closed / "item"), "data");

    // 300 nested folders give a path longer than PATH_MAX.
    test::DeepFolders deep(home / "deep", 300);
    deep.write("item", "deep");
    const fs::path long_path = deep.bottom() + "/item";
    ASSERT_GT(long_path.native().size(), std::size_t{PATH_MAX});
    use_trash("echo 'trash: the name is too long' >&2; exit 1");
    const auto outcome = ops::move_to_trash({long_path, file("after")}, home);
    ASSERT_EQ(outcome.failed.size(), 2u);
    // The command's own message is the reason for the long path.
    EXPECT_EQ(outcome.failed[0], (std::pair<fs::path, std::string>{long_path, "trash: the name is too long"}));
    // A failed path does not stop the next one, which is tried and fails on its own.
    EXPECT_EQ(outcome.failed[1].first, home / "after");
}

TEST_F(TrashTest, TrashCommandThatCannotStart) {
    const fs::path not_executable = tmp / "trash";
    test::write_file(not_executable, "#!/bin/sh\nexit 0\n");
    // The script is readable but not executable, so it cannot start.
    fs::permissions(not_executable, fs::perms::owner_read | fs::perms::owner_write);
    tools::set_override(tools::trash, not_executable.string());
    const fs::path p = file("item");

    const auto outcome = ops::move_to_trash({p}, home);

    ASSERT_EQ(outcome.failed.size(), 1u);
    // The reason is the start error's text, and the file stays.
    EXPECT_EQ(outcome.failed[0].second, "Permission denied");
    EXPECT_TRUE(fs::exists(p));
}

TEST_F(TrashTest, WithoutTrashCommandAsksTheFinderWithAnEscapedPath) {
    // No trash command exists, so osascript is used; the script records the argument count and the
    // first two arguments.
    tools::set_override(tools::osascript,
                        test::write_script(tmp / "osascript", "printf '%s|%s|%s' \"$#\" \"$1\" \"$2\" > \"" +
                                                                  (tmp / "args").string() + "\"\n")
                            .string());
    // A name with double quotes and a backslash, to test escaping inside the AppleScript string.
    const fs::path p = file("say \"hi\" \\ there");

    const auto outcome = ops::move_to_trash({p}, home);

    // Two arguments, "-e" and the script, with each quote and backslash in the path escaped by a
    // backslash.
    EXPECT_EQ(test::read_file(tmp / "args"),
              "2|-e|tell application \"Finder\" to delete POSIX file \"" + home.string() + "/say \\\"hi\\\" \\\\ there\"");
    // The Finder said yes but the file is still there.
    ASSERT_EQ(outcome.failed.size(), 1u);
    EXPECT_EQ(outcome.failed[0].second, ops::STILL_THERE);
}

// A name that is not UTF-8 reaches the trash command byte for byte; the Finder, which would get
// it as text with U+FFFD in place of the bad byte, is never asked.
TEST_F(TrashTest, ANameThatIsNotUtf8GoesByteForByteOrNotAtAll) {
    const std::string record = "printf '%s' \"$1\" > \"" + (tmp / "args").string() + "\"\n";
    // A real file whose name reads the same as the test name's text form; it must never be
    // touched.
    const fs::path look_alike = file("bad\xEF\xBF\xBD.txt", "another file");
    for (const bool finder : {false, true}) {
        fs::remove(tmp / "args");
        if (finder) {
            // Finder branch: no trash command, and an osascript that records its argument.
            tools::set_override(tools::trash, (tmp / "no-trash").string());
            tools::set_override(tools::osascript, test::write_script(tmp / "osascript", record).string());
        } else {
            use_trash(record + "rm -f \"$1\"");
        }
        // The name holds a raw byte that is not UTF-8.
        const fs::path p = file("bad\xFF.txt");

        const auto outcome = ops::move_to_trash({p}, home);

        if (finder) {
            // osascript never ran.
            EXPECT_FALSE(fs::exists(tmp / "args"));
            ASSERT_EQ(outcome.failed.size(), 1u);
            EXPECT_EQ(outcome.failed[0].second, ops::FINDER_NEEDS_UTF8);
            EXPECT_TRUE(fs::exists(p));
        } else {
            // The trash command got the name's exact bytes.
            EXPECT_EQ(test::read_file(tmp / "args"), p.native());
            EXPECT_EQ(outcome.trashed, std::vector<fs::path>{p});
        }
        EXPECT_TRUE(fs::exists(look_alike)) << finder;
    }
}

TEST_F(TrashTest, FinderThatCannotStartAndEmptyList) {
    // Neither tool exists, so the Finder fallback fails to start and its start error is the
    // reason.
    const fs::path p = file("item");
    const auto outcome = ops::move_to_trash({p}, home);
    ASSERT_EQ(outcome.failed.size(), 1u);
    EXPECT_EQ(outcome.failed[0].second, "No such file or directory");

    use_trash("touch \"" + (tmp / "ran").string() + "\"");
    // An empty list runs nothing and returns an empty outcome.
    const auto empty = ops::move_to_trash({}, home);
    EXPECT_TRUE(empty.trashed.empty());
    EXPECT_TRUE(empty.failed.empty());
    EXPECT_FALSE(fs::exists(tmp / "ran"));
}

// Nothing mounted goes to the Trash, where emptying it would delete what is mounted: a mount
// point, and a folder holding one at any depth, a bind mount of a folder of the same disk
// included, are refused with where, as the mount table tells; the trash command never sees them. A
// folder beside one goes, and so does a link to a holder, as the link. A table that cannot be read
// counts as a mount.
TEST_F(TrashTest, NothingMountedGoesToTheTrash) {
    // Skips where the test cannot get a mount namespace of its own.
    if (const auto refused = test::private_mounts()) GTEST_SKIP() << "no mount namespace of its own here: " << *refused;
    const fs::path log = tmp / "trash.log", bin = tmp / "trashed";
    fs::create_directories(bin);
    // Each call is logged, then the item is moved into bin.
    use_trash(test::log_args(log) + "mv \"$1\" '" + bin.string() + "/'\n");
    test::write_file(home / "Pictures/2024/beach.jpg", "photo");
    const fs::path box = home / "Documents/box", stick = home / "Documents/stick", odd = home / "Documents/odd";
    for (const fs::path& f : {box / "photos/2024", stick / "disk", odd / "my disk\nb"}) fs::create_directories(f);
    test::write_file(box / "notes.txt", "notes");
    test::write_file(home / "Documents/beside/a.txt", "a");
    fs::create_directory_symlink(box, home / "box-link");
    // Home's Pictures bound two levels inside box, and a tmpfs at stick/disk and at a name with a
    // space and a line feed.
    const test::ScopedMount mounts[] = {test::ScopedMount::bind(home / "Pictures", box / "photos/2024"),
                                        test::ScopedMount::tmpfs(stick / "disk"), test::ScopedMount::tmpfs(odd / "my disk\nb")};
    for (const auto& m : mounts)
        if (!m.made()) GTEST_SKIP() << "this system refuses to mount";
    test::write_file(stick / "disk/inside.txt", "kept");

    const auto holds = [](const std::string& at) { return "it holds a mounted volume at ~/" + at + ", which would go with it"; };
    // refused is the expected reason; unreadable makes the mount table fail to read for that row.
    const struct {
        const char* what;
        fs::path path;
        std::string refused;  // empty: it goes
        bool unreadable = false;
    } cases[] = {
        {"a bind mount of a folder of the same disk two levels down", box, holds("Documents/box/photos/2024")},
        {"a tmpfs one level down", stick, holds("Documents/stick/disk")},
        {"a mount whose path holds a space and a line feed", odd, holds("Documents/odd/my disk\nb")},
        {"the mount point itself", stick / "disk", std::string(files::IS_A_MOUNT)},
        {"a folder the mount table cannot be read for", home / "Documents/beside", std::string(ops::MOUNT_BELOW_UNTOLD), true},
        {"a folder beside them", home / "Documents/beside", ""},
        {"a link to a folder holding one", home / "box-link", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The unreadable flag is reset right after each call so later rows see the real table.
        // "beside" is refused while the table cannot be read, then moved in the next row.
        files::testing::mount_table_unreadable(c.unreadable);
        const auto outcome = ops::move_to_trash({c.path}, home);
        files::testing::mount_table_unreadable(false);
        if (c.refused.empty()) {
            EXPECT_EQ(outcome.trashed, std::vector<fs::path>{c.path});
            EXPECT_FALSE(files::exists_no_follow(c.path));
        } else {
            ASSERT_EQ(outcome.failed.size(), 1u);
            EXPECT_EQ(outcome.failed[0].second, c.refused);
            EXPECT_TRUE(files::exists_no_follow(c.path));
        }
    }
    // Only two commands ran, for beside and for box-link; every refused path was stopped before
    // the command.
    EXPECT_EQ(test::read_file(log), "[" + (home / "Documents/beside").string() + "]\n[" + (home / "box-link").string() + "]\n");
    // The bind mount still shows Pictures' 2024 folder inside box/photos/2024.
    EXPECT_EQ(test::read_file(box / "photos/2024/2024/beach.jpg"), "photo");
    EXPECT_EQ(test::read_file(home / "Pictures/2024/beach.jpg"), "photo");
    // The tmpfs and its file were left in place.
    EXPECT_EQ(test::read_file(stick / "disk/inside.txt"), "kept");
}

// Only a refusal for lack of permission may go on to an administrator: every other reason a move
// fails, a stop first of all, stays where it is.
TEST(RefusedForPermission, AllowsOnlyPermissionRefusals) {
    // true: the reason may go on to an administrator. Stops, timeouts, exit codes, guard refusals
    // and an empty reason must not.
    const std::pair<std::string_view, bool> cases[] = {
        {"Operation not permitted", true},
        {"mv: cannot move 'x': Permission denied", true},
        {"Finder got an error: The operation can\u2019t be completed because you don\u2019t have permission to access "
         "\u201cFiller 12.app\u201d. (-5000)",
         true},
        {"execution error: A privilege violation occurred. (-10004)", true},
        {"stopped", false},
        {"not moved: the move was stopped", false},
        {"changed since it was found", false},
        {"no longer exists", false},
        {"timed out after 20 s", false},
        {"trash exited with exit status: 1", false},
        {"refusing to remove a top-level system or home directory", false},
        {"", false},
    };
    for (const auto& [reason, allowed] : cases) EXPECT_EQ(ops::refused_for_permission(reason), allowed) << reason;
}

TEST_F(TrashTest, AfterAStopNothingMoreIsTried) {
    // The script leaves a mark if it ever runs.
    use_trash("touch \"" + (tmp / "ran").string() + "\"; rm -f \"$1\"");
    const std::vector<fs::path> paths = {file("a"), file("b")};
    std::stop_source stop;
    stop.request_stop();
    // The stop is already requested when the scope starts, so move_to_trash sees it from its first
    // path.
    proc::StopScope scope(stop.get_token());

    const auto outcome = ops::move_to_trash(paths, home);

    EXPECT_TRUE(outcome.trashed.empty());
    ASSERT_EQ(outcome.failed.size(), 2u);
    // The second path fails as proc::STOPPED.
    EXPECT_EQ(outcome.failed[1].second, proc::STOPPED);
    EXPECT_FALSE(fs::exists(tmp / "ran"));
    // The command never ran, and both files are still there.
    EXPECT_TRUE(fs::exists(paths[0]) && fs::exists(paths[1]));
}
