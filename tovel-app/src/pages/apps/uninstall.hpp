#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "kit/admin_trash.hpp"
#include "kit/progress.hpp"
#include "kit/trash_flow.hpp"
#include "pages/apps/inventory.hpp"
#include "tovel/leftovers.hpp"
#include "tovel/ops/replies.hpp"

// Uninstalling applications: each bundle and its planned files go to the Trash.
namespace tovel::views::apps {

// A planned path left in place because an application that stays owns it, or macOS does.
struct Kept {
    std::filesystem::path path;
    std::string owner;   // the owning application's name
    bool macos = false;  // under an Apple identifier: it belongs to macOS, not to an app
    bool operator==(const Kept&) const = default;
};

// A planned path that stayed, and why.
struct Left {
    std::filesystem::path path;
    std::string reason;
    bool operator==(const Left&) const = default;
};

struct UninstallResult {
    std::vector<std::filesystem::path> trashed;
    std::vector<std::string> needs_admin;  // uninstall names whose bundle the system refused to move
    std::vector<Kept> kept;
    std::vector<std::string> partly;       // names of the apps a stop cut part-way
    std::vector<std::string> not_started;  // and of those it kept from starting
    std::vector<std::string> not_moved;    // and of those whose move it cut before any of it went
    bool stopped = false;  // the user stopped the run: no one needing an administrator is handed on
    std::vector<std::string> unplanned;  // names of the apps whose bundle went alone, their plan unread
    std::vector<Left> failed;   // tried, and none of it went (bundles handed to an administrator aside)
    std::vector<Left> refused;  // plan lines never tried: not a full path, or a Trash in the way
    // The bundles of `needs_admin`, as they were found: all an administrator is ever handed.
    std::vector<kit::AdminMove> to_admin;
};

// An application chosen for removal, with what its bundle was when the list was read.
struct Chosen {
    AppInfo info;
    std::optional<kit::Identity> found;
};

// An installed application as the ownership test sees it.
struct Owner {
    std::string path;  // its bundle; empty when only its identifier is known
    std::string bundle_id;
    std::string name;
};

// The system's own applications count as installed: nothing of theirs goes with another app.
inline const std::vector<std::filesystem::path> SYSTEM_APP_FOLDERS = {"/System/Applications",
                                                                      "/System/Library/CoreServices"};
// The bundles in those folders (one level of subfolders too) with their identifiers. Blocks.
std::vector<Owner> system_apps(const std::vector<std::filesystem::path>& folders);

// The application among `staying` that owns a planned path, if any: the path is its bundle, lies
// in it or holds it; a part of the path names its identifier (or a parent or child of it) or
// its name; or it names another identifier of its vendor that no removed application claims.
// The same rules as the leftovers scan, with the removed applications' own identifiers taken.
std::optional<Owner> owner_of(const std::filesystem::path& planned, const std::vector<Owner>& staying,
                              const std::vector<Owner>& removing);

// True when a part of the path names an Apple identifier: that belongs to macOS, and no
// uninstall takes it, not even of an app that claims an Apple identifier itself.
bool belongs_to_macos(const std::filesystem::path& planned);

// The bundle first, then the plan's absolute paths ("~" joined to home as bytes), each once with
// the reason its line was refused, if it was; lines marked for review only are left alone. Paths
// are taken exactly as the plan gives them; a line that is no full path goes to `refused`, when
// given.
std::vector<ops::ListedPath> removal_list(const std::string& bundle, const ops::UninstallPlan& plan,
                                          const std::filesystem::path& home, std::vector<Left>* refused = nullptr);

using PlanSource = std::function<std::optional<ops::UninstallPlan>(const std::string& uninstall_name)>;
// The Tovel tool's plan for one application. Blocks.
std::optional<ops::UninstallPlan> tool_plan(const std::string& uninstall_name);

// The measured size of an application's bundle, else the size the list gave; neither when no disk
// could hold it.
std::optional<std::uint64_t> known_app_size(const AppInfo& a);

// A bundle row that goes: the application's bundle, or a link to one and the bundle it leads to.
struct BundleItem {
    std::string key;  // the application's, as its items have it
    std::filesystem::path path;
    std::optional<kit::Identity> found;
    // What it takes: none when unknown. A link to a bundle takes nearly nothing and is not counted.
    std::optional<std::uint64_t> bytes;
    bool partial = false;  // only a lower bound
    bool link = false;
    bool operator==(const BundleItem&) const = default;
};

// What goes to the Trash and what stays because an application that is not removed owns it.
struct Planned {
    std::vector<kit::TrashItem> items;
    std::vector<Kept> kept;
    std::vector<std::string> unplanned;  // bundle paths of the apps whose plan could not be read
    std::vector<Left> refused;           // plan lines left alone on purpose, with why
    // Where a planned path really lies (the folders above it resolved), by its path key, when
    // that is not where it is named: the question names that place too.
    std::map<std::string, std::filesystem::path> lies;
    std::vector<BundleItem> bundles;  // the bundle rows that go
};

// Why a plan line stays while the installed apps are not all known: it names an app that may be
// one of them.
inline constexpr std::string_view MAY_BE_INSTALLED = "it may belong to an app that is still here";

// What goes to the Trash, keyed by each application's bundle path: the bundle as it was found (a
// link to a bundle and the bundle it leads to, ops::bundle_rows, each a row of its own), then the
// files of its plan, recorded now, less those an application in `staying`, in the system folders
// or in `installed` (the apps Spotlight and the Applications folders know, as the clean and
// Leftovers ask them; the removed apps and the identifiers below theirs aside) owns (met where
// they really lie) and those that belong to macOS. While `installed` is not whole
// (ops::installed_apps_of), a line whose first identifier on its way is not a removed app's own
// or below it stays too (MAY_BE_INSTALLED), since an app still here may use it. A path that is not the
// app's own (ops::outside_app_scope: the home, a shared folder, a place apps keep nothing in, the
// user's own files but the app's own cookie file (ops::AppScope::outside_of), a bundle that is
// no application's; ops::AppScope::held: another application's bundle, what lies in one, and
// what holds one, the user's own files or another user's home, or could not be looked through;
// what the app keeps, ops::KeptPlaces) is
// refused with its reason, and nothing moves it whole. Each path is the entry it names
// (ops::listed_entry: "Foo/" is Foo, a link there the link), and is judged where it really lies too.
// The record names each application in turn. Runs on a worker; an application without a plan
// goes with its bundle alone.
Planned uninstall_items(const std::vector<Chosen>& chosen, const std::vector<Owner>& staying,
                        const std::vector<std::filesystem::path>& system_folders, const PlanSource& plan,
                        const leftovers::Installed& installed, const kit::WorkProgress& progress,
                        std::stop_token stop);

// What the move did: every moved path, every path tried that stayed with its reason, the
// applications whose bundle rows (`bundles`) the system refused for lack of permission with
// those rows as found (the only ones handed on to an administrator), the planned paths kept, and
// what a stop cut or kept from starting.
UninstallResult uninstall_result(const kit::TrashReport& report, const std::vector<Chosen>& chosen,
                                 const std::vector<BundleItem>& bundles, std::vector<Kept> kept = {});

// The question's figure: what the bundle rows that go take, "--" when none of it is known; only a
// floor while some of it is unknown.
std::string going_size(const Planned& planned);
// The question's note under its lists: what goes to the Trash, with that figure, or that no app
// goes, or that nothing does.
std::string uninstall_note(const Planned& planned);

// The question's body: the applications' names, then what goes to the Trash and what is left
// alone with why, each path shown as the user reads it.
std::string uninstall_question(const std::vector<std::string>& names, const Planned& planned);

// The page's result line; with `hand_off_failure`, why the applications that need an
// administrator did not reach Terminal.
std::string uninstall_status(const UninstallResult& result, const std::optional<std::string>& hand_off_failure = {});

}  // namespace tovel::views::apps
