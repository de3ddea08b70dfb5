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
    // The other property lists that carry its label in its launchd domain. launchctl cannot tell
    // their services apart, so it is asked nothing about this label: Remove moves the file alone.
    std::vector<std::filesystem::path> same_label;
    // Where the property list leads when it is a symbolic link (read only for a shared label, where
    // it tells the rows apart).
    std::optional<std::filesystem::path> link_to;
    // Set when its property list's Label could not be read: it is listed under its file's name,
    // which launchd may know as another service's label, so launchctl is asked nothing about it
    // (LABEL_UNREAD): Remove moves the file alone.
    std::optional<std::string> label_unread;

    // Whether launchctl may be asked about it by its label: its file carries that label, and no
    // other file in its domain does.
    bool askable() const { return !label_unread && same_label.empty(); }
    // Why it may not, its file and the others named from `home`; none when it may.
    std::optional<std::string> unasked(const std::filesystem::path& home) const;

    // True when the program it runs is gone. Reads the file system on every call.
    bool broken() const;
    // A display name for its maker, from the label.
    std::string vendor() const;

    bool operator==(const Service&) const = default;
};

// Why a property list whose Label cannot be read is never named to launchctl.
inline constexpr std::string_view LABEL_UNREAD =
    "its file's Label could not be read, so launchctl is not asked about the name it is listed under";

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
// id and status, tab-parted. None when a row after the header does not begin in that form. A row
// that does but whose label could be read more than one way (a fourth column, a carriage return
// at its end) names nothing and goes to `doubtful` when given.
std::optional<std::set<std::string>> parse_running(std::string_view text, std::vector<std::string>* doubtful = nullptr);
// Labels marked disabled in "launchctl print-disabled" output: each the exact bytes between a
// line's opening quote and its closing `" => disabled` (or `=> true`). A line in none of the
// report's forms (an entry, a heading, a closing brace, a blank) names nothing and goes to
// `doubtful` when given: unquoted, single-quoted, with a space or a carriage return after its
// state, or with two readings.
std::set<std::string> parse_disabled(std::string_view text, std::vector<std::string>* doubtful = nullptr);

// A line of a launchctl report in no form it is read in, and what that leaves unknown.
struct Doubt {
    std::string line;
    std::string why;  // "a line of launchctl list in no known form may name it"
    bool operator==(const Doubt&) const = default;
};

// True when a report's line may name the label: it holds it (compared as the system compares
// labels), or the label spans lines.
bool may_name(std::string_view line, std::string_view label);

// The labels a launchctl report names. A report that exited non-zero names none, not even those
// it printed: whether a label is in it is then not known, and `failed` says why. A label that a
// line in no known form may name is not known either way, whatever the other lines say.
struct Labels {
    std::set<std::string> names;
    std::optional<std::string> failed;  // "launchctl list exited with status 1"
    std::vector<Doubt> doubtful;

    bool has(const std::string& label) const { return names.contains(label) && !doubt(label); }
    // Why it is not known whether the label is named: none when a sound report named it, or
    // when every report was sound and no doubtful line may name it.
    std::optional<std::string> unknown(const std::string& label) const {
        if (auto why = doubt(label)) return why;
        return names.contains(label) ? std::nullopt : failed;
    }
    // Why a doubtful line may name the label, if one may.
    std::optional<std::string> doubt(const std::string& label) const;
    // Either report's names; not known where either failed or doubts.
    void merge(Labels other);
    bool operator==(const Labels&) const = default;
};

// The labels "launchctl list" shows with a process id. A launchctl that cannot be started names
// none, and nothing is unknown. A report that failed is noted in `unread` when given.
Labels running_labels(files::Unreads* unread = nullptr);
// The labels "launchctl print-disabled <domain>" marks disabled, the same way.
Labels disabled_labels(const std::string& domain, files::Unreads* unread = nullptr);

// A property list as launchd meets it: whether its service lives in the system domain (a
// daemon) or the user's (an agent, the user's or all users'), its label and its file.
struct Carrier {
    bool system = false;
    std::string label;
    std::filesystem::path plist;
};
// For each property list, the others that carry its label in its domain, labels compared as the
// system compares them. A list whose Label could not be read carries none: give it an empty label.
std::vector<std::vector<std::filesystem::path>> same_labels(const std::vector<Carrier>& lists);
// Where a property list leads when it is a symbolic link; none when it is not one.
std::optional<std::filesystem::path> link_of(const std::filesystem::path& plist);
// Why launchctl is asked nothing about a label another property list carries too, naming this
// file (and where it leads) and the others from the home folder.
std::string same_label_reason(const std::filesystem::path& plist, const std::optional<std::filesystem::path>& link_to,
                              const std::vector<std::filesystem::path>& others, const std::filesystem::path& home);

// The shell command line that carries out `action` on `service`. For Remove, the Trash name is
// one not taken yet. Every label and path in it is one shell word standing for its exact bytes
// (shell_quote_text); none when one of them cannot be carried. Of a service launchctl may not be
// asked about (askable: its label unread, or another property list carries it), Remove is the
// move alone and the others are none.
std::optional<std::string> script(const Service& service, Action action, std::string_view uid, const std::filesystem::path& home);

// Why a change that needs an administrator was not made where the prompt cannot be opened.
inline constexpr std::string_view NO_ADMIN_PROMPT =
    "The administrator prompt isn't available on this system, so nothing was changed.";

// Carries out the action: the user's own agents directly, one command at a time, the rest
// behind the administrator prompt. launchctl is asked nothing about a service that is not
// askable (its label unread, or another property list carries it): Remove then moves the file
// alone, and the other actions change nothing and say why. The error is one line for the user; after a stop of the
// worker's StopScope it says which commands ran, which was cut and which never started.
std::expected<void, std::string> apply(const Service& service, Action action, const std::filesystem::path& home);

// The AppleScript that runs a command line with administrator privileges.
std::string admin_script(std::string_view command_line);

}  // namespace tovel::launchd
