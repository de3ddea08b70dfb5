#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/model/json.hpp"

namespace tovel::ops {

// One application of the tool's uninstall list. Every member is a JSON text; null is refused.
struct InstalledApp {
    std::string name;
    std::string bundle_id;
    std::string source;
    std::string uninstall_name;
    std::string path;
    std::string size;  // as the tool words it, e.g. "1.5 GB"

    // The size text in bytes, or nothing when it is empty or unreadable.
    std::optional<std::uint64_t> size_bytes() const;

    bool operator==(const InstalledApp&) const = default;
    static model::DeResult<InstalledApp> deserialize(model::Json value);
};

// Reads the uninstall list: one JSON array of applications, kept in order.
model::DeResult<std::vector<InstalledApp>> read_installed_apps(std::string_view json_text);

// Why a planned path is not one application's own, so that its uninstall never moves it: the home
// or a folder holding it, a folder every app shares, or a place apps do not keep their files in.
inline constexpr std::string_view HOME_OR_ABOVE = "it is your home folder or holds it";
inline constexpr std::string_view SHARED_FOLDER = "it is a folder every app shares";
inline constexpr std::string_view NOT_AN_APP_PLACE = "it is not in a place where apps keep their files";

// None when `path` is an application's own: inside a place apps keep their files, below the shared
// level (in a folder of ~/Library or /Library, in ~/.config, ~/.cache, ~/.local/share or
// ~/.local/state, or in an Applications folder), never one of those folders itself, the home, a
// folder above it or a folder directly in it, nor one of the user's own places (ops::users_own:
// documents, cloud documents, secrets, mail and messages). Judged in every spelling ("/.", "//",
// a trailing "/", letter case, the data volume's) as the entry it names (ops::entry_of) and by
// what the path reaches: with the folders above it resolved, and, for a link, where it leads,
// which may not be a shared place either. `bundle`: the app's own bundle, an application folder
// (a name ending in ".app"), its own wherever it lies (a ".app" directly in the home or among
// documents too), unless it is a shared folder, the home or above it, or in a place that holds
// the user's cloud documents, secrets, mail or messages.
// Reads the file system.
std::optional<std::string> outside_app_scope(const std::filesystem::path& path, const std::filesystem::path& home,
                                             bool bundle = false);

// Why a path a tool lists is no road's to move or remove: the home or a folder holding it, a
// folder directly in the home, or a folder every app shares (~/Library or /Library and each folder
// directly in them, ~/.local/share, …), in any spelling and with the folders above it resolved, as
// outside_app_scope judges them; a link is judged as itself, since it moves as the link. None for
// anything else, and for what cannot be judged.
// Reads the file system.
std::optional<std::string> shared_place(const std::filesystem::path& path, const std::filesystem::path& home);

}  // namespace tovel::ops
