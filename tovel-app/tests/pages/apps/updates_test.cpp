/*
 * Tests the Homebrew update helpers: building upgrade commands, wrapping one in a terminal script,
 * finding brew and reading its outdated report, and writing then opening that script. Fake brew
 * and terminal programs stand in for the real ones through tool overrides and PATH, so each
 * TempDir, ToolsReset and ScopedEnv guard must stay alive while the calls that rely on it run.
 */
#include <gtest/gtest.h>

#include "app_test_support.hpp"
#include "pages/apps/updates.hpp"
#include "test_support.hpp"
#include "tovel/brew.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using namespace tovel::views::apps;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

TEST(Outdated, Commands) {
    const std::vector<Outdated> list{{"a", "1", "2", false}, {"b", "1", "2", false}, {"c", "1", "2", true}};
    EXPECT_EQ(update_all_command(list), "brew upgrade -- 'a' 'b' 'c'");
    EXPECT_EQ(update_all_command({}), "brew upgrade");
    // A true fourth field adds --cask; the quote inside the name closes the quoted word, is
    // escaped, then reopens it: 'it'\''s'.
    EXPECT_EQ(update_one_command({"it's", "1", "2", true}), "brew upgrade --cask -- 'it'\\''s'");
    EXPECT_EQ(update_one_command({"wget", "1", "2", false}), "brew upgrade -- 'wget'");
    // A name that begins with "-" is a name to brew, never an option.
    EXPECT_EQ(update_one_command({"--zap", "1", "2", true}), "brew upgrade --cask -- '--zap'");
    EXPECT_EQ(update_all_command({{"-x", "1", "2", false}}), "brew upgrade -- '-x'");
    EXPECT_EQ(shell_script("brew upgrade --cask 'it'\\''s'"),
              "#!/bin/sh\nclear\necho '$ brew upgrade --cask it\\s'\nbrew upgrade --cask 'it'\\''s'\necho\n"
              "echo \"[Tidyvane] done \u2014 you can close this window.\"\n");
}

// Only the two macOS places are tried, and the one found is asked for its JSON report.
TEST(Outdated, LoadsFromTheFirstHomebrewFound) {
    test::TempDir dir;
    test::ToolsReset reset;
    tools::set_override(brew::brew_paths[0], (dir / "none").string());
    tools::set_override(brew::brew_paths[1], (dir / "none").string());
    // Only the third path holds a working script, so a NO_HOMEBREW result means the third path was
    // never run.
    tools::set_override(brew::brew_paths[2], test::write_script(dir / "linuxbrew", "echo '{}'\n").string());
    const auto missing = load_outdated();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), NO_HOMEBREW);

    const auto log = dir / "brew.log";
    tools::set_override(brew::brew_paths[1], test::write_script(dir / "brew", test::log_args(log) +
        "echo '{\"formulae\":[{\"name\":\"wget\",\"installed_versions\":[\"1\"],\"current_version\":\"2\"}]}'\n").string());
    const auto found = load_outdated();
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (std::vector<Outdated>{{"wget", "1", "2", false}}));
    // The log holds one line per run with each argument bracketed, so brew ran once with exactly
    // these two arguments.
    EXPECT_EQ(test::read_file(log), "[outdated][--json=v2]\n");
}

TEST(Outdated, RunShellWritesTheScriptAndOpensIt) {
    test::TempDir tmp;
    test::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
    test::ScopedEnv path_env("PATH", (tmp / "bin").string() + ":/usr/bin:/bin");
    const auto opened = tmp / "terminal.log";
    // The fake terminal comes first on PATH and appends its arguments to the log, which shows what
    // run_shell opened.
    test::write_script(tmp / "bin/x-terminal-emulator", "echo \"$@\" >> '" + opened.string() + "'\n");
    const fs::path script = tmp / "tidyvane-brew-upgrade-one.command";

    EXPECT_TRUE(run_shell("brew-upgrade-one", "brew upgrade 'a'"));
    // The terminal is opened without waiting for it, so the test polls the log.
    ASSERT_TRUE(wait_until([&] { return !test::read_file(opened).empty(); }));
    EXPECT_EQ(test::read_file(opened), "-e " + script.string() + "\n");
    EXPECT_EQ(test::read_file(script), shell_script("brew upgrade 'a'"));
    EXPECT_EQ(fs::status(script).permissions() & fs::perms::all, fs::perms(0755));

    // Run again: the same file, rewritten.
    EXPECT_TRUE(run_shell("brew-upgrade-one", "brew upgrade 'b'"));
    // The first line is the script path plus four characters ("-e " and a newline), so a log
    // longer than the path plus 5 means the second run has logged.
    ASSERT_TRUE(wait_until([&] { return test::read_file(opened).size() > script.string().size() + 5; }));
    EXPECT_EQ(test::read_file(script), shell_script("brew upgrade 'b'"));

    // A script that cannot be written opens nothing and says so; so does a missing Terminal.
    fs::remove(opened);
    fs::remove(script);
    // A folder in the script's place makes the write fail.
    fs::create_directories(script / "in-the-way");
    const auto unwritten = run_shell("brew-upgrade-one", "brew upgrade 'c'");
    ASSERT_FALSE(unwritten);
    EXPECT_TRUE(unwritten.error().starts_with("Could not write " + script.string() + ": ")) << unwritten.error();
    // Gives a wrongly opened terminal 300 ms to log before checking that nothing opened.
    QTest::qWait(300);
    EXPECT_FALSE(fs::exists(opened));
    // PATH now names an empty folder, so no terminal emulator can be found.
    test::ScopedEnv no_terminal("PATH", (tmp / "none").string());
    EXPECT_EQ(run_shell("brew-upgrade", "brew upgrade").error(), "Could not open Terminal (no terminal emulator is installed).");
}
