#include "tovel/ops/scope.hpp"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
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
// no one entry, and a shared folder or the home (said as what it is, `own` the road's own places).
std::pair<Judged, Where> placed(const fs::path& listed, const fs::path& home, const OwnPlaces& own) {
    Judged j = start(listed);
    if (j.refused) return {std::move(j), Where{}};
    Where w = where_of(j.entry, home);
    j.place = w.place;
    j.elsewhere = w.elsewhere;
    if (auto shared = shared_place(j.entry, home)) j.refused = *shared == SHARED_FOLDER ? shared_reason(w, own) : std::move(*shared);
    return {std::move(j), std::move(w)};
}

Judged refused(Judged j, std::string why) {
    j.refused = std::move(why);
    return j;
}

// The real users' homes, as the user database gives them and where each really is, read once
// (again after the test hook names others).
struct Users {
    std::vector<Key> keys;
    std::vector<std::pair<Key, FileId>> ids;
};
std::mutex users_lock;  // the database is read through one walk at a time
std::optional<std::vector<fs::path>> users_given;
std::shared_ptr<const Users> users_read;

std::vector<fs::path> read_users_homes() {
    if (users_given) return *users_given;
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

std::shared_ptr<const Users> known_users() {
    const std::scoped_lock lock(users_lock);
    if (users_read) return users_read;
    auto users = std::make_shared<Users>();
    for (const auto& home : read_users_homes()) {
        users->keys.push_back(volume_key(home));
        if (const auto real = real_path(home)) users->keys.push_back(volume_key(*real));
        if (const auto id = file_id(home)) users->ids.emplace_back(volume_key(home), *id);
    }
    users_read = users;
    return users_read;
}

}  // namespace

OwnPlaces::OwnPlaces(const fs::path& home, OwnKinds kinds)
    : home_(home), homes_(homes_of(home)), cookies_((kinds & own(Own::Secrets)) != 0) {
    // The user's own home, a folder holding it or one in it is nobody else's.
    for (const auto& [key, id] : known_users()->ids)
        if (std::ranges::none_of(homes_, [&](const Key& h) { return parts_start_with(h, key) || parts_start_with(key, h); }))
            other_homes_.insert(id);
    for (const auto& place : OWN_PLACES) {
        if ((kinds & own(place.kind)) == 0) continue;
        if (place.met != Met::Place) {
            names_.push_back({names::fold_parts(fs::path(place.where)), &place});
            continue;
        }
        const fs::path path = place.where.starts_with('/') ? fs::path(place.where) : home / place.where;
        index_.add(path, places_.size());
        places_.push_back({tilde_path(path, home), place.kind, place.holds, names::fold_path(path),
                           place.caches_inside ? std::optional(volume_key(path)) : std::nullopt});
    }
}

namespace {

// The words of a name: what lies between the characters that are neither letters nor digits.
std::vector<std::string_view> words_of(std::string_view name) {
    const auto between = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x80 && !((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'));
    };
    std::vector<std::string_view> words;
    for (std::size_t i = 0; i < name.size();) {
        while (i < name.size() && between(name[i])) ++i;
        const std::size_t start = i;
        while (i < name.size() && !between(name[i])) ++i;
        if (i > start) words.push_back(name.substr(start, i - start));
    }
    return words;
}

// Whether a folded folder name is an AI tool's (AI_TOOLS): a tool's words, whole, in a row.
bool ai_tool_name(std::string_view name) {
    static const std::vector<std::vector<std::string_view>> tools = [] {
        std::vector<std::vector<std::string_view>> out;
        for (const auto tool : AI_TOOLS) out.push_back(words_of(tool));
        return out;
    }();
    const auto words = words_of(name);
    return std::ranges::any_of(tools, [&](const auto& tool) { return !std::ranges::search(words, tool).empty(); });
}

// Whether a folder before the `upto`-th component of `key` is an AI tool's own (AI_TOOLS).
bool in_ai_tool(const Key& key, std::size_t upto, const std::vector<Key>& homes) {
    for (const auto& home : homes) {
        const std::size_t h = home.size();
        if (!parts_start_with(key, home) || key.size() <= h) continue;
        const std::string& top = key[h];
        const std::size_t app = top == "library" || top == ".local" ? h + 2 : top == ".cache" || top == ".config" ? h + 1 : h;
        return app < upto && ai_tool_name(key[app]);
    }
    for (std::size_t i = names_from(key, homes); i < upto && i < key.size(); ++i)
        if (ai_tool_name(key[i])) return true;
    return false;
}

// What tells an own place met by its name wherever it lies, inside what a tool downloaded or built too.
Form form_of(const OwnPlace& place) {
    if (place.met == Met::NameEnd && place.kind == Own::ModelsAndConversations) return Form::Model;
    if (place.met == Met::Name && place.where == ".git") return Form::Repository;
    return Form::Name;
}

// Whether a name told by `form`, met at the `i`-th component of a way whose tool's own part is
// `zone`, is the tool's rather than the user's: any name inside, a repository only where the
// tool clones.
bool tools_own(Form form, const std::optional<ToolsZone>& zone, std::size_t i) {
    if (!in_tools_zone(zone, i)) return false;
    return form == Form::Name || (form == Form::Repository && zone->clones);
}

// A database's journal is the database.
bool same_name(std::string_view name, const std::string& pattern) {
    if (pattern == "*" || name == pattern) return true;
    for (const std::string_view journal : {"-journal", "-wal", "-shm"})
        if (name.size() > journal.size() && name.ends_with(journal) && name.substr(0, name.size() - journal.size()) == pattern)
            return true;
    return false;
}

}  // namespace

bool in_ai_tool(const Spelled& at, const std::vector<Key>& homes) { return in_ai_tool(at.key, at.key.size(), homes); }

std::optional<std::size_t> OwnPlaces::met_at(const Key& key, std::size_t i, const Name& n) const {
    const auto& pattern = n.folded;
    if (pattern.empty() || i + pattern.size() > key.size()) return std::nullopt;
    switch (n.place->met) {
        case Met::NameEnd:
            if (key[i].size() > pattern.back().size() && key[i].ends_with(pattern.back())) return i + 1;
            return std::nullopt;
        case Met::NameInAiTool:
            if (same_name(key[i], pattern.back()) && in_ai_tool(key, i, homes_)) return i + 1;
            return std::nullopt;
        case Met::Name:
        case Met::Place: break;
    }
    for (std::size_t k = 0; k < pattern.size(); ++k)
        if (!same_name(key[i + k], pattern[k])) return std::nullopt;
    return i + pattern.size();
}

std::optional<OwnPlaces::Hit> OwnPlaces::named(const Spelled& at) const {
    const Key& key = at.key;
    // Asked only once a name is met: most ways meet none.
    std::optional<std::optional<ToolsZone>> zone;
    for (std::size_t i = names_from(key, homes_); i < key.size(); ++i) {
        for (const auto& n : names_) {
            const auto end = met_at(key, i, n);
            if (!end) continue;
            const Form form = form_of(*n.place);
            if (form != Form::Model && !zone) zone = tools_zone(at, homes_);
            if (zone && tools_own(form, *zone, i)) continue;
            const fs::path where = at.head(*end);
            return Hit{n.place->kind, names::fold_path(where),
                       std::string(*end == key.size() ? "it is " : "it is in ") + tilde_path(where, home_) + ", " +
                           std::string(n.place->holds),
                       false, std::nullopt, form};
        }
    }
    return std::nullopt;
}

std::optional<OwnPlaces::Hit> OwnPlaces::find(const Where& where) const {
    // A cache place that lies in one of these is none of it, where it really lies and where a link
    // there leads alike (Dropbox's cache beside the files it syncs).
    const auto cache_there = [&] {
        return where.real && in_cache_place_in_own(*where.real, homes_) &&
               (!where.reaches || in_cache_place_in_own(*where.reaches, homes_));
    };
    if (const auto hit = index_.find(where.entry); hit && (hit->how == PlaceIndex::How::Holds || !cache_there())) {
        const Place& place = places_[hit->place];
        return Hit{place.kind, place.key, said_how(hit->how) + place.shown + ", " + std::string(place.holds),
                   hit->how == PlaceIndex::How::Holds, place.caches_inside};
    }
    return find_named(where);
}

std::optional<OwnPlaces::Hit> OwnPlaces::find_named(const Where& where) const {
    // Named where it really lies first, then as listed, then by where it leads.
    const Spelled* spellings[] = {where.real ? &*where.real : nullptr, &where.listed, where.reaches ? &*where.reaches : nullptr};
    for (const Spelled* at : spellings)
        if (at)
            if (auto hit = named(*at)) return hit;
    for (const Spelled* at : spellings)
        if (at)
            if (auto hit = shared_cookie(*at)) return hit;
    return std::nullopt;
}

std::optional<OwnPlaces::Hit> OwnPlaces::shared_cookie(const Spelled& at) const {
    if (!cookies_ || !shared_cookie_file(at, homes_)) return std::nullopt;
    return Hit{Own::Secrets, names::fold_path(at.path), "it is " + tilde_path(at.path, home_) + ", a browser's sign-ins"};
}

bool shared_cookie_file(const Spelled& at, const std::vector<Key>& homes) {
    const Key& key = at.key;
    if (key.empty() || key.back().size() <= COOKIE_FILE.size() || !key.back().ends_with(COOKIE_FILE)) return false;
    return std::ranges::any_of(homes, [&](const Key& home) {
        const std::size_t h = home.size();
        return key.size() == h + 3 && parts_start_with(key, home) && key[h] == "library" &&
               (key[h + 1] == "cookies" || key[h + 1] == "httpstorages");
    });
}

std::optional<OwnPlaces::Hit> OwnPlaces::named_at_end(const fs::path& at) const {
    // Most names are none: told by the last name alone before the whole path is read.
    const std::string last = names::fold(at.filename().native());
    const auto ends_one = [&](const Name& n) {
        const std::string& end = n.folded.back();
        return n.place->met == Met::NameEnd ? last.size() > end.size() && last.ends_with(end) : same_name(last, end);
    };
    if (std::ranges::none_of(names_, [&](const Name& n) { return !n.folded.empty() && ends_one(n); })) return std::nullopt;
    const Key key = volume_key(at);
    const std::size_t from = names_from(key, homes_);
    for (const auto& n : names_) {
        // Where it would begin to end at the entry.
        const std::size_t width = n.place->met == Met::Name ? n.folded.size() : 1;
        if (width > key.size() || key.size() - width < from) continue;
        if (met_at(key, key.size() - width, n) == key.size())
            return Hit{n.place->kind, names::fold_path(at), "it holds " + tilde_path(at, home_) + ", " + std::string(n.place->holds),
                       true, std::nullopt, form_of(*n.place)};
    }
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

std::string shared_reason(const Where& where, const OwnPlaces& own) {
    // What it is, not what it might hold: a folder of every app's holds some place of everyone's.
    if (auto mine = own.find(where); mine && !mine->holds) return std::move(mine->reason);
    for (const Spelled* at : {&where.listed, where.real ? &*where.real : nullptr}) {
        if (!at || !in_ai_tool(*at, own.homes())) continue;
        const bool in_home = std::ranges::any_of(own.homes(), [&](const Key& home) {
            return at->key.size() == home.size() + 1 && parts_start_with(at->key, home);
        });
        if (in_home) return "it is " + tilde_path(at->path, own.home()) + ", an AI tool's own folder, which may hold your conversations";
    }
    return std::string(SHARED_FOLDER);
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
    const std::scoped_lock lock(users_lock);
    return read_users_homes();
}

void testing::users_homes(std::optional<std::vector<fs::path>> homes) {
    const std::scoped_lock lock(users_lock);
    users_given = std::move(homes);
    users_read.reset();
}

std::optional<std::size_t> other_home(const Spelled& at, const std::vector<Key>& homes) {
    const Key& key = at.key;
    // The user's own home, a folder holding it or one in it is nobody else's.
    const auto mine = [&](const Key& folder) {
        return std::ranges::any_of(
            homes, [&](const Key& home) { return parts_start_with(home, folder) || parts_start_with(folder, home); });
    };
    for (const auto& user : known_users()->keys)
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

namespace {

// Whether a folder holds anything at all: an empty store keeps nothing of the user's.
bool holds_any(const fs::path& folder) {
    const files::Dir dir = files::open_folder(folder.c_str());
    // One that cannot be listed may hold anything.
    if (!dir) return true;
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") return true;
    }
    return false;
}

}  // namespace

Held held_inside(const Spelled& at, const OwnPlaces& own, const HeldLook& look) {
    struct stat top {};
    if (!files::is_folder_no_follow(at.path, &top)) return {};
    std::optional<std::string> held;
    std::optional<Own> kind;
    const auto hold = [&](std::string why, Own what) {
        held = std::move(why);
        kind = what;
        return files::Step::Stop;
    };
    // What a tool downloaded or built: the folder's own way, or else a place met inside it, asked
    // only of what would hold the folder.
    const auto zone = tools_zone(at, own.homes());
    const bool all_tools = in_tools_zone(zone, at.key.size());
    const auto tools_thing = [&](const fs::path& entry, Form form) {
        // Everything inside the folder lies at or after its key's end.
        if (all_tools) return tools_own(form, zone, at.key.size());
        const Spelled there = spelled_of(entry);
        return tools_own(form, tools_zone(there, own.homes()), there.key.size() - 1);
    };
    const files::Looked looked = files::look_inside(at.path, look.stop, [&](const fs::path& child, unsigned char type) {
        struct stat st {};
        if (type == DT_UNKNOWN && files::lstat_long(child.c_str(), &st) != 0) return files::Step::Pass;
        // A link goes as the link.
        if (type == DT_UNKNOWN ? S_ISLNK(st.st_mode) : type == DT_LNK) return files::Step::Pass;
        const bool folder = type == DT_UNKNOWN ? S_ISDIR(st.st_mode) : type == DT_DIR;
        if (auto hit = own.named_at_end(child); hit && (!folder || holds_any(child))) {
            if (!tools_thing(child, hit->form)) return hold(std::move(hit->reason), hit->kind);
            // A clone its tool keeps is the tool's whole: nothing in it needs a look.
            if (hit->form == Form::Repository) return files::Step::Pass;
        }
        // A repository by what git keeps in it, whatever its folder is called: met at its HEAD.
        if (!folder && names::fold(child.filename().native()) == "head" && is_repository(child.parent_path()) &&
            !tools_thing(child.parent_path(), Form::Repository)) {
            const fs::path repo = child.parent_path();
            return hold((repo == at.path ? "it is " : "it holds ") + tilde_path(repo, own.home()) + ", a repository's history",
                        Own::Documents);
        }
        if (!folder || !files::is_folder_no_follow(child, &st)) return files::Step::Pass;
        if (st.st_dev != top.st_dev) return look.mount_unfinishes ? files::Step::Unread : files::Step::Pass;
        if (own.other_homes().contains(FileId{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)})) {
            held = "it holds " + tilde_path(child, own.home()) + ", another user's home folder";
        } else if (const auto app = look.staying ? look.staying->owner(child) : std::nullopt;
                   app && holds_any(child) && !tools_thing(child, Form::Name)) {
            held = "it holds " + tilde_path(child, own.home()) + ", " + *app + "'s own folder";
        } else if (is_application_bundle(child)) {
            // What a bundle that goes holds goes with it; one a tool downloaded or built is its own.
            if ((look.going && look.going(child)) || tools_thing(child, Form::Name)) return files::Step::Pass;
            held = "it holds " + tilde_path(child, own.home()) + ", " + std::string(look.application);
        }
        return held ? files::Step::Stop : files::Step::Enter;
    });
    return {std::move(held), !looked.whole, kind};
}

std::optional<std::string> held_back(const fs::path& path, const OwnPlaces& own, HeldLook look) {
    const fs::path entry = listed_entry(path);
    if (!entry.is_absolute()) return std::nullopt;
    look.mount_unfinishes = true;
    Held held = held_inside(spelled_of(real_parents(entry).value_or(entry)), own, look);
    if (held.reason) return std::move(held.reason);
    // What is mounted inside would go along, and emptying the Trash would delete it: said with
    // where, rather than as a look that could not finish.
    if (auto mounted = mount_goes_with(entry, own.home())) return mounted;
    if (held.unfinished) return std::string(HELD_LOOK_UNFINISHED);
    return std::nullopt;
}

std::string InstalledApps::owner(std::string_view id) const {
    const std::string folded = names::fold(id);
    if (leftovers::owned_by_macos(id)) return "it belongs to macOS (" + std::string(id) + ")";
    const auto named = [&](const std::string& x) {
        const auto name = names.find(x);
        return name == names.end() || names::fold(name->second) == x ? x : name->second + " (" + x + ")";
    };
    // The nearest: its own identifier or the longest above it, else one below it.
    const std::string* nearest = nullptr;
    for (const auto& x : ids)
        if (names::folded_id_within(folded, x) && (!nearest || x.size() > nearest->size())) nearest = &x;
    for (const auto& x : ids)
        if (!nearest && names::folded_id_within(x, folded)) nearest = &x;
    if (nearest) return "it belongs to " + named(*nearest) + ", which is installed";
    const std::string maker = leftovers::vendor(id);
    for (const auto& x : ids)
        if (leftovers::vendor(x) == maker) return "it belongs to " + maker + ", whose " + named(x) + " is installed";
    return "it belongs to an installed app (" + std::string(id) + ")";
}

InstalledApps installed_apps_of(const leftovers::Installed& installed) {
    InstalledApps apps;
    apps.ids = installed.ids;
    for (const auto& [bundle, id] : installed.bundles) {
        std::string name = bundle.filename().native();
        if (names::fold(name).ends_with(".app")) name.resize(name.size() - 4);
        if (!name.empty()) apps.names.emplace(id, std::move(name));
    }
    for (const auto& id : installed.ids) apps.vendors.insert(leftovers::vendor(id));
    if (installed.spotlight_failed)
        apps.unread = *installed.spotlight_failed;
    else if (!installed.apps_unread.empty())
        apps.unread = "an app's identifier could not be read";
    else if (installed.ids.size() < FEWEST_INSTALLED)
        apps.unread = "too few apps were found";
    return apps;
}

CleanTables::CleanTables(const fs::path& home, ReadInstalled read)
    : keeps_(home, CLEAN_KEEPS), leftovers_(home, LEFTOVER_KEEPS), read_(std::move(read)) {}

const OwnPlaces& CleanTables::own(std::string_view section) const {
    return section == APP_LEFTOVERS ? leftovers_ : keeps_;
}

const InstalledApps& CleanTables::installed() const {
    if (!installed_) installed_ = installed_apps_of(read_ ? read_() : leftovers::Installed{});
    return *installed_;
}

namespace {

// Why a row is one of the user's own places, or stands for one.
std::optional<std::string> own_reason(const OwnPlaces& own, const Where& w) {
    auto hit = own.find(w);
    if (!hit) return std::nullopt;
    // A browser profile's cache folder, below a place whose caches are not its own.
    const auto& place = hit->caches_inside;
    if (place && !hit->holds && w.real && !w.reaches && parts_start_with(w.real->key, *place) &&
        cache_folder_on_way(*w.real, place->size()) && !own.find_named(w))
        return std::nullopt;
    return std::move(hit->reason);
}

// Where the row is the system's own, or in an application: as listed, where it really lies and
// where it leads.
std::optional<std::string> system_or_bundle(const Where& w, const fs::path& home) {
    for (const Spelled* at : {&w.listed, w.real ? &*w.real : nullptr, w.reaches ? &*w.reaches : nullptr}) {
        if (!at) continue;
        if (auto why = system_place(*at)) return why;
        if (const auto bundle = bundle_at(*at))
            return std::string(at->key.size() == volume_key(*bundle).size() ? "it is " : "it is in ") +
                   tilde_path(*bundle, home) + ", an application";
    }
    return std::nullopt;
}

// A cache place of the home kept elsewhere: the folder the listing reaches it by is itself a
// link, and no other link lies below it. What it holds is judged as listed.
std::optional<std::string_view> kept_elsewhere(const Where& w, const std::vector<Key>& homes) {
    if (!w.real) return std::nullopt;
    const Key& key = w.listed.key;
    for (const auto& home : homes) {
        if (!parts_start_with(key, home)) continue;
        for (const auto& place : CACHE_PLACES) {
            if (place.where.starts_with('/')) continue;
            const Key parts = names::fold_parts(fs::path(place.where));
            const std::size_t end = home.size() + parts.size();
            if (key.size() <= end ||
                !std::equal(parts.begin(), parts.end(), key.begin() + std::ptrdiff_t(home.size()), place_name_matches) ||
                !files::is_no_follow(w.listed.head(end), S_IFLNK))
                continue;
            const auto to = real_path(w.listed.head(end));
            if (!to) continue;
            fs::path rest = *to;
            for (std::size_t i = end; i < key.size(); ++i) rest /= w.listed.name(i);
            if (volume_key(rest) == w.real->key) return place.what;
        }
    }
    return std::nullopt;
}

struct Told {
    std::optional<std::string_view> kind;
    std::optional<std::string> refused;
    std::optional<std::string> unticked;
};

// An App leftovers row: the entry below a folder of ~/Library carries an app's identifier, and
// whether an installed app owns it decides: a known owner refuses it however partial the set is,
// and only an entry no known app owns waits for the user while the set is not whole. Nothing told
// when it carries none.
Told leftover(const Spelled& at, const std::vector<Key>& homes, const CleanTables& tables) {
    for (const auto& home : homes) {
        const std::size_t h = home.size();
        if (!parts_start_with(at.key, home) || at.key.size() < h + 3 || at.key[h] != "library") continue;
        const auto id = leftovers::bundle_id_of(at.name(h + 2));
        // A maker's own two-part identifier is no one app's.
        if (!id || std::ranges::count(*id, '.') < 2) return {};
        const InstalledApps& apps = tables.installed();
        if (leftovers::is_owned(*id, apps.ids, apps.vendors)) return {std::nullopt, apps.owner(*id), std::nullopt};
        if (apps.unread) return {std::nullopt, std::nullopt, std::string(APPS_UNREAD)};
        return {LEFT_BY_A_GONE_APP};
    }
    return {};
}

// A Project artifacts row: a project's build folder, or in one, below what its way shares with
// the home's.
std::optional<std::string_view> artifact(const Spelled& at, const std::vector<Key>& homes) {
    return build_folder_on_way(at, names_from(at.key, homes));
}

}  // namespace

Judged judge_clean(const fs::path& listed, const fs::path& home, std::string_view section) {
    return judge_clean(listed, home, CleanTables(home), section);
}

Judged judge_clean(const fs::path& listed, const fs::path& home, const CleanTables& tables, std::string_view section) {
    const OwnPlaces& own = tables.own(section);
    auto [j, w] = placed(listed, home, own);
    if (j.refused) return j;
    const auto& homes = own.homes();
    if (auto mine = own_reason(own, w)) return refused(std::move(j), std::move(*mine));
    for (const Spelled* at : {&w.listed, w.real ? &*w.real : nullptr, w.reaches ? &*w.reaches : nullptr})
        if (at && other_home(*at, homes)) return refused(std::move(j), std::string(ANOTHER_HOME));
    // A repository's history by what it is, whatever its folder is called, but a clone its tool keeps.
    for (const Spelled* at : {w.real ? &*w.real : nullptr, w.reaches ? &*w.reaches : nullptr}) {
        const auto repo = at ? repository_at(*at, names_from(at->key, homes)) : std::nullopt;
        if (!repo) continue;
        const std::size_t depth = volume_key(*repo).size();
        if (tools_own(Form::Repository, tools_zone(*at, homes), depth - 1)) continue;
        return refused(std::move(j), std::string(depth == at->key.size() ? "it is " : "it is in ") + tilde_path(*repo, home) +
                                         ", a repository's history");
    }
    if (auto why = system_or_bundle(w, home)) return refused(std::move(j), std::move(*why));
    if (!w.place.known || !w.real) return refused(std::move(j), std::string(PLACE_UNTOLD));
    if (auto mount = files::mount_refusal(w.mount)) return refused(std::move(j), std::move(*mount));
    const Held held = held_inside(*w.real, own);
    if (held.reason) return refused(std::move(j), std::move(*held.reason));

    Told told;
    if (section == APP_LEFTOVERS) told = leftover(*w.real, homes, tables);
    if (told.refused) return refused(std::move(j), std::move(*told.refused));
    const auto open = [&] { return !told.kind && !told.unticked; };
    if (open() && section == PROJECT_ARTIFACTS) told.kind = artifact(*w.real, homes);
    if (open()) told.kind = cache_kind(*w.real, homes);
    if (open() && w.elsewhere) {
        told.kind = kept_elsewhere(w, homes);
        if (!told.kind) told.unticked = std::string(LINK_LEADS_OUT);
    }
    if (open()) told.unticked = std::string(NOT_RECOGNISED);
    // A link goes as the link: ticked for the user only when what it reaches is recognised too.
    if (!told.unticked && w.reaches && !cache_kind(*w.reaches, homes)) told.unticked = std::string(LINK_ROW);
    if (!told.unticked && held.unfinished) told.unticked = HELD_LOOK_UNFINISHED;
    if (told.kind) j.kind = *told.kind;
    j.preticked = !told.unticked;
    j.unticked = std::move(told.unticked);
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

namespace {

// Why the entry where it really lies (a link there the link) is no folder.
std::optional<std::string> not_a_folder(const fs::path& at) {
    struct stat st {};
    if (files::lstat_long(at.c_str(), &st) != 0)
        return std::string(errno == ENOENT || errno == ENOTDIR ? NOT_THERE : PLACE_UNTOLD);
    if (S_ISLNK(st.st_mode)) return std::string(PURGE_LINK);
    if (!S_ISDIR(st.st_mode)) return std::string(PURGE_FILE);
    return std::nullopt;
}

}  // namespace

PurgeTables::PurgeTables(const fs::path& home)
    : keeps(home, PURGE_KEEPS), build_holds(home, own(Own::Documents) | own(Own::ModelsAndConversations)) {}

Judged judge_purge(const fs::path& listed, const fs::path& home, const std::vector<fs::path>& roots) {
    return judge_purge(listed, home, roots, PurgeTables(home));
}

Judged judge_purge(const fs::path& listed, const fs::path& home, const std::vector<fs::path>& roots,
                   const PurgeTables& tables) {
    const OwnPlaces& own = tables.keeps;
    auto [j, w] = placed(listed, home, own);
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
    // but never one holding secrets or an app's state.
    if (auto hit = own.find(w)) {
        const bool stands = hit->kind != Own::Secrets && hit->kind != Own::AppState &&
                            std::ranges::any_of(holding, [&](const Spelled& root) {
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
    // Purge moves folders: a file or a link, whatever it is named, is never a build folder.
    if (auto why = not_a_folder(w.real->path)) return refused(std::move(j), std::move(*why));
    // The build folder is the row or holds it, below the nearest root.
    std::size_t root_depth = 0;
    for (const auto& root : holding) root_depth = std::max(root_depth, root.key.size());
    if (const auto kind = build_folder_on_way(*w.real, root_depth)) j.kind = *kind;
    if (auto mount = files::mount_refusal(w.mount)) return refused(std::move(j), std::move(*mount));
    // A build folder holding a local model is refused: the model is the user's. One holding a
    // repository, at any depth, waits: its history is the user's to judge. What the build made or
    // its tool downloaded (an app, a package whatever its name) is its own.
    if (!j.kind.empty()) {
        const Held held = held_inside(*w.real, tables.build_holds);
        if (held.kind == Own::ModelsAndConversations) return refused(std::move(j), std::move(*held.reason));
        if (held.reason || held.unfinished) {
            j.preticked = false;
            j.held = held.reason ? *held.reason : std::string(HELD_LOOK_UNFINISHED);
            j.unticked = *j.held + ": check it before ticking";
            return j;
        }
    }
    // Inside a root and none of the user's own: what is not recognised is the user's to tick.
    if (j.kind.empty()) {
        j.preticked = false;
        j.unticked = std::string(NOT_A_KNOWN_BUILD_FOLDER);
    }
    return j;
}

}  // namespace tovel::ops
