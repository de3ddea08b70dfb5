#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/ops/place_index.hpp"

// What the app itself says it keeps: the large folders it shows for their size only and the
// entries of the whitelist as the Settings page reads them. Every road that lists a place for
// moving or removing asks here, whoever listed the place, so nothing the app shows as kept goes.
namespace tovel::ops {

// A folder the clean page shows for its size only, never cleaned: below the home folder, with
// the row's label and the advice shown under it.
struct SeparateItem {
    std::string_view folder;
    std::string_view label;
    std::string_view hint;
};
inline constexpr SeparateItem SEPARATE_ITEMS[] = {
    {"Library/Application Support/Claude/vm_bundles", "Claude vm_bundles", "Delete unused VMs or images in the app itself"},
    {"Library/Application Support/Claude/claude-code-vm", "Claude Code VM", "Remove unused VM images from Claude's settings"},
    {"Library/Containers/com.docker.docker/Data", "Docker data",
     "Prune images and volumes in Docker Desktop \u203A Troubleshoot"},
    {".orbstack", "OrbStack data", "Remove machines and images in OrbStack"},
    {".colima", "Colima VMs", "Run `colima delete` for unused profiles"},
    {".local/share/containers", "Podman storage", "Run `podman system prune`"},
    {"Library/Containers/com.utmapp.UTM/Data/Documents", "UTM virtual machines", "Delete unused VMs in UTM"},
    {"Parallels", "Parallels virtual machines", "Remove VMs in Parallels Control Center"},
    {"VirtualBox VMs", "VirtualBox virtual machines", "Remove VMs in VirtualBox Manager"},
    {".android/avd", "Android emulators", "Delete virtual devices in Android Studio \u203A Device Manager"},
    {"Library/Developer/CoreSimulator/Devices", "iOS simulators",
     "Delete unused simulators in Xcode \u203A Devices and Simulators"},
    {"Library/Developer/Xcode/Archives", "Xcode archives", "Delete old builds in Xcode \u203A Organizer"},
    {"Library/Developer/Xcode/iOS DeviceSupport", "iOS device support", "Remove old iOS versions in Xcode \u203A Devices"},
    {"Library/Application Support/MobileSync/Backup", "iPhone & iPad backups",
     "Manage backups in Finder \u203A your device \u203A Manage Backups"},
    {"Library/Containers/com.apple.mail/Data/Library/Mail Downloads", "Mail downloads", "Remove attachments in Mail"},
    {"Library/Messages/Attachments", "Messages attachments",
     "Review large attachments in System Settings \u203A General \u203A Storage"},
    {".ollama/models", "Ollama models", "Run `ollama rm <model>` for models you no longer use"},
    {".lmstudio/models", "LM Studio models", "Delete models in LM Studio \u203A My Models"},
    {".cache/huggingface", "Hugging Face cache", "Run `huggingface-cli delete-cache`"},
};

// Why everything is kept when the whitelist cannot be read: what it protects is not known.
inline constexpr std::string_view WHITELIST_UNREAD = "your protected paths could not be read, so what they protect is not known";

// True when `pattern` (a shell glob: "*" and "?" match any characters, "/" included, as the tool's
// matching does; "[…]" a set, "\\" quotes the next character) matches the whole of `text`; with
// `prefix`, when it matches `text` followed by more.
bool glob_matches(std::string_view pattern, std::string_view text, bool prefix = false);

// The places kept, each met by what it reaches: a path is kept when it is one, lies inside one or
// holds one, as spelled, where the entry really lies (the folders above it resolved, a link at its
// end kept as the link) and where it leads. Paths compare as ops::Places compares them: by device
// and inode where they exist (links on the way resolved, a final link by what it reaches), else by
// their spelling as a Mac volume compares names. A whitelist glob is matched against the path in
// each of those places, and holds a folder only when something inside it matches: where that look
// cannot finish (a folder inside it cannot be read, the worker's Stop), the folder is kept.
class KeptPlaces {
public:
    // The home's Manage Separately folders and its whitelist's entries that read one way, as the
    // file is now. A whitelist that exists and cannot be read keeps everything, with why. What a
    // listing (a tool's, a scan's of what apps left) can reach meets these. A Manage Separately
    // row that `given_up` names is not kept: the folder of an app that is gone is its leftover
    // like any other. What the user protected stays protected.
    using GivenUp = std::function<bool(const SeparateItem&)>;
    static KeptPlaces of_home(const std::filesystem::path& home, const GivenUp& given_up = {});
    // The whitelist alone: what a page's own fixed rows meet. Those rows are offered as the page
    // gives them, even where the clean page shows the same folder apart; what the user protected
    // stays protected.
    static KeptPlaces protected_of_home(const std::filesystem::path& home);

    // A folder kept for its size only (a row of SEPARATE_ITEMS).
    void add_separate(const std::filesystem::path& folder, std::string_view label, std::string_view hint);
    // An entry of the whitelist as the Settings page lists it ("~", "$HOME" and "${HOME}" standing
    // for `home`); one that is not a full path protects nothing here.
    void add_whitelisted(std::string_view entry, const std::filesystem::path& home);

    // Why the app keeps `path` and never moves or removes it; none when it does not.
    std::optional<std::string> reason(const std::filesystem::path& path) const;

    // Whether the whitelist it read (of_home) has changed since, gone or appeared: a long run
    // reads it again before the next item.
    bool outdated() const;

private:
    static KeptPlaces read(const std::filesystem::path& home, bool separate, const GivenUp& given_up);

    struct Place {
        std::string label;  // what the reason names
        std::string hint;   // a Manage Separately row's advice; empty for the whitelist
        bool whitelisted = false;
    };
    using How = PlaceIndex::How;
    std::string said(std::size_t place, How how) const;
    std::string said_unfinished(std::size_t place) const;

    std::vector<Place> places_;
    std::optional<std::string> unread_;
    std::optional<std::filesystem::path> whitelist_;  // the file read, when of_home read one
    std::string stamp_;                               // what it was then
    PlaceIndex index_;
    // Whitelist globs, folded, with their place.
    std::vector<std::pair<std::string, std::size_t>> globs_;
};

namespace testing {
// Told how many folders' states a look for what a glob matches inside a folder keeps, each time it
// keeps one more; empty: none.
void on_glob_states(std::function<void(std::size_t)> hook);
}  // namespace testing

}  // namespace tovel::ops
