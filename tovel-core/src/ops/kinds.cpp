#include "tovel/ops/kinds.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "tovel/files.hpp"
#include "tovel/names.hpp"
#include "tovel/ops/paths.hpp"

namespace fs = std::filesystem;

namespace tovel::ops {
namespace {

using Key = std::vector<std::string>;

struct PlaceKey {
    Key key;
    bool system;
    const CachePlace* place;
};

const std::vector<PlaceKey>& place_keys() {
    static const std::vector<PlaceKey> keys = [] {
        std::vector<PlaceKey> out;
        for (const auto& p : CACHE_PLACES) {
            const bool system = p.where.starts_with('/');
            out.push_back({system ? volume_key(fs::path(p.where)) : names::fold_parts(fs::path(p.where)), system, &p});
        }
        return out;
    }();
    return keys;
}

struct SystemKey {
    Key key;
    const SystemPlace* place;
};

const std::vector<SystemKey>& system_keys() {
    static const std::vector<SystemKey> keys = [] {
        std::vector<SystemKey> out;
        for (const auto& p : SYSTEM_PLACES) out.push_back({volume_key(fs::path(p.where)), &p});
        return out;
    }();
    return keys;
}

// How many leading components of `key` the place `pattern` ("*" for any one name) matches, up to
// the shorter of the two.
std::size_t matched(const Key& key, const Key& pattern) {
    std::size_t n = 0;
    while (n < key.size() && n < pattern.size() && (pattern[n] == "*" || pattern[n] == key[n])) ++n;
    return n;
}

// The home's place (not the system's) that `key` is or lies in, the first CACHE_PLACES names among
// those `which` takes (all without it); `end`, when given, is set to the number of components of
// the key the place spans.
const CachePlace* home_place(const Key& key, const std::vector<Key>& homes, bool (*which)(const CachePlace&) = nullptr,
                             std::size_t* end = nullptr) {
    for (const auto& home : homes) {
        if (!parts_start_with(key, home) || key.size() == home.size()) continue;
        const std::size_t h = home.size();
        for (const auto& place : place_keys())
            if (!place.system && (!which || which(*place.place)) && key.size() >= h + place.key.size() &&
                std::equal(place.key.begin(), place.key.end(), key.begin() + std::ptrdiff_t(h), place_name_matches)) {
                if (end) *end = h + place.key.size();
                return place.place;
            }
        break;
    }
    return nullptr;
}

// The place of CACHE_PLACES `at` is or lies in: the home's, or elsewhere what lies in one of the
// system's; what the way shares with the home's own way (a home kept in a temporary folder) says
// nothing of it.
const CachePlace* cache_place(const Spelled& at, const std::vector<Key>& homes) {
    const Key& key = at.key;
    if (const CachePlace* place = home_place(key, homes)) return place;
    if (std::ranges::any_of(homes, [&](const Key& home) { return parts_start_with(key, home); })) return nullptr;
    const std::size_t start = names_from(key, homes);
    for (const auto& place : place_keys())
        if (place.system && place.key.size() > start && key.size() > place.key.size() && parts_start_with(key, place.key) &&
            !system_place(at))
            return place.place;
    return nullptr;
}

const CacheName* cache_name_of(std::string_view name) {
    static const std::vector<std::pair<std::string, const CacheName*>> folded = [] {
        std::vector<std::pair<std::string, const CacheName*>> out;
        for (const auto& c : CACHE_NAMES) out.emplace_back(names::fold(c.name), &c);
        return out;
    }();
    const std::string mine = names::fold(name);
    for (const auto& [n, entry] : folded)
        if (n == mine) return entry;
    return nullptr;
}

bool any_ending(const fs::path& folder, std::string_view ending) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    const std::string end = names::fold(ending);
    bool found = false;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = names::fold(e->d_name);
        if (name.size() > end.size() && name.ends_with(end)) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// The first component of `key` that lies inside an app's own folder, where a folder's whole name
// may say it holds caches: below a folder of ~/Library or /Library, or in a hidden folder of the
// home. None where names say nothing (a visible folder of the home, anywhere else).
std::optional<std::size_t> app_folders_from(const Key& key, const std::vector<Key>& homes) {
    for (const auto& home : homes) {
        if (!parts_start_with(key, home) || key.size() == home.size()) continue;
        const std::size_t h = home.size();
        if (key[h] == "library") return h + 2;
        if (key[h].size() > 1 && key[h].front() == '.') return h + 1;
        return std::nullopt;
    }
    // What the way shares with the home's own way (a home kept below /Library) says nothing.
    if (key.size() > 1 && key[1] == "library" && names_from(key, homes) <= 1) return std::size_t{3};
    return std::nullopt;
}

}  // namespace

std::optional<std::string> system_place(const Spelled& at) {
    const Key& key = at.key;
    for (const auto& [place, system] : system_keys()) {
        const std::size_t n = matched(key, place);
        const std::string where(system->where);
        if (n == key.size() && n == place.size())
            return "it is " + files::display_path(at.path) + ", one of the system's own folders";
        if (n == key.size() && n < place.size() && place[n] != "*")
            return "it holds " + where + ", one of the system's own folders";
        if (system->inside && n == place.size()) return "it is in " + where + ", which belongs to the system";
    }
    return std::nullopt;
}

std::optional<fs::path> bundle_at(const Spelled& at, std::size_t from) {
    for (std::size_t i = std::max<std::size_t>(from, 1); i < at.key.size(); ++i)
        if (at.key[i].size() > 4 && at.key[i].ends_with(".app") && files::is_folder_no_follow(at.head(i + 1) / "Contents"))
            return at.head(i + 1);
    return std::nullopt;
}

std::optional<fs::path> repository_at(const Spelled& at, std::size_t from) {
    for (std::size_t i = std::max<std::size_t>(from, 1); i < at.key.size(); ++i) {
        const fs::path folder = at.head(i + 1);
        if (is_repository(folder)) return folder;
    }
    return std::nullopt;
}

bool is_repository(const fs::path& folder) {
    // HEAD first: most folders hold none.
    return files::is_no_follow(folder / "HEAD", S_IFREG) && files::is_folder_no_follow(folder / "objects") &&
           files::is_folder_no_follow(folder / "refs");
}

bool place_name_matches(std::string_view pattern, std::string_view name) {
    if (!pattern.ends_with("-*")) return pattern == name;
    const std::string_view stem = pattern.substr(0, pattern.size() - 1);
    return name.size() > stem.size() && name.starts_with(stem);
}

std::optional<ToolsZone> tools_zone(const Spelled& at, const std::vector<Key>& homes) {
    std::size_t end = 0;
    if (const CachePlace* place = home_place(at.key, homes, [](const CachePlace& p) { return p.tools != ToolsOwn::No; }, &end))
        return ToolsZone{end, place->tools == ToolsOwn::Clones};
    // The outermost build folder on the way: a repository checked out in one is the user's, and
    // so is all that holds it.
    std::optional<ToolsZone> zone;
    const std::size_t from = names_from(at.key, homes);
    for (std::size_t depth = at.key.size(); depth > from; --depth) {
        const fs::path folder = at.head(depth);
        if (files::exists_no_follow(folder / ".git") || is_repository(folder)) break;
        if (build_folder(folder)) zone = ToolsZone{depth, false};
    }
    return zone;
}

bool in_cache_place_in_own(const Spelled& at, const std::vector<Key>& homes) {
    return home_place(at.key, homes, [](const CachePlace& p) { return p.in_own_place; });
}

std::optional<std::string_view> cache_name(std::string_view name) {
    if (const CacheName* c = cache_name_of(name)) return c->what;
    return std::nullopt;
}

std::optional<std::string_view> cache_folder_on_way(const Spelled& at, std::size_t from) {
    for (std::size_t i = from; i < at.key.size(); ++i)
        if (const auto what = cache_name(at.name(i)); what && (i + 1 < at.key.size() || files::is_folder_no_follow(at.path))) return what;
    return std::nullopt;
}

std::optional<std::string_view> cache_kind(const Spelled& at, const std::vector<std::vector<std::string>>& homes) {
    if (bundle_at(at)) return std::nullopt;
    if (const CachePlace* place = cache_place(at, homes)) return place->what;
    if (const auto from = app_folders_from(at.key, homes)) return cache_folder_on_way(at, *from);
    return std::nullopt;
}

bool holds_logs(const Spelled& at, const std::vector<std::vector<std::string>>& homes) {
    if (bundle_at(at)) return false;
    if (const CachePlace* place = cache_place(at, homes); place && place->logs) return true;
    const auto from = app_folders_from(at.key, homes);
    for (std::size_t i = from.value_or(at.key.size()); i < at.key.size(); ++i)
        if (const CacheName* name = cache_name_of(at.name(i));
            name && name->logs && (i + 1 < at.key.size() || files::is_folder_no_follow(at.path)))
            return true;
    return false;
}

std::optional<std::string_view> build_folder(const fs::path& path) {
    if (!files::is_folder_no_follow(path)) return std::nullopt;
    // A repository kept where a build writes is the user's checkout, whatever else lies in it.
    if (files::exists_no_follow(path / ".git")) return std::nullopt;
    const std::string name = names::fold(path.filename().native());
    const fs::path beside = path.parent_path();
    // A marker inside is the tool's own only where it is no link: a link could name anything.
    const auto holds = [](const fs::path& folder, std::string_view marker) {
        if (marker.empty()) return false;
        if (marker.starts_with("*.")) return any_ending(folder, marker.substr(1));
        struct stat m {};
        return ::lstat((folder / marker).c_str(), &m) == 0 && !S_ISLNK(m.st_mode);
    };
    for (const auto& b : BUILD_FOLDERS) {
        const bool any_name = b.name == "*";
        if (!any_name && names::fold(b.name) != name) continue;
        bool known = std::ranges::any_of(b.inside, [&](std::string_view m) { return holds(path, m); });
        for (const auto marker : b.beside) {
            if (known || marker.empty()) continue;
            known = marker.starts_with("*.") ? any_ending(beside, marker.substr(1))
                                             : files::exists_no_follow(beside / marker);
        }
        if (!known) continue;
        if (any_name && std::ranges::any_of(PROJECT_FILES, [&](std::string_view m) { return holds(path, m); }))
            continue;
        return b.what;
    }
    return std::nullopt;
}

std::optional<std::string_view> build_folder_on_way(const Spelled& at, std::size_t from) {
    for (std::size_t depth = at.key.size(); depth > from; --depth) {
        const fs::path folder = at.head(depth);
        if (files::exists_no_follow(folder / ".git")) return std::nullopt;
        if (const auto kind = build_folder(folder)) return kind;
    }
    return std::nullopt;
}

}  // namespace tovel::ops
