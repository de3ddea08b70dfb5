#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "tovel/files.hpp"
#include "tovel/ops/du.hpp"
#include "tovel/ops/paths.hpp"

// What AI tools leave in the home folder: caches, logs, old versions, MCP downloads, plugin
// copies and skill leftovers at known places. Conversations, projects and models are never
// looked at. Everything here blocks; the page calls it from a background task.
namespace tovel::views::aitools {

// One place worth showing.
struct AiItem {
    std::string_view tool;  // the group it shows under
    std::string label;
    std::filesystem::path path;
    std::uint64_t bytes = 0;
    bool preselected = false;
    // What du could not read below it: `bytes` is then only a lower bound.
    std::optional<std::string> unread;
    // Its files with more than one hard link: another place reaching the same file counts it too.
    std::vector<files::LinkedFile> linked;
    bool operator==(const AiItem&) const = default;
};

// A place to measure: an item without its size.
struct Candidate {
    std::string_view tool;
    std::string label;
    std::filesystem::path path;
    bool preselected = false;
    std::optional<ops::Usage> usage;  // already measured while finding it
};

// A scan's items, and the folders it could not list.
struct Scanned {
    Scanned() = default;
    Scanned(std::vector<AiItem> found, files::Unreads not_read = {})  // NOLINT: a plain list reads as a whole scan
        : items(std::move(found)), unread(std::move(not_read)) {}
    std::vector<AiItem> items;
    files::Unreads unread;
};

// Smaller places are not worth listing; skills from this size on are listed for review.
inline constexpr std::uint64_t MIN_BYTES = 64 * 1024;
inline constexpr std::uint64_t LARGE_SKILL_BYTES = 100 * 1024 * 1024;

// Every item of the home folder (HOME, "/" when unset or empty), in candidate order.
Scanned scan_ai();

// The places to measure under `home`, in order: fixed places, old Claude Code versions, MCP
// downloads, uninstalled plugin copies, skills to look at. No folder reached through a link is
// listed or looked into; a place that is a link itself stays a candidate.
// Folders that cannot be listed are noted in `unread` when given.
std::vector<Candidate> candidates(const std::filesystem::path& home, files::Unreads* unread = nullptr);
// Measures each candidate; keeps broken links at 0 bytes and what holds at least MIN_BYTES, each
// with its files of several links. A live link is neither measured nor kept.
std::vector<AiItem> keep(std::vector<Candidate> found);


// A folder's entries, as raw names: sub-folders only (links not followed), or sub-folders and
// links of any kind, in listing order. Unreadable folders give nothing and are noted in `unread`.
std::vector<std::string> dir_names(const std::filesystem::path& folder, files::Unreads* unread = nullptr);
std::vector<std::string> dir_names_and_links(const std::filesystem::path& folder, files::Unreads* unread = nullptr);
// The sub-folders of a folder, newest first, without the newest one.
std::vector<std::filesystem::path> all_but_newest(const std::filesystem::path& folder,
                                                  files::Unreads* unread = nullptr);
// Names "<prefix>-<revision>" that another name of the same prefix outranks, in byte order.
std::vector<std::string> superseded_revisions(const std::vector<std::string>& names);

// What follows why the plugin index was not read, in the note that says so.
inline constexpr std::string_view PLUGINS_UNKNOWN = "; which plugins are installed is not known, so none is offered";

namespace install_paths {
// Adds every text value of an "installPath" key, anywhere in `value`, as a path. Why not, at the
// first that is in no form taken: no text, not a full path, or holding a control character.
std::optional<std::string> walk(const nlohmann::ordered_json& value, ops::Places& keys);
// The installed plugins' folders the index names, or why the index cannot be read one way: not
// JSON, a key written twice in one object, no object at all, or an "installPath" walk does not
// take. The state of every plugin is then unknown.
std::expected<ops::Places, std::string> read_index(std::string_view text);
}  // namespace install_paths

}  // namespace tovel::views::aitools
