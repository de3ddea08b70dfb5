#include "tovel/ops/scope.hpp"

#include <algorithm>

#include "tovel/files.hpp"
#include "tovel/ops/apps.hpp"
#include "tovel/ops/lists.hpp"
#include "tovel/ops/paths.hpp"

namespace fs = std::filesystem;

namespace tovel::ops {
namespace {

using Parts = std::vector<std::string>;

bool starts_with(const Parts& parts, const Parts& prefix) {
    return prefix.size() <= parts.size() && std::equal(prefix.begin(), prefix.end(), parts.begin());
}

bool has_dotdot(const Parts& parts) { return std::ranges::find(parts, "..") != parts.end(); }

// The home as spelled and where it really is.
std::vector<Parts> homes_of(const fs::path& home) {
    std::vector<Parts> homes;
    if (home.empty()) return homes;
    homes.push_back(volume_key(home));
    if (const auto real = real_path(home)) homes.push_back(volume_key(*real));
    return homes;
}

const Parts* home_holding(const Parts& path, const std::vector<Parts>& homes) {
    for (const auto& home : homes)
        if (starts_with(path, home)) return &home;
    return nullptr;
}

// Whether a spelling lies where the clean may remove: below a folder of the home's Library,
// inside a hidden folder of the home, below a folder of /Library, or in the system's variable or
// temporary folders (the data volume's and /private's spellings are folded already).
bool clean_place(const Parts& path, const std::vector<Parts>& homes) {
    if (const Parts* home = home_holding(path, homes)) {
        const std::size_t h = home->size();
        if (path.size() <= h + 1) return false;
        const std::string& top = path[h];
        if (top == "library") return path.size() >= h + 3;
        return top.size() > 1 && top.front() == '.';
    }
    if (path.size() < 3) return false;
    if (path[1] == "library") return path.size() >= 4;
    if (path[1] == "var") return path.size() >= 4;
    return path[1] == "tmp";
}

const char* said_how(PlaceIndex::How how) {
    switch (how) {
        case PlaceIndex::How::Is: return "it is ";
        case PlaceIndex::How::Inside: return "it is in ";
        case PlaceIndex::How::Holds: return "it holds ";
    }
    return "it is ";
}

const char* what_it_holds(Own kind) {
    switch (kind) {
        case Own::Documents: return ", where your own files are";
        case Own::CloudDocuments: return ", where your cloud documents are";
        case Own::Secrets: return ", which holds your keys and sign-ins";
        case Own::MailAndMessages: return ", which holds your mail and messages";
        case Own::Settings: return ", which holds your settings";
    }
    return "";
}

// The parts of where `entry` really lies, the folders above resolved; its own parts where they
// cannot be.
Parts real_parts(const fs::path& entry) {
    const auto real = real_parents(entry);
    return volume_key(real ? *real : entry);
}

// What every road refuses alike: the home, a folder directly in it or one every app shares, and
// the user's own places of `kinds`.
std::optional<std::string> not_any_roads(const fs::path& entry, const fs::path& home, const OwnPlaces& own) {
    if (auto shared = shared_place(entry, home)) return shared;
    return own.reason(entry);
}

// The start of every judgement: the entry, and whether its spelling can be judged at all.
Judged start(const fs::path& listed, const fs::path& home) {
    Judged j;
    j.entry = entry_of(listed);
    j.place.path = j.entry;
    if (!j.entry.is_absolute()) {
        j.refused = std::string(NOT_FULL_PATH);
        return j;
    }
    if (has_dotdot(volume_key(j.entry))) {
        j.refused = std::string("path contains `..`");
        return j;
    }
    j.place = real_place(j.entry, home);
    j.elsewhere = j.place.known && volume_key(j.place.path) != volume_key(j.entry);
    return j;
}

}  // namespace

OwnPlaces::OwnPlaces(const fs::path& home, OwnKinds kinds) {
    for (const auto& place : OWN_PLACES) {
        if ((kinds & own(place.kind)) == 0) continue;
        const fs::path path = place.where.starts_with('/') ? fs::path(place.where) : home / place.where;
        index_.add(path, places_.size());
        places_.push_back({tilde_path(path, home), place.kind});
    }
}

std::optional<std::string> OwnPlaces::reason(const fs::path& path) const {
    const auto hit = index_.find(entry_of(path));
    if (!hit) return std::nullopt;
    const Place& place = places_[hit->place];
    return said_how(hit->how) + place.shown + what_it_holds(place.kind);
}

std::optional<std::string> users_own(const fs::path& path, const fs::path& home, OwnKinds kinds) {
    return OwnPlaces(home, kinds).reason(path);
}

fs::path entry_of(const fs::path& listed) {
    fs::path out;
    for (const auto& part : listed) {
        const std::string& s = part.native();
        if (s.empty() || s == ".") continue;
        if (s.find_first_not_of('/') == std::string::npos) {
            out = "/";
            continue;
        }
        out /= part;
    }
    // "." alone, or nothing but dots and separators, names the folder it stands in.
    if (out.empty() && !listed.empty() && !listed.is_absolute()) return ".";
    return out;
}

Judged judge_clean(const fs::path& listed, const fs::path& home) {
    return judge_clean(listed, home, OwnPlaces(home, CLEAN_KEEPS));
}

Judged judge_clean(const fs::path& listed, const fs::path& home, const OwnPlaces& own) {
    Judged j = start(listed, home);
    if (j.refused) return j;
    const auto homes = homes_of(home);
    if (auto why = not_any_roads(j.entry, home, own)) {
        j.refused = std::move(why);
    } else if (!clean_place(volume_key(j.entry), homes)) {
        j.refused = std::string(NOT_A_CACHE_PLACE);
    } else if (!j.place.known) {
        j.refused = std::string(PLACE_UNTOLD);
    } else if (j.elsewhere) {
        // Reached through a link: into the clean's own places in the home, or onto another
        // volume; never elsewhere on this one.
        if (!j.place.outside) {
            if (!clean_place(volume_key(j.place.path), homes) || !clean_place(real_parts(j.entry), homes))
                j.refused = std::string(NOT_A_CACHE_PLACE);
        } else if (!j.place.other_volume) {
            j.refused = std::string(LINK_LEADS_OUT);
        }
    }
    if (!j.refused)
        if (auto mount = files::mount_refusal(files::is_mount_point(real_parents(j.entry).value_or(j.entry))))
            j.refused = std::move(mount);
    return j;
}

std::expected<std::vector<fs::path>, std::string> purge_roots(const fs::path& home, const PurgeDefaults& defaults) {
    const auto file = purge_paths_file(home);
    auto list = read_config_entries(file);
    if (!list) return std::unexpected(std::string(PURGE_ROOTS_UNREAD) + " (" + list.error().display() + ")");
    std::vector<fs::path> roots;
    // An entry that reads two ways stands for no root, though the file lists it.
    for (const auto& entry : list->entries)
        if (!list->unclear.contains(entry)) roots.push_back(expand_home(entry, home));
    if (!list->entries.empty()) return roots;
    if (!defaults) return std::unexpected(std::string(PURGE_ROOTS_UNREAD) + " (no defaults to fall back on)");
    auto named = defaults();
    if (!named) return std::unexpected(std::string(PURGE_ROOTS_UNREAD) + " (" + named.error() + ")");
    for (const auto& entry : *named) roots.push_back(expand_home(entry, home));
    if (roots.empty()) return std::unexpected(std::string(PURGE_ROOTS_UNREAD) + " (the tool named no default roots)");
    return roots;
}

Judged judge_purge(const fs::path& listed, const fs::path& home, const std::vector<fs::path>& roots) {
    return judge_purge(listed, home, roots, OwnPlaces(home, PURGE_KEEPS));
}

Judged judge_purge(const fs::path& listed, const fs::path& home, const std::vector<fs::path>& roots,
                   const OwnPlaces& own) {
    Judged j = start(listed, home);
    if (j.refused) return j;
    if (auto why = not_any_roads(j.entry, home, own)) {
        j.refused = std::move(why);
        return j;
    }
    if (!j.place.known) {
        j.refused = std::string(PLACE_UNTOLD);
        return j;
    }
    const Parts real = real_parts(j.entry);
    const bool inside = std::ranges::any_of(roots, [&](const fs::path& root) {
        if (!root.is_absolute()) return false;
        const auto real_root = real_path(root);
        const Parts r = volume_key(real_root ? *real_root : root);
        return !has_dotdot(r) && real.size() > r.size() && starts_with(real, r);
    });
    if (!inside) j.refused = std::string(OUTSIDE_PURGE_ROOTS);
    return j;
}

}  // namespace tovel::ops
