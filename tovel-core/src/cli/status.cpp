#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "tovel/cli.hpp"
#include "tovel/model/json.hpp"
#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/threads.hpp"
#include "tovel/utf8.hpp"

namespace fs = std::filesystem;

namespace tovel::cli {
namespace {

// What the owner and both readers share.
struct Shared {
    std::mutex m;
    std::condition_variable cv;
    std::deque<StatusMessage> queue;
    std::string last_error;
    bool stderr_done = false;
    bool receiver_gone = false;
};

std::mutex HOOK_LOCK;
std::string FAIL_NEXT_READER;

std::thread start_reader(const char* name, std::function<void()> body) {
    {
        std::lock_guard lock(HOOK_LOCK);
        if (FAIL_NEXT_READER == name) {
            FAIL_NEXT_READER.clear();
            throw std::system_error(EAGAIN, std::generic_category());
        }
    }
    return std::thread([name, body = std::move(body)] {
        threads::set_name(name);
        body();
    });
}

constexpr ssize_t STOPPED = -2;

// Reads what the stream has; 0 at its end, -1 on a read error, STOPPED when the owner went away.
ssize_t read_some(int fd, int stop_fd, char* buf, std::size_t size) {
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (fds[1].revents) return STOPPED;
        if (!fds[0].revents) continue;
        const ssize_t n = ::read(fd, buf, size);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

bool is_blank(std::string_view s) { return text::trim(s).empty(); }

// Waits `wait`; false when the owner went away meanwhile.
bool rest(int stop_fd, ReadPace::Clock::duration wait) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    if (ms <= 0) return true;
    pollfd stop{stop_fd, POLLIN, 0};
    int r;
    while ((r = ::poll(&stop, 1, int(ms))) < 0 && errno == EINTR) {
    }
    return r == 0;
}

void read_stderr(int fd, int stop_fd, Shared& shared) {
    // Only the last words count: a helper that writes without end must cost neither memory nor
    // much time. It is read in large pieces, and of each only the end that can hold them is kept.
    constexpr std::size_t KEEP = 16 * 1024;
    std::vector<char> buf(1024 * 1024);
#ifdef F_SETPIPE_SZ
    (void)::fcntl(fd, F_SETPIPE_SZ, int(buf.size()));  // fewer, larger reads where the system allows
#endif
    std::string data;
    bool cut = false;  // the kept text starts inside a line
    ReadPace pace(STATUS_BYTES_PER_SECOND);
    ssize_t n;
    while ((n = read_some(fd, stop_fd, buf.data(), buf.size())) > 0) {
        const std::string_view piece(buf.data(), static_cast<std::size_t>(n));
        if (!rest(stop_fd, pace.took(piece.size(), ReadPace::Clock::now()))) break;
        if (piece.size() >= KEEP) {
            data.assign(piece.substr(piece.size() - KEEP));
            cut = true;
        } else {
            data.append(piece);
            if (data.size() > 2 * KEEP) {
                data.erase(0, data.size() - KEEP);
                cut = true;
            }
        }
    }
    // A line cut at its start may also be cut inside a character: only whole lines are read.
    if (cut) {
        const auto nl = data.find('\n');
        data.erase(0, nl == std::string::npos ? data.size() : nl + 1);
    }
    ::close(fd);
    std::string last;
    if (n == 0 && utf8::is_valid(data)) {
        for (const auto line : text::lines(data))
            if (!is_blank(line)) last = line;
    }
    std::lock_guard lock(shared.m);
    shared.last_error = std::move(last);
    shared.stderr_done = true;
    shared.cv.notify_all();
}

void read_stdout(int fd, int stop_fd, Shared& shared) {
    enum class Next { More, EndOfStream, Gone };
    const auto take = [&](std::string_view line) {
        // Length first: a cut line may end inside a character.
        const bool too_long = line.size() > MAX_STATUS_LINE;
        if (!too_long && !utf8::is_valid(line)) return Next::EndOfStream;
        if (!too_long && is_blank(line)) return Next::More;
        std::optional<StatusMessage> message;
        if (too_long) {
            message = StatusMessage(std::string("bad status sample: line longer than ") +
                                    std::to_string(MAX_STATUS_LINE) + " bytes");
        } else {
            // The one decoder: a member given more than once stays visible to every reader of the sample.
            auto value = model::de::parse(line);
            message = value ? StatusMessage(std::move(*value)) : StatusMessage(std::string("bad status sample: ") + value.error());
        }
        std::lock_guard lock(shared.m);
        if (shared.receiver_gone) return Next::Gone;
        queue_message(shared.queue, std::move(*message), true);
        return Next::More;
    };

    Next next = Next::More;
    const auto handle = [&](std::string_view line) {
        next = take(line);
        return next == Next::More;
    };
    // One byte over the bound marks a line as too long; the rest of it is never kept.
    text::LineBuffer lines(MAX_STATUS_LINE + 1);
    ReadPace pace(STATUS_BYTES_PER_SECOND);
    char buf[8192];
    for (;;) {
        const ssize_t n = read_some(fd, stop_fd, buf, sizeof buf);
        if (n == STOPPED) next = Next::Gone;
        if (n <= 0 || !lines.feed({buf, static_cast<std::size_t>(n)}, handle)) break;
        if (!rest(stop_fd, pace.took(std::size_t(n), ReadPace::Clock::now()))) {
            next = Next::Gone;
            break;
        }
    }
    if (next == Next::More) lines.finish(handle);
    ::close(fd);
    if (next == Next::Gone) return;

    // Give the standard-error reader a moment to store the helper's last words.
    std::unique_lock lock(shared.m);
    shared.cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return shared.stderr_done || shared.receiver_gone; });
    if (shared.receiver_gone) return;
    queue_message(shared.queue, shared.last_error.empty() ? std::string("the status collector stopped") : shared.last_error,
            false);
}

}  // namespace

ReadPace::Clock::duration ReadPace::took(std::size_t bytes, Clock::time_point now) {
    constexpr Clock::duration SECOND = std::chrono::seconds(1);
    if (!since_ || now - *since_ >= SECOND) {
        since_ = now;
        used_ = 0;
    }
    used_ += bytes;
    if (used_ < per_second_) return Clock::duration::zero();
    // Past the pace: the next second starts once this one is over.
    const Clock::duration wait = *since_ + SECOND * (used_ / per_second_) - now;
    since_ = now + wait;
    used_ = 0;
    return wait;
}

struct StatusWatch::State {
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    pid_t pid = -1;
    int stop_r = -1;
    int stop_w = -1;  // closing it wakes both readers
    std::thread err_reader;
    std::thread out_reader;

    ~State() {
        {
            std::lock_guard lock(shared->m);
            shared->receiver_gone = true;
            shared->cv.notify_all();
        }
        proc::kill_group_and_reap(pid);
        if (stop_w >= 0) ::close(stop_w);
        if (err_reader.joinable()) err_reader.join();
        if (out_reader.joinable()) out_reader.join();
        if (stop_r >= 0) ::close(stop_r);
    }
};

StatusWatch::StatusWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}
StatusWatch::StatusWatch(StatusWatch&&) noexcept = default;
StatusWatch& StatusWatch::operator=(StatusWatch&&) noexcept = default;
StatusWatch::~StatusWatch() = default;

std::optional<StatusMessage> StatusWatch::latest() {
    if (!state_) return std::nullopt;
    std::lock_guard lock(state_->shared->m);
    return take_latest(state_->shared->queue);
}

void queue_message(std::deque<StatusMessage>& queue, StatusMessage message, bool may_drop) {
    const bool is_sample = std::holds_alternative<model::Json>(message);
    if (is_sample && !queue.empty() && std::holds_alternative<model::Json>(queue.back())) {
        queue.back() = std::move(message);
        return;
    }
    if (may_drop && queue.size() >= MAX_QUEUED_MESSAGES) return;
    queue.push_back(std::move(message));
}

std::optional<StatusMessage> take_latest(std::deque<StatusMessage>& queue) {
    std::optional<StatusMessage> taken;
    while (!queue.empty()) {
        StatusMessage message = std::move(queue.front());
        queue.pop_front();
        const bool text = std::holds_alternative<std::string>(message);
        taken = std::move(message);
        if (text) break;
    }
    return taken;
}

Result<StatusWatch> TovelCli::status_watch(const std::string& interval) const {
    const fs::path helper = root / "bin" / "status-go";
    struct stat st {};
    if (::stat(helper.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::unexpected(error::TovelError::NotFound{
            display_path(helper) + " (Tovel's status helper is missing from this build; run scripts/build-tovel-helpers.sh)"});

    proc::Options options;
    options.input = proc::Input::Null;
    options.new_group = true;  // so that dropping the watch also ends what the helper started
    auto child = proc::spawn(helper.native(), {"--watch", "--interval", interval}, options);
    if (!child) return std::unexpected(error::TovelError::Spawn{display_path(helper) + ": " + child.error()});

    // From here on the state's destructor kills and reaps the helper on every way out.
    auto state = std::make_unique<StatusWatch::State>();
    state->pid = child->pid();
    int stop[2];
    if (!proc::open_pipe(stop)) return std::unexpected(error::TovelError::Spawn{proc::reason(errno)});
    state->stop_r = stop[0];
    state->stop_w = stop[1];

    const int out_fd = child->out_fd();
    const int err_fd = child->err_fd();
    const int stop_r = state->stop_r;
    try {
        state->err_reader = start_reader("status-watch-stderr", [err_fd, stop_r, s = state->shared] {
            read_stderr(err_fd, stop_r, *s);
        });
        (void)child->take_err();
        state->out_reader = start_reader("status-watch", [out_fd, stop_r, s = state->shared] {
            read_stdout(out_fd, stop_r, *s);
        });
        (void)child->take_out();
    } catch (const std::system_error& e) {
        return std::unexpected(error::TovelError::Spawn{e.code().message()});
    }
    return StatusWatch(std::move(state));
}

namespace testing {
void fail_next_status_reader(std::string_view thread_name) {
    std::lock_guard lock(HOOK_LOCK);
    FAIL_NEXT_READER = std::string(thread_name);
}
}  // namespace testing

}  // namespace tovel::cli
