/*
 * Tests the process layer under every command. This covers finding the tool root from an
 * environment value, the app bundle, the working folder and the build folder, and running tov with
 * both streams captured. It also covers streaming standard output line by line, and
 * require_success, which turns a finished run into success or a Failed error. Each test writes a
 * shell script named tov under a temporary root, so a signal, a background child left running or a
 * flood of output can be produced on demand. Several tests check that no process the tool started
 * outlives the call.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <stdexcept>

#include "test_support.hpp"
#include "tovel/cli.hpp"

using namespace tovel;
namespace fs = std::filesystem;

namespace {

// Writes the script as tov directly under root, the file TovelCli runs, as the NotFound message
// "none/tov" shows.
fs::path make_tool(const fs::path& root, const std::string& body) {
    return test::write_script(root / "tov", body);
}

}  // namespace

TEST(Cli, LexicalNormalize) {
    // Normalising works on the text alone. "." and "name/.." pairs go, and a leading ".." in a
    // relative path stays. "/.." is kept rather than folded to "/", and a trailing slash is
    // dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/./b/../c", "/a/c"}, {"a/../../b", "../b"}, {"/..", "/.."}, {"", ""}, {"./x/", "x"}, {"/a/b/..", "/a"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(cli::lexical_normalize(in).string(), out) << in;
}

TEST(Cli, DiscoveryNotFoundListsEveryFolderTriedInOrder) {
    test::TempDir dir;
    fs::create_directories(dir / "app/Contents/MacOS");
    // None of these folders holds a tool. The env root carries "./x/.." to show it is normalised
    // before it is listed.
    cli::DiscoveryInputs in{.env_root = (dir / "envroot/./x/..").string(),
                            .executable = dir / "app/Contents/MacOS/tidyvane",
                            .working_folder = dir / "cwd",
                            .build_folder = dir / "build"};
    auto r = cli::discover_in(in);
    ASSERT_FALSE(r.has_value());
    const std::string d = dir.path().string();
    // The message lists every candidate in the order tried, from the normalised env root first to
    // the build folder's vendor/tovel last.
    EXPECT_EQ(r.error().display(), "tovel CLI not found at " + d + "/envroot, " + d + "/app/Contents/Resources/tovel, " +
                                       d + "/vendor/tovel, " + d + "/cwd/vendor/tovel, " + d + "/build/vendor/tovel");

    // An empty variable still counts: "tov" is looked for in the working folder, recorded as "".
    cli::DiscoveryInputs empty{.env_root = "", .build_folder = dir / "build"};
    // An empty env root is listed as "", while fields left at their defaults add no entry.
    EXPECT_EQ(cli::discover_in(empty).error().display(), "tovel CLI not found at , " + d + "/build/vendor/tovel");
}

TEST(Cli, DiscoveryOrderAndRoots) {
    test::TempDir dir;
    make_tool(dir / "bundle/Contents/Resources/tovel", "true\n");
    make_tool(dir / "proj/vendor/tovel", "true\n");
    make_tool(dir / "env", "true\n");
    fs::create_directories(dir / "proj/sub/deeper");
    const fs::path exe = dir / "bundle/Contents/MacOS/tidyvane";

    // The variable wins and is normalised; a folder without the tool falls through to the bundle.
    EXPECT_EQ(cli::discover_in({.env_root = (dir / "x/../env/").string(), .executable = exe})->root, dir / "env");
    // dir/nothing holds no tov, so the Resources folder beside the executable's MacOS folder is
    // taken.
    EXPECT_EQ(cli::discover_in({.env_root = (dir / "nothing").string(), .executable = exe})->root,
              dir / "bundle/Contents/Resources/tovel");
    // From the working folder any ancestor's vendor/tovel is found, unnormalised.
    EXPECT_EQ(cli::discover_in({.working_folder = dir / "proj/sub/deeper"})->root, dir / "proj/vendor/tovel");
    {
        // A relative variable is tested against the working folder and stays relative.
        test::ScopedCwd cwd(dir.path());
        // The result is "env", not "./env": normalised, but still relative.
        EXPECT_EQ(cli::discover_in({.env_root = "./env"})->root, fs::path("env"));
    }
    // The development build folder finds the project's own stand-in.
    auto dev = cli::TovelCli::discover();
    ASSERT_TRUE(dev.has_value()) << dev.error().display();
    EXPECT_TRUE(fs::exists(dev->root / "tov"));
}

TEST(Cli, FindUpwardsSearchesEveryAncestor) {
    test::TempDir dir;
    make_tool(dir / "vendor/tovel", "true\n");
    fs::create_directories(dir / "a/b");
    // The search climbs from a/b or a alike to dir, where vendor/tovel holds the tool.
    EXPECT_EQ(cli::find_upwards(dir / "a/b"), dir / "vendor/tovel");
    EXPECT_EQ(cli::find_upwards(dir / "a"), dir / "vendor/tovel");
    test::TempDir other;
    // A fresh TempDir gives nullopt, provided none of its ancestors holds vendor/tovel.
    EXPECT_EQ(cli::find_upwards(other.path()), std::nullopt);
}

TEST(Cli, RunCapturesBothStreamsAndMissingToolIsNotFound) {
    test::TempDir dir;
    make_tool(dir / "t", "echo \"out $1\"\necho err >&2\nexit 2\n");
    cli::TovelCli tool{dir / "t"};
    // "one arg" reaches the script as a single $1, space included. A non-zero status is still a
    // successful run: judging the status is left to require_success.
    auto r = tool.run({"one arg"});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->stdout_, "out one arg\n");
    EXPECT_EQ(r->stderr_, "err\n");
    EXPECT_EQ(r->code, 2);

    cli::TovelCli missing{dir / "none"};
    auto m = missing.run({});
    ASSERT_FALSE(m.has_value());
    // The NotFound message names the full script path, root/tov.
    EXPECT_EQ(m.error().display(), "tovel CLI not found at " + (dir / "none/tov").string());
    auto s = missing.run_streaming({}, [](const std::string&) {});
    // run_streaming reports a missing tool with the same NotFound kind.
    EXPECT_TRUE(!s.has_value() && s.error().is<error::TovelError::NotFound>());
}

TEST(Cli, RunOfANonExecutableToolIsASpawnFailureWithThePath) {
    test::TempDir dir;
    test::write_file(dir / "t/tov", "not a program");
    cli::TovelCli tool{dir / "t"};
    auto r = tool.run({});
    ASSERT_FALSE(r.has_value());
    const std::string text = r.error().display();
    // rfind from position 0 checks the prefix, because the system's reason after the path is not
    // fixed.
    EXPECT_EQ(text.rfind("failed to run tovel: " + (dir / "t/tov").string() + ": ", 0), 0u) << text;
}

TEST(Cli, StreamingHandsOverEveryLineAndReadsPastInvalidBytes) {
    test::TempDir dir;
    // An invalid byte mid-run, a CRLF line, 200 KiB of standard error and no final line feed.
    make_tool(dir / "t",
              "printf 'first\\r\\n'\nprintf 'bad \\377 byte\\n'\n"
              "head -c 204800 /dev/zero | tr '\\0' e >&2\n"
              "i=0; while [ $i -lt 3000 ]; do echo \"line $i\"; i=$((i+1)); done\nprintf 'last'\n");
    cli::TovelCli tool{dir / "t"};
    std::vector<std::string> lines;
    // 200 KiB on standard error is more than a pipe commonly buffers, so the run only ends if
    // standard error is read while standard output is.
    auto r = tool.run_streaming({"clean", "--dry-run"}, [&](const std::string& l) { lines.push_back(l); });
    ASSERT_TRUE(r.has_value());
    // 3003 lines: first, the bad line, 3000 numbered lines and last.
    ASSERT_EQ(lines.size(), 3003u);
    EXPECT_EQ(lines[0], "first");
    // The callback gets the line without its CR and with the invalid byte replaced by a three-byte
    // sequence, while stdout_ keeps the byte as written.
    EXPECT_EQ(lines[1], "bad \xEF\xBF\xBD byte");
    EXPECT_EQ(lines.back(), "last");
    // The unterminated last line is still handed over, and stdout_ ends with a newline after it.
    EXPECT_EQ(r->stdout_.substr(r->stdout_.size() - 5), "last\n");
    EXPECT_NE(r->stdout_.find("\nbad \xFF byte\n"), std::string::npos);  // kept as written
    EXPECT_EQ(r->stderr_.size(), 204800u);
    EXPECT_EQ(r->code, 0);
}

// A tool that answers but leaves a process of its own behind, holding its output, gives its answer
// at once, and what it left goes with it, for a run and for a streamed one alike.
TEST(Cli, WhatTheToolLeftRunningEndsWithItsAnswer) {
    test::TempDir dir;
    const fs::path pids = dir / "pids";
    // The background sleep inherits both streams and records its pid. The call must return once
    // the script exits, rather than wait for the sleep to close the pipes.
    make_tool(dir / "t", "sleep 300 & echo $! >> '" + pids.string() + "'\necho done\necho note >&2\n");
    cli::TovelCli tool{dir / "t"};
    for (const bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "streamed" : "run");
        fs::remove(pids);
        std::vector<std::string> lines;
        auto r = streamed ? tool.run_streaming({}, [&](const std::string& l) { lines.push_back(l); }) : tool.run({});
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->stdout_, "done\n");
        // The plain run takes no callback, so lines stays empty.
        EXPECT_EQ(lines, streamed ? std::vector<std::string>{"done"} : std::vector<std::string>{});
        EXPECT_EQ(r->stderr_, "note\n");
        EXPECT_EQ(r->code, 0);
        const auto left = test::pids_in(pids);
        ASSERT_FALSE(left.empty());
        // Each recorded background sleep must end after the call returns.
        for (const pid_t pid : left) EXPECT_TRUE(test::ends(pid)) << pid;
    }
}

TEST(Cli, AThrowingLineCallbackReachesTheCallerAndTheToolIsReaped) {
    test::TempDir dir;
    // exec keeps the script's pid, so the recorded pid is the process the call started, now
    // running sleep.
    make_tool(dir / "t", "echo $$ > '" + (dir / "pid").string() + "'\necho one\necho err >&2\nexec sleep 1000\n");
    cli::TovelCli tool{dir / "t"};
    // The callback throws on the first line, and the exception must come out of run_streaming.
    EXPECT_THROW((void)tool.run_streaming({}, [](const std::string&) { throw std::runtime_error("page gone"); }),
                 std::runtime_error);
    EXPECT_EQ(::kill(std::stoi(test::read_file(dir / "pid")), 0), -1);
    // ESRCH shows the process is gone, killed and reaped. A zombie would still be found by kill.
    EXPECT_EQ(errno, ESRCH);
}

TEST(Cli, StreamingOfAToolKilledBySignalGivesMinusOne) {
    test::TempDir dir;
    // The script kills itself with signal 9 after one line, so it has no exit status.
    make_tool(dir / "t", "echo partial\nkill -9 $$\n");
    cli::TovelCli tool{dir / "t"};
    auto r = tool.run_streaming({}, [](const std::string&) {});
    ASSERT_TRUE(r.has_value());
    // A run ended by a signal gives code -1, and its partial output is kept; require_success
    // treats it as a failure.
    EXPECT_EQ(r->code, -1);
    EXPECT_EQ(r->stdout_, "partial\n");
    EXPECT_TRUE(cli::require_success(*r).error().is<error::TovelError::Failed>());
}

TEST(Cli, RequireSuccessPrefersTrimmedStderr) {
    // A CommandOutput lists stdout, stderr and code in that order. Code 0 succeeds whatever the
    // streams hold.
    EXPECT_TRUE(cli::require_success({"x", "y", 0}).has_value());
    auto a = cli::require_success({" out \n", "  why \n", 4});
    ASSERT_FALSE(a.has_value());
    // Trimmed standard error "why" is used. In the second case standard error is only whitespace,
    // so trimmed standard output "out" is used instead.
    EXPECT_EQ(a.error().display(), "tovel exited with status 4: why");
    auto b = cli::require_success({" out \n", " \n", 1});
    EXPECT_EQ(b.error().display(), "tovel exited with status 1: out");
}

// A failure names the start of what the tool said, never the whole of a flood.
TEST(Cli, AFailureKeepsOnlyTheStartOfAFlood) {
    // The flood is 1 MiB. Either stream is trimmed first, then cut to MAX_FAILURE_BYTES with an
    // ellipsis after it.
    const std::string flood(1 << 20, 'e');
    const std::string said = "tovel exited with status 2: " + std::string(cli::MAX_FAILURE_BYTES, 'e') + "\u2026";
    for (const cli::CommandOutput& output : {cli::CommandOutput{"", "  " + flood, 2}, cli::CommandOutput{flood, " \n", 2}})
        EXPECT_EQ(cli::require_success(output).error().display(), said);
}
