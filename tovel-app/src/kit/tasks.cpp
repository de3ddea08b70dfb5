#include "kit/tasks.hpp"

#include <condition_variable>
#include <cstdio>
#include <stop_token>

#include "tovel/ops/listed.hpp"
#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/threads.hpp"
#include "kit/actions.hpp"
#include "kit/figures.hpp"
#include "kit/progress.hpp"

namespace tovel::views::kit {
namespace detail {

void name_worker_thread() { threads::set_name(THREAD_NAME); }

std::string thread_start_failure(const std::system_error& e) {
    return "cannot start a background task: " + e.code().message();
}

namespace {

// What the steps of one run share with it. A step stuck in a call that cannot be ended (a folder
// on a mount that stopped answering) holds it past the run, so it is shared, not the run's own.
struct Board {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<StepEnd> ends;
    std::vector<char> gone;  // the step's worker has let go of everything it holds
    std::size_t running = 0;
    std::chrono::steady_clock::time_point deadline;
    bool judged = false;    // the run has taken its answers: a later one is dropped
    std::stop_source stop;  // ends whatever the steps still wait on
};

}  // namespace

std::vector<StepEnd> side_by_side(std::vector<std::function<void()>> steps, std::chrono::milliseconds bound) {
    using clock = std::chrono::steady_clock;
    auto board = std::make_shared<Board>();
    board->ends.resize(steps.size());
    board->gone.resize(steps.size());
    board->deadline = clock::now() + bound;
    std::vector<std::thread> workers(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        {
            std::lock_guard g(board->lock);
            ++board->running;
        }
        try {
            workers[i] = std::thread([board, i, bound, step = std::move(steps[i])]() mutable {
                name_worker_thread();
                {
                    const proc::StopScope stop(board->stop.get_token());
                    // A tool the step runs is ended at the bound, even if the run is late to end it.
                    const proc::DeadlineScope deadline(bound);
                    step();
                }
                step = nullptr;  // what the step captured goes on this thread
                std::lock_guard g(board->lock);
                // A tool ended at the bound answers at or past the deadline: it did not finish.
                if (!board->judged && clock::now() < board->deadline) board->ends[i].answered = true;
                board->gone[i] = true;
                --board->running;
                board->changed.notify_all();
            });
        } catch (const std::system_error& e) {
            std::lock_guard g(board->lock);
            board->ends[i].not_started = thread_start_failure(e);
            board->gone[i] = true;
            --board->running;
        }
    }

    {
        // The calling worker's stop (its page is gone) ends the run at once. Made and dropped
        // outside the lock, which the callback takes.
        const std::stop_callback forward(proc::current_stop(), [&board = *board] {
            std::lock_guard g(board.lock);
            board.stop.request_stop();
            board.changed.notify_all();
        });
        std::unique_lock g(board->lock);
        board->changed.wait_until(g, board->deadline,
                                  [&] { return board->running == 0 || board->stop.stop_requested(); });
    }
    std::unique_lock g(board->lock);
    board->judged = true;
    const std::vector<StepEnd> ends = board->ends;
    // Whatever the late steps still wait on is ended now; a call that cannot be ended is left to
    // return on its own.
    board->stop.request_stop();
    board->changed.wait_for(g, STOP_WAIT, [&] { return board->running == 0; });
    const std::vector<char> gone = board->gone;
    g.unlock();
    for (std::size_t i = 0; i < workers.size(); ++i) {
        if (!workers[i].joinable()) continue;
        if (gone[i]) workers[i].join();
        else workers[i].detach();
    }
    return ends;
}

}  // namespace detail

std::string report_tovel_error(const error::TovelError& e) {
    const std::string line = "tidyvane: tovel error: " + e.display() + "\n";
    std::fputs(line.c_str(), stderr);
    return e.user_message();
}

// The same rule as the progress panel's byte counts.
std::string format_bytes(std::uint64_t bytes) { return views::ui::format_bytes_short(bytes); }

std::string format_bytes(std::uint64_t bytes, bool partial) {
    // Nothing of it measured ("at least 0 B") is no figure at all.
    if (partial && bytes == 0) return std::string(NO_FIGURE);
    return partial ? "at least " + format_bytes(bytes) : format_bytes(bytes);
}

std::string format_count(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string format_whole(double value) {
    char out[64];
    std::snprintf(out, sizeof out, "%.0f", value);
    return out;
}

std::string format_percent(double value) { return format_whole(value) + "%"; }

namespace {

// Byte offsets of each character start (UTF-8 lead bytes), then the text's end.
std::vector<std::size_t> char_starts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    return starts;
}

}  // namespace

std::string middle_truncate(std::string_view text, std::size_t n) {
    const auto starts = char_starts(text);
    const std::size_t count = starts.size();
    if (count <= n) return std::string(text);
    const auto offset = [&](std::size_t ch) { return ch < count ? starts[ch] : text.size(); };
    if (n <= 3) return std::string(text.substr(0, offset(n)));
    const std::size_t tail = (n - 1) / 2;
    const std::size_t head = n - tail - 1;
    std::string out(text.substr(0, offset(head)));
    out += "\u2026";
    out += text.substr(offset(count - tail));
    return out;
}

std::string name_line(std::string_view name) { return text::visible(name); }

std::filesystem::path expand_tilde(std::string_view typed) { return expand_tilde(typed, views::kit::home_or_root()); }

std::filesystem::path expand_tilde(std::string_view typed, const std::filesystem::path& home) {
    return ops::join_home(text::trim(typed), home);
}

}  // namespace tovel::views::kit
