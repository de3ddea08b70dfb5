#pragma once
#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <functional>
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
// a trailing "/", letter case, the data volume's) as the entry it names (ops::listed_entry) and by
// what the path reaches: with the folders above it resolved, and, for a link, where it leads,
// which may not be a shared place either. `bundle`: the app's own bundle, an application folder
// (a name ending in ".app"), its own wherever it lies (a ".app" directly in the home or among
// documents too), unless it is a shared folder, the home or above it, or in a place that holds
// the user's cloud documents, secrets, mail or messages.
// Reads the file system.
std::optional<std::string> outside_app_scope(const std::filesystem::path& path, const std::filesystem::path& home,
                                             bool bundle = false);

// True when `path` is an application bundle as the system keeps one, found by what is there: a
// folder (not a link) whose name ends in ".app" in any letter case, holding its Contents folder
// (or, for an iPhone or iPad app, its Wrapper). A cache folder named like an identifier
// ("com.foo.app") is none. Reads the file system.
bool is_application_bundle(const std::filesystem::path& path);

// Whether an application bundle goes with an uninstall, and with it all it holds.
using IsRemoved = std::function<bool(const std::filesystem::path& bundle)>;
inline constexpr std::string_view ANOTHER_APPLICATION = "another application";

inline constexpr std::string_view LINK_TO_NOTHING = "it is a link that leads to nothing there";

// One row an uninstall moves for an application's bundle as the list gives it.
struct BundleRow {
    std::filesystem::path path;
    std::optional<std::string> refused;
    bool target = false;  // the bundle a listed link leads to
    bool operator==(const BundleRow&) const = default;
};
// The rows of the bundle the list gives (its entry: ops::listed_entry). A bundle is one row, judged as
// outside_app_scope judges a bundle. A link named like a bundle is two, each judged on its own: the
// link where it lies (as a bundle, never a shared place or the user's secrets, mail or cloud
// files), and the bundle it leads to (every link resolved), which must itself be an application
// bundle (is_application_bundle), its own as a bundle is, and in none of the user's own places. A
// link that leads to no application bundle is refused, saying where it leads, and gives no second
// row. Reads the file system.
std::vector<BundleRow> bundle_rows(const std::filesystem::path& listed, const std::filesystem::path& home);

// Why a path a tool lists is no road's to move or remove: the home or a folder holding it, a
// folder directly in the home, or a folder every app shares (~/Library or /Library and each folder
// directly in them, ~/.local/share, …), in any spelling and with the folders above it resolved, as
// outside_app_scope judges them; a link is judged as itself, since it moves as the link. None for
// anything else, and for what cannot be judged.
// Reads the file system.
std::optional<std::string> shared_place(const std::filesystem::path& path, const std::filesystem::path& home);

}  // namespace tovel::ops
