#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <stop_token>
#include <system_error>
#include <utility>
#include <vector>

// Running child processes: always directly (never through a shell), arguments as separate items,
// every descriptor of ours close-on-exec, default signal dispositions in the child.
namespace tovel::proc {

// What a reply may hold, both streams together, unless its caller says otherwise: far more than a
// system tool answers, far less than a tool that writes without end would cost the app.
inline constexpr std::size_t REPLY_BYTES = std::size_t(8) << 20;
// For the replies that list a whole disk's worth: the Tovel tool's previews and listings, du over
// many places, brew's listings and the log of what it does.
inline constexpr std::size_t LISTING_BYTES = std::size_t(64) << 20;

enum class Input {
    ClosedPipe,  // a pipe whose write end is closed at once: reads give end of input
    Null,        // the null device
};

struct Options {
    Input input = Input::ClosedPipe;
    // Variables added to (or replacing those of) the inherited environment, as name and value.
    std::vector<std::pair<std::string, std::string>> env;
    // Starts the child as the leader of a new process group, so that ending it (a stop, a
    // timeout, kill_group_and_reap) ends whatever it started too: a killed script leaves no
    // grandchild running. collect() ends the group once the child has answered as well: what it
    // left running in the background, holding its output or not, does not outlive its answer.
    bool new_group = true;
    // Ends the child (and its group when new_group) once it has run this long; zero: no bound.
    std::chrono::milliseconds timeout{0};
    // Ends the child (and its group when new_group) once it has written more than this, both
    // streams together and what goes to an output sink too; zero: no bound.
    std::size_t max_bytes = REPLY_BYTES;
};

// While alive, every child this thread collects is ended as soon as the token asks to stop, and
// collect() answers STOPPED; once it has, spawn() starts nothing more. Background jobs set it for their worker, so that stopping a job ends
// whatever tool it is waiting on.
class StopScope {
public:
    explicit StopScope(std::stop_token token);
    ~StopScope();
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

private:
    std::stop_token previous_;
};
// The token of the innermost StopScope of this thread; an empty token without one.
std::stop_token current_stop();

// While alive, a child collected on this thread without a timeout of its own gets this one: a
// caller bounds a query whose runs happen deeper down.
class DeadlineScope {
public:
    explicit DeadlineScope(std::chrono::milliseconds bound);
    ~DeadlineScope();
    DeadlineScope(const DeadlineScope&) = delete;
    DeadlineScope& operator=(const DeadlineScope&) = delete;

private:
    std::chrono::milliseconds previous_;
};

inline constexpr std::string_view STOPPED = "stopped";
// "timed out after 5 s" (whole seconds, at least 1).
std::string timed_out(std::chrono::milliseconds bound);
// "du wrote more than 8 MB and was stopped", by the program's file name.
std::string too_much(std::string_view program, std::size_t bound);
// Whether an error text holds too_much's sentence.
bool is_too_much(std::string_view error);
// Whether an error text is timed_out's sentence.
bool is_timed_out(std::string_view error);

// A started child. Owns its pipe ends; the destructor closes them but never waits: callers
// wait (or kill_and_reap) themselves.
class Child {
public:
    Child() = default;
    Child(pid_t pid, int out_fd, int err_fd) : pid_(pid), out_(out_fd), err_(err_fd) {}
    Child(pid_t pid, int out_fd, int err_fd, bool group, std::chrono::milliseconds timeout, std::size_t max_bytes,
          std::string program)
        : pid_(pid), out_(out_fd), err_(err_fd), group_(group), timeout_(timeout), max_bytes_(max_bytes),
          program_(std::move(program)) {}
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    pid_t pid() const { return pid_; }
    bool group() const { return group_; }
    std::chrono::milliseconds timeout() const { return timeout_; }
    std::size_t max_bytes() const { return max_bytes_; }
    // The path it was started from.
    const std::string& program() const { return program_; }
    int out_fd() const { return out_; }
    int err_fd() const { return err_; }
    // Hands the descriptor over to the caller, who then closes it.
    int take_out();
    int take_err();
    void close_out();
    void close_err();

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    bool group_ = false;
    std::chrono::milliseconds timeout_{0};
    std::size_t max_bytes_ = 0;
    std::string program_;
};

// Starts `exe` with `args` (argv[0] is `exe`). The error is the system's reason, or STOPPED when
// this thread's StopScope has been asked to stop: nothing starts after a stop.
std::expected<Child, std::string> spawn(const std::string& exe, const std::vector<std::string>& args,
                                        const Options& options = {});

// How long a detached launch waits for the program's exit status.
inline constexpr std::chrono::milliseconds LAUNCH_BOUND{1500};
// The bound a detached launch takes when its caller gives none: LAUNCH_BOUND, unless a
// LaunchBoundOverride is alive.
std::chrono::milliseconds launch_bound();
// While alive, launch_bound() is this: a test whose launcher fails as it starts learns so however
// busy the machine is.
class LaunchBoundOverride {
public:
    explicit LaunchBoundOverride(std::chrono::milliseconds bound);
    ~LaunchBoundOverride();
    LaunchBoundOverride(const LaunchBoundOverride&) = delete;
    LaunchBoundOverride& operator=(const LaunchBoundOverride&) = delete;

private:
    std::chrono::milliseconds previous_;
};

// Starts a program that runs on by itself (found on PATH when the name has no slash), its
// streams on the null device, in a session of its own, and waits up to `bound` for its exit
// status: one that exits non-zero or is ended by a signal within it has failed, and the error
// says so ("open exited with status 1"); one that exits 0 or still runs has started, and is reaped
// whenever it ends. Blocks up to the bound (less when the thread's StopScope asks to stop): call
// it from a worker thread.
std::expected<void, std::string> start_detached(const std::string& exe, const std::vector<std::string>& args,
                                                std::chrono::milliseconds bound = launch_bound());
// How a program's failed wait status reads, by the program's file name: "du exited with status
// 3", "du was ended by signal 9".
std::string exit_failure(std::string_view program, int wait_status);

// Waits for the child; the exit status, or -1 when a signal ended it. The error is the reason.
std::expected<int, std::string> wait(pid_t pid);

// Sends SIGKILL and reaps the child.
void kill_and_reap(pid_t pid);

// For a child started with new_group: sends SIGKILL to its whole group, then reaps the child.
void kill_group_and_reap(pid_t pid);

// Kills every child spawn started that is not reaped yet, with its group when it leads one: the
// last resort of a process that must end now without its usual clean-up.
void kill_all_children();

// Reads one descriptor to its end.
std::expected<std::string, std::error_code> read_to_end(int fd);

struct RawOutput {
    std::string out;  // bytes as written
    std::string err;
    int code = 0;     // -1 when ended by a signal
    int signal = 0;   // the signal that ended the child, else 0
};

// Gets standard output's bytes as they arrive; false closes that pipe, and what the child writes
// to it afterwards is lost.
using OutSink = std::function<bool(std::string_view bytes)>;

// Reads both pipes at once until the child has exited and what it left in them is read, then
// reaps it. A child that leads its own group has that group ended once it has exited, before it
// is reaped: a process it started is neither waited for nor left running. With
// `on_out`, standard output goes there instead of into the result; when it throws, the child is
// killed and reaped and the exception passes on. A child past its timeout or its byte bound, or one
// whose thread's StopScope asks to stop, is killed and reaped: the error is then timed_out(...),
// too_much(...) or STOPPED.
std::expected<RawOutput, std::string> collect(Child& child, const OutSink& on_out = {});

// spawn + collect.
std::expected<RawOutput, std::string> run(const std::string& exe, const std::vector<std::string>& args,
                                          const Options& options = {});

struct Output {
    std::string out;  // bytes as written: a path read from it is the path the tool meant
    std::string err;  // lossily decoded UTF-8, as it is only ever shown
    int code = 0;
};

// For the system readers: runs a tool, keeping standard output's bytes and decoding standard
// error lossily; no value when the tool cannot be started or waited for. What is shown of the
// output is decoded where it is shown.
std::expected<Output, std::string> run_text(const std::string& exe, const std::vector<std::string>& args,
                                            const Options& options = {});

// The system's text for an errno value.
std::string reason(int errnum);

// Opens a pipe with both ends close-on-exec; errno tells why not.
bool open_pipe(int fds[2]);

}  // namespace tovel::proc
