#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

// Homebrew: the installed formulae and casks (read-only scan) and the actions that change them.
namespace tovel::brew {

// One installed formula or cask.
struct Package {
    std::string name;
    bool cask = false;
    std::string version;
    std::string desc;
    bool on_request = true;
    std::optional<std::string> newer;
    bool removable = false;
    std::optional<std::uint64_t> size;
    bool size_partial = false;  // part of its folder could not be read: the size is "at least"

    bool operator==(const Package&) const = default;
};

// One scan of Homebrew.
struct Inventory {
    std::filesystem::path brew;
    std::vector<Package> packages;
    std::optional<std::string> cleanup;
    // Why the cleanup's dry run told nothing: it exited with a failure (`cleanup` is then none,
    // whatever it printed). What brew said first on its error stream, else its exit status.
    std::optional<std::string> cleanup_failed;
};

// The cleanup's dry run as the page names it where its figure could not be read.
inline constexpr std::string_view CLEANUP_DRY_RUN = "brew cleanup --dry-run --prune=all";

// Where brew's options end: every word after it is a name, one that begins with "-" too.
inline constexpr std::string_view END_OF_OPTIONS = "--";

// Where brew is looked for, in order. Each goes through tools::path, so tests can point one at a
// fake script.
inline constexpr std::array<std::string_view, 3> brew_paths = {
    "/opt/homebrew/bin/brew",
    "/usr/local/bin/brew",
    "/home/linuxbrew/.linuxbrew/bin/brew",
};

// The message of a scan on a Mac without Homebrew.
inline constexpr std::string_view NOT_INSTALLED = "Homebrew isn't installed on this Mac.";

// The two macOS places alone, in the same order: where the Apps page and the Doctor look.
inline constexpr std::span<const std::string_view> mac_brew_paths{brew_paths.data(), 2};

// The first brew that exists (links followed, any kind of entry) of the places, if any.
std::optional<std::filesystem::path> find_brew(std::span<const std::string_view> places = brew_paths);

// A whole scan: installed list, autoremove and cleanup dry runs, package folder sizes.
// Fails with a sentence for the user.
std::expected<Inventory, std::string> load();

// Runs one brew command and returns its standard output (also when it failed but wrote some).
std::expected<std::string, std::string> read(const std::filesystem::path& brew, const std::vector<std::string>& args);

// Parsers of brew's replies: pure functions over text.
std::expected<std::vector<Package>, std::string> parse_info(std::string_view json);
std::vector<std::string> parse_autoremove(std::string_view output);
std::optional<std::string> parse_cleanup(std::string_view output);
// The cleanup text read as a size ("1.2GB", "512 KB"): none when it is anything else or more
// than a disk holds, so that brew's text is shown only when it is a figure.
std::optional<std::uint64_t> cleanup_size(std::string_view text);
// Reads `du -sk` output into totals in bytes keyed by each path's last component.
std::unordered_map<std::string, std::uint64_t> parse_du_sizes(std::string_view output);

// Measures every entry of the given folders with a single du run: one map per folder, in the
// given order, keyed by entry name. A formula and a cask may share a name, so each folder keeps
// its own totals. Where du could not read all of an entry, its name goes into `unread` (one set
// per folder) when given.
std::vector<std::unordered_map<std::string, std::uint64_t>> dir_sizes(
    const std::vector<std::filesystem::path>& folders,
    std::vector<std::unordered_set<std::string>>* unread = nullptr);

// One package of Homebrew's "outdated" report; "?" for a version it does not give.
struct Outdated {
    std::string name;
    std::string installed;
    std::string current;
    bool cask = false;
    bool operator==(const Outdated&) const = default;
};

// The "outdated --json=v2" report: formulae, then casks, each in Homebrew's order. Text that is
// not JSON fails with "brew outdated: " and the parser's message.
std::expected<std::vector<Outdated>, std::string> parse_outdated(std::string_view json);
// Runs "outdated --json=v2" (its exit status is not examined) and reads the report. Blocks.
std::expected<std::vector<Outdated>, std::string> outdated(const std::filesystem::path& brew);

// Sorts packages by lower-cased name, keeping the order of equal names.
void sort_packages(std::vector<Package>& packages);

// What to do to the installed packages. Of a package only `name` and `cask` matter here.
struct Action {
    struct Upgrade { std::vector<Package> packages; };
    struct UpgradeAll {};
    struct Uninstall { std::vector<Package> packages; };
    struct Autoremove {};
    struct Cleanup {};
    using Variant = std::variant<Upgrade, UpgradeAll, Uninstall, Autoremove, Cleanup>;

    template <class T>
        requires std::is_constructible_v<Variant, T>
    Action(T v) : value(std::move(v)) {}

    Variant value;

    // The brew argument lists, in the order they run; package names after END_OF_OPTIONS.
    std::vector<std::vector<std::string>> commands() const;
    // One command line for Terminal, every word quoted; empty when there is nothing to run or
    // brew's path cannot be written as a shell word.
    std::string shell_line(const std::filesystem::path& brew) const;
};

// Runs the action's commands one after another, passing each non-blank output line (brew's
// standard error included; bytes that are not UTF-8 replaced) to on_line. Stops at the first
// command that fails; its reason ends with the last lines brew printed.
std::expected<void, std::string> run(const std::filesystem::path& brew, const Action& action,
                                     const std::function<void(std::string)>& on_line);

}  // namespace tovel::brew
