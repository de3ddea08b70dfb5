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

// Where a maker keeps an app's profiles under a name other than the app's identifier or its own
// name, below ~/Library/Application Support: "Google/Chrome" for Google Chrome.
struct ProfileFolder {
    std::string_view id;
    std::string_view folder;  // its last names, "/" between them
};
inline constexpr ProfileFolder PROFILE_FOLDERS[] = {
    {"com.google.Chrome", "Google/Chrome"},
    {"com.google.Chrome.beta", "Google/Chrome Beta"},
    {"com.google.Chrome.dev", "Google/Chrome Dev"},
    {"com.google.Chrome.canary", "Google/Chrome Canary"},
    {"org.chromium.Chromium", "Chromium"},
    {"com.microsoft.edgemac", "Microsoft Edge"},
    {"com.microsoft.edgemac.Beta", "Microsoft Edge Beta"},
    {"com.microsoft.edgemac.Dev", "Microsoft Edge Dev"},
    {"com.microsoft.edgemac.Canary", "Microsoft Edge Canary"},
    {"com.brave.Browser", "BraveSoftware/Brave-Browser"},
    {"com.brave.Browser.beta", "BraveSoftware/Brave-Browser-Beta"},
    {"com.brave.Browser.nightly", "BraveSoftware/Brave-Browser-Nightly"},
    {"com.vivaldi.Vivaldi", "Vivaldi"},
    {"company.thebrowser.Browser", "Arc"},
    {"org.mozilla.firefox", "Firefox"},
    {"org.mozilla.firefoxdeveloperedition", "Firefox"},
    {"org.mozilla.nightly", "Firefox"},
    {"org.mozilla.thunderbird", "Thunderbird"},
    {"com.microsoft.VSCode", "Code"},
    {"com.microsoft.VSCodeInsiders", "Code - Insiders"},
};

// The folders of the apps that stay while others are removed, as an uninstall meets them: a
// folder whose whole name is a staying app's identifier or its name, or whose last names are its
// profile folder (PROFILE_FOLDERS), names compared as the system compares them. An Apple app is
// met by its identifier alone: its names are common words.
class StayingFolders {
public:
    struct App {
        std::string id;    // empty when unknown
        std::string name;  // as the user knows it
        bool apple = false;
    };
    StayingFolders() = default;
    explicit StayingFolders(const std::vector<App>& apps);
    // The staying app whose folder `folder` is, by its last names. Reads no file.
    std::optional<std::string> owner(const std::filesystem::path& folder) const;
    // The staying app whose folder `path` is or lies in, among its components from the `from`-th
    // (the root "/" the 0th).
    std::optional<std::string> owner_on_way(const std::filesystem::path& path, std::size_t from) const;
    bool empty() const { return by_name_.empty() && profiles_.empty(); }

private:
    std::vector<std::pair<std::string, std::string>> by_name_;  // folded name, app; sorted
    struct Profile {
        std::vector<std::string> parts;  // folded
        std::string app;
    };
    std::vector<Profile> profiles_;
    std::optional<std::string> ending(const std::vector<std::string>& parts, std::size_t end) const;
};

// Why a path a tool lists is no road's to move or remove: the home or a folder holding it, a
// folder directly in the home, or a folder every app shares (~/Library or /Library and each folder
// directly in them, ~/.local/share, …), in any spelling and with the folders above it resolved, as
// outside_app_scope judges them; a link is judged as itself, since it moves as the link. None for
// anything else, and for what cannot be judged.
// Reads the file system.
std::optional<std::string> shared_place(const std::filesystem::path& path, const std::filesystem::path& home);

}  // namespace tovel::ops
