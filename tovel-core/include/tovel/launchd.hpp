#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/files.hpp"

// Launch agents and daemons other than Apple's: listing them with their state, and changing them.
// Everything blocks; pages call it from a worker thread.
namespace tovel::launchd {

// Where a service lives.
enum class Scope : std::uint8_t {
    UserAgent,     // ~/Library/LaunchAgents, domain gui/<uid>
    GlobalAgent,   // /Library/LaunchAgents, domain gui/<uid>; changes need an administrator
    SystemDaemon,  // /Library/LaunchDaemons, domain system; changes need an administrator
};

// What can be done to a service.
enum class Action : std::uint8_t { Stop, Start, Disable, Enable, Remove };

struct Service {
    std::string label;
    std::filesystem::path plist;
    std::optional<std::string> program;
    bool running = false;
    bool disabled = false;
    bool run_at_load = false;
    bool keep_alive = false;
    Scope scope = Scope::UserAgent;
    // Whether it runs is not known: a reply it is judged by failed (`running` is then false).
    // Why, as "launchctl list exited with status 1".
    std::optional<std::string> running_unknown;
    // Whether it is disabled is not known, the same way (`disabled` is then false).
    std::optional<std::string> disabled_unknown;
    // Why its property list is shown but never acted on: its path is not one to act on.
    std::optional<std::string> refused;

    // True when the program it runs is gone. Reads the file system on every call.
    bool broken() const;
    // A display name for its maker, from the label.
    std::string vendor() const;

    bool operator==(const Service&) const = default;
};

// The folder a scope's property lists live in.
std::filesystem::path folder_of(Scope scope, const std::filesystem::path& home);

// Every non-Apple service of the three folders, broken ones first, then by label. A folder that
// cannot be listed, or a tool that fails, is noted in `unread` when given.
std::vector<Service> load(const std::filesystem::path& home, files::Unreads* unread = nullptr);
// The same over the given folders, in order (the fixed folders are outside a test's reach).
std::vector<Service> load_from(std::span<const std::pair<Scope, std::filesystem::path>> folders,
                               files::Unreads* unread = nullptr);

// The user's numeric id, from the process itself.
std::string uid();

// One raw value of a property list through plutil; none when unreadable or empty.
std::optional<std::string> plist_value(const std::filesystem::path& path, std::string_view key);

// Labels with a process id in "launchctl list" output: each the exact bytes after a row's process
// id and status, tab-parted. None when a row after the header is not of that form.
std::optional<std::set<std::string>> parse_running(std::string_view text);
// Labels marked disabled in "launchctl print-disabled" output: each the exact bytes between a
// line's opening quote and its closing `" => disabled` (or `=> true`). Other lines say nothing.
std::set<std::string> parse_disabled(std::string_view text);

// The labels a launchctl report names. A report that exited non-zero names none, not even those
// it printed: whether a label is in it is then not known, and `failed` says why.
struct Labels {
    std::set<std::string> names;
    std::optional<std::string> failed;  // "launchctl list exited with status 1"

    bool has(const std::string& label) const { return names.contains(label); }
    // Why it is not known whether the label is named: none when a sound report named it, or
    // when every report was sound.
    std::optional<std::string> unknown(const std::string& label) const {
        return has(label) ? std::nullopt : failed;
    }
    // Either report's names; not known where either failed.
    void merge(Labels other);
    bool operator==(const Labels&) const = default;
};

// The labels "launchctl list" shows with a process id. A launchctl that cannot be started names
// none, and nothing is unknown. A report that failed is noted in `unread` when given.
Labels running_labels(files::Unreads* unread = nullptr);
// The labels "launchctl print-disabled <domain>" marks disabled, the same way.
Labels disabled_labels(const std::string& domain, files::Unreads* unread = nullptr);

// The shell command line that carries out `action` on `service`. For Remove, the Trash name is
// one not taken yet. Every label and path in it is one shell word standing for its exact bytes
// (shell_quote_text); none when one of them cannot be carried.
std::optional<std::string> script(const Service& service, Action action, std::string_view uid, const std::filesystem::path& home);

// Why a change that needs an administrator was not made where the prompt cannot be opened.
inline constexpr std::string_view NO_ADMIN_PROMPT =
    "The administrator prompt isn't available on this system, so nothing was changed.";

// Carries out the action: the user's own agents directly, one command at a time, the rest
// behind the administrator prompt. The error is one line for the user; after a stop of the
// worker's StopScope it says which commands ran, which was cut and which never started.
std::expected<void, std::string> apply(const Service& service, Action action, const std::filesystem::path& home);

// The AppleScript that runs a command line with administrator privileges.
std::string admin_script(std::string_view command_line);

}  // namespace tovel::launchd
