#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

#include "tovel/cli.hpp"
#include "tovel/error.hpp"
#include "kit/view.hpp"

// Background work for views: every blocking job runs on its own worker thread and hands exactly one
// result back, which the view takes from its tick (see views::kit::poll_loop).
namespace tovel::views::kit {

// What a job produces: its value, or a finished sentence for the user.
template <class T> using TaskResult = std::expected<T, std::string>;

inline constexpr std::string_view PANICKED = "the background task panicked";
inline constexpr std::string_view NO_RESULT =
    "the background task ended without a result (its worker thread stopped)";
inline constexpr std::string_view THREAD_NAME = "tovel-cli-worker";

// One poll's outcome.
template <class T> class TaskPoll {
public:
    struct Pending {};
    struct Ready {
        T value;
    };
    struct Failed {
        std::string message;
    };
    using Variant = std::variant<Pending, Ready, Failed>;

    TaskPoll(Variant v) : state(std::move(v)) {}

    bool pending() const { return std::holds_alternative<Pending>(state); }
    T* ready() {
        auto* r = std::get_if<Ready>(&state);
        return r ? &r->value : nullptr;
    }
    const std::string* failed() const {
        auto* f = std::get_if<Failed>(&state);
        return f ? &f->message : nullptr;
    }

    Variant state;
};

namespace detail {

template <class T> struct Channel {
    std::mutex lock;
    std::optional<TaskResult<T>> result;
    int senders = 0;
    bool receiver_alive = true;
};

void name_worker_thread();
std::string thread_start_failure(const std::system_error& e);

}  // namespace detail

// Writes "tidyvane: tovel error: ..." with the technical text to standard error; returns the
// sentence for the user.
std::string report_tovel_error(const error::TovelError& e);

// The sending end of a task's channel; the worker owns it.
template <class T> class TaskSender {
public:
    explicit TaskSender(std::shared_ptr<detail::Channel<T>> ch) : ch_(std::move(ch)) {
        std::lock_guard g(ch_->lock);
        ++ch_->senders;
    }
    TaskSender(TaskSender&& o) noexcept : ch_(std::move(o.ch_)) {}
    TaskSender(const TaskSender&) = delete;
    TaskSender& operator=(const TaskSender&) = delete;
    TaskSender& operator=(TaskSender&&) = delete;
    ~TaskSender() {
        if (!ch_) return;
        std::lock_guard g(ch_->lock);
        --ch_->senders;
    }

    // Stores the result unless the receiving end is gone; then it is dropped here.
    void send(TaskResult<T> r) {
        std::unique_lock g(ch_->lock);
        if (!ch_->receiver_alive || ch_->result) {
            g.unlock();
            return;  // r is destroyed on this thread
        }
        ch_->result = std::move(r);
    }

private:
    std::shared_ptr<detail::Channel<T>> ch_;
};

// The receiving end of one task; owned by the view that started it. Hands out the result once.
template <class T> class TaskHandle {
public:
    explicit TaskHandle(std::shared_ptr<detail::Channel<T>> ch) : ch_(std::move(ch)) {}
    TaskHandle(TaskHandle&& o) noexcept : ch_(std::move(o.ch_)), delivered_(o.delivered_) {}
    TaskHandle& operator=(TaskHandle&& o) noexcept {
        if (this != &o) {
            release();
            ch_ = std::move(o.ch_);
            delivered_ = o.delivered_;
        }
        return *this;
    }
    TaskHandle(const TaskHandle&) = delete;
    TaskHandle& operator=(const TaskHandle&) = delete;
    ~TaskHandle() { release(); }

    // Never blocks.
    TaskPoll<T> poll() {
        using P = TaskPoll<T>;
        if (delivered_ || !ch_) return P{typename P::Pending{}};
        std::unique_lock g(ch_->lock);
        if (ch_->result) {
            TaskResult<T> r = std::move(*ch_->result);
            ch_->result.reset();
            g.unlock();
            delivered_ = true;
            if (r) return P{typename P::Ready{std::move(*r)}};
            return P{typename P::Failed{std::move(r.error())}};
        }
        if (ch_->senders == 0) {
            delivered_ = true;
            return P{typename P::Failed{std::string(NO_RESULT)}};
        }
        return P{typename P::Pending{}};
    }

private:
    void release() {
        if (!ch_) return;
        std::lock_guard g(ch_->lock);
        ch_->receiver_alive = false;
        ch_->result.reset();
    }

    std::shared_ptr<detail::Channel<T>> ch_;
    bool delivered_ = false;
};

template <class T> std::pair<TaskSender<T>, TaskHandle<T>> task_channel() {
    auto ch = std::make_shared<detail::Channel<T>>();
    TaskSender<T> sender(ch);
    return {std::move(sender), TaskHandle<T>(std::move(ch))};
}

template <class R> struct task_value;
template <class T> struct task_value<std::expected<T, std::string>> {
    using type = T;
};
template <class Work> using task_value_t = typename task_value<std::invoke_result_t<Work&>>::type;

// Runs work (returning TaskResult<T>) once on a new detached thread named "tovel-cli-worker".
template <class Work> TaskHandle<task_value_t<Work>> spawn_task(Work work) {
    using T = task_value_t<Work>;
    auto ch = std::make_shared<detail::Channel<T>>();
    TaskSender<T> spare(ch);  // answers when the thread cannot start
    try {
        std::thread worker([sender = TaskSender<T>(ch), work = std::move(work)]() mutable {
            detail::name_worker_thread();
            TaskResult<T> r = [&]() -> TaskResult<T> {
                try {
                    return work();
                } catch (...) {
                    return std::unexpected(std::string(PANICKED));
                }
            }();
            sender.send(std::move(r));
        });
        worker.detach();
    } catch (const std::system_error& e) {
        spare.send(std::unexpected(detail::thread_start_failure(e)));
    }
    return TaskHandle<T>(std::move(ch));
}

// As above, and redraws the calling view so that it can show at once that work is under way.
template <class Work> TaskHandle<task_value_t<Work>> spawn_task(views::View& view, Work work) {
    auto handle = spawn_task(std::move(work));
    view.notify();
    return handle;
}

// Locates the Tovel tool and runs op(tool) -> cli::Result<V>; a failure goes to standard error as
// "tidyvane: tovel error: ..." and comes back as the user's sentence.
template <class Op> auto with_cli(Op&& op) {
    using R = std::invoke_result_t<Op&, const cli::TovelCli&>;
    using V = typename R::value_type;
    using T = std::conditional_t<std::is_void_v<V>, std::monostate, V>;
    auto tool = cli::TovelCli::discover();
    if (!tool) return TaskResult<T>(std::unexpected(report_tovel_error(tool.error())));
    R r = op(std::as_const(*tool));
    if (!r) return TaskResult<T>(std::unexpected(report_tovel_error(r.error())));
    if constexpr (std::is_void_v<V>) {
        return TaskResult<T>(std::monostate{});
    } else {
        return TaskResult<T>(std::move(*r));
    }
}

// "{} B" below 1024, else base-1024 units with one decimal below 100.
std::string format_bytes(std::uint64_t bytes);
// 1234567 -> "1,234,567".
std::string format_count(std::uint64_t n);
// Keeps the start and the end of a text longer than n characters, joined by "…".
std::string middle_truncate(std::string_view text, std::size_t n);
// A typed path, trimmed, with a leading "~" or "~/" read as the home folder (HOME, else "/").
// "~user" and "$HOME" stay as typed.
std::filesystem::path expand_tilde(std::string_view typed);
std::filesystem::path expand_tilde(std::string_view typed, const std::filesystem::path& home);

}  // namespace tovel::views::kit
