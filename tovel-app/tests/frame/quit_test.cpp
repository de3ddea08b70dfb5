/*
 * Starts the built app as its own process to check that SIGTERM and SIGINT end it cleanly along
 * with every process it started. It also drives app::watch_termination directly through a pipe.
 * start_app copies the test's environment, lets the given NAME=value pairs replace entries with
 * the same name, and sends stdin from /dev/null and stdout and stderr to a log. The process test
 * collects child pids written by fake scripts, signals and reaps the app, then kills any recorded
 * child still running so none outlives the test.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_test_support.hpp"
#include "frame/signals.hpp"
#include "test_support.hpp"
#include "tovel/process.hpp"

// The test's own environment, which start_app copies so the app inherits everything except the
// replaced names.
extern char** environ;

using namespace tovel;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

// Returns the new pid, or -1 when posix_spawn fails; the caller must reap it.
pid_t start_app(const std::vector<std::string>& env, const fs::path& log) {
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string kv(*e);
        bool replaced = false;
        // Compares names with their '=' (HOME= against HOME=), so HOME does not replace HOMEDIR.
        // An entry with no '=' gives npos + 1 == 0 and so an empty prefix.
        for (const auto& mine : env) replaced |= kv.substr(0, kv.find('=') + 1) == mine.substr(0, mine.find('=') + 1);
        if (!replaced) vars.push_back(kv);
    }
    // The given pairs go after the kept entries, so each name appears once.
    vars.insert(vars.end(), env.begin(), env.end());
    std::vector<char*> envp;
    // envp points into vars and argv into exe, so both must stay alive until posix_spawn returns.
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string exe = TIDYVANE_APP_BINARY;
    char* argv[] = {exe.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Fd 1 appends to the log and fd 2 is made a copy of it, so output and errors land in the one
    // file printed on failure.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn reports failure through its return value, not errno, so only rc is checked.
    return rc == 0 ? pid : -1;
}

}  // namespace

// The app runs the Tovel tool (its version) and the status helper, each a script that starts a
// child of its own and never answers. SIGTERM and SIGINT quit the app through its own road, and
// no process it started, nor theirs, outlives it.
TEST(AppQuit, TerminationSignalsLeaveNoProcessBehind) {
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        test::TempDir dir;
        const fs::path tool_pids = dir / "tov.pids";
        const fs::path helper_pids = dir / "helper.pids";
        const auto hang_logging = [](const fs::path& pids) {
            // Each script appends its own pid, starts a background sleep, appends that pid, and
            // waits, so two pids in a file mean the script and its child are both running.
            return "echo $$ >> '" + pids.string() + "'\nsleep 600 &\necho $! >> '" + pids.string() + "'\nwait\n";
        };
        test::write_script(dir / "tovel" / "tov", hang_logging(tool_pids));
        test::write_script(dir / "tovel" / "bin" / "status-go", hang_logging(helper_pids));
        fs::create_directories(dir / "home");
        fs::create_directories(dir / "tmp");
        // Every path the app uses is pointed into the temporary folder; offscreen lets Qt run
        // without a display.
        const pid_t app = start_app({"HOME=" + (dir / "home").string(), "TMPDIR=" + (dir / "tmp").string(),
                                     "TOVEL_GUI_CLI_ROOT=" + (dir / "tovel").string(), "TOVEL_GUI_PAGE=status",
                                     "QT_QPA_PLATFORM=offscreen"},
                                    dir / "app.log");
        ASSERT_GT(app, 0);
        // Waits up to 30 s. The result is checked only after cleanup, so a miss still tears
        // everything down.
        const bool started = wait_until(
            [&] { return test::pids_in(tool_pids).size() >= 2 && test::pids_in(helper_pids).size() >= 2; }, 30000);
        // The pids are read before the signal, so only processes already running are checked
        // afterwards.
        std::vector<pid_t> children = test::pids_in(tool_pids);
        for (pid_t p : test::pids_in(helper_pids)) children.push_back(p);

        ::kill(app, sig);
        int status = 0;
        // Polls waitpid with WNOHANG so the app is reaped as soon as it exits; one that hangs is
        // killed and reaped with SIGKILL.
        const bool exited = wait_until([&] { return ::waitpid(app, &status, WNOHANG) == app; }, 30000);
        if (!exited) {
            ::kill(app, SIGKILL);
            ::waitpid(app, &status, 0);
        }
        const bool none_left = wait_until([&] {
            for (pid_t p : children)
                if (test::running(p)) return false;
            return true;
        });
        // Survivors are killed whatever the result, before any ASSERT can return early.
        for (pid_t p : children)
            if (test::running(p)) ::kill(p, SIGKILL);
        EXPECT_TRUE(started) << test::read_file(dir / "app.log");
        ASSERT_TRUE(exited);
        // A normal exit, not death by the signal, shows the app caught the signal and quit itself.
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << test::read_file(dir / "app.log");
        EXPECT_TRUE(none_left);
    }
}

// The signal watch does not depend on the UI thread: the first signal asks the app to quit, and
// a second one, or the grace passing, forces the end with the first signal's number.
TEST(AppQuit, SignalWatchAsksThenForces) {
    using namespace std::chrono_literals;
    // Each byte in the pipe is one received signal number. close shuts the write end before the
    // watch runs, and grace is how long the watch waits after the first ask. Two signals ask once
    // and force with the first. One signal with a 1 ms grace also forces. One signal then end of
    // pipe only asks, and an empty closed pipe does neither.
    const struct {
        const char* what;
        std::string bytes;
        bool close;
        std::chrono::milliseconds grace;
        int asked;
        int forced;  // the number force got, 0 when not called
    } cases[] = {
        {"second signal", {char(SIGTERM), char(SIGINT)}, false, 600s, 1, SIGTERM},
        {"grace passes", {char(SIGINT)}, false, 1ms, 1, SIGINT},
        {"the app ended first", {char(SIGTERM)}, true, 600s, 1, 0},
        {"no signal", {}, true, 1ms, 0, 0},
    };
    // All bytes are written before watch_termination runs, so every row returns without waiting
    // out a 600 s grace.
    for (const auto& c : cases) {
        int fds[2];
        ASSERT_TRUE(proc::open_pipe(fds));
        ASSERT_EQ(::write(fds[1], c.bytes.data(), c.bytes.size()), ssize_t(c.bytes.size()));
        // End of file tells the watch the app has ended; in the other rows the write end is closed
        // only after the watch returns.
        if (c.close) ::close(fds[1]);
        int asked = 0;
        int forced = 0;
        app::watch_termination(fds[0], [&] { ++asked; }, [&](int sig) { forced = sig; }, c.grace);
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(forced, c.forced) << c.what;
        ::close(fds[0]);
        if (!c.close) ::close(fds[1]);
    }
}
