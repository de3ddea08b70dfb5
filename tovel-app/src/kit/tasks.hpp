#pragma once
#include <chrono>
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
#include <vector>

#include "tovel/cli.hpp"
#include "tovel/error.hpp"
#include "kit/view.hpp"

// What background work hands back, and the helpers the jobs of kit/job.hpp share.
namespace tovel::views::kit {

// What a job produces: its value, or a finished sentence for the user.
template <class T> using TaskResult = std::expected<T, std::string>;

inline constexpr std::string_view PANICKED = "the background task panicked";
inline constexpr std::string_view THREAD_NAME = "tovel-cli-worker";
// How long leaving waits for a stopped worker to end before letting it finish on its own.
inline constexpr std::chrono::milliseconds STOP_WAIT{3000};

namespace detail {

void name_worker_thread();
std::string thread_start_failure(const std::system_error& e);

// How one step of side_by_side ended: within the bound, or not; or why it never started.
struct StepEnd {
    bool answered = false;
    std::optional<std::string> not_started;
};
// side_by_side over steps that keep their own answers.
std::vector<StepEnd> side_by_side(std::vector<std::function<void()>> steps, std::chrono::milliseconds bound);

}  // namespace detail

// Runs the steps side by side, each on a worker of its own, and waits until every one has
// answered, `bound` has passed, or the calling worker is stopped. Every tool a step runs is ended
// at the bound or the stop, so a step that waits on one ends with it; what is still running then
// is waited for a while (STOP_WAIT) and otherwise left to end on its own. Each step's answer, in
// order: its value when it came within the bound, the sentence when it panicked or could not
// start, none when it did not answer in time.
template <class T>
std::vector<std::optional<TaskResult<T>>> side_by_side(std::vector<std::function<T()>> steps,
                                                       std::chrono::milliseconds bound) {
    // Shared with the workers: one that answers late still has its place to write to.
    auto answers = std::make_shared<std::vector<std::optional<TaskResult<T>>>>(steps.size());
    std::vector<std::function<void()>> kept;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        kept.push_back([answers, i, step = std::move(steps[i])] {
            try {
                (*answers)[i] = TaskResult<T>(step());
            } catch (...) {
                (*answers)[i] = TaskResult<T>(std::unexpected(std::string(PANICKED)));
            }
        });
    }
    const auto ends = detail::side_by_side(std::move(kept), bound);
    std::vector<std::optional<TaskResult<T>>> out(ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i) {
        if (ends[i].answered) out[i] = std::move((*answers)[i]);
        else if (ends[i].not_started) out[i] = TaskResult<T>(std::unexpected(*ends[i].not_started));
    }
    return out;
}

// Writes "tidyvane: tovel error: ..." with the technical text to standard error; returns the
// sentence for the user.
std::string report_tovel_error(const error::TovelError& e);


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
// The same for a size counted without part of what it measures: "at least 4.8 MB"; "--" when
// none of it could be counted.
std::string format_bytes(std::uint64_t bytes, bool partial);
// 1234567 -> "1,234,567".
std::string format_count(std::uint64_t n);
// Rounded to a whole number, a half going to the even neighbour: 12.5 -> "12", 13.5 -> "14".
std::string format_whole(double value);
// format_whole with a percent sign: 42.4 -> "42%".
std::string format_percent(double value);
// Keeps the start and the end of a text longer than n characters, joined by "…".
std::string middle_truncate(std::string_view text, std::size_t n);
// A file name as one line (text::visible).
std::string name_line(std::string_view name);
// A typed path, trimmed, with a leading "~" or "~/" read as the home folder (HOME, else "/").
// "~user" and "$HOME" stay as typed.
std::filesystem::path expand_tilde(std::string_view typed);
std::filesystem::path expand_tilde(std::string_view typed, const std::filesystem::path& home);

}  // namespace tovel::views::kit
