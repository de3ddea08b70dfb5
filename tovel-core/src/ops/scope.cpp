#include "tovel/ops/scope.hpp"

#include <pwd.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>

#include "tovel/files.hpp"
#include "tovel/names.hpp"
#include "tovel/ops/apps.hpp"
#include "tovel/ops/lists.hpp"
#include "tovel/ops/paths.hpp"

namespace fs = std::filesystem;

namespace tovel::ops {
namespace {

using Key = std::vector<std::string>;

bool has_dotdot(const Key& parts) { return std::ranges::find(parts, "..") != parts.end(); }

// The home as spelled and where it really is.
std::vector<Key> homes_of(const fs::path& home) {
    std::vector<Key> homes;
    if (home.empty()) return homes;
    homes.push_back(volume_key(home));
    if (const auto real = real_path(home)) homes.push_back(volume_key(*real));
    return homes;
}

const char* said_how(PlaceIndex::How how) {
    switch (how) {
        case PlaceIndex::How::Is: return "it is ";
        case PlaceIndex::How::Inside: return "it is in ";
        case PlaceIndex::How::Holds: return "it holds ";
    }
    return "it is ";
}

// The start of every judgement: the entry, and whether its spelling can be judged at all.
Judged start(const fs::path& listed) {
    Judged j;
    j.entry = listed_entry(listed);
    // Not told until where_of tells it.
    j.place = RealPlace{j.entry, false, true, true, false, false};
    if (!j.entry.is_absolute())
        j.refused = std::string(NOT_FULL_PATH);
    else if (has_dotdot(volume_key(j.entry)))
        j.refused = std::string("path contains `..`");
    return j;
}

// The entry judged where it really lies, up to what every road refuses alike: a listing that names
// no one entry, and a shared folder or the home.
std::pair<Judged, Where> placed(const fs::path& listed, const fs::path& home) {
    Judged j = start(listed);
    if (j.refused) return {std::move(j), Where{}};
    Where w = where_of(j.entry, home);
    j.place = w.place;
    j.elsewhere = w.elsewhere;
    if (auto shared = shared_place(j.entry, home)) j.refused = std::move(*shared);
    return {std::move(j), std::move(w)};
}

Judged refused(Judged j, std::string why) {
    j.refused = std::move(why);
    return j;
}

const std::vector<Key>& users_home_keys() {
    static const std::vector<Key> keys = [] {
        std::vector<Key> out;
        for (const auto& home : users_homes()) {
            out.push_back(volume_key(home));
            if (const auto real = real_path(home)) out.push_back(volume_key(*real));
        }
        return out;
    }();
    return keys;
}

}  // namespace

OwnPlaces::OwnPlaces(const fs::path& home, OwnKinds kinds) : home_(home), homes_(homes_of(home)) {
    for (const auto& place : OWN_PLACES) {
        if ((kinds & own(place.kind)) == 0) continue;
        if (place.met != Met::Place) {
            names_.push_back({names::fold_parts(fs::path(place.where)), &place});
            continue;
        }
        const fs::path path = place.where.starts_with('/') ? fs::path(place.where) : home / place.where;
        index_.add(path, places_.size());
        places_.push_back({tilde_path(path, home), place.kind, place.holds, names::fold_path(path)});
    }
}

std::optional<OwnPlaces::Hit> OwnPlaces::named(const Spelled& at) const {
    const Key& key = at.key;
    // A database's journal is the database.
    const auto same = [](std::string_view name, const std::string& pattern) {
        if (pattern == "*" || name == pattern) return true;
        for (const std::string_view journal : {"-journal", "-wal", "-shm"})
            if (name.size() > journal.size() && name.ends_with(journal) &&
                name.substr(0, name.size() - journal.size()) == pattern)
                return true;
        return false;
    };
    for (std::size_t i = names_from(key, homes_); i < key.size(); ++i) {
        for (const auto& n : names_) {
            const auto& pattern = n.folded;
            std::size_t end = i + pattern.size();
            if (pattern.empty() || end > key.size()) continue;
            bool hit = true;
            if (n.place->met == Met::NameEnd) {
                hit = key[i].size() > pattern.back().size() && key[i].ends_with(pattern.back());
                end = i + 1;
            } else {
                for (std::size_t k = 0; k < pattern.size() && hit; ++k) hit = same(key[i + k], pattern[k]);
            }
            if (!hit) continue;
            const fs::path where = at.head(end);
            return Hit{n.place->kind, names::fold_path(where),
                       std::string(end == key.size() ? "it is " : "it is in ") + tilde_path(where, home_) + ", " +
                           std::string(n.place->holds)};
        }
    }
    return std::nullopt;
}

std::optional<OwnPlaces::Hit> OwnPlaces::find(const Where& where) const {
    if (const auto hit = index_.find(where.entry)) {
        const Place& place = places_[hit->place];
        return Hit{place.kind, place.key, said_how(hit->how) + place.shown + ", " + std::string(place.holds),
                   hit->how == PlaceIndex::How::Holds};
    }
    // Named where it really lies first, then as listed, then by where it leads.
    for (const Spelled* at : {where.real ? &*where.real : nullptr, &where.listed, where.reaches ? &*where.reaches : nullptr})
        if (at)
            if (auto hit = named(*at)) return hit;
    return std::nullopt;
}

std::optional<std::string> OwnPlaces::reason(const Where& where) const {
    auto hit = find(where);
    if (!hit) return std::nullopt;
    return std::move(hit->reason);
}

std::optional<std::string> OwnPlaces::reason(const fs::path& path) const {
    return reason(spellings_of(listed_entry(path)));
}

std::optional<std::string> users_own(const fs::path& path, const fs::path& home, OwnKinds kinds) {
    return OwnPlaces(home, kinds).reason(path);
}

fs::path listed_entry(const fs::path& listed) {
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

std::vector<fs::path> users_homes() {
    // The user database is read through one walk at a time.
    static std::mutex walk;
    const std::scoped_lock lock(walk);
    std::vector<fs::path> out;
    ::setpwent();
    while (const passwd* pw = ::getpwent()) {
        const std::string_view dir = pw->pw_dir ? pw->pw_dir : "", shell = pw->pw_shell ? pw->pw_shell : "";
        // A real user: root or one of the people, who may log in; the system's own accounts are not.
        const bool person = pw->pw_uid == 0 || pw->pw_uid >= 500;
        const bool logs_in = !shell.ends_with("nologin") && !shell.ends_with("/false");
        if (!person || !logs_in || !dir.starts_with('/') || volume_key(fs::path(dir)).size() < 2) continue;
        out.emplace_back(dir);
    }
    ::endpwent();
    return out;
}

std::optional<std::size_t> other_home(const Spelled& at, const std::vector<Key>& homes) {
    const Key& key = at.key;
    // The user's own home, a folder holding it or one in it is nobody else's.
    const auto mine = [&](const Key& folder) {
        return std::ranges::any_of(
            homes, [&](const Key& home) { return parts_start_with(home, folder) || parts_start_with(folder, home); });
    };
    for (const auto& user : users_home_keys())
        if (parts_start_with(key, user) && !mine(user)) return user.size();
    for (std::size_t i = 1; i + 1 < key.size(); ++i) {
        if (key[i] != "users" && key[i] != "home") continue;
        if (mine(Key(key.begin(), key.begin() + std::ptrdiff_t(i) + 2))) continue;
        // At the root of a volume: the start-up disk's, or one mounted there.
        if (i > 1 && files::is_mount_point(at.head(i)) == files::Mount::No) continue;
        return i + 2;
    }
    return std::nullopt;
}

Judged judge_clean(const fs::path& listed, const fs::path& home) {
    return judge_clean(listed, home, OwnPlaces(home, CLEAN_KEEPS));
}

Judged judge_clean(const fs::path& listed, const fs::path& home, const OwnPlaces& own) {
    auto [j, w] = placed(listed, home);
    if (j.refused) return j;
    const auto& homes = own.homes();
    if (auto mine = own.reason(w)) return refused(std::move(j), std::move(*mine));
    if (other_home(w.listed, homes)) return refused(std::move(j), std::string(ANOTHER_HOME));
    const auto listed_kind = cache_kind(w.listed, homes);
    if (!listed_kind) return refused(std::move(j), std::string(NOT_A_CACHE_PLACE));
    if (!w.place.known || !w.real) return refused(std::move(j), std::string(PLACE_UNTOLD));
    // Where it really lies, and where the row itself leads when it is a link, is a cache place too,
    // and no one's home: a whole cache folder kept on another disk is still one.
    if (other_home(*w.real, homes) || (w.reaches && other_home(*w.reaches, homes)))
        return refused(std::move(j), std::string(ANOTHER_HOME));
    const auto real_kind = w.elsewhere ? cache_kind(*w.real, homes) : listed_kind;
    if (!real_kind) return refused(std::move(j), std::string(w.place.outside ? LINK_LEADS_OUT : NOT_A_CACHE_PLACE));
    if (auto mount = files::mount_refusal(w.mount)) return refused(std::move(j), std::move(*mount));
    j.kind = *real_kind;
    // A link that leads out of the cache places is only the link: nothing it leads to goes.
    j.preticked = !w.reaches || cache_kind(*w.reaches, homes);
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
    auto [j, w] = placed(listed, home);
    if (j.refused) return j;
    const auto& homes = own.homes();
    // The roots it lies strictly inside, where each really is.
    const Key& real = w.real ? w.real->key : w.listed.key;
    std::vector<Spelled> holding;
    for (const auto& root : roots) {
        if (!root.is_absolute()) continue;
        Spelled r = spelled_of(real_path(root).value_or(root));
        if (!has_dotdot(r.key) && real.size() > r.key.size() && parts_start_with(real, r.key))
            holding.push_back(std::move(r));
    }
    // A root the user gave stands for itself: an own place it lies in is the root's to search,
    // but never one holding secrets.
    if (auto hit = own.find(w)) {
        const bool stands = hit->kind != Own::Secrets && std::ranges::any_of(holding, [&](const Spelled& root) {
            const auto at_root = own.find(spellings_of(root.path));
            return at_root && !at_root->holds && at_root->place == hit->place;
        });
        if (!stands) return refused(std::move(j), std::move(hit->reason));
    }
    if (!w.place.known || !w.real) return refused(std::move(j), std::string(PLACE_UNTOLD));
    if (holding.empty()) return refused(std::move(j), std::string(OUTSIDE_PURGE_ROOTS));
    if (const auto other = other_home(*w.real, homes)) {
        const Key theirs(real.begin(), real.begin() + std::ptrdiff_t(*other));
        if (std::ranges::none_of(holding, [&](const Spelled& root) { return parts_start_with(root.key, theirs); }))
            return refused(std::move(j), std::string(ANOTHER_HOME));
    }
    // The build folder is the row or holds it, below the nearest root.
    std::size_t root_depth = 0;
    for (const auto& root : holding) root_depth = std::max(root_depth, root.key.size());
    for (std::size_t depth = real.size(); depth > root_depth && j.kind.empty(); --depth)
        if (const auto kind = build_folder(w.real->head(depth))) j.kind = *kind;
    if (auto mount = files::mount_refusal(w.mount)) return refused(std::move(j), std::move(*mount));
    // Inside a root and none of the user's own: what is not recognised is the user's to tick.
    if (j.kind.empty()) {
        j.preticked = false;
        j.unticked = std::string(NOT_A_KNOWN_BUILD_FOLDER);
    }
    return j;
}

}  // namespace tovel::ops
