/*
 * Tests for the settings list editor, which holds a list in memory as entries plus the saved copy
 * last read or written. load fills both from a file, add_entry checks the typed input and appends
 * it, remove drops an entry, and unsaved compares entries with saved. save reads the file again,
 * merges with outside changes, writes it, and sets a status message. reveal_action picks what the
 * file browser should show for a list's path. The cases pin what is accepted, what is refused and
 * why, and when the file is left untouched.
 */
#include <gtest/gtest.h>

#include "pages/settings/editor.hpp"
#include "test_support.hpp"
#include "tovel/ops/lists.hpp"

using namespace tovel::views::settings;
namespace fs = std::filesystem;
namespace test = tovel::test;

TEST(ListEditor, AddingTypedPaths) {
    // One row per add_entry call: the typed input, then the entries, status, input and redraw
    // result expected after it.
    struct Case {
        std::optional<std::string> typed;  // none: the page has not made the input yet
        std::vector<std::string> entries;  // afterwards
        std::optional<std::string> status;
        std::optional<std::string> input;
        bool redraw;
    };
    const std::vector<std::string> before{"/existing"};
    const std::string old = "old message";
    // Builds the expected list when an add is accepted: the starting list plus the one new entry
    // at its end.
    const auto with = [&](std::string e) {
        auto v = before;
        v.push_back(std::move(e));
        return v;
    };
    // Accepted input is trimmed ("  ~/Projects  " is stored as "~/Projects"), clears the input and
    // the status. Refused input stays typed and the status gives the reason. A duplicate keeps the
    // old status. Blank or absent input returns false and changes nothing.
    const Case cases[] = {
        {"  ~/Projects  ", with("~/Projects"), std::nullopt, "", true},
        {"$HOME/Code", with("$HOME/Code"), std::nullopt, "", true},
        {"$HOME", with("$HOME"), std::nullopt, "", true},
        {"/opt/*.cache", with("/opt/*.cache"), std::nullopt, "", true},
        {"${HOME}/Code", before, std::string(RELATIVE_REFUSED), "${HOME}/Code", true},
        {"Code", before, std::string(RELATIVE_REFUSED), "Code", true},
        {".hidden", before, std::string(RELATIVE_REFUSED), ".hidden", true},
        {"/a/../b", before, std::string(DOTS_REFUSED), "/a/../b", true},
        {"/a..b", before, std::string(DOTS_REFUSED), "/a..b", true},
        {"~/..", before, std::string(DOTS_REFUSED), "~/..", true},
        {"/existing", before, old, "/existing", true},  // already listed: nothing changes
        // What the file could not hold, refused with the reason.
        {"/a\nb", before, std::string(tovel::ops::LINE_BREAK_REFUSED), "/a\nb", true},
        {"/a\rb", before, std::string(tovel::ops::LINE_BREAK_REFUSED), "/a\rb", true},
        {"/caf\xE9", before, tovel::ops::entry_refusal("/caf\xE9"), "/caf\xE9", true},
        {"/a\tb", before, std::string(CONTROL_REFUSED), "/a\tb", true},
        {std::string("/a\0b", 4), before, std::string(CONTROL_REFUSED), std::string("/a\0b", 4), true},
        {"   ", before, old, "   ", false},
        {std::nullopt, before, old, std::nullopt, false},
    };
    for (const auto& c : cases) {
        ListEditor e;
        // Entries and saved start equal, so any change add_entry makes shows up. Saved is checked
        // after each case to prove adding never touches it.
        e.entries = e.saved = before;
        e.status = old;
        e.input = c.typed;
        const bool redraw = e.add_entry();
        // Absent input has no text to print, so a placeholder names that case in failure output.
        const std::string label = c.typed.value_or("<no input>");
        EXPECT_EQ(e.entries, c.entries) << label;
        EXPECT_EQ(e.status, c.status) << label;
        EXPECT_EQ(e.input, c.input) << label;
        EXPECT_EQ(redraw, c.redraw) << label;
        EXPECT_EQ(e.saved, before) << label;
    }
}

// Order counts: removing /a and adding it back gives {/b, /a}, which still differs from the saved
// {/a, /b}.
TEST(ListEditor, UnsavedFollowsTheListAndItsOrder) {
    ListEditor e;
    e.entries = e.saved = {"/a", "/b"};
    EXPECT_FALSE(e.unsaved());
    e.remove("/a");
    EXPECT_TRUE(e.unsaved());
    e.input = "/a";
    e.add_entry();
    EXPECT_EQ(e.entries, (std::vector<std::string>{"/b", "/a"}));
    EXPECT_TRUE(e.unsaved());  // same entries, other order
    e.remove("/a");
    e.remove("/b");
    EXPECT_TRUE(e.entries.empty());
    EXPECT_TRUE(e.unsaved());
}

// A file that already exists keeps its own comments and blank line, and the new entry is appended
// after the last line. The header passed to save is written only when the file does not exist.
TEST(ListEditor, SaveKeepsTheFilesOwnCommentsElseWritesTheDefaultHeader) {
    test::TempDir dir;
    const fs::path own = dir / "own/whitelist";
    test::write_file(own, "# my list\n#  kept as written\n\n/a\n# later comment\n");
    ListEditor e = ListEditor::load(own);
    EXPECT_EQ(e.entries, (std::vector<std::string>{"/a"}));
    EXPECT_FALSE(e.status);
    e.input = "/b";
    e.add_entry();
    EXPECT_TRUE(e.unsaved());
    e.save(tovel::ops::WHITELIST_HEADER);
    EXPECT_EQ(test::read_file(own), "# my list\n#  kept as written\n\n/a\n# later comment\n/b\n");
    EXPECT_EQ(e.status, "Saved to " + own.string());
    EXPECT_FALSE(e.unsaved());

    const fs::path fresh = dir / "new/.config/tovel/purge_paths";
    // A missing path loads as an empty list with no status. The save below creates the folders and
    // the file.
    ListEditor p = ListEditor::load(fresh);  // missing: an empty list, no message
    EXPECT_TRUE(p.entries.empty());
    EXPECT_FALSE(p.status);
    p.input = "~/Code";
    p.add_entry();
    p.save(tovel::ops::PURGE_PATHS_HEADER);
    EXPECT_EQ(test::read_file(fresh),
              "# Tovel Purge Paths - project directories to scan\n"
              "# Edit this file to customize, or run: tov purge --paths\n"
              "# Add one path per line (supports ~ for home directory)\n"
              "\n~/Code\n");
}

// Running as root, modes do not stop reads: a folder in the file's place or bytes that are not
// UTF-8 make the file unreadable.
TEST(ListEditor, AnUnreadableFileIsNeverSavedOver) {
    test::TempDir dir;
    const fs::path folder = dir / "whitelist";
    fs::create_directories(folder);
    const fs::path binary = dir / "purge_paths";
    const std::string bytes = "/kept\n\xff\xfe/also kept\n";
    test::write_file(binary, bytes);

    // A folder in the file's place and bytes that are not UTF-8 both fail the read. Load sets
    // status and read_error to the same message. Adding clears only the status. Save then refuses
    // with "Could not save", so the edit stays unsaved and the file keeps its bytes.
    for (const fs::path& path : {folder, binary}) {
        ListEditor e = ListEditor::load(path);
        ASSERT_TRUE(e.status);
        EXPECT_TRUE(e.status->starts_with("Could not read " + path.string() + ": io error: ")) << *e.status;
        EXPECT_TRUE(e.entries.empty());
        EXPECT_FALSE(e.unsaved());
        EXPECT_EQ(e.read_error, e.status);

        e.input = "/typed";
        e.add_entry();
        EXPECT_FALSE(e.status);  // the row shows the path again
        e.save(tovel::ops::WHITELIST_HEADER);
        ASSERT_TRUE(e.status);
        EXPECT_TRUE(e.status->starts_with("Could not save: io error: ")) << *e.status;
        EXPECT_TRUE(e.unsaved());
        EXPECT_TRUE(e.read_error);  // still unread
    }
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(test::read_file(binary), bytes);

    // Once the file reads again, the same editor saves.
    test::write_file(binary, "/kept\n");
    // A fresh load of the now-readable file clears read_error, so this save goes through.
    ListEditor e = ListEditor::load(binary);
    e.input = "/typed";
    e.add_entry();
    e.save(tovel::ops::PURGE_PATHS_HEADER);
    EXPECT_FALSE(e.unsaved());
    EXPECT_EQ(tovel::ops::read_config_list(binary).value(), (std::vector<std::string>{"/kept", "/typed"}));
}

// A save reads the file again: what was changed there since it was read is kept unless the edit
// in the app undid it, and the editor then shows the list as written.
TEST(ListEditor, SaveMergesWithAChangeMadeOutside) {
    using Entries = std::vector<std::string>;
    // Each file gets a "# mine" line before its entries. An empty outside means the file is left
    // alone after loading. Merged says whether the status should add the note about outside
    // changes.
    struct Case {
        const char* what;
        std::string read, outside;  // the file when read, then as changed outside (none: "")
        Entries edited;
        Entries want;
        bool merged;
    };
    const Case cases[] = {
        {"outside addition kept", "/a\n/b\n", "/a\n/b\n/outside\n", {"/a", "/b", "/typed"}, {"/a", "/b", "/outside", "/typed"}, true},
        {"removal in the app kept", "/a\n/b\n", "/a\n/b\n/outside\n", {"/b"}, {"/b", "/outside"}, true},
        {"outside removal kept", "/a\n/b\n", "/b\n", {"/a", "/b", "/typed"}, {"/b", "/typed"}, true},
        // Entries the file holds keep their places in it (a comment above one stays with it).
        {"unchanged file: the file's order", "/a\n/b\n", "", {"/b", "/a"}, {"/a", "/b"}, false},
        {"file made outside after a missing one", "", "/new\n", {"/typed"}, {"/new", "/typed"}, true},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const fs::path file = dir / "whitelist";
        // An empty read means no file exists when load runs.
        if (!c.read.empty()) test::write_file(file, "# mine\n" + c.read);
        ListEditor e = ListEditor::load(file);
        if (!c.outside.empty()) test::write_file(file, "# mine\n" + c.outside);
        e.entries = c.edited;
        e.save(tovel::ops::WHITELIST_HEADER);
        // After the merge, the editor holds the list as written, in the file's order.
        EXPECT_EQ(e.entries, c.want) << c.what;
        EXPECT_FALSE(e.unsaved()) << c.what;
        EXPECT_EQ(tovel::ops::read_config_list(file).value(), c.want) << c.what;
        const std::string saved = "Saved to " + file.string();
        EXPECT_EQ(e.status, c.merged ? saved + ", keeping the changes made to it outside the app" : saved) << c.what;
    }
}

// An existing file is shown selected. For a missing file, its parent folder is opened instead. A
// bare relative name gives no action.
TEST(ListEditor, RevealShowsTheFileElseOpensItsFolder) {
    test::TempDir dir;
    test::write_file(dir / "list", "");
    const auto there = reveal_action(dir / "list");
    ASSERT_TRUE(there);
    EXPECT_TRUE(there->select);
    EXPECT_EQ(there->target, (dir / "list").string());

    const auto gone = reveal_action(dir / "missing/list");
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->select);
    EXPECT_EQ(gone->target, (dir / "missing").string());

    EXPECT_FALSE(reveal_action("list"));
}
