#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QClipboard>
#include <QGuiApplication>
#include <chrono>
#include <thread>

#include "test_support.hpp"
#include "platform/access.hpp"
#include "platform/desktop.hpp"
#include "tovel/process.hpp"
#include "tovel/tools.hpp"
#include "kit/actions.hpp"

namespace fs = std::filesystem;
using namespace tovel;
using namespace tovel::views;

namespace {

// Waits for a detached child to leave its mark (bounded, never asserted as a time).
std::string wait_for_file(const fs::path& p) {
    for (int i = 0; i < 500 && !fs::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return test::read_file(p);
}

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

}  // namespace

class TerminalHandOff : public ::testing::Test {
protected:
    void SetUp() override {
        // the tool lives in a folder whose name needs quoting; it prints each argument it gets
        test::write_script(root / "tov", "for a in \"$@\"; do printf '<%s>' \"$a\"; done\n");
        fs::create_directories(tmp / "t");
        test::write_script(tmp / "bin/x-terminal-emulator", "echo \"$@\" > '" + (tmp / "terminal.log").string() + "'\n");
    }
    QClipboard& clipboard() { return *QGuiApplication::clipboard(); }

    test::TempDir tmp;
    fs::path root = tmp / "it's $HOME";
    test::ScopedEnv cli{"TOVEL_GUI_CLI_ROOT", root.string()};
    test::ScopedEnv tmpdir{"TMPDIR", (tmp / "t").string()};
    test::ScopedEnv path{"PATH", (tmp / "bin").string()};
};

TEST_F(TerminalHandOff, WritesAQuotedScriptOpensItAndFillsTheClipboard) {
    const fs::path script = tmp / "t/tidyvane-test.command";
    const std::string sentence = kit::run_in_terminal("tidyvane-test", {"optimize", "it's", "a b $x"}, clipboard());
    const std::string display = "tov 'optimize' 'it'\\''s' 'a b $x'";
    EXPECT_EQ(sentence, "Opened Terminal running `" + display + "` (also on your clipboard).");
    EXPECT_EQ(clipboard().text().toStdString(), display);
    EXPECT_EQ(mode_of(script), 0755u);
    const std::string text = test::read_file(script);
    EXPECT_TRUE(text.starts_with("#!/bin/sh\n# Written by Tidyvane.\nclear\n'" + tmp.path().string() +
                                 "/it'\\''s $HOME/tov' 'optimize' 'it'\\''s' 'a b $x'\nstatus=$?\n"))
        << text;
    EXPECT_EQ(wait_for_file(tmp / "terminal.log"), "-e " + script.string() + "\n");
    // the shell hands every argument to the tool untouched
    auto run = proc::run_text("/bin/sh", {script.string()}, {.env = {{"TERM", "dumb"}}});
    ASSERT_TRUE(run);
    EXPECT_NE(run->out.find("<optimize><it's><a b $x>"), std::string::npos) << run->out;
    EXPECT_NE(run->out.find("[Tidyvane] finished with status 0"), std::string::npos);
}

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
    EXPECT_NE(test::read_file(script).find("/tov' \nstatus"), std::string::npos);  // no arguments: a trailing space
    std::vector<std::string> leftovers;
    for (const auto& e : fs::directory_iterator(tmp / "t")) leftovers.push_back(e.path().filename());
    EXPECT_EQ(leftovers, std::vector<std::string>{"again.command"});
}

TEST_F(TerminalHandOff, FailuresKeepTheCommandOnTheClipboard) {
    {
        test::ScopedEnv gone("TMPDIR", (tmp / "missing").string());
        clipboard().clear();
        EXPECT_EQ(kit::run_in_terminal("x", {"optimize"}, clipboard()),
                  "Could not write " + (tmp / "missing/x.command").string() +
                      ": No such file or directory. `tov 'optimize'` is on your clipboard.");
        EXPECT_EQ(clipboard().text().toStdString(), "tov 'optimize'");
    }
    {
        test::ScopedEnv no_terminal("PATH", (tmp / "t").string());
        EXPECT_EQ(kit::run_in_terminal("x", {"touchid"}, clipboard()),
                  "Could not open Terminal (no terminal emulator is installed). `tov 'touchid'` is on your clipboard.");
    }
    EXPECT_FALSE(fs::exists(tmp / "terminal.log"));
}

TEST(DesktopOpen, MacFormsPassTheirArgumentsToOpen) {
    test::TempDir tmp;
    test::write_script(tmp / "open", "echo \"$@\" >> '" + (tmp / "open.log").string() + "'\n");
    tools::set_override(tools::open, (tmp / "open").string());
    ASSERT_TRUE(platform::mac::open_in_terminal("/tmp/a b.command"));
    EXPECT_EQ(wait_for_file(tmp / "open.log"), "-a Terminal /tmp/a b.command\n");
    fs::remove(tmp / "open.log");
    platform::mac::reveal("/Users/me/x");
    EXPECT_EQ(wait_for_file(tmp / "open.log"), "-R /Users/me/x\n");
    tools::set_override(tools::open, (tmp / "absent").string());
    EXPECT_FALSE(platform::mac::open_in_terminal("/tmp/a.command"));
    tools::clear_overrides();
}

TEST(TrashWithProgress, AdvancesPerItemAndMergesOutcomes) {
    struct Outcome {
        std::vector<std::string> trashed;
        std::vector<std::pair<std::string, std::string>> failed;
    };
    test::ScopedEnv home("HOME", "");
    std::vector<std::string> labels;
    const kit::WorkProgress progress(3, 35);
    const auto mover = [&](const std::string& path, const std::string& h) {
        EXPECT_EQ(h, "/");
        labels.push_back(progress.snapshot().current);
        Outcome o;
        if (path.find("locked") != std::string::npos)
            o.failed.push_back({path, "refused"});
        else
            o.trashed.push_back(path);
        return o;
    };
    const Outcome out = kit::trash_each<Outcome>({{"/x/a.log", 10}, {"/x/locked", 20}, {"/x/dir/", 5}}, progress, mover);
    EXPECT_EQ(out.trashed, (std::vector<std::string>{"/x/a.log", "/x/dir/"}));
    ASSERT_EQ(out.failed.size(), 1u);
    EXPECT_EQ(out.failed[0].second, "refused");
    EXPECT_EQ(labels, (std::vector<std::string>{"a.log", "locked", "dir"}));
    const auto snap = progress.snapshot();
    EXPECT_EQ(snap.items_done, 3u);
    EXPECT_EQ(snap.bytes_done, 15u);  // the failed item adds nothing

    const kit::WorkProgress untouched(0, 0);
    EXPECT_TRUE(kit::trash_each<Outcome>({}, untouched, mover).trashed.empty());
    EXPECT_EQ(untouched.snapshot(), (kit::WorkSnapshot{"", 0, 0, 0, 0}));
}

TEST(TrashWithProgress, GoesThroughTheGuardAndTheTrashTool) {
    test::TempDir tmp;
    test::ScopedEnv home("HOME", (tmp / "home").string());
    // the trash tool removes what it is given, except paths holding "stuck"
    test::write_script(tmp / "trash", "case \"$1\" in *stuck*) echo 'in use' >&2; exit 1;; esac\nrm -rf \"$1\"\n");
    tools::set_override(tools::trash, (tmp / "trash").string());
    test::write_file(tmp / "home/a.bin", "aaaa");
    test::write_file(tmp / "home/stuck.bin", "b");
    const kit::WorkProgress progress(4, 1000);
    const auto out = kit::trash_with_progress({{(tmp / "home/a.bin").string(), 400},
                                               {(tmp / "home/stuck.bin").string(), 100},
                                               {(tmp / "home").string(), 300},  // the home folder itself: refused
                                               {(tmp / "home/gone").string(), 200}},
                                              progress);
    tools::clear_overrides();
    EXPECT_EQ(out.trashed, (std::vector<fs::path>{tmp / "home/a.bin"}));
    ASSERT_EQ(out.failed.size(), 3u);
    EXPECT_EQ(out.failed[0], (std::pair<fs::path, std::string>{tmp / "home/stuck.bin", "in use"}));
    EXPECT_EQ(out.failed[1].first, tmp / "home");
    EXPECT_EQ(out.failed[2].first, tmp / "home/gone");
    EXPECT_EQ(progress.snapshot(), (kit::WorkSnapshot{"gone", 4, 4, 400, 1000}));
}

TEST(KitActions, ItemLabelsAndFullDiskAccess) {
    const std::pair<const char*, const char*> labels[] = {
        {"/a/b.txt", "b.txt"}, {"/a/b/", "b"}, {"/a/b/.", "b"}, {"/", "/"}, {"/a/..", "/a/.."}, {"rel", "rel"}};
    for (const auto& [path, label] : labels) EXPECT_EQ(kit::item_label(path), label) << path;

    // macOS: granted once its privacy database can be read; Linux has no such permission.
    test::TempDir tmp;
    test::ScopedEnv home("HOME", tmp.path().string());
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
