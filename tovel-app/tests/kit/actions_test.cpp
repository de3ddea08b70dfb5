/*
 * Tests the kit's user-facing actions. run_in_terminal writes a quoted shell script into TMPDIR,
 * hands it to the first terminal emulator on PATH and leaves the display form of the command on
 * the clipboard. The tests also cover the macOS open forms, move_items going through the path
 * guard and the trash tool, item labels, the Full Disk Access check, and how unread reasons are
 * turned into row text. Each test swaps environment variables and tool overrides for fakes that
 * log what they receive, and it restores them before it ends.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QClipboard>
#include <QGuiApplication>
#include <chrono>
#include <thread>

#include "test_support.hpp"
#include "platform/access.hpp"
#include "platform/desktop.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/process.hpp"
#include "tovel/tools.hpp"
#include "kit/actions.hpp"
#include "kit/trash_flow.hpp"

namespace fs = std::filesystem;
using namespace tovel;
using namespace tovel::views;

namespace {

// Returns the permission bits, including the setuid, setgid and sticky bits. If stat fails, st
// stays zero-filled and the result is 0.
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

}  // namespace

// The tool's folder name holds a quote and a literal $HOME, so any quoting slip shows up in the
// script text. TMPDIR points at tmp/t, where the scripts land. PATH holds only tmp/bin, so the
// logging fake terminal is the one that gets found.
class TerminalHandOff : public ::testing::Test {
protected:
    void SetUp() override {
        // the tool lives in a folder whose name needs quoting; it prints each argument it gets
        test::write_script(root / "tov", "for a in \"$@\"; do printf '<%s>' \"$a\"; done\n");
        fs::create_directories(tmp / "t");
        // The fake terminal writes its arguments to terminal.log. That file's absence proves no
        // terminal was started.
        test::write_script(tmp / "bin/x-terminal-emulator", "echo \"$@\" > '" + (tmp / "terminal.log").string() + "'\n");
    }
    QClipboard& clipboard() { return *QGuiApplication::clipboard(); }

    test::TempDir tmp;
    // The members below build paths from tmp, so tmp must stay declared first: members are
    // constructed in declaration order.
    fs::path root = tmp / "it's $HOME";
    test::ScopedEnv cli{"TOVEL_GUI_CLI_ROOT", root.string()};
    test::ScopedEnv tmpdir{"TMPDIR", (tmp / "t").string()};
    test::ScopedEnv path{"PATH", (tmp / "bin").string()};
};

TEST_F(TerminalHandOff, WritesAQuotedScriptOpensItAndFillsTheClipboard) {
    const fs::path script = tmp / "t/tidyvane-test.command";
    const std::string sentence = kit::run_in_terminal("tidyvane-test", {"optimize", "it's", "a b $x"}, clipboard());
    // Each argument is single-quoted, and an embedded quote becomes '\''. For example, it's is
    // shown as 'it'\''s', while $x inside quotes stays literal.
    const std::string display = "tov 'optimize' 'it'\\''s' 'a b $x'";
    EXPECT_EQ(sentence, "Opened Terminal running `" + display + "` (also on your clipboard).");
    EXPECT_EQ(clipboard().text().toStdString(), display);
    EXPECT_EQ(mode_of(script), 0755u);
    const std::string text = test::read_file(script);
    EXPECT_TRUE(text.starts_with("#!/bin/sh\n# Written by Tidyvane.\nclear\n'" + tmp.path().string() +
                                 "/it'\\''s $HOME/tov' 'optimize' 'it'\\''s' 'a b $x'\nstatus=$?\n"))
        << text;
    EXPECT_EQ(test::whole_line(tmp / "terminal.log"), "-e " + script.string() + "\n");
    // the shell hands every argument to the tool untouched
    auto run = proc::run_text("/bin/sh", {script.string()}, {.env = {{"TERM", "dumb"}}});
    ASSERT_TRUE(run);
    // The fake tov prints each argument wrapped in angle brackets, so this substring appears only
    // if all three arguments arrive whole and unexpanded.
    EXPECT_NE(run->out.find("<optimize><it's><a b $x>"), std::string::npos) << run->out;
    EXPECT_NE(run->out.find("[Tidyvane] finished with status 0"), std::string::npos);
}

// A symlink is planted where the script will go. The write must replace the link rather than write
// through it into victim. The later chmod to 0600 checks that a rerun restores mode 0755. The
// directory listing checks that no temporary file is left behind.
TEST_F(TerminalHandOff, RunsAgainOverTheOldFileWithoutFollowingLinks) {
    const fs::path script = tmp / "t/again.command";
    test::write_file(tmp / "victim", "keep");
    fs::create_symlink(tmp / "victim", script);
    kit::run_in_terminal("again", {}, clipboard());
    EXPECT_EQ(test::read_file(tmp / "victim"), "keep");
    EXPECT_FALSE(fs::is_symlink(script));
    ::chmod(script.c_str(), 0600);
    EXPECT_EQ(kit::run_in_terminal("again", {}, clipboard()), "Opened Terminal running `tov ` (also on your clipboard).");
    EXPECT_EQ(mode_of(script), 0755u);
    // With no arguments, the tool path is still followed by the separating space.
    EXPECT_NE(test::read_file(script).find("/tov' \nstatus"), std::string::npos);  // no arguments: a trailing space
    std::vector<std::string> leftovers;
    for (const auto& e : fs::directory_iterator(tmp / "t")) leftovers.push_back(e.path().filename());
    EXPECT_EQ(leftovers, std::vector<std::string>{"again.command"});
}

// Covers two failure paths: a TMPDIR that does not exist, so the write fails, and a PATH with no
// terminal, so the launch fails. Both keep the display command on the clipboard.
TEST_F(TerminalHandOff, FailuresKeepTheCommandOnTheClipboard) {
    {
        test::ScopedEnv gone("TMPDIR", (tmp / "missing").string());
        // Clearing first proves the failing call itself put the command on the clipboard.
        clipboard().clear();
        EXPECT_EQ(kit::run_in_terminal("x", {"optimize"}, clipboard()),
                  "Could not write " + (tmp / "missing/x.command").string() +
                      ": No such file or directory. `tov 'optimize'` is on your clipboard.");
        EXPECT_EQ(clipboard().text().toStdString(), "tov 'optimize'");
    }
    {
        // tmp/t holds only scripts, so no terminal emulator can be found there.
        test::ScopedEnv no_terminal("PATH", (tmp / "t").string());
        EXPECT_EQ(kit::run_in_terminal("x", {"touchid"}, clipboard()),
                  "Could not open Terminal (no terminal emulator is installed). `tov 'touchid'` is on your clipboard.");
    }
    EXPECT_FALSE(fs::exists(tmp / "terminal.log"));
}

TEST(DesktopOpen, MacFormsPassTheirArgumentsToOpen) {
    test::TempDir tmp;
    // The fake open appends its arguments. The log is removed between calls so that whole_line
    // sees only the latest call.
    test::write_script(tmp / "open", "echo \"$@\" >> '" + (tmp / "open.log").string() + "'\n");
    tools::set_override(tools::open, (tmp / "open").string());
    ASSERT_TRUE(platform::mac::open_in_terminal("/tmp/a b.command"));
    EXPECT_EQ(test::whole_line(tmp / "open.log"), "-a Terminal /tmp/a b.command\n");
    fs::remove(tmp / "open.log");
    platform::mac::reveal("/Users/me/x");
    EXPECT_EQ(test::whole_line(tmp / "open.log"), "-R /Users/me/x\n");
    // Pointing open at a missing file makes open_in_terminal report false.
    tools::set_override(tools::open, (tmp / "absent").string());
    EXPECT_FALSE(platform::mac::open_in_terminal("/tmp/a.command"));
    tools::clear_overrides();
}

// The kit's default move goes through the path guard and the system's trash tool.
TEST(KitTrashMove, GoesThroughTheGuardAndTheTrashTool) {
    test::TempDir tmp;
    test::ScopedEnv home("HOME", (tmp / "home").string());
    // the trash tool removes what it is given, except paths holding "stuck"
    test::write_script(tmp / "trash", "case \"$1\" in *stuck*) echo 'in use' >&2; exit 1;; esac\nrm -rf \"$1\"\n");
    tools::set_override(tools::trash, (tmp / "trash").string());
    test::write_file(tmp / "home/a.bin", "aaaa");
    test::write_file(tmp / "home/stuck.bin", "b");
    // Three items totalling 800 bytes. The expected snapshot counts all 3 items as handled, but
    // only a.bin's 400 bytes as moved.
    const kit::WorkProgress progress(3, 800);
    const auto out = kit::move_items({kit::found_item("a", tmp / "home/a.bin", 400),
                                      kit::found_item("s", tmp / "home/stuck.bin", 100),
                                      kit::found_item("h", tmp / "home", 300)},  // the home folder itself: refused
                                     progress, {}, kit::default_mover());
    // Cleared straight after the move so the fake trash tool cannot affect later code.
    tools::clear_overrides();
    EXPECT_EQ(out.moved_paths(), (std::vector<fs::path>{tmp / "home/a.bin"}));
    // Failures keep input order: s was refused by the trash tool, whose stderr becomes its reason,
    // and h was refused by the guard.
    EXPECT_EQ(out.failed_keys(), (std::vector<std::string>{"s", "h"}));
    EXPECT_EQ(out.reason_of("s"), "in use");
    EXPECT_EQ(progress.snapshot(), (kit::WorkSnapshot{"home", 3, 3, 400, 800}));
}

TEST(KitActions, ItemLabelsAndFullDiskAccess) {
    // Trailing slashes and a final "." are dropped. "/" stays "/". A ".." component and relative
    // names are kept as they are.
    const std::pair<const char*, const char*> labels[] = {
        {"/a/b.txt", "b.txt"}, {"/a/b/", "b"}, {"/a/b/.", "b"}, {"/", "/"}, {"/a/..", "/a/.."}, {"rel", "rel"}};
    for (const auto& [path, label] : labels) EXPECT_EQ(kit::item_label(path), label) << path;

    // macOS: granted once its privacy database can be read; Linux has no such permission.
    test::TempDir tmp;
    test::ScopedEnv home("HOME", tmp.path().string());
    // On the Mac form, access counts as granted only once TCC.db under HOME can be read. Passing
    // nullopt at the end restores real detection.
    platform::set_system_for_tests(platform::System::Mac);
    EXPECT_FALSE(kit::has_full_disk_access());
    test::write_file(tmp / "Library/Application Support/com.apple.TCC/TCC.db", "");
    EXPECT_TRUE(kit::has_full_disk_access());
    fs::remove(tmp / "Library/Application Support/com.apple.TCC/TCC.db");
    platform::set_system_for_tests(platform::System::Linux);
    EXPECT_TRUE(kit::has_full_disk_access());
    platform::set_system_for_tests(std::nullopt);
#ifndef __APPLE__
    EXPECT_EQ(platform::system(), platform::System::Linux);
#endif
}

// A reason in a tool's words may quote the place in full (zipinfo's first line is the archive's
// path, du's names the folder): below the home it reads from ~, as the place before it does. Only
// a whole path is taken: not a longer name that starts like the home, nor the home inside a path.
TEST(KitActions, AReasonQuotesPlacesBelowTheHomeFromTilde) {
    // Only a whole-path match is shortened. The h2, h.old and /mnt-prefixed cases stay in full, a
    // home given with a trailing slash still matches, and a home of "/" replaces nothing.
    test::TempDir dir;
    const std::string h = (dir / "u").string();
    const struct {
        std::string home;
        std::string reason;
        std::string shown;
    } cases[] = {
        {h, "[" + h + "/Downloads/a.zip]", "[~/Downloads/a.zip]"},
        {h, "du: " + h + ": Permission denied", "du: ~: Permission denied"},
        {h, "zipinfo: cannot find " + h + "/a.zip or " + h + "/a.zip.zip", "zipinfo: cannot find ~/a.zip or ~/a.zip.zip"},
        {h + "/", "'" + h + "/Library/x' gone", "'~/Library/x' gone"},
        {h, "du: " + h + "2/x: gone", "du: " + h + "2/x: gone"},
        {h, "du: " + h + ".old/x: gone", "du: " + h + ".old/x: gone"},
        {h, "du: /mnt" + h + "/x: gone", "du: /mnt" + h + "/x: gone"},
        {"/", "du: /x: gone", "du: /x: gone"},
    };
    for (const auto& c : cases) {
        test::ScopedEnv home_env("HOME", c.home);
        const fs::path place = h + "/Downloads/a.zip";
        // The expected row is the place shortened from ~, followed by the reason in parentheses.
        const std::string shown = ops::tilde_path(place, c.home) + " (" + c.shown + ")";
        EXPECT_EQ(kit::unread_line({{place, c.reason}}), "Could not read " + shown + ".") << c.reason;
        // unread_detail puts one entry per line, joined with a newline.
        EXPECT_EQ(kit::unread_detail({{place, c.reason}, {place, c.reason}}), shown + "\n" + shown) << c.reason;
    }
}

// A reason may quote a folder whose name holds a line break or a control character (du's and
// df's error lines do): wherever a reason becomes row text it stays on its one line, shown.
TEST(KitActions, ReasonsStayOnTheirLine) {
    test::TempDir home;
    // HOME is set so that Library/Caches under it is shown from ~.
    test::ScopedEnv home_env("HOME", home.path().string());
    const struct {
        std::string reason;
        std::string shown;
    } cases[] = {
        {"du: /x/a\rb: Permission denied", "du: /x/a\u21B5b: Permission denied"},
        {"du: /x/a\u2028b: Permission denied", "du: /x/a\u21B5b: Permission denied"},
        {"du: /x/a\u2029b\u0085c: gone", "du: /x/a\u21B5b\u21B5c: gone"},
        {"df: /x\x1b[2Jy: I/O error", "df: /x\u241B[2Jy: I/O error"},
        {"du: /x/\tb\x7f: lost\n", "du: /x/\u2409b\u2421: lost\u21B5"},
        {"du: /x/bad\xff: gone", "du: /x/bad\uFFFD: gone"},
    };
    for (const auto& c : cases) {
        // Each kind of line break is expected to become one visible mark, control characters to
        // become visible symbols, and an invalid byte to become a replacement character.
        const files::Unreads one{{home / "Library/Caches", c.reason}};
        EXPECT_EQ(kit::unread_line(one), "Could not read ~/Library/Caches (" + c.shown + ").") << c.reason;
        EXPECT_EQ(kit::unread_detail({one[0], one[0]}),
                  "~/Library/Caches (" + c.shown + ")\n~/Library/Caches (" + c.shown + ")") << c.reason;
        // With an empty first argument, the reason appears after the fixed "Not all of it could be
        // read:" prefix.
        EXPECT_EQ(kit::reason_or_unread({}, c.reason).toStdString(), "Not all of it could be read: " + c.shown)
            << c.reason;
    }
}
