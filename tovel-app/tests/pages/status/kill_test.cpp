/*
 * Tests the status page's kill helpers. still_running keeps only positive ids whose current
 * listing still shows the same command. kill_arguments builds the signal flag followed by the ids.
 * signal_row filters the row that way, runs the kill tool and returns nullopt on success or an
 * error text. The kill tool is overridden by scripts that log their arguments or fail in chosen
 * ways.
 */
#include <gtest/gtest.h>

#include "pages/status/kill.hpp"
#include "test_support.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using namespace tovel::views::status;

namespace {

// Builds a row named "thing", which is the name in the expected labels; pids and commands are
// parallel lists matched by index.
ProcRow row_of(std::vector<std::int32_t> pids, std::vector<std::string> commands) {
    ProcRow r;
    r.name = "thing";
    r.pids = std::move(pids);
    r.commands = std::move(commands);
    return r;
}

// A listing entry with only the id and the command set, as still_running compares them.
RawProc listed(std::int32_t pid, std::string comm) {
    RawProc p;
    p.pid = pid;
    p.comm = std::move(comm);
    return p;
}

}  // namespace

TEST(StatusKill, OnlyIdsStillRunningTheirCommand) {
    const ProcRow row = row_of({10, 11, 12, 0, -1}, {"/bin/a", "/bin/b", "/bin/c", "/bin/d", "/bin/e"});
    const std::vector<RawProc> now{listed(10, "/bin/a"), listed(11, "/usr/bin/other"), listed(0, "/bin/d"),
                                   listed(-1, "/bin/e")};
    // 11 went to another program, 12 ended; 0 and -1 are never process ids to signal.
    EXPECT_EQ(still_running(row, now), std::vector<std::int32_t>{10});
    // The force flag picks -KILL over -TERM, and the ids keep their given order, unsorted.
    EXPECT_EQ(kill_arguments({3, 1, 2}, true), (std::vector<std::string>{"-KILL", "3", "1", "2"}));
    EXPECT_EQ(kill_arguments({7}, false), (std::vector<std::string>{"-TERM", "7"}));
}

TEST(StatusKill, SignalsThroughKillOnlyWhatIsStillTheSame) {
    test::ToolsReset reset;
    test::TempDir bin;
    const auto log = bin / "kill.log";
    tools::set_override(tools::kill, test::write_script(bin / "kill", test::log_args(log)).string());
    const std::vector<RawProc> now{listed(4242, "/usr/bin/newcomer"), listed(4243, "/usr/bin/helper"),
                                   listed(4244, "/usr/bin/helper")};
    // 4242 now runs another command, so kill never runs and its log file is never created.
    EXPECT_EQ(signal_row(row_of({4242}, {"/usr/bin/sleeper"}), false, now), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_EQ(signal_row(row_of({4242, 4243, 4244}, {"/usr/bin/sleeper", "/usr/bin/helper", "/usr/bin/helper"}), true, now),
              std::nullopt);
    // log_args brackets each argument; 4242 is dropped because its command changed.
    EXPECT_EQ(test::read_file(log), "[-KILL][4243][4244]\n");
}

TEST(StatusKill, QuestionsNameTheIdsAndAFailedSignalSaysWhy) {
    ProcRow one = row_of({4242}, {"/bin/sleep"});
    one.pid = 4242;
    EXPECT_EQ(row_label(one), "thing (PID 4242)");
    ProcRow three = row_of({12, 10, 11}, {"a", "a", "a"});
    three.pid = 10;
    // The label names the row's pid, 10, and counts the remaining two ids as others.
    EXPECT_EQ(row_label(three), "thing (PID 10 and 2 others)");

    test::ToolsReset reset;
    test::TempDir bin;
    const std::vector<RawProc> now{listed(4242, "/bin/sleep")};
    struct Case {
        const char* what;
        std::string script;  // empty: kill cannot start
        bool force;
        std::string expected;
    };
    const Case cases[] = {
        {"refused", "echo 'kill: (4242): Operation not permitted' >&2\necho >&2\nexit 1\n", false,
         "Couldn't quit thing (PID 4242): kill: (4242): Operation not permitted"},
        {"silent failure", "exit 2\n", true, "Couldn't force quit thing (PID 4242): kill ended with status 2"},
        {"no kill at all", "", false, "Couldn't quit thing (PID 4242): "},
    };
    for (const auto& c : cases) {
        const auto path = bin / (std::string("kill-") + c.what);
        // An empty script leaves the path unwritten, so starting kill fails.
        tools::set_override(tools::kill, c.script.empty() ? path.string() : test::write_script(path, c.script).string());
        const auto got = signal_row(one, c.force, now);
        ASSERT_TRUE(got.has_value()) << c.what;
        // A prefix check, since the text after the colon comes from the failing tool.
        EXPECT_TRUE(got->starts_with(c.expected)) << c.what << ": " << *got;
    }
}
