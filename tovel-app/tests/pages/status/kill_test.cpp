#include <gtest/gtest.h>

#include "pages/status/kill.hpp"
#include "test_support.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using namespace tovel::views::status;

namespace {

ProcRow row_of(std::vector<std::int32_t> pids, std::vector<std::string> commands) {
    ProcRow r;
    r.name = "thing";
    r.pids = std::move(pids);
    r.commands = std::move(commands);
    return r;
}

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
    EXPECT_EQ(kill_arguments({3, 1, 2}, true), (std::vector<std::string>{"-KILL", "3", "1", "2"}));
    EXPECT_EQ(kill_arguments({7}, false), (std::vector<std::string>{"-TERM", "7"}));
}

TEST(StatusKill, SignalsThroughKillOnlyWhatIsStillTheSame) {
    test::ToolsReset reset;
    test::TempDir bin;
    const auto log = bin / "kill.log";
    tools::set_override(tools::kill, test::write_script(bin / "kill", test::log_args(log)).string());
    tools::set_override(tools::ps, test::write_script(bin / "ps",
        "echo '  4242 1 0.0 10 /usr/bin/newcomer'\n"
        "echo '  4243 1 0.0 10 /usr/bin/helper'\n"
        "echo '  4244 1 0.0 10 /usr/bin/helper'\n").string());
    signal_row(row_of({4242}, {"/usr/bin/sleeper"}), false);
    EXPECT_FALSE(std::filesystem::exists(log));
    signal_row(row_of({4242, 4243, 4244}, {"/usr/bin/sleeper", "/usr/bin/helper", "/usr/bin/helper"}), true);
    EXPECT_EQ(test::read_file(log), "[-KILL][4243][4244]\n");
}
