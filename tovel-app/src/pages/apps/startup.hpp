#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/files.hpp"

// What starts by itself: login items and the launch agents and daemons of the three launchd
// folders. Everything here runs tools and waits for them.
namespace tovel::views::apps {

enum class StartupKind : std::uint8_t { LoginItem, UserAgent, SystemAgent, SystemDaemon };

struct StartupItem {
    std::string label;
    std::optional<std::filesystem::path> plist;
    bool enabled = true;
    bool running = false;
    StartupKind kind = StartupKind::LoginItem;
    // Whether it runs, or whether it is disabled, is not known: the launchctl report it is judged
    // by failed (`running` is then false, `enabled` true). Why, as "launchctl list exited with
    // status 1".
    std::optional<std::string> running_unknown;
    std::optional<std::string> enabled_unknown;
    // Why it is shown but never acted on: a login item's name cannot be told to System Events as
    // itself, an agent's file or label holds what a terminal may show as something else, or
    // another property list carries its label (the reason names its own file).
    std::optional<std::string> refused;
    bool operator==(const StartupItem&) const = default;
};

using StartupFolders = std::array<std::pair<StartupKind, std::filesystem::path>, 3>;

// The user's agents under the home folder (HOME, else "/"), then the system's agents and daemons.
StartupFolders startup_folders();

// System Events' answer in AppleScript's source form, `{"A, B", "C"}`: each name's bytes between
// its quotes, its escapes undone, in its order. None when the reply is not exactly such a list.
std::optional<std::vector<std::string>> parse_login_items(std::string_view reply);

// Login items first, then each folder's items sorted by label; a daemon's disabled state read
// from the system domain, an agent's from the user's. A tool that cannot run
// contributes nothing; a folder that cannot be listed, a tool that fails, or a reply that cannot
// be read, is noted in `unread` when given and gives nothing.
std::vector<StartupItem> load_startup(files::Unreads* unread = nullptr);
std::vector<StartupItem> load_startup(const StartupFolders& folders, files::Unreads* unread = nullptr);

// The property list's Label as its bytes; nothing when plutil cannot run or refuses.
std::optional<std::string> plist_label(const std::filesystem::path& path);

// The user's numeric id.
std::string uid();

// Enables and bootstraps, or disables and boots out, the agent in the user's gui domain. The
// error says what failed: launchctl refusing the enable or disable, or not starting. Loading
// and unloading are tried as well, and fail harmlessly when the agent already is (or is not)
// loaded, so their outcome is not looked at.
std::expected<void, std::string> set_agent_enabled(const StartupItem& item, bool on);

// The AppleScript line that deletes the login item of exactly this name.
std::string remove_login_item_script(std::string_view label);
// Asks System Events to delete the login item; the error says what failed. A name that cannot be
// told to System Events as itself is refused without asking.
std::expected<void, std::string> remove_login_item(const StartupItem& item);

// Group title and row kind text of a kind.
std::string_view group_title(StartupKind kind);
std::string_view kind_text(StartupKind kind);

}  // namespace tovel::views::apps
