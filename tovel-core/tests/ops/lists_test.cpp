/*
 * Checks the plain-text config lists: splitting text into entries, reading a list file, writing a
 * list back while keeping the file's own comments and layout, and merging an edit made in memory
 * with a file changed since it was read. Every file case runs in its own test::TempDir, and
 * results are checked both by the returned value and by the bytes, mode bits, links and leftover
 * files on disk. save_config_list is exercised as the step that compares the file with the list
 * read before, merges when they differ and then writes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "test_support.hpp"
#include "tovel/ops/lists.hpp"

using namespace tovel;
namespace fs = std::filesystem;
using Entries = std::vector<std::string>;

// Both files sit under <home>/.config/tovel, and the home folder is an argument, so no real home
// is needed.
TEST(ConfigList, Paths) {
    EXPECT_EQ(ops::whitelist_file("/Users/ann"), "/Users/ann/.config/tovel/whitelist");
    EXPECT_EQ(ops::purge_paths_file("/Users/ann"), "/Users/ann/.config/tovel/purge_paths");
}

TEST(ConfigList, ParseTable) {
    // Rules the cases pin down: a line whose first non-blank character is '#' is a comment, and
    // blank lines are skipped. Spaces, tabs and CR are trimmed from both ends, and a repeat after
    // trimming is dropped, so the first case keeps one "~/Projects". Case counts, a '#' later in a
    // line belongs to the entry, and empty text gives an empty list.
    const std::pair<const char*, Entries> cases[] = {
        {"# protected\n\n~/Projects\n   ~/Projects  \n# more\n/opt/data\n", {"~/Projects", "/opt/data"}},
        {"  # indented comment\r\n~/a\r\n\t~/b*\t\r\n~/a", {"~/a", "~/b*"}},
        {"~/A\n~/a\n", {"~/A", "~/a"}},
        {"path # not a comment\n", {"path # not a comment"}},
        {"", {}},
        {"\n \n# only\n", {}},
    };
    // The input text is printed on failure, so a failing row names itself.
    for (const auto& [text, entries] : cases) EXPECT_EQ(ops::parse_config_list(text), entries) << text;
}

TEST(ConfigList, ReadMissingBadAndGood) {
    test::TempDir tmp;
    // A missing file reads as an empty list rather than an error, so "nothing saved yet" differs
    // from "cannot read".
    EXPECT_EQ(ops::read_config_list(tmp / "none").value(), Entries{});

    fs::create_directories(tmp / "dir");
    // A directory at the name is an Io error, not an empty list.
    EXPECT_TRUE(ops::read_config_list(tmp / "dir").error().is<error::TovelError::Io>());

    test::write_file(tmp / "latin1", "~/caf\xE9\n");
    // A byte that is not UTF-8 makes the whole read fail instead of skipping the line.
    EXPECT_TRUE(ops::read_config_list(tmp / "latin1").error().is<error::TovelError::Io>());

    test::write_file(tmp / "good", "# c\n~/x\n");
    EXPECT_EQ(ops::read_config_list(tmp / "good").value(), Entries{"~/x"});
}

TEST(ConfigList, WriteNewFileWithDefaultHeader) {
    test::TempDir tmp;
    const fs::path file = ops::purge_paths_file(tmp.path());

    // From this input only two entries survive. " ~/dev " trims to a repeat, "" is empty, "~/a\nb"
    // holds a line break, and "  ~/work\t" trims to "~/work".
    ASSERT_TRUE(ops::write_config_list(file, {"~/dev", " ~/dev ", "", "~/a\nb", "  ~/work\t"}, ops::PURGE_PATHS_HEADER));

    // A new file gets the header passed in, one blank line, then one entry per line, each ending
    // in LF.
    EXPECT_EQ(test::read_file(file),
              "# Tovel Purge Paths - project directories to scan\n"
              "# Edit this file to customize, or run: tov purge --paths\n"
              "# Add one path per line (supports ~ for home directory)\n"
              "\n"
              "~/dev\n"
              "~/work\n");
    // No "<list>.tovel-gui.tmp" may remain beside the list after a write.
    EXPECT_FALSE(fs::exists(file.string() + ".tovel-gui.tmp"));
    // What was written reads back as the same list.
    EXPECT_EQ(ops::read_config_list(file).value(), (Entries{"~/dev", "~/work"}));
}

// A save keeps every line of the file but the entries taken out: comments and blank lines
// anywhere, the file's order, its line ends; new entries go at the end.
TEST(ConfigList, ASaveKeepsEveryLineButTheEntriesRemoved) {
    // before is the file as found, entries the list to save, after the exact bytes expected.
    struct Case {
        const char* what;
        const char* before;
        Entries entries;
        const char* after;
    };
    // Traced for "the file's order over the list's": the file holds /b then /a, and the list /a,
    // /b, /z. Both old lines stay where they are and /z is appended. Where a file has comments but
    // no entries, a blank line separates them from the new entries. A file with no comment at all
    // gets the default header.
    const Case cases[] = {
        {"comments mid-file and at the end", "# mine\n  # indented\n\n~/old\n# between\n~/older\n# last\n",
         {"~/older", "~/new", "~/new", "b"}, "# mine\n  # indented\n\n# between\n~/older\n# last\n~/new\nb\n"},
        {"a comment describing the entry under it", "/a\n# keep this one out of Purge\n/b\n\n/c", {"/a", "/b", "/c"},
         "/a\n# keep this one out of Purge\n/b\n\n/c\n"},
        {"the file's order over the list's", "# h\n/b\n/a\n", {"/a", "/b", "/z"}, "# h\n/b\n/a\n/z\n"},
        {"every copy of a removed entry goes", "# h\n/a\n /a \n/b\n", {"/b"}, "# h\n/b\n"},
        {"line ends and spacing stay as written", "# h\r\n  /a\t\r\n", {"/a", "/n"}, "# h\r\n  /a\t\r\n/n\n"},
        {"comments only: entries stand apart", "# mine\n  # indented\n", {"/n"}, "# mine\n  # indented\n\n/n\n"},
        {"everything removed", "# mine\n/a\n# note\n", {}, "# mine\n# note\n"},
        {"no comment anywhere: the default header", "/a\n/b\n", {"/b"}, "# Tovel Whitelist - protected paths and optimize items\n"
         "# One path or glob per line (supports ~ for home directory)\n\n/b\n"},
    };
    // A fresh folder per case, so the one-entry count below belongs to that case alone.
    for (const auto& c : cases) {
        test::TempDir tmp;
        const fs::path file = ops::whitelist_file(tmp.path());
        test::write_file(file, c.before);
        ::chmod(file.c_str(), 0600);

        // The case name is printed on failure.
        ASSERT_TRUE(ops::write_config_list(file, c.entries, ops::WHITELIST_HEADER)) << c.what;

        EXPECT_EQ(test::read_file(file), c.after) << c.what;
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // The 0600 mode set before the save must still be on the file afterwards.
        EXPECT_EQ(st.st_mode & 07777, 0600u) << c.what;
        // Exactly one entry, the list itself: no temporary file was left.
        EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1) << c.what << ": a temporary file was left";
    }
}

// A write must not replace a file it cannot read, since the lines it could not parse would be
// lost.
TEST(ConfigList, WriteRefusesToReplaceAnUnreadableList) {
    test::TempDir tmp;
    const fs::path file = tmp / "whitelist";
    const std::string old = "~/caf\xE9\n~/keep\n";
    test::write_file(file, old);

    const auto saved = ops::write_config_list(file, {"~/just-added"}, ops::WHITELIST_HEADER);

    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().is<error::TovelError::Io>());
    // The file is unchanged to the byte, the entry that failed to save included.
    EXPECT_EQ(test::read_file(file), old);

    fs::create_directories(tmp / "folder");
    // A directory at the name is refused and left a directory.
    EXPECT_FALSE(ops::write_config_list(tmp / "folder", {"x"}, ops::WHITELIST_HEADER));
    EXPECT_TRUE(fs::is_directory(tmp / "folder"));
}

// Only a regular file is read or saved over: a FIFO or a device, at the name or behind a link, is
// refused at once, never opened for a read that waits for a writer or runs on without end. A link
// to a regular file is read through.
TEST(ConfigList, WhatIsNoFileIsRefusedWithoutWaiting) {
    test::TempDir tmp;
    const fs::path fifo = tmp / "fifo";
    // A real FIFO: opening it for a read would wait for a writer.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    test::write_file(tmp / "dotfiles/list", "~/linked\n");
    // The links in rows two and three are made below, before the loop uses them.
    const std::pair<const char*, fs::path> cases[] = {
        {"a FIFO", fifo},
        {"a link to a FIFO", tmp / "to-fifo"},
        {"a link to a device that never ends", tmp / "to-zero"},
        {"a device", "/dev/null"},
    };
    fs::create_symlink(fifo, tmp / "to-fifo");
    fs::create_symlink("/dev/zero", tmp / "to-zero");
    for (const auto& [what, path] : cases) {
        const auto read = ops::read_config_list(path);
        ASSERT_FALSE(read) << what;
        // The reason ends with "<path>: not a regular file", the path as given, not the link's
        // target.
        EXPECT_TRUE(read.error().display().ends_with(path.string() + ": not a regular file")) << read.error().display();
        EXPECT_FALSE(ops::write_config_list(path, {"~/x"}, ops::WHITELIST_HEADER)) << what;
        // save is refused the same way, even with an empty list as read.
        EXPECT_FALSE(ops::save_config_list(path, {}, {"~/x"}, ops::WHITELIST_HEADER)) << what;
    }
    // The refusals replaced nothing: the FIFO is still a FIFO, and the link still a link.
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    EXPECT_EQ(fs::symlink_status(tmp / "to-fifo").type(), fs::file_type::symlink);

    fs::create_symlink(tmp / "dotfiles/list", tmp / "linked");
    // A link to a regular file is followed and read.
    EXPECT_EQ(ops::read_config_list(tmp / "linked"), Entries{"~/linked"});
}

// Two savers and a reader at once, as when the app and the tool both write the whitelist.
TEST(ConfigList, RacingSavesLeaveOneWholeListAndReadersNeverSeeAnEmptyOne) {
    test::TempDir tmp;
    const fs::path file = ops::whitelist_file(tmp.path());
    Entries long_list, short_list = {"~/b1", "~/b2"};
    // Each write of the 2000-line list takes long enough for a reader to catch it partway through.
    for (int i = 0; i < 2000; ++i) long_list.push_back("~/protected/folder-" + std::to_string(i));
    ASSERT_TRUE(ops::write_config_list(file, long_list, ops::WHITELIST_HEADER));

    std::atomic<bool> stop{false};
    std::atomic<int> failed_saves{0}, bad_reads{0};
    // 150 writes per saver thread; any write that returns an error is counted.
    auto saver = [&](const Entries& entries) {
        for (int i = 0; i < 150; ++i)
            if (!ops::write_config_list(file, entries, ops::WHITELIST_HEADER)) ++failed_saves;
    };
    std::thread reader([&] {
        while (!stop.load()) {
            const auto got = ops::read_config_list(file);
            // A failed read, an empty list or a mix of the two lists all count as bad: a reader
            // may see only one whole list or the other.
            if (!got || (*got != long_list && *got != short_list)) ++bad_reads;
        }
    });
    std::thread a(saver, long_list), b(saver, short_list);
    a.join();
    b.join();
    // The reader stops only after both savers have finished, so it overlaps every write.
    stop = true;
    reader.join();

    EXPECT_EQ(failed_saves.load(), 0);
    EXPECT_EQ(bad_reads.load(), 0);
    const auto final_list = ops::read_config_list(file).value();
    EXPECT_TRUE(final_list == long_list || final_list == short_list);
    // Only the list itself may be left in the folder, with no temporary from either saver.
    for (const auto& e : fs::directory_iterator(file.parent_path()))
        EXPECT_EQ(e.path(), file) << "left behind";
}

TEST(ConfigList, SaveKeepsALinkedListAndNeverWritesThroughAPlantedLink) {
    test::TempDir tmp;
    const fs::path file = ops::whitelist_file(tmp.path());
    const fs::path dotfiles = tmp / "dotfiles/whitelist";
    test::write_file(dotfiles, "# mine\n~/old\n");
    fs::create_directories(file.parent_path());
    // A relative link, ../../dotfiles/whitelist, as a dotfiles setup would make.
    fs::create_symlink("../../dotfiles/whitelist", file);
    const fs::path victim = tmp / "victim";
    test::write_file(victim, "precious");
    // Links to the victim are planted at the temporary-file name beside the link and beside its
    // target.
    for (const fs::path& beside : {fs::path(file.string() + ".tovel-gui.tmp"), fs::path(dotfiles.string() + ".tovel-gui.tmp")})
        fs::create_symlink(victim, beside);

    ASSERT_TRUE(ops::write_config_list(file, {"~/new"}, ops::WHITELIST_HEADER));

    // The list is still a link after the save.
    EXPECT_TRUE(fs::is_symlink(file));
    // The new text lands in the link's target: ~/old is gone, and the comments-only rule puts a
    // blank line before ~/new.
    EXPECT_EQ(test::read_file(dotfiles), "# mine\n\n~/new\n");
    // Neither planted link was written through.
    EXPECT_EQ(test::read_file(victim), "precious");
}

TEST(ConfigList, EntriesThatCannotBeStoredSayWhy) {
    // true means the entry can be stored. A tab reads back unchanged, while a line feed, bytes
    // that are not whole UTF-8 and a leading '#' that would read back as a comment cannot be
    // stored.
    const std::pair<std::string, bool> cases[] = {
        {"~/ok", true},
        {"/srv/caf\xC3\xA9 with spaces", true},
        {"/a\tb", true},  // a tab reads back as itself
        {"/a\nb", false},
        {"/caf\xE9", false},
        {"/cut\xC3", false},
        {"#/not/an/entry", false},
        {"/a#b", true},
    };
    for (const auto& [entry, ok] : cases) {
        const auto why = ops::entry_refusal(entry);
        // entry_refusal gives an empty optional for an entry it accepts.
        EXPECT_EQ(!why, ok) << entry;
        if (why) {
            // A refusal always carries a reason to show.
            EXPECT_FALSE(why->empty()) << entry;
        }
    }
    // A line break gives exactly LINE_BREAK_REFUSED.
    EXPECT_EQ(ops::entry_refusal("/a\nb"), std::string(ops::LINE_BREAK_REFUSED));

    // A save leaves them out, so the file always reads again.
    test::TempDir tmp;
    // The write succeeds and leaves out the three refused entries.
    ASSERT_TRUE(ops::write_config_list(tmp / "list", {"/caf\xE9", "/ok", "#x", "/a\nb"}, ops::WHITELIST_HEADER));
    EXPECT_EQ(ops::read_config_list(tmp / "list").value(), Entries{"/ok"});
}

// The merge is three-way: base is the list as read, current is the file now, and mine is the edit.
// A removal on either side removes and an addition on either side adds, each once.
TEST(ConfigList, MergeKeepsChangesMadeOnEitherSide) {
    struct Case {
        const char* what;
        Entries base, current, mine, want;
    };
    // When current equals base, mine is taken as it stands, order included. Otherwise current's
    // order comes first and mine's additions follow: base {/a}, current {/a,/out}, mine {/a,/mine}
    // gives {/a,/out,/mine}.
    const Case cases[] = {
        {"unchanged file: the edit as it is", {"/a", "/b"}, {"/a", "/b"}, {"/b", "/c", "/a"}, {"/b", "/c", "/a"}},
        {"line added outside kept", {"/a"}, {"/a", "/out"}, {"/a", "/mine"}, {"/a", "/out", "/mine"}},
        {"removal in the app kept", {"/a", "/b"}, {"/a", "/b", "/out"}, {"/b"}, {"/b", "/out"}},
        {"removal outside kept", {"/a", "/b"}, {"/b"}, {"/a", "/b", "/mine"}, {"/b", "/mine"}},
        {"added on both sides once", {"/a"}, {"/a", "/both"}, {"/a", "/both"}, {"/a", "/both"}},
        {"removed on both sides", {"/a", "/b"}, {"/b", "/out"}, {"/b"}, {"/b", "/out"}},
        {"file emptied outside, nothing edited", {"/a"}, {}, {"/a"}, {}},
        {"file emptied outside, one added", {"/a"}, {}, {"/a", "/mine"}, {"/mine"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ops::merge_config_lists(c.base, c.current, c.mine), c.want) << c.what;
}

TEST(ConfigList, SaveOverAnOutsideEditKeepsIt) {
    test::TempDir tmp;
    const fs::path file = tmp / "whitelist";
    test::write_file(file, "# mine\n/a\n/b\n");
    const Entries as_read = ops::read_config_list(file).value();
    test::write_file(file, "# mine\n/a\n/b\n/outside\n");  // the tool or an editor adds a line

    // as_read is {/a,/b} and the file is now {/a,/b,/outside}. Mine, {/a,/typed}, drops /b and
    // adds /typed, so the merge gives {/a,/outside,/typed}.
    const auto saved = ops::save_config_list(file, as_read, {"/a", "/typed"}, ops::WHITELIST_HEADER);

    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->merged);
    EXPECT_EQ(saved->entries, (Entries{"/a", "/outside", "/typed"}));
    // The file keeps its "# mine" comment and its line order.
    EXPECT_EQ(test::read_file(file), "# mine\n/a\n/outside\n/typed\n");

    // Unchanged since: no merge; the entries the file holds keep their places in it.
    const auto again = ops::save_config_list(file, saved->entries, {"/typed", "/a"}, ops::WHITELIST_HEADER);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->merged);
    // Although mine lists /typed first, the result follows the file: /a keeps its place and /typed
    // follows.
    EXPECT_EQ(again->entries, (Entries{"/a", "/typed"}));
    EXPECT_EQ(test::read_file(file), "# mine\n/a\n/typed\n");

    // A file that cannot be read now is left alone.
    test::write_file(file, "/caf\xE9\n");
    // The save is refused and the file is left as it is.
    EXPECT_FALSE(ops::save_config_list(file, again->entries, {"/x"}, ops::WHITELIST_HEADER));
    EXPECT_EQ(test::read_file(file), "/caf\xE9\n");
}
