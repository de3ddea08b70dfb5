/*
 * Runs external programs and gathers what they write. `spawn` starts a child with stdout and
 * stderr on pipes and stdin from /dev/null or an already-closed pipe. It records the child in a
 * live table and returns a `Child` that owns the read ends. `collect` polls those pipes and
 * enforces a byte bound, a time bound and the stop token that `StopScope` and `DeadlineScope` set
 * per thread, then reaps the child into a `RawOutput`; `run` and `run_text` chain the two.
 * `start_detached` launches into its own session and waits only briefly for a verdict, and
 * `kill_all_children` ends whatever `spawn` started that is not yet reaped.
 */
#include "tovel/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "tovel/utf8.hpp"

// The process environment: every child gets it unless `Options::env` has overrides, and
// `merged_env` starts from it.
extern char** environ;

namespace tovel::proc {
namespace {

// Children started by spawn and not reaped yet, each with whether it leads its own group.
std::mutex LIVE_LOCK;
// Guarded by LIVE_LOCK; `spawn` adds an entry after a launch, and an entry goes once `wait_status`
// or `collect` reaps that child.
std::map<pid_t, bool> LIVE;

void note_started(pid_t pid, bool group) {
    std::lock_guard g(LIVE_LOCK);
    LIVE[pid] = group;
}
void note_reaped(pid_t pid) {
    std::lock_guard g(LIVE_LOCK);
    LIVE.erase(pid);
}

// Resetting to -1 makes a second call a no-op, so `close_out`, `close_err` and the destructors may
// all run on the same descriptor.
void close_fd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Owns both ends until one is taken with std::exchange; whatever is still held closes on
// destruction, so each early return from `spawn` closes every pipe it opened.
struct Pipe {
    int r = -1, w = -1;
    ~Pipe() {
        close_fd(r);
        close_fd(w);
    }
    bool open() {
        int fds[2];
        if (!open_pipe(fds)) return false;
        r = fds[0];
        w = fds[1];
        return true;
    }
};

// Keeps each inherited entry whose name no override names, then appends the overrides in the order
// of `options.env`; with environ {PATH=/bin, HOME=/h} and env {PATH: /x} the result is HOME=/h,
// PATH=/x. An entry without '=' uses its whole text as the name.
std::vector<std::string> merged_env(const Options& options) {
    std::map<std::string, std::string> extra(options.env.begin(), options.env.end());
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        std::string_view kv(*e);
        const auto eq = kv.find('=');
        const std::string name(kv.substr(0, eq));
        if (extra.contains(name)) continue;
        out.emplace_back(kv);
    }
    for (const auto& [k, v] : options.env) out.push_back(k + "=" + v);
    return out;
}

}  // namespace

namespace {
// Per-thread settings read by `spawn`, `collect` and `start_detached`: the stop token from the
// innermost `StopScope` and the default time bound from the innermost `DeadlineScope`, where 0
// means no bound.
thread_local std::stop_token current_stop_token;
thread_local std::chrono::milliseconds current_bound{0};
}

// Swaps the new bound in and restores the previous one on destruction, so scopes nest.
DeadlineScope::DeadlineScope(std::chrono::milliseconds bound) : previous_(std::exchange(current_bound, bound)) {}
DeadlineScope::~DeadlineScope() { current_bound = previous_; }

StopScope::StopScope(std::stop_token token) : previous_(std::exchange(current_stop_token, std::move(token))) {}
StopScope::~StopScope() { current_stop_token = std::move(previous_); }
std::stop_token current_stop() { return current_stop_token; }

// Rounds to the nearest whole second, at least 1: 1499 ms gives "1 s", 1500 ms gives "2 s" and 200
// ms gives "1 s".
std::string timed_out(std::chrono::milliseconds bound) {
    const auto secs = std::max<long long>(1, (bound.count() + 500) / 1000);
    return "timed out after " + std::to_string(secs) + " s";
}

std::string too_much(std::string_view program, std::size_t bound) {
    const auto slash = program.rfind('/');
    const std::string name(slash == std::string_view::npos ? program : program.substr(slash + 1));
    // Picks the largest unit that divides exactly: 2097152 gives "2 MB", 3072 gives "3 KB" and
    // 1000 gives "1000 bytes".
    const std::string amount = bound % (1 << 20) == 0 ? std::to_string(bound >> 20) + " MB"
                               : bound % (1 << 10) == 0 ? std::to_string(bound >> 10) + " KB"
                                                        : std::to_string(bound) + " bytes";
    return name + " wrote more than " + amount + " and was stopped";
}

// Recognises any message built by `too_much`, whatever the program's name.
bool is_too_much(std::string_view error) {
    const auto at = error.find(" wrote more than ");
    return at != std::string_view::npos && error.find(" and was stopped", at) != std::string_view::npos;
}

bool is_timed_out(std::string_view error) {
    constexpr std::string_view head = "timed out after ", tail = " s";
    // Matches only what `timed_out` builds: at least one character between head and tail, and all
    // of them digits.
    if (!error.starts_with(head) || !error.ends_with(tail) || error.size() <= head.size() + tail.size()) return false;
    const std::string_view secs = error.substr(head.size(), error.size() - head.size() - tail.size());
    return std::ranges::all_of(secs, [](char c) { return c >= '0' && c <= '9'; });
}

// The source is left with -1 for its pid and descriptors, so its destructor closes nothing.
Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      out_(std::exchange(other.out_, -1)),
      err_(std::exchange(other.err_, -1)),
      group_(other.group_),
      timeout_(other.timeout_),
      max_bytes_(other.max_bytes_),
      program_(std::move(other.program_)) {}

// Closes this child's own pipe ends before taking the other's; the process it ran is neither
// killed nor reaped here.
Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        close_out();
        close_err();
        pid_ = std::exchange(other.pid_, -1);
        out_ = std::exchange(other.out_, -1);
        err_ = std::exchange(other.err_, -1);
        group_ = other.group_;
        timeout_ = other.timeout_;
        max_bytes_ = other.max_bytes_;
        program_ = std::move(other.program_);
    }
    return *this;
}

Child::~Child() {
    close_out();
    close_err();
}

// The caller takes over the descriptor and must close it; this `Child` then neither reads nor
// closes it.
int Child::take_out() { return std::exchange(out_, -1); }
int Child::take_err() { return std::exchange(err_, -1); }
void Child::close_out() { close_fd(out_); }
void Child::close_err() { close_fd(err_); }

std::string reason(int errnum) { return std::generic_category().message(errnum); }

bool open_pipe(int fds[2]) {
#if defined(__APPLE__)
    // No pipe2 here; our own children never inherit the short gap's descriptors, as every spawn
    // closes all but its three.
    if (::pipe(fds) != 0) return false;
    for (int i = 0; i < 2; ++i) ::fcntl(fds[i], F_SETFD, FD_CLOEXEC);
    return true;
#else
    return ::pipe2(fds, O_CLOEXEC) == 0;
#endif
}

namespace {

// Starts exe with the given descriptor plan; every child gets default signal dispositions, an
// empty signal mask and none of the app's other descriptors.
std::expected<pid_t, std::string> launch(const std::string& exe, const std::vector<std::string>& args,
                                         posix_spawn_file_actions_t& actions, short extra_flags, char** env,
                                         bool search_path) {
    // Nothing the app holds open leaks into the child, CLOEXEC or not.
#if defined(__APPLE__)
    extra_flags = static_cast<short>(extra_flags | POSIX_SPAWN_CLOEXEC_DEFAULT);
#else
    // Closes every descriptor from 3 upward in the child, as POSIX_SPAWN_CLOEXEC_DEFAULT does on
    // Apple.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    // In the child every signal goes back to its default action and none stays blocked.
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    // A process group of 0 makes the child the leader of a new group whose id is its own pid.
    if (extra_flags & POSIX_SPAWN_SETPGROUP) posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | extra_flags));

    std::vector<std::string> argv_store;
    argv_store.reserve(args.size() + 1);
    // argv[0] is `exe` exactly as given.
    argv_store.push_back(exe);
    argv_store.insert(argv_store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers stay valid because argv_store is not changed after this.
    for (auto& a : argv_store) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int rc = search_path ? ::posix_spawnp(&pid, exe.c_str(), &actions, &attr, argv.data(), env)
                               : ::posix_spawn(&pid, exe.c_str(), &actions, &attr, argv.data(), env);
    // The file actions are destroyed here on success and on failure, so callers must not destroy
    // or reuse them.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number instead of setting errno.
    if (rc != 0) return std::unexpected(reason(rc));
    return pid;
}

}  // namespace

std::expected<Child, std::string> spawn(const std::string& exe, const std::vector<std::string>& args,
                                        const Options& options) {
    // Once the work is stopped nothing new starts: the next step of a stopped job never runs.
    if (current_stop().stop_requested()) return std::unexpected(std::string(STOPPED));
    Pipe in, out, err;
    // errno comes from whichever pipe call failed.
    if ((options.input == Input::ClosedPipe && !in.open()) || !out.open() || !err.open())
        return std::unexpected(reason(errno));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads from the pipe's read end; the parent's copy of the write end closes when
    // `in` is destroyed at return, so the child sees end-of-file at once.
    if (options.input == Input::ClosedPipe)
        posix_spawn_file_actions_adddup2(&actions, in.r, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.w, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.w, STDERR_FILENO);

    std::vector<std::string> env_store;
    std::vector<char*> envp;
    char** env = environ;
    // A new environment block is built only when there are overrides; env_store and envp must
    // outlive the launch call.
    if (!options.env.empty()) {
        env_store = merged_env(options);
        for (auto& e : env_store) envp.push_back(e.data());
        envp.push_back(nullptr);
        env = envp.data();
    }

    // The last argument is false, so `exe` is used as a path and is not searched for in PATH.
    auto pid = launch(exe, args, actions, options.new_group ? POSIX_SPAWN_SETPGROUP : 0, env, false);
    if (!pid) return std::unexpected(pid.error());
    // Recorded before returning, so `kill_all_children` can reach it.
    note_started(*pid, options.new_group);
    // The read ends move into the `Child`; the write ends close with the `Pipe`s, so the parent's
    // reads see end-of-file once the child closes its copies.
    return Child(*pid, std::exchange(out.r, -1), std::exchange(err.r, -1), options.new_group, options.timeout,
                 options.max_bytes, exe);
}

// Names only the last path component, for example "tool was ended by signal 9" or "tool exited
// with status 2".
std::string exit_failure(std::string_view program, int status) {
    const auto slash = program.rfind('/');
    const std::string name(slash == std::string_view::npos ? program : program.substr(slash + 1));
    if (WIFSIGNALED(status)) return name + " was ended by signal " + std::to_string(WTERMSIG(status));
    return name + " exited with status " + std::to_string(WEXITSTATUS(status));
}

namespace {
// Process-wide and atomic, it starts at LAUNCH_BOUND; `LaunchBoundOverride` swaps in a value and
// puts the previous one back when destroyed.
std::atomic<std::chrono::milliseconds::rep> launch_bound_ms{LAUNCH_BOUND.count()};
}

std::chrono::milliseconds launch_bound() { return std::chrono::milliseconds(launch_bound_ms.load()); }

LaunchBoundOverride::LaunchBoundOverride(std::chrono::milliseconds bound)
    : previous_(launch_bound_ms.exchange(bound.count())) {}
LaunchBoundOverride::~LaunchBoundOverride() { launch_bound_ms.store(previous_.count()); }

std::expected<void, std::string> start_detached(const std::string& exe, const std::vector<std::string>& args,
                                                std::chrono::milliseconds bound) {
    // All three standard streams go to /dev/null, so nothing links the launched program to the
    // app's pipes.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Its own session, so what it opens outlives a closed app window.
    auto pid = launch(exe, args, actions, POSIX_SPAWN_SETSID, environ, true);
    if (!pid) return std::unexpected(pid.error());
    // A launcher that hands over and returns (open, xdg-open) has its answer within the bound; a
    // terminal emulator that runs on past it has started.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const std::stop_token stop = current_stop();
    for (;;) {
        int status = 0;
        // Checked without blocking every 10 ms until the bound.
        const pid_t r = ::waitpid(*pid, &status, WNOHANG);
        if (r == *pid) {
            // Only exit status 0 counts as success; any other status or a signal becomes an
            // `exit_failure` message.
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
            return std::unexpected(exit_failure(exe, status));
        }
        if (r < 0 && errno != EINTR) return {};  // reaped elsewhere: nothing more to learn
        // Still running at the deadline, or when stop is requested, counts as started.
        if (r == 0 && (std::chrono::steady_clock::now() >= deadline || stop.stop_requested())) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Reap it whenever it ends, so no zombie is left behind.
    std::thread([pid = *pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

namespace {

// The raw wait status.
std::expected<int, std::string> wait_status(pid_t pid) {
    // Retries on EINTR; any other error, such as ECHILD for a child already reaped, becomes its
    // message, and LIVE changes only on success.
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, 0);
        if (r == pid) {
            note_reaped(pid);
            return status;
        }
        if (r < 0 && errno == EINTR) continue;
        return std::unexpected(reason(errno));
    }
}

}  // namespace

std::expected<int, std::string> wait(pid_t pid) {
    auto status = wait_status(pid);
    if (!status) return std::unexpected(status.error());
    if (WIFEXITED(*status)) return WEXITSTATUS(*status);
    // -1 whenever the child did not exit normally, for example when a signal ended it.
    return -1;
}

void kill_and_reap(pid_t pid) {
    // A pid of 0 or below would signal a whole group or every process, so such ids are ignored.
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    (void)wait(pid);
}

// -pid reaches every process in the group that this child leads.
void kill_group_and_reap(pid_t pid) {
    if (pid <= 0) return;
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);  // in case the group could not be reached
    (void)wait(pid);
}

// Holds LIVE_LOCK the whole time and empties the table without reaping anything.
void kill_all_children() {
    std::lock_guard g(LIVE_LOCK);
    for (const auto& [pid, group] : LIVE) {
        // Reaped elsewhere (not by us): the id may be someone else's by now.
        int st = 0;
        if (::waitpid(pid, &st, WNOHANG) < 0) continue;
        if (group) ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
    }
    LIVE.clear();
}

// Appends 16 KiB chunks until end-of-file and retries reads cut short by a signal; any other error
// ends the read with that errno.
std::expected<std::string, std::error_code> read_to_end(int fd) {
    std::string data;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            data.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0) {
            return data;
        } else if (errno != EINTR) {
            return std::unexpected(std::error_code(errno, std::generic_category()));
        }
    }
}

namespace {

// How long a silent child goes between checks that it is still alive.
constexpr int exit_check_ms = 100;
// What is read from the pipes once the child has gone: what it left there, not what a process it
// started goes on writing.
constexpr std::size_t after_exit_bytes = 1 << 20;

}  // namespace

// The loop ends on any of four events: both pipes closed, a read or poll error, too much output
// after exit, or one of the bounds. Every path that leaves early ends the child first.
std::expected<RawOutput, std::string> collect(Child& child, const OutSink& on_out) {
    RawOutput result;
    pollfd fds[2] = {{child.out_fd(), POLLIN, 0}, {child.err_fd(), POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    // A pipe already taken with `take_out` is -1, which poll ignores and which does not count as
    // open.
    int open_count = (fds[0].fd >= 0) + (fds[1].fd >= 0);
    std::string failure;
    std::optional<int> status;  // set once the child is reaped
    std::size_t after_exit = 0;
    std::size_t written = 0;  // by the child, on both streams
    char buf[16384];
    const std::stop_token stop = current_stop();
    const auto started = std::chrono::steady_clock::now();
    // Ended by us: by the thread's stop, or past the child's bound.
    const std::chrono::milliseconds bound = child.timeout().count() > 0 ? child.timeout() : current_bound;
    const auto ended_by_us = [&]() -> std::optional<std::string> {
        if (stop.stop_requested()) return std::string(STOPPED);
        if (bound.count() > 0 && std::chrono::steady_clock::now() - started >= bound) return timed_out(bound);
        return std::nullopt;
    };

    // Kills and reaps the child (with its group) unless it is reaped already.
    const auto end_child = [&] {
        child.close_out();
        child.close_err();
        if (status) return;
        if (child.group()) kill_group_and_reap(child.pid());
        else kill_and_reap(child.pid());
    };
    // Past its byte bound, even once it has exited: a reply that long is no reply.
    const auto past_bound = [&] {
        // A bound of 0 means no bound; both streams count together, so 600 KB on stdout plus 500
        // KB on stderr pass a 1 MB bound.
        if (child.max_bytes() == 0 || written <= child.max_bytes()) return false;
        end_child();
        return true;
    };

    // Reaps the child once it has exited (waiting for that when `block`). The group it leads is
    // ended first, while the child is still a zombie whose id no other group can take meanwhile:
    // what it left running in the background does not outlive its answer.
    const auto reap = [&](bool block) -> std::optional<std::string> {
        if (child.group()) {
            siginfo_t info{};
            int r;
            // WNOWAIT leaves the child a zombie, so its pid, and with it the group id, cannot be
            // reused while the group is killed.
            while ((r = ::waitid(P_PID, id_t(child.pid()), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG))) < 0 &&
                   errno == EINTR) {
            }
            if (r != 0) return reason(errno);
            // Without blocking, waitid reports si_pid 0 for a child that has not exited; nothing
            // is done yet.
            if (info.si_pid != child.pid()) return std::nullopt;
            ::kill(-child.pid(), SIGKILL);
        }
        int st = 0;
        pid_t r;
        while ((r = ::waitpid(child.pid(), &st, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
        }
        if (r < 0) return reason(errno);
        if (r == child.pid()) {
            note_reaped(r);
            status = st;
        }
        return std::nullopt;
    };
    const auto reap_if_gone = [&] { (void)reap(false); };
    try {
        // After the child is reaped, at most after_exit_bytes (1 MiB) more is read before giving
        // up on pipes that a leftover process keeps open.
        while (open_count > 0 && failure.empty() && after_exit < after_exit_bytes) {
            if (past_bound()) return std::unexpected(too_much(child.program(), child.max_bytes()));
            if (!status) {
                if (auto why = ended_by_us()) {
                    end_child();
                    return std::unexpected(*why);
                }
            }
            // Before the reap it wakes every 100 ms to check the bounds and whether the child has
            // exited; after it, a zero timeout only drains what is already buffered.
            const int ready = ::poll(fds, 2, status ? 0 : exit_check_ms);
            if (ready < 0) {
                if (errno == EINTR) continue;
                failure = reason(errno);
                break;
            }
            if (ready == 0) {
                if (status) break;  // gone, and nothing more is waiting in the pipes
                reap_if_gone();
                continue;
            }
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0) continue;
                const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n > 0) {
                    written += static_cast<std::size_t>(n);
                    if (status) after_exit += static_cast<std::size_t>(n);
                    // When a sink is given, stdout chunks go to it instead of `result.out`; a
                    // false return stops and closes stdout, while stderr is still collected.
                    if (i == 0 && on_out) {
                        if (!on_out({buf, static_cast<std::size_t>(n)})) {
                            child.close_out();
                            fds[0].fd = -1;
                            --open_count;
                        }
                    } else {
                        sinks[i]->append(buf, static_cast<std::size_t>(n));
                    }
                } else if (n == 0 || errno != EINTR) {
                    if (n < 0) failure = reason(errno);
                    fds[i].fd = -1;
                    --open_count;
                }
            }
            if (!status && open_count > 0) reap_if_gone();
        }
    } catch (...) {
        end_child();
        throw;
    }
    // The last reads may have crossed the byte bound, so it is checked again.
    if (past_bound()) return std::unexpected(too_much(child.program(), child.max_bytes()));
    child.close_out();
    child.close_err();
    // Both pipes closed while the child runs on: wait for it, still within its bound.
    while (!status && failure.empty()) {
        if (auto why = ended_by_us()) {
            end_child();
            return std::unexpected(*why);
        }
        reap_if_gone();
        if (!status) std::this_thread::sleep_for(std::chrono::milliseconds(exit_check_ms / 2));
    }
    if (!status) {
        // Reached only after a failure: the blocking reap makes sure the child is reaped before
        // the failure is reported.
        if (auto why = reap(true)) return std::unexpected(*why);
        if (!status) return std::unexpected(reason(ECHILD));
    }
    if (!failure.empty()) return std::unexpected(failure);
    // `code` is the exit status, or -1 with `signal` set when a signal ended the child.
    if (WIFEXITED(*status)) {
        result.code = WEXITSTATUS(*status);
    } else {
        result.code = -1;
        if (WIFSIGNALED(*status)) result.signal = WTERMSIG(*status);
    }
    return result;
}

std::expected<RawOutput, std::string> run(const std::string& exe, const std::vector<std::string>& args,
                                          const Options& options) {
    auto child = spawn(exe, args, options);
    if (!child) return std::unexpected(child.error());
    // No sink is given, so all of stdout is kept in the result.
    return collect(*child);
}

std::expected<Output, std::string> run_text(const std::string& exe, const std::vector<std::string>& args,
                                            const Options& options) {
    auto raw = run(exe, args, options);
    if (!raw) return std::unexpected(raw.error());
    // stdout stays raw bytes, while stderr is decoded into text with invalid UTF-8 replaced.
    return Output{std::move(raw->out), utf8::decode_lossy(raw->err), raw->code};
}

}  // namespace tovel::proc
