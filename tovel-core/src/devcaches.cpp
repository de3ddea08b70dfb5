/*
 * Finds developer cache folders under a home folder and measures them so they can be offered for
 * removal. A fixed table lists the groups, each with its folders relative to home, a note and
 * whether it starts preselected. scan resolves each folder under home and drops those reached
 * through a link, those counted with an enclosing table folder, those inside a trash and those
 * that do not exist. It then sizes each kept folder with du and subtracts hard-linked bytes that
 * were counted in more than one folder. Items below MIN_BYTES are dropped unless du could not read
 * them whole.
 */
#include "tovel/devcaches.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>

#include "tovel/files.hpp"
#include "tovel/ops/trashes.hpp"
#include "tovel/ops/du.hpp"

namespace tovel::devcaches {
namespace fs = std::filesystem;

// Each row holds the group, the label, the preselected flag, the folders relative to home and the
// note. The static is built once, on the first call.
const std::vector<CacheGroup>& table() {
    static const std::vector<CacheGroup> rows = {
        {"Xcode", "Derived Data", true, {"Library/Developer/Xcode/DerivedData"},
         "Build products and indexes. Xcode rebuilds them on the next build."},
        {"Xcode", "Device support files", false,
         {"Library/Developer/Xcode/iOS DeviceSupport", "Library/Developer/Xcode/watchOS DeviceSupport",
          "Library/Developer/Xcode/tvOS DeviceSupport", "Library/Developer/Xcode/visionOS DeviceSupport"},
         "Symbols copied from devices. Xcode copies them again when that device connects."},
        {"Xcode", "Archives", false, {"Library/Developer/Xcode/Archives"},
         "Builds you archived, with their debug symbols for crash reports. Keep the ones you shipped."},
        {"Xcode", "Simulator caches", true, {"Library/Developer/CoreSimulator/Caches"},
         "Simulator dyld and runtime caches. Rebuilt when a simulator boots."},
        {"Xcode", "SwiftUI previews", true, {"Library/Developer/Xcode/UserData/Previews"},
         "Preview simulators and builds. Recreated when you open a preview."},
        {"Xcode", "Xcode caches", true, {"Library/Caches/com.apple.dt.Xcode"},
         "Xcode's own download and documentation caches."},
        {"Swift", "Swift Package Manager cache", true, {"Library/Caches/org.swift.swiftpm"},
         "Downloaded packages. Fetched again when a project resolves."},
        {"Swift", "CocoaPods and Carthage caches", true,
         {"Library/Caches/CocoaPods", "Library/Caches/org.carthage.CarthageKit"}, "Downloaded pods and frameworks."},
        {"JavaScript", "npm cache", true, {".npm/_cacache"}, "Downloaded npm packages."},
        {"JavaScript", "Yarn, pnpm and Bun caches", true,
         {"Library/Caches/Yarn", "Library/pnpm/store", ".bun/install/cache"},
         "Downloaded packages for Yarn, pnpm and Bun."},
        {"Python", "pip, uv and Poetry caches", true,
         {"Library/Caches/pip", ".cache/uv", "Library/Caches/pypoetry"}, "Downloaded wheels and packages."},
        {"Rust", "Cargo download cache", true, {".cargo/registry/cache"},
         "Downloaded crate archives. Sources are fetched again on the next build."},
        {"Go", "Go build cache", true, {"Library/Caches/go-build"}, "Compiled packages. Rebuilt on the next build."},
        {"Java and Android", "Gradle caches", true, {".gradle/caches"},
         "Downloaded dependencies and build caches. Fetched again by the next build."},
        {"Java and Android", "Maven repository", true, {".m2/repository"}, "Downloaded Java libraries."},
        {"Editors", "JetBrains caches", true, {"Library/Caches/JetBrains"},
         "IDE indexes and caches. Rebuilt when you open a project."},
        {"Editors", "VS Code caches", true,
         {"Library/Application Support/Code/Cache", "Library/Application Support/Code/CachedData",
          "Library/Application Support/Code/CachedExtensionVSIXs"},
         "Editor and extension download caches."},
        {"Homebrew", "Homebrew downloads", true, {"Library/Caches/Homebrew"}, "Downloaded bottles and installers."},
    };
    return rows;
}

// Output that cannot be parsed counts as 0.
std::uint64_t parse_du_total(std::string_view output) { return ops::parse_du(output).value_or(0); }

// Any failure or unknown size gives 0, so an unreadable folder looks the same as an empty one
// here. scan calls ops::du directly so it keeps the unread flag.
std::uint64_t du(const fs::path& path) {
    const auto usage = ops::du(path);
    return usage ? usage->bytes.value_or(0) : 0;
}

std::vector<DevItem> scan(const fs::path& home,
                          const std::function<void(std::string_view label, float fraction)>& on_progress) {
    const auto& rows = table();
    const auto trashes = ops::trash_folders(home);
    // Every folder of the table once: one inside another is counted with the outer one.
    std::vector<fs::path> all;
    for (const auto& row : rows)
        for (const auto folder : row.folders) all.push_back(home / folder);
    std::set<std::string> counted;
    // Only the indices that counted_once returns are kept. A table folder left out is skipped
    // later, so its bytes are counted only with the outer folder.
    for (const std::size_t i : ops::counted_once(all)) counted.insert(all[i].native());
    std::vector<DevItem> items;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        // The progress is reported before each row is measured. With the table's 18 rows it goes
        // from 0 up to 17/18, and 1.0 is never reported here.
        on_progress(row.label, static_cast<float>(i) / static_cast<float>(rows.size()));
        DevItem item{row.group, row.label, row.note, {}, 0, row.preselected};
        for (const auto folder : row.folders) {
            fs::path p = home / folder;
            // A link at the place or on the way to it leads somewhere that is not this cache.
            if (files::through_link(home, p) || !counted.contains(p.native())) continue;
            // A folder that lies in a trash place is left out.
            if (ops::trash_place(p, trashes) != ops::TrashPlace::None) continue;
            struct stat st;
            // A folder that does not exist adds no path.
            if (::stat(p.c_str(), &st) == 0) item.paths.push_back(std::move(p));
        }
        // A row whose folders were all skipped or missing gives no item.
        if (item.paths.empty()) continue;
        for (const auto& p : item.paths) {
            const auto usage = ops::du(p);
            // Unknown adds nothing; the item then says what could not be read.
            const std::uint64_t n = usage ? usage->bytes.value_or(0) : 0;
            // The addition saturates: the total stops at UINT64_MAX instead of wrapping around.
            item.bytes = n > UINT64_MAX - item.bytes ? UINT64_MAX : item.bytes + n;
            // Keeps the first unread report met among the item's folders.
            if (usage && usage->unread && !item.unread) item.unread = usage->unread;
            // Each folder gets its own record: its bytes, whether du left part of it unread, and
            // the hard-linked files found in it.
            item.measured.push_back({n, usage && usage->unread, files::linked_files(p)});
        }
        // Each folder had its own du: a file linked into two of them was counted by both.
        std::vector<const std::vector<files::LinkedFile>*> places;
        for (const auto& m : item.measured) places.push_back(&m.linked);
        // The subtraction is clamped, so the total never falls below zero.
        item.bytes -= std::min(item.bytes, files::repeated_bytes(places));
        item.linked = files::merge_linked(places);
        // A cache du could not wholly read may be larger than it looks: it stays, marked.
        if (item.bytes < MIN_BYTES && !item.unread) continue;
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace tovel::devcaches
