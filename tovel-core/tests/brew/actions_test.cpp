/*
 * Tests brew::Action, which turns a package list into brew argument lists and a quoted terminal
 * line, and brew::run, which executes those lists in order. FakeBrew stands in for brew: it logs
 * each call, prints canned output and fails on request. Each test can then check what was
 * launched, what reached the line callback and where the run stopped.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <stdexcept>

#include "test_support.hpp"
#include "tovel/brew.hpp"
#include "tovel/process.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
namespace fs = std::filesystem;
using Lists = std::vector<std::vector<std::string>>;

namespace {

brew::Package formula(std::string name) { return {.name = std::move(name)}; }
brew::Package cask(std::string name) { return {.name = std::move(name), .cask = true}; }

// A fake brew that logs its arguments and the variables a run sets, answers "upgrade" with a few
// lines on both streams, and fails for a subcommand that has a "fail-<subcommand>" file beside it.
struct FakeBrew {
    // Each call appends "<args>|<four variables>", with unset ones written as "unset" so they stay
    // distinct from empty values, and reading stdin logs a line only if data arrived. The upgrade
    // reply mixes blank, spaces-only, tab-only and CRLF lines with a tail that lacks a line feed,
    // and the fail file is checked only after the output.
    FakeBrew() {
        test::write_script(path,
                           "here=$(dirname \"$0\")\n"
                           "printf '%s|%s %s %s %s\\n' \"$*\" \"${HOMEBREW_NO_AUTO_UPDATE-unset}\" "
                           "\"${HOMEBREW_NO_ENV_HINTS-unset}\" \"${HOMEBREW_COLOR-unset}\" \"${NONINTERACTIVE-unset}\" "
                           ">> \"$here/brew.log\"\n"
                           "read x && echo 'stdin had data' >> \"$here/brew.log\"\n"
                           "case \"$1\" in\n"
                           "upgrade) printf '==> Upgrading %s\\n\\n   \\n\\t\\n  indented\\r\\n' \"$*\"\n"
                           "  echo 'Warning: on stderr' >&2\n"
                           "  printf 'last line without newline' ;;\n"
                           "bad-utf8) printf 'ok\\n\\377 broken\\nafter\\n' ;;\n"
                           "esac\n"
                           "[ -f \"$here/fail-$1\" ] && exit 1\n"
                           "exit 0\n");
    }
    // Undoes any tools override a case set, such as the missing shell, so it cannot reach later
    // tests.
    ~FakeBrew() { tools::clear_overrides(); }

    std::vector<std::string> log() const {
        std::vector<std::string> out;
        std::istringstream in(test::read_file(dir / "brew.log"));
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    // dir is declared first because path is built from it during member initialisation.
    test::TempDir dir;
    fs::path path = dir / "brew";
    // Auto-update is cleared so that the first logged field shows only what brew::run itself sets.
    test::ScopedEnv no_update{"HOMEBREW_NO_AUTO_UPDATE", std::nullopt};
};

}  // namespace

// Formulae and casks go into separate commands, with formulae first whatever the input order.
// Repeated names are kept, an empty list yields no command, and "--" precedes names in every case
// that has any.
TEST(BrewActions, CommandsPerAction) {
    struct Case { const char* what; brew::Action action; Lists lists; };
    const Case cases[] = {
        {"upgrade mixed", brew::Action::Upgrade{{formula("a"), cask("c1"), formula("b"), cask("c2")}},
         {{"upgrade", "--", "a", "b"}, {"upgrade", "--cask", "--", "c1", "c2"}}},
        {"upgrade repeats kept", brew::Action::Upgrade{{formula("a"), formula("a")}}, {{"upgrade", "--", "a", "a"}}},
        {"upgrade nothing", brew::Action::Upgrade{{}}, {}},
        {"upgrade all", brew::Action::UpgradeAll{}, {{"upgrade"}}},
        {"uninstall casks only", brew::Action::Uninstall{{cask("x"), cask("y")}}, {{"uninstall", "--cask", "--", "x", "y"}}},
        {"uninstall formulae only", brew::Action::Uninstall{{formula("x")}}, {{"uninstall", "--", "x"}}},
        // A name that begins with "-" comes after the end of the options: a name, never an option.
        {"names like options", brew::Action::Uninstall{{formula("--force"), cask("--zap"), cask("-"), formula("--")}},
         {{"uninstall", "--", "--force", "--"}, {"uninstall", "--cask", "--", "--zap", "-"}}},
        {"upgrade of a name like an option", brew::Action::Upgrade{{cask("--zap")}}, {{"upgrade", "--cask", "--", "--zap"}}},
        {"autoremove", brew::Action::Autoremove{}, {{"autoremove"}}},
        {"cleanup", brew::Action::Cleanup{}, {{"cleanup", "--prune=all"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.action.commands(), c.lists) << c.what;
}

// Commands are joined with " && ", so the cask upgrade starts only if the formula upgrade
// succeeded, and every word, the brew path included, is single-quoted. An action with no commands,
// or a brew path holding a NUL, gives an empty line.
TEST(BrewActions, TerminalLineQuotesEveryWord) {
    const fs::path brew = "/opt/homebrew/bin/brew";
    const std::string b = "'/opt/homebrew/bin/brew'";
    struct Case { brew::Action action; fs::path brew; std::string line; };
    const Case cases[] = {
        {brew::Action::Upgrade{{formula("a"), formula("b"), cask("c")}}, brew,
         b + " 'upgrade' '--' 'a' 'b' && " + b + " 'upgrade' '--cask' '--' 'c'"},
        {brew::Action::Cleanup{}, brew, b + " 'cleanup' '--prune=all'"},
        {brew::Action::Upgrade{{}}, brew, ""},
        {brew::Action::UpgradeAll{}, brew, b + " 'upgrade'"},
        {brew::Action::Uninstall{{formula("it's")}}, "/x y/brew", "'/x y/brew' 'uninstall' '--' 'it'\\''s'"},
        // A byte that is not UTF-8 is rebuilt by the shell, so the line stays text and names this brew.
        {brew::Action::Autoremove{}, "/opt/h\xFF/brew", "'/opt/h'\"$(printf '\\377')\"'/brew' 'autoremove'"},
        {brew::Action::Autoremove{}, std::string("/opt/h\0/brew", 12), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.action.shell_line(c.brew), c.line);
}

// Runs the line in a real shell with dir as the working directory, so any injected touch would
// leave its file where the test looks. The script records each argument it receives between angle
// brackets.
TEST(BrewActions, TerminalLineDeliversHostileNamesWhole) {
    test::TempDir dir;
    // The trailing 0xFF makes the path non-UTF-8, so its shell line has to rebuild that byte.
    const fs::path brew = dir / "it's a \"brew\"\xFF" / "brew";
    test::write_script(brew, "for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done >> \"$(dirname \"$0\")/args\"\n");
    // The look-alike its shown name stands for is another program.
    test::write_script(dir / "it's a \"brew\"\xEF\xBF\xBD" / "brew", "touch \"$(dirname \"$0\")/wrong\"\n");
    const brew::Action action = brew::Action::Uninstall{
        {formula("x; touch pwned"), formula("$(touch pwned2)"), cask("it's"), cask("a b`touch pwned3`")}};
    test::ScopedCwd cwd(dir.path());
    auto r = proc::run("/bin/sh", {"-c", action.shell_line(brew)});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->code, 0) << r->err;
    EXPECT_EQ(test::read_file(brew.parent_path() / "args"),
              "<uninstall>\n<-->\n<x; touch pwned>\n<$(touch pwned2)>\n"
              "<uninstall>\n<--cask>\n<-->\n<it's>\n<a b`touch pwned3`>\n");
    for (const auto* f : {"pwned", "pwned2", "pwned3"}) EXPECT_FALSE(fs::exists(dir / f)) << f;
    // This brew would run only if the line named the replacement character instead of the original
    // byte.
    EXPECT_FALSE(fs::exists(dir / "it's a \"brew\"\xEF\xBF\xBD" / "wrong"));
}

// Each command is announced as "$ brew" plus its arguments, without the full path. Blank and
// whitespace-only lines are dropped, while leading spaces and a final line without a line feed are
// kept, and a CR before the line feed is removed.
TEST(BrewActions, RunPassesNonBlankLinesOfBothStreamsInOrder) {
    FakeBrew fake;
    std::vector<std::string> lines;
    const brew::Action action = brew::Action::Upgrade{{formula("a"), formula("b"), cask("c")}};
    auto r = brew::run(fake.path, action, [&](std::string line) { lines.push_back(std::move(line)); });
    ASSERT_TRUE(r.has_value()) << r.error();
    const std::vector<std::string> expected = {
        "$ brew upgrade -- a b",       "==> Upgrading upgrade -- a b", "  indented", "Warning: on stderr",
        "last line without newline",   "$ brew upgrade --cask -- c",   "==> Upgrading upgrade --cask -- c",
        "  indented",                  "Warning: on stderr",        "last line without newline",
    };
    EXPECT_EQ(lines, expected);
    // Exact arguments, the three variables set (auto-update left alone), no input.
    EXPECT_EQ(fake.log(), (std::vector<std::string>{"upgrade -- a b|unset 1 0 1", "upgrade --cask -- c|unset 1 0 1"}));
}

TEST(BrewActions, RunFailures) {
    struct Case { const char* what; brew::Action action; std::string fail; bool no_shell;
                  std::string error; std::vector<std::string> log, lines; };
    // A failure starts "brew <args> stopped with an error.". In the first case it then quotes the
    // three lines after the heading, trimmed and joined by " · ".
    const Case cases[] = {
        // The cask upgrade that would follow never starts.
        {"first command fails", brew::Action::Upgrade{{formula("a"), cask("c")}}, "upgrade", false,
         "brew upgrade stopped with an error. indented \u00B7 Warning: on stderr \u00B7 last line without newline", {"upgrade -- a|unset 1 0 1"},
         {"$ brew upgrade -- a", "==> Upgrading upgrade -- a", "  indented", "Warning: on stderr", "last line without newline"}},
        // Nothing printed: the sentence alone.
        {"single command fails", brew::Action::Cleanup{}, "cleanup", false,
         "brew cleanup stopped with an error.", {"cleanup --prune=all|unset 1 0 1"}, {"$ brew cleanup --prune=all"}},
        // The command is announced before its start is tried.
        {"shell cannot start", brew::Action::Autoremove{}, "", true,
         "couldn't run brew: No such file or directory", {}, {"$ brew autoremove"}},
    };
    for (const auto& c : cases) {
        // A fresh fake for each case keeps logs, fail files and overrides apart.
        FakeBrew fake;
        // The fake prints its reply first and only then exits with status 1.
        if (!c.fail.empty()) test::write_file(fake.dir / ("fail-" + c.fail), "");
        // Pointing tools::sh at a missing file stops brew from ever starting, so the fake's log
        // stays empty while the announcement is still made.
        if (c.no_shell) tools::set_override(tools::sh, (fake.dir / "no-sh").string());
        std::vector<std::string> lines;
        auto r = brew::run(fake.path, c.action, [&](std::string line) { lines.push_back(std::move(line)); });
        ASSERT_FALSE(r.has_value()) << c.what;
        EXPECT_EQ(r.error(), c.error) << c.what;
        EXPECT_EQ(fake.log(), c.log) << c.what;
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

// A stray byte never stops the reading: brew would be killed on its next write, mid-action.
TEST(BrewActions, RunReadsOnPastALineThatIsNotUtf8) {
    FakeBrew fake;
    // The original fake moves to "real" and the new script at fake.path execs it, so the log still
    // goes to the same directory.
    fs::rename(fake.path, fake.dir / "real");
    // A brew that answers with the fake's "bad-utf8" reply, whatever it is asked.
    test::write_script(fake.path, "exec \"$(dirname \"$0\")/real\" bad-utf8\n");
    std::vector<std::string> lines;
    auto r = brew::run(fake.path, brew::Action::Autoremove{}, [&](std::string line) { lines.push_back(std::move(line)); });
    EXPECT_TRUE(r.has_value());
    // 0xFF becomes U+FFFD in the delivered line, and the run still reads "after" and succeeds.
    EXPECT_EQ(lines, (std::vector<std::string>{"$ brew autoremove", "ok", "\uFFFD broken", "after"}));
}

TEST(BrewActions, AThrowingLineCallbackLeavesNoChildBehind) {
    FakeBrew fake;
    // exec keeps the shell's pid, so the recorded pid belongs to the sleep, which would otherwise
    // run long past the test.
    test::write_script(fake.path, "echo $$ > \"$(dirname \"$0\")/pid\"\necho working\nexec sleep 1000\n");
    int calls = 0;
    EXPECT_THROW((void)brew::run(fake.path, brew::Action::Autoremove{},
                                 [&](std::string) {
                                     // The first call is the "$ brew autoremove" line, so the
                                     // throw comes on "working", while brew is still running.
                                     if (++calls == 2) throw std::runtime_error("log gone");
                                 }),
                 std::runtime_error);
    // ESRCH from kill with signal 0 means no process with that pid remains, so the child was ended
    // before the exception reached the test.
    EXPECT_EQ(::kill(std::stoi(test::read_file(fake.dir / "pid")), 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

// An empty package list announces nothing and never starts brew.
TEST(BrewActions, EmptyActionRunsNothingAndSucceeds) {
    FakeBrew fake;
    std::vector<std::string> lines;
    auto r = brew::run(fake.path, brew::Action::Uninstall{{}}, [&](std::string line) { lines.push_back(line); });
    EXPECT_TRUE(r.has_value());
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(fake.log().empty());
}
