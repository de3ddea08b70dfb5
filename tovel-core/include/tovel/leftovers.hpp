#pragma once
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/files.hpp"

// What applications that are no longer installed left behind in the user's Library folder.
// Everything blocks; pages call it from a worker thread.
namespace tovel::leftovers {

// The app's own bundle identifier; its first two components are always owned.
inline constexpr std::string_view OWN_BUNDLE_ID = "app.tidyvane.Tidyvane";

// A file with more than one hard link, as a group met it (its apparent bytes).
using LinkedFile = files::LinkedFile;

// One entry of a group as measured: its apparent bytes, each of its files once, and its files with
// more than one link (with how many of their names it holds).
struct Part {
    std::uint64_t size = 0;
    bool complete = true;  // false when it was left unmeasured or not wholly read
    std::vector<LinkedFile> linked;
    bool operator==(const Part&) const = default;
};

// One group of Library entries sharing a bundle identifier.
struct Leftover {
    std::string bundle_id;                      // as derived from the first entry met, case kept
    std::vector<std::filesystem::path> paths;   // in the order met
    std::uint64_t size = 0;                     // apparent bytes of the measured entries, each file once
    std::uint64_t modified = 0;                 // newest change, seconds since the epoch; 0 if unknown
    bool size_complete = true;                  // false when an entry was left unmeasured or not wholly read
    // Its files with more than one link, each once and counted once in `size`, sorted: another
    // group reaching the same file counts it too.
    std::vector<LinkedFile> linked;
    // Each path's own measure, in the order of `paths`, so that what goes of a group can be counted
    // apart from what stays.
    std::vector<Part> parts;

    bool operator==(const Leftover&) const = default;
};

// The bytes that adding up these groups' sizes counts more than once: each file hard-linked into
// several of them, once for every group after the first that holds it.
std::uint64_t repeated_bytes(const std::vector<const Leftover*>& groups);

// Bundle identifiers of the installed applications (Spotlight and the Applications folders),
// each as `names::fold` gives it. Reads HOME. Never fails; may be empty.
std::set<std::string> installed_bundle_ids();

// The same, with why Spotlight's answer is not wholly known when it could not be run, was ended
// at its byte or time bound, ran and failed, answered with a line not in its form (or none), or
// gave a value for an app that is no identifier: the set then may lack an installed app, so any
// group may be one of its. An app Spotlight names without an identifier ("(null)") is read from
// its own Info.plist, as the Applications folders' apps are. A bundle that is gone, has no
// Info.plist, or whose Info.plist plutil says holds no identifier owns none: that is an answer.
struct Installed {
    std::set<std::string> ids;
    // Each app whose identifier was read, with it (folded): where the app is, and so what it is called.
    std::vector<std::pair<std::filesystem::path, std::string>> bundles;
    std::optional<std::string> spotlight_failed;
    // The applications whose identifier could not be read (plutil could not be run, was ended at a
    // bound, said nothing or failed otherwise than finding no identifier; Spotlight gave bytes that
    // are no identifier): their files may look left behind too.
    files::Unreads apps_unread;
    Installed() = default;
    Installed(std::set<std::string> found) : ids(std::move(found)) {}  // NOLINT: a set is a full answer
};
Installed installed_apps();

// How long Spotlight may take to name the installed apps: a healthy index answers well within a
// second, one that is re-indexing may not answer at all.
inline constexpr std::chrono::seconds SPOTLIGHT_BOUND{60};
// The bound installed_apps gives Spotlight: SPOTLIGHT_BOUND, unless a SpotlightBoundOverride is alive.
std::chrono::milliseconds spotlight_bound();
// While alive, spotlight_bound() is this: a test of a Spotlight that never answers need not wait
// out the real bound.
class SpotlightBoundOverride {
public:
    explicit SpotlightBoundOverride(std::chrono::milliseconds bound);
    ~SpotlightBoundOverride();
    SpotlightBoundOverride(const SpotlightBoundOverride&) = delete;
    SpotlightBoundOverride& operator=(const SpotlightBoundOverride&) = delete;

private:
    std::chrono::milliseconds previous_;
};

// The groups in `library` whose identifier nothing installed owns, largest size first.
// Containers are only measured when `measure_containers` is set. A place reached twice (a Library
// folder that is a link to another, or leads into an entry of another) is listed once, where it
// lies: its entries are counted and moved once. The Library folders that could
// not be listed are noted in `unread` when given: what they hold is not looked at.
std::vector<Leftover> scan(const std::filesystem::path& library, const std::set<std::string>& installed,
                           bool measure_containers, files::Unreads* unread = nullptr);

// The bundle identifier an entry's file name carries, if any, read as a case-blind volume reads
// the name: two or more dotted parts, the first a known top-level name or a country code.
std::optional<std::string> bundle_id_of(std::string_view name);

// An entry's file name without the suffixes, team and group prefixes an identifier is wrapped
// in; its shape is not judged ("com.café.app" stays whole, though `bundle_id_of` reads none).
std::string id_spelling(std::string_view name);

// The app a place below the home is kept for, where its way names one: the first folder on it
// whose name carries an app's identifier (bundle_id_of, three parts or more), so
// "Library/Containers/com.docker.docker/Data" is com.docker.docker's. None where no folder does.
std::optional<std::string> app_of_place(const std::filesystem::path& below_home);

// The first two components of an identifier, folded.
std::string vendor(std::string_view id);

// The application bundles in `folder`, looking `depth` levels deep.
std::vector<std::filesystem::path> apps_in(const std::filesystem::path& folder, unsigned depth);

// True when the identifier belongs to something still there.
bool is_owned(std::string_view id, const std::set<std::string>& installed, const std::set<std::string>& vendors);

// True when the identifier is one of the installed identifiers (folded, as
// `installed_bundle_ids` gives them), or a parent or child of one ("com.a.b" and
// "com.a.b.helper"), compared as the system compares names.
bool owned_by_id(std::string_view id, const std::set<std::string>& installed);

// True when the identifier is Apple's ("com.apple" itself or below it, in any case or Unicode
// form): such entries belong to macOS, whatever is or is not installed.
bool owned_by_macos(std::string_view id);

// One value of a Spotlight attribute as mdfind prints it, read in its own form: one identifier
// (letters, digits, "-" and "_" in parts that dots join) bare or in double quotes, unquoted once;
// "(null)" is no value (none). Anything else cannot be read, and the reason says so: nothing, a
// list, a quote left open, spaces around or inside it, a quote of another kind or other
// punctuation, bytes that are not UTF-8 or a control character.
std::expected<std::optional<std::string>, std::string> spotlight_value(std::string_view value);

// Spotlight's "-attr kMDItemCFBundleIdentifier" output, read in its one form: each line a path, a
// space, "kMDItemCFBundleIdentifier = " once and a value (spotlight_value). The identifiers it
// gives (case kept), the apps whose line gives a value that cannot be read or that is named twice,
// the apps it names without an identifier ("(null)"), and whether the answer was read: every line
// in that form, and one at least. A line in any other form (the key in another case, other
// spacing, a value that cannot be read) makes the whole answer count for nothing: no identifier
// and no app is given, whatever its exit status.
struct SpotlightReply {
    std::vector<std::string> ids;
    std::vector<std::filesystem::path> apps;  // the app each of `ids` was given for
    files::Unreads unreadable;
    std::vector<std::filesystem::path> nameless;
    bool read = false;
};
SpotlightReply read_spotlight(std::string_view text);
// Its identifiers alone.
std::vector<std::string> parse_spotlight_ids(std::string_view text);
// Why Spotlight's answer counts for nothing when it exited 0 with a line not in its form, or none.
inline constexpr std::string_view SPOTLIGHT_UNREADABLE = "its reply could not be read";
// Why Spotlight's answer counts for nothing when it named an app whose identifier could not be read.
inline constexpr std::string_view SPOTLIGHT_APP_UNREAD = "it named an app whose identifier could not be read";

}  // namespace tovel::leftovers
