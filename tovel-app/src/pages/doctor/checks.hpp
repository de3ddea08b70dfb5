#pragma once
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/ops/df.hpp"

// The Doctor's health checks of the Mac's setup. Each verdict is a pure function over what its
// probe printed; run_checks() runs the probes side by side, each within its own bound, and blocks
// until they have answered or their bound has passed, so it belongs on a background task.
namespace tovel::views::doctor {

// Unfinished: no verdict at all; the check's probe did not answer within its bound.
enum class Status { Good, Warning, Problem, Info, Unfinished };

// What a fix link does: open a System Settings pane, or run one Tovel command in Terminal.
struct Fix {
    enum class Kind { Url, Cli };
    Kind kind;
    std::string target;

    bool operator==(const Fix&) const = default;
};

struct Check {
    std::string name;
    Status status;
    std::string detail;
    std::optional<std::pair<std::string, Fix>> fix;  // the link's label and its action

    bool operator==(const Check&) const = default;
};

inline constexpr std::string_view FULL_DISK_ACCESS_URL =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";
inline constexpr std::string_view FILEVAULT_URL = "x-apple.systempreferences:com.apple.preference.security?FileVault";
inline constexpr std::string_view FIREWALL_URL =
    "x-apple.systempreferences:com.apple.Network-Settings.extension?Firewall";

// What a probe's command gave: whether it exited with 0, and its reply, the standard output
// trimmed (the system's reason, untrimmed, when it could not start). What it wrote on its error
// stream is no reply: a status line there is never read as one, and only says why a run failed.
// A probe that could not start, failed or did not finish carries why; one that exited on its
// own, its exit status.
struct Probe {
    bool ok = false;
    std::string text;
    bool started = false;
    std::optional<std::string> failed;
    std::optional<int> exit_code;
};

// How long one probe may run before it is ended and its row says it did not finish.
inline constexpr std::chrono::milliseconds PROBE_BOUND{8000};

// The row of a check whose probe started but gave nothing to judge: it failed, or its reply
// could not be read. Never a verdict on the Mac.
Check unread_check(std::string_view name, std::string_view why);

// Runs the program with its arguments and waits (within the thread's deadline, if any).
Probe sh(std::string_view program, const std::vector<std::string>& args);

// The text up to the first line feed (a carriage return before it dropped); "Unknown" for an
// empty text.
std::string first_line(std::string_view text);

// One of the Full Disk Access folders as found: present at all, and listable.
struct FolderState {
    bool exists = false;
    bool listable = false;

    bool operator==(const FolderState&) const = default;
};

// The verdicts, in the order the checks run. No value: the reply could not be read (run_checks
// says so on the check's row). The security checks read the reply's first line, its status line,
// in its exact form: Good only for the one that says the feature is on.
Check tovel_verdict(const std::expected<std::pair<std::string, std::string>, std::string>& version_and_root);
Check full_disk_access_verdict(const std::vector<FolderState>& folders);
Check disk_verdict(const std::expected<ops::Volume, std::string>& df);
std::optional<Check> memory_verdict(std::string_view memory_pressure_text);
// None, as for a reply that cannot be read, for a boot time after `now` or before 2001.
std::optional<Check> uptime_verdict(std::string_view boottime_text, std::uint64_t now);
std::optional<Check> sip_verdict(std::string_view text);
std::optional<Check> filevault_verdict(std::string_view text);
std::optional<Check> firewall_verdict(std::string_view text);
std::optional<Check> gatekeeper_verdict(std::string_view text);
// The sudo_local file's text; no value when it is missing or unreadable.
Check touch_id_verdict(const std::optional<std::string>& sudo_local);
Check command_line_tools_verdict(const Probe& probe);
Check homebrew_verdict(const std::optional<std::string>& brew);
std::optional<Check> trash_verdict(std::string_view du_text);

// How a folder of the home looks to this process.
FolderState folder_state(const std::string& path);

// The row of a check whose probe did not answer within its bound: no verdict, only that.
Check unfinished_check(std::string_view name, std::chrono::milliseconds bound);

// Every check, in order, 13 rows; a probe that cannot be run or fails is said on its row, and one
// that has not answered within `probe_bound` is an unfinished row, whatever the others did. The
// probes run side by side as the kit's background work; what a probe started is ended once it has
// answered, or at the bound (waited for up to kit::STOP_WAIT past it). Never fails.
std::vector<Check> run_checks(std::chrono::milliseconds probe_bound = PROBE_BOUND);

}  // namespace tovel::views::doctor
