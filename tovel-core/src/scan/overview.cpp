// The whole-disk overview: four areas under one root, plus category folders measured on the side.
#include <sys/stat.h>

#include <array>
#include <string_view>

#include "tovel/scan.hpp"

namespace tovel::scan {
namespace {

// One top-level child of the whole-disk root. `skip_library` keeps the Home scan out of ~/Library,
// which is measured on its own as User Library, so those bytes are not counted twice.
struct Area {
    std::string_view label;
    std::string_view path;  // relative paths are joined to the home folder
    bool skip_library;
};

// Relative paths are joined to the home folder; paths starting with '/' are used as they stand.
constexpr std::array<Area, 4> areas{{
    {"Home", "", true},
    {"User Library", "Library", false},
    {"Applications", "/Applications", false},
    {"System Library", "/Library", false},
}};

// A folder measured on the side; `old_only` counts only entries not modified after the 90-day
// cutoff.
struct Category {
    std::string_view label;
    std::string_view path;
    bool old_only;
};

constexpr std::array<Category, 14> categories{{
    {"iOS Backups", "Library/Application Support/MobileSync/Backup", false},
    {"Old Downloads (90d+)", "Downloads", true},
    {"System Logs", "Library/Logs", false},
    {"Homebrew Cache", "Library/Caches/Homebrew", false},
    {"Xcode DerivedData", "Library/Developer/Xcode/DerivedData", false},
    {"Xcode Simulators", "Library/Developer/CoreSimulator/Devices", false},
    {"Xcode Archives", "Library/Developer/Xcode/Archives", false},
    {"Spotify Cache", "Library/Application Support/Spotify/PersistentCache", false},
    {"JetBrains Cache", "Library/Caches/JetBrains", false},
    {"Docker Data", "Library/Containers/com.docker.docker/Data", false},
    {"pip Cache", "Library/Caches/pip", false},
    {"uv Cache", ".cache/uv", false},
    {"Gradle Cache", ".gradle/caches", false},
    {"CocoaPods Cache", "Library/Caches/CocoaPods", false},
}};

// 90 × 86,400 s = 7,776,000 s.
constexpr auto old_age = std::chrono::seconds(7'776'000);  // 90 days

// An empty `rel` means the home folder itself; an absolute one such as "/Applications" replaces
// it.
std::filesystem::path join(const std::filesystem::path& home, std::string_view rel) {
    if (rel.empty()) return home;
    return home / rel;  // an absolute `rel` replaces the home folder
}

}  // namespace

Scan Scan::overview(const std::filesystem::path& home) {
    return overview(home, std::chrono::system_clock::now());
}

Scan Scan::overview(const std::filesystem::path& home, std::chrono::system_clock::time_point now) {
    Scan scan;
    // No job ever reads the root, so it is built already listed; it is done once the pending
    // counts of the area jobs, which all list it in their chains, fall to zero.
    scan.root = std::make_shared<Node>("/", "Whole Disk", true, false, true, true);
    scan.engine = std::make_shared<Engine>();
    const auto library = std::make_shared<const std::filesystem::path>(home / "Library");

    for (const Area& area : areas) {
        const auto path = join(home, area.path);
        struct stat st;
        // A missing area is left out entirely; stat follows links, so an area reached through a
        // link still counts.
        if (::stat(path.c_str(), &st) != 0) continue;
        auto node = std::make_shared<Node>(path, std::string(area.label), true, false, true, false);
        std::vector<NodePtr> one{node};
        // The area node is attached before its job is queued, so the tree shows it from the start.
        scan.root->append_children(one);
        Job job;
        job.path = path.native();
        job.chain = {scan.root, node};
        job.node = node;
        // Depth 1 makes the nodes below follow the same `node_depth` limit as a folder scan,
        // counted from the root.
        job.depth = 1;
        job.device = static_cast<std::uint64_t>(st.st_dev);
        if (area.skip_library) job.skip = library;
        scan.engine->push(std::move(job));
    }

    std::optional<std::chrono::system_clock::time_point> cutoff;
    // The cutoff is set only when subtracting 90 days cannot run below the clock's minimum;
    // without it an old_only category counts everything.
    if (now >= std::chrono::system_clock::time_point::min() + old_age) cutoff = now - old_age;

    for (const Category& category : categories) {
        const auto path = join(home, category.path);
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        auto node = std::make_shared<Node>(path, std::string(category.label), true, true, false, false);
        scan.insights.push_back(node);
        Job job;
        job.path = path.native();
        // The chain holds only the category's own node, so its bytes never add to the Whole Disk
        // total.
        job.chain = {node};
        if (category.old_only) job.cutoff = cutoff;
        job.node = node;
        // Starting at `node_depth` means no child nodes are made, so a category shows only its
        // total.
        job.depth = node_depth;
        job.device = static_cast<std::uint64_t>(st.st_dev);
        scan.engine->push(std::move(job));
    }

    // Workers start only after every job is queued.
    start(scan.engine);
    return scan;
}

}  // namespace tovel::scan
