#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "tovel/error.hpp"
#include "tovel/files.hpp"
#include "tovel/model/records.hpp"
#include "tovel/ops/apps.hpp"
#include "tovel/ops/replies.hpp"

namespace tovel::cli {

// One finished tool run. Both streams are the bytes the tool wrote, so a path read from them is
// the path it meant; what is shown of them is decoded where it is shown.
struct CommandOutput {
    std::string stdout_;
    std::string stderr_;
    std::int32_t code = 0;  // -1 when the tool was ended by a signal
};

template <class T> using Result = std::expected<T, error::TovelError>;

class StatusWatch;

// The located Tovel tool: its root folder holds "tov"; the status helper is "bin/status-go".
class TovelCli {
public:
    std::filesystem::path root;

    static Result<TovelCli> discover();

    Result<CommandOutput> run(const std::vector<std::string>& args) const;
    Result<CommandOutput> run_os(const std::vector<std::string>& args) const;
    // Hands each line of standard output (without its end) to on_line while the tool runs.
    Result<CommandOutput> run_streaming(const std::vector<std::string>& args,
                                        const std::function<void(const std::string&)>& on_line) const;

    std::filesystem::path executable() const { return root / "tov"; }

    // -- JSON replies (history, application list) --
    // "history --json": needs exit status 0; leading byte-order marks are skipped.
    Result<model::HistoryReport> history() const;
    // "uninstall --list": needs exit status 0; the array is cut out of the surrounding text.
    Result<std::vector<ops::InstalledApp>> installed_apps() const;

    // -- text replies (version, uninstall plan, optimize, purge, clean list path) --
    // A run that exits non-zero is a failure (Failed, with what it said); the purge dry run alone
    // keeps what it listed beside its failure.

    // The version from the "Tovel version " line, else the first line of the reply.
    Result<std::string> version() const;
    // The uninstall dry run of one application (the name is passed as one argument); `home`
    // joins the "~" of the file paths the tool prints, to judge them.
    Result<ops::UninstallPlan> uninstall_plan(const std::string& name, const std::filesystem::path& home) const;
    // The optimisation preview; a run that failed, or a reply that is no report, is a failure.
    Result<ops::OptimizeReport> optimize_preview() const;
    // The default purge folders listed in the purge command's help.
    Result<std::vector<std::string>> purge_default_paths() const;
    // The purge dry run; `home` expands the item paths the tool prints.
    Result<ops::PurgeReport> purge(const std::filesystem::path& home) const;
    // Where the clean dry run writes its list: <home>/.config/tovel/clean-list.txt, the home being
    // the one given, else HOME when set and not empty, else ".". The file is not looked at.
    static std::filesystem::path clean_list_path(const std::optional<std::filesystem::path>& home = std::nullopt);

    // -- status stream --

    // Starts "bin/status-go --watch --interval <interval>" and the two threads that read it.
    Result<StatusWatch> status_watch(const std::string& interval) const;
};

// One message of the status stream: a decoded sample, or a text (a bad line's error, or why the
// stream stopped).
using StatusMessage = std::variant<nlohmann::ordered_json, std::string>;

// A sample is a few kilobytes; a longer line is not kept nor read, only reported as a bad line,
// so that a runaway helper costs no memory.
inline constexpr std::size_t MAX_STATUS_LINE = 256 * 1024;

// What each of the helper's streams is read at, at most: a sample every second or two and last
// words of a line or two are far below it, so a helper that writes without end waits on its full
// pipe instead of costing the app a core on what it throws away.
inline constexpr std::size_t STATUS_BYTES_PER_SECOND = 1024 * 1024;

// Paces a reader to a number of bytes a second.
class ReadPace {
public:
    using Clock = std::chrono::steady_clock;
    explicit ReadPace(std::size_t per_second) : per_second_(per_second) {}
    // Counts `bytes` read at `now`; how long to wait before reading again (zero within the pace).
    Clock::duration took(std::size_t bytes, Clock::time_point now);

private:
    std::size_t per_second_;
    std::size_t used_ = 0;
    std::optional<Clock::time_point> since_;
};

// A running status helper. Dropping it kills and reaps the helper (with anything it started) and
// ends its readers before returning.
class StatusWatch {
public:
    StatusWatch(StatusWatch&&) noexcept;
    StatusWatch& operator=(StatusWatch&&) noexcept;
    ~StatusWatch();

    // The newest sample since the last call, or the first text waiting; never blocks.
    std::optional<StatusMessage> latest();

private:
    friend class TovelCli;
    struct State;
    explicit StatusWatch(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// What latest() takes from its queue: samples until the first text; a text is returned at once
// (dropping the samples before it, keeping what follows), else the last sample.
std::optional<StatusMessage> take_latest(std::deque<StatusMessage>& queue);

// How the readers queue a message for latest(), so that the queue stays small however fast the
// helper writes: a sample behind a sample replaces it (latest() would drop the older one anyway),
// and a message that `may_drop` (a bad line's) is dropped once this many wait.
inline constexpr std::size_t MAX_QUEUED_MESSAGES = 32;
void queue_message(std::deque<StatusMessage>& queue, StatusMessage message, bool may_drop);

namespace testing {
// Makes the next status_watch fail to start the reader thread of that name.
void fail_next_status_reader(std::string_view thread_name);
}  // namespace testing

// A failure for a run that exited non-zero, with what it said (its standard error, else its
// output, trimmed, at most MAX_FAILURE_BYTES of it); nothing for one that succeeded.
inline constexpr std::size_t MAX_FAILURE_BYTES = 4096;
Result<void> require_success(const CommandOutput& output);

// What discovery looks at; discover() fills it from the process. Empty optionals are places that
// could not be learnt.
struct DiscoveryInputs {
    std::optional<std::string> env_root;  // TOVEL_GUI_CLI_ROOT, when set
    std::optional<std::filesystem::path> executable;
    std::optional<std::filesystem::path> working_folder;
    std::filesystem::path build_folder;
};
Result<TovelCli> discover_in(const DiscoveryInputs& inputs);

// The first "vendor/tovel" holding the tool in `start` or one of its ancestors.
std::optional<std::filesystem::path> find_upwards(const std::filesystem::path& start);

std::filesystem::path lexical_normalize(const std::filesystem::path& path);

using files::display_path;

// The folder the library's sources were built from (development builds find the stand-in there).
std::filesystem::path build_folder();

}  // namespace tovel::cli
