#include "tovel/ops/trashes.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>

#include "tovel/bound.hpp"
#include "tovel/files.hpp"
#include "tovel/ops/du.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/names.hpp"

namespace fs = std::filesystem;

namespace tovel::ops {
namespace {

using Parts = std::vector<std::string>;

// One spelling per path, as a Mac volume compares names.
Parts lower_parts(const fs::path& path) { return names::fold_parts(path); }

// Where the path's last entry really is: the folders above it resolved, the entry itself (a link
// included) as it is.
fs::path located(const fs::path& path) {
    const fs::path p(path_key(path));
    if (!p.has_relative_path() || !p.has_parent_path()) return p;
    const auto parent = resolved_as_far(p.parent_path());
    return parent ? *parent / p.filename() : p;
}

bool folded_trash_name(std::string_view lower) {
    if (lower == ".trash" || lower == ".trashes") return true;
    if (!lower.starts_with(".trash-") || lower.size() == 7) return false;
    return std::all_of(lower.begin() + 7, lower.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Inside outranks Is, and Is outranks Holds: what is in a Trash is never offered, even when it
// is a Trash itself or holds one.
int rank(TrashPlace place) {
    switch (place) {
        case TrashPlace::None: return 0;
        case TrashPlace::Holds: return 1;
        case TrashPlace::Is: return 2;
        case TrashPlace::Inside: return 3;
    }
    return 0;
}

void raise(TrashPlace& place, TrashPlace to) {
    if (rank(to) > rank(place)) place = to;
}

TrashPlace against(const Parts& mine, const Parts& trash) {
    if (mine == trash) return TrashPlace::Is;
    if (parts_start_with(mine, trash)) return TrashPlace::Inside;
    if (parts_start_with(trash, mine)) return TrashPlace::Holds;
    return TrashPlace::None;
}

// By the names of the folders above and, unless the entry is a link, its own: a link is a link
// whatever it is called.
TrashPlace by_name(const Parts& mine, bool link) {
    const std::size_t judged = link && !mine.empty() ? mine.size() - 1 : mine.size();
    for (std::size_t i = 0; i < judged; ++i)
        if (folded_trash_name(mine[i])) return i + 1 == mine.size() ? TrashPlace::Is : TrashPlace::Inside;
    return TrashPlace::None;
}

bool is_link(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The device and inode of the folder at `path` (the folders above it resolved): none when nothing
// is there, or it is a link or no folder.
std::optional<std::pair<dev_t, ino_t>> real_folder(const fs::path& path) {
    const fs::path loc = located(path);
    if (loc.filename() == "..") return std::nullopt;
    struct stat st {};
    if (::lstat(loc.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
}

// How far a listing looks for a volume's Trash: a copied or mounted volume sits in a cache folder
// or one level below it; deeper ones are the removal's to keep.
constexpr std::size_t LOOK_ENTRIES = 4096;
constexpr std::size_t LOOK_FOLDERS = 256;

bool holds_volume_trash(const fs::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    std::size_t budget = LOOK_ENTRIES;
    std::vector<std::string> below;
    const auto look = [&](const fs::path& dir, std::vector<std::string>* folders) {
        const files::Dir listing = files::open_folder(dir.c_str());
        if (!listing) return false;
        while (budget > 0) {
            const dirent* entry = ::readdir(listing.get());
            if (entry == nullptr) break;
            --budget;
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            bool is_folder = false;
#ifdef DT_DIR
            if (entry->d_type != DT_UNKNOWN) is_folder = entry->d_type == DT_DIR;
            else
#endif
            {
                struct stat es {};
                is_folder = ::fstatat(::dirfd(listing.get()), entry->d_name, &es, AT_SYMLINK_NOFOLLOW) == 0 &&
                            S_ISDIR(es.st_mode);
            }
            if (!is_folder) continue;
            if (volume_trash_name(name)) return true;
            if (folders && folders->size() < LOOK_FOLDERS) folders->emplace_back(name);
        }
        return false;
    };
    if (look(folder, &below)) return true;
    for (const auto& name : below) {
        if (budget == 0) break;
        if (look(folder / name, nullptr)) return true;
    }
    return false;
}

struct Spot {
    std::string key;
    std::optional<FileId> id;             // where it is there: the entry itself, a link as the link
    std::set<FileId> above;               // the folders it lies in, as the file system knows them
    std::vector<std::string> above_keys;  // the same, spelled, for what is not there
};

Spot spot_of(const fs::path& path) {
    const fs::path loc = located(path);
    Spot s{path_key(loc), file_id(loc, false), {}, {}};
    for (fs::path up = loc.parent_path(); !up.empty(); up = up.parent_path()) {
        s.above_keys.push_back(path_key(up));
        if (const auto id = file_id(up)) s.above.insert(*id);
        if (up == up.parent_path()) break;
    }
    return s;
}

std::string mount_said(const char* what, files::Mount mount) {
    return (mount == files::Mount::Yes ? std::string(what) + " is a mount point"
                                       : "whether " + std::string(what) + " is a mount point could not be told") +
           ", so it is never emptied";
}

// A Trash whose files/ or info/ is a link, or a file: what it leads to is no part of the Trash.
std::string no_folder_said(const char* what) { return std::string(what) + " is not a folder, so it is never emptied"; }

// The entries of the folder open at `dir`, each by its name as it is now, read without following a link.
std::map<std::string, files::EntryId> entries_of(int dir) {
    std::map<std::string, files::EntryId> out;
    for (const auto& name : files::folder_names(dir)) {
        struct stat st {};
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) out.emplace(name, files::entry_id(st));
    }
    return out;
}

bool same(const Spot& a, const Spot& b) {
    if (a.id && b.id) return a.id == b.id;
    return a.key == b.key;
}

}  // namespace

bool trash_bookkeeping(std::string_view name) { return name == "expunged" || name == "directorysizes"; }

bool volume_trash_name(std::string_view name) {
    // Every spelling of these names starts with a dot and takes at least six bytes.
    if (name.size() < 6 || name.front() != '.') return false;
    return folded_trash_name(names::fold(name));
}

namespace {

struct OwnTrash {
    fs::path path;
    TrashLayout layout;
};

std::vector<OwnTrash> own_trashes(const fs::path& home, std::string_view xdg_data_home) {
    std::vector<OwnTrash> out{{home / ".Trash", TrashLayout::Flat}, {home / ".local/share/Trash", TrashLayout::Desktop}};
    if (const fs::path xdg(xdg_data_home); xdg.is_absolute()) out.push_back({xdg / "Trash", TrashLayout::Desktop});
    return out;
}

std::vector<OwnTrash> user_trashes() {
    const char* home = std::getenv("HOME");
    const char* xdg = std::getenv("XDG_DATA_HOME");
    return own_trashes(home && *home ? home : "/", xdg ? xdg : "");
}

// The layout of the user's own Trash that is the folder `id`, by which of them it is; none when it
// is none of them, or two that keep their entries differently.
std::optional<TrashLayout> own_layout(std::pair<dev_t, ino_t> id) {
    std::optional<TrashLayout> out;
    for (const auto& own : user_trashes())
        if (real_folder(own.path) == id) {
            if (out && *out != own.layout) return std::nullopt;
            out = own.layout;
        }
    return out;
}

}  // namespace

std::vector<fs::path> trash_folders(const fs::path& home, std::string_view xdg_data_home) {
    std::vector<fs::path> out;
    for (auto& own : own_trashes(home, xdg_data_home)) out.push_back(std::move(own.path));
    return out;
}

std::vector<fs::path> trash_folders(const fs::path& home) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    return trash_folders(home, xdg ? xdg : "");
}

std::vector<fs::path> user_trash_folders() {
    const char* home = std::getenv("HOME");
    return trash_folders(home && *home ? home : "/");
}

std::optional<fs::path> own_trash(const fs::path& path, const std::vector<fs::path>& folders) {
    const auto found = real_folder(path);
    if (!found) return std::nullopt;
    for (const auto& folder : folders)
        if (real_folder(folder) == found) return folder;
    return std::nullopt;
}

std::optional<std::string> mounted_trash(const fs::path& folder) {
    const fs::path trash = located(folder);
    struct stat top {};
    const bool there = ::lstat(trash.c_str(), &top) == 0;
    if (const auto mount = files::is_mount_point(trash); mount != files::Mount::No)
        return mount_said("the Trash", mount);
    if (!there) return std::nullopt;
    // In the Finder's Trash, files and info are trashed entries like any other.
    if (const auto id = real_folder(folder); id && own_layout(*id) == TrashLayout::Flat) return std::nullopt;
    for (const auto& [name, what] : {std::pair{"files", "its files folder"}, std::pair{"info", "its info folder"}}) {
        const fs::path p = trash / name;
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) continue;
        // Another file system there is mounted there, whatever the mount table says.
        const auto mount = st.st_dev != top.st_dev ? files::Mount::Yes : files::is_mount_point(p);
        if (mount != files::Mount::No) return mount_said(what, mount);
        if (!S_ISDIR(st.st_mode)) return no_folder_said(what);
    }
    return std::nullopt;
}

TrashPlace trash_place(const fs::path& path, const std::vector<fs::path>& folders) {
    const fs::path loc = located(path);
    const Parts spellings[] = {lower_parts(path), lower_parts(loc)};
    TrashPlace place = TrashPlace::None;
    for (const auto& folder : folders) {
        const Parts trashes[] = {lower_parts(folder), lower_parts(real_location(folder))};
        for (const auto& mine : spellings)
            for (const auto& trash : trashes) raise(place, against(mine, trash));
    }
    const bool link = is_link(loc);
    for (const auto& mine : spellings) raise(place, by_name(mine, link));
    if (place == TrashPlace::None && holds_volume_trash(loc)) place = TrashPlace::Holds;
    return place;
}

std::optional<std::string> trash_refusal(const fs::path& path, const std::vector<fs::path>& folders) {
    switch (trash_place(path, folders)) {
        case TrashPlace::None: return std::nullopt;
        case TrashPlace::Is: return "it is a Trash: empty the Trash instead";
        case TrashPlace::Inside: return "it is in the Trash";
        case TrashPlace::Holds: return "it holds a Trash, which would go with it";
    }
    return std::nullopt;
}

std::vector<std::size_t> counted_once(const std::vector<fs::path>& paths) {
    std::vector<Spot> spots;
    spots.reserve(paths.size());
    for (const auto& p : paths) spots.push_back(spot_of(p));
    // Every spot by what it reaches and by its spelling, so each path looks only at its own
    // folders and its own twins, not at every other path.
    std::map<FileId, std::vector<std::size_t>> by_id;
    std::unordered_map<std::string, std::vector<std::size_t>> by_key;
    std::unordered_map<std::string, std::size_t> first_missing;
    for (std::size_t i = 0; i < spots.size(); ++i) {
        if (spots[i].id) by_id[*spots[i].id].push_back(i);
        by_key[spots[i].key].push_back(i);
        if (!spots[i].id) first_missing.try_emplace(spots[i].key, i);
    }
    const auto earlier_twin = [&](std::size_t j) {
        const Spot& s = spots[j];
        const auto missing = first_missing.find(s.key);
        if (missing != first_missing.end() && missing->second < j) return true;
        if (!s.id) return by_key.at(s.key).front() < j;
        return by_id.at(*s.id).front() < j;
    };
    // Some other path, not the same, that holds `j`: one that exists among the folders it lies
    // in, or one spelled as one of them.
    const auto held = [&](std::size_t j, const std::vector<std::size_t>* holders) {
        return holders && std::ranges::any_of(*holders, [&](std::size_t i) { return i != j && !same(spots[i], spots[j]); });
    };
    const auto find = [](const auto& index, const auto& k) {
        const auto at = index.find(k);
        return at == index.end() ? nullptr : &at->second;
    };
    std::vector<std::size_t> out;
    for (std::size_t j = 0; j < spots.size(); ++j) {
        if (earlier_twin(j)) continue;
        const bool inside_another =
            std::ranges::any_of(spots[j].above, [&](const auto& id) { return held(j, find(by_id, id)); }) ||
            std::ranges::any_of(spots[j].above_keys, [&](const std::string& key) { return held(j, find(by_key, key)); });
        if (!inside_another) out.push_back(j);
    }
    return out;
}

namespace {

// An entry as Entries meets it: its device and inode, or its spelling where nothing is there.
std::variant<FileId, std::string> entry_identity(const fs::path& path) {
    const fs::path loc = located(path);
    if (const auto id = file_id(loc, false)) return *id;
    return path_key(loc);
}

}  // namespace

bool Entries::insert(const fs::path& path) {
    auto entry = entry_identity(path);
    if (auto* id = std::get_if<0>(&entry)) return there_.insert(*id).second;
    return missing_.insert(std::get<1>(std::move(entry))).second;
}

bool Entries::contains(const fs::path& path) const {
    const auto entry = entry_identity(path);
    if (const auto* id = std::get_if<0>(&entry)) return there_.contains(*id);
    return missing_.contains(std::get<1>(entry));
}

std::vector<std::size_t> offerable(const std::vector<fs::path>& paths, const std::vector<fs::path>& trash) {
    std::vector<std::size_t> clear, out;
    std::vector<fs::path> kept;
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (trash_place(paths[i], trash) == TrashPlace::None) {
            clear.push_back(i);
            kept.push_back(paths[i]);
        }
    for (const std::size_t k : counted_once(kept)) out.push_back(clear[k]);
    return out;
}

std::optional<std::uint64_t> link_bytes(const fs::path& path) {
    struct stat st {};
    if (::lstat(path_key(path).c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    return std::uint64_t(st.st_blocks) * 512;
}

namespace {

// The Trash at a path, opened once to be emptied: every check and every entry goes through these
// folders, never through its path again.
struct OpenedTrash {
    fs::path path;  // where it is, the folders above it resolved
    files::Fd fd;
    TrashLayout layout = TrashLayout::Flat;
    files::Fd files, info;  // a desktop Trash's files/ and info/, where it has them
    bool changed = false;
    std::optional<std::string> refused;
};

// Opens the Trash at `folder` and says why it may not be emptied: a mount point in its place or
// in the place of its files/ or info/, not the folder found (`expect`), none of the user's own.
// Nothing there is nothing to empty, unless it was found there.
OpenedTrash open_trash(const fs::path& folder, const std::optional<TrashFound>& expect) {
    OpenedTrash t;
    t.path = located(folder);
    const auto refuse = [&](std::string why) {
        t.refused = std::move(why);
        return std::move(t);
    };
    const auto changed = [&] {
        t.changed = true;
        return refuse(std::string(files::CHANGED_SINCE_FOUND));
    };
    const std::string name = t.path.filename().native();
    if (name.empty() || name == "." || name == "..") return refuse(std::string(NOT_OWN_TRASH));
    const files::Fd above = files::open_folder_no_follow(t.path.parent_path());
    struct stat st {};
    if (!above || ::fstatat(above.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (expect) return changed();
        return t;
    }
    t.fd = files::Fd(::openat(above.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!t.fd) {
        const int err = errno;
        if (expect && (err == ENOENT || !files::is_entry(st, expect->folder))) return changed();
        if (err == ENOENT) return t;
        // A link, or no folder, is never a Trash to empty.
        if (err == ELOOP || err == ENOTDIR) return refuse(std::string(NOT_OWN_TRASH));
        return refuse(std::generic_category().message(err));
    }
    struct stat top {};
    if (::fstat(t.fd.get(), &top) != 0) return refuse(std::generic_category().message(errno));
    // Asked of the folder opened: a mounted Trash would empty what is mounted there.
    if (const auto mount = files::is_mount_point_at(t.fd.get(), "", t.path); mount != files::Mount::No)
        return refuse(mount_said("the Trash", mount));
    if (expect && !files::is_entry(top, expect->folder)) return changed();
    // One of the user's own Trash folders, by the folder opened: a link or a copy is none. Which
    // one it is tells how it keeps its entries.
    const auto layout = own_layout({top.st_dev, top.st_ino});
    if (!layout) return refuse(std::string(NOT_OWN_TRASH));
    t.layout = *layout;
    if (expect && expect->layout != t.layout) return changed();
    if (t.layout == TrashLayout::Flat) return t;
    for (const auto& [sub, what, into, was] :
         {std::tuple{"files", "its files folder", &t.files, expect ? &expect->files : nullptr},
          std::tuple{"info", "its info folder", &t.info, expect ? &expect->info : nullptr}}) {
        struct stat ss {};
        if (::fstatat(t.fd.get(), sub, &ss, AT_SYMLINK_NOFOLLOW) != 0) {
            // Gone since it was found: the Trash is not what was reviewed.
            if (was && *was) return changed();
            continue;
        }
        // Another file system there is mounted there, whatever the mount table says.
        const auto mount =
            ss.st_dev != top.st_dev ? files::Mount::Yes : files::is_mount_point_at(t.fd.get(), sub, t.path / sub);
        if (mount != files::Mount::No) return refuse(mount_said(what, mount));
        // Renamed into its place since, or there where there was none: not the folder found.
        if (was && (!*was || !files::is_entry(ss, **was))) return changed();
        if (!S_ISDIR(ss.st_mode)) return refuse(no_folder_said(what));
        *into = files::Fd(::openat(t.fd.get(), sub, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened {};
        if (!*into || ::fstat(into->get(), &opened) != 0 || opened.st_dev != ss.st_dev || opened.st_ino != ss.st_ino)
            return was ? changed() : refuse(std::string(what) + " changed while it was opened");
    }
    return t;
}

}  // namespace

std::optional<TrashFound> find_trash(const fs::path& folder) {
    const fs::path path = located(folder);
    const std::string name = path.filename().native();
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    const files::Fd above = files::open_folder_no_follow(path.parent_path());
    if (!above) return std::nullopt;
    const files::Fd fd(::openat(above.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat top {};
    if (!fd || ::fstat(fd.get(), &top) != 0) return std::nullopt;
    const auto layout = own_layout({top.st_dev, top.st_ino});
    if (!layout) return std::nullopt;
    TrashFound found{files::entry_id(top), *layout, std::nullopt, std::nullopt, {}, {}};
    if (found.layout == TrashLayout::Flat) {
        found.entries = entries_of(fd.get());
        return found;
    }
    for (const auto& [sub, id, held] :
         {std::tuple{"files", &found.files, &found.entries}, std::tuple{"info", &found.info, &found.records}}) {
        struct stat ss {};
        if (::fstatat(fd.get(), sub, &ss, AT_SYMLINK_NOFOLLOW) != 0) continue;
        *id = files::entry_id(ss);
        if (!S_ISDIR(ss.st_mode)) continue;
        const files::Fd in(::openat(fd.get(), sub, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened {};
        // Swapped while it was read: recorded as what was there first, so the emptying refuses it.
        if (!in || ::fstat(in.get(), &opened) != 0 || !files::is_entry(opened, **id)) continue;
        *held = entries_of(in.get());
    }
    for (const auto& [kept, id] : entries_of(fd.get()))
        if (trash_bookkeeping(kept)) found.bookkeeping.emplace(kept, id);
    return found;
}

std::optional<Usage> trash_usage(const fs::path& folder) {
    const fs::path real = real_location(folder);
    auto usage = du(real);
    if (!usage || !usage->bytes) return usage;
    // What stays once it is emptied: the folders that make it, and what lies beside them.
    struct stat st {};
    std::uint64_t stays = files::is_folder_no_follow(real, &st) ? std::uint64_t(st.st_blocks) * 512 : 0;
    if (const auto id = real_folder(real); id && own_layout(*id) == TrashLayout::Desktop)
        for (const auto& entry : files::list_folder(real)) {
            const std::string name = entry.filename().native();
            if (trash_bookkeeping(name)) continue;
            if ((name == "files" || name == "info") && files::is_folder_no_follow(entry, &st))
                stays = bound::add_sat(stays, std::uint64_t(st.st_blocks) * 512);
            else if (const auto beside = du(entry); beside && beside->bytes)
                stays = bound::add_sat(stays, *beside->bytes);
        }
    usage->bytes = *usage->bytes - std::min(*usage->bytes, stays);
    return usage;
}

std::string stayed_in_trash(std::size_t count, const std::string& first, std::string_view why) {
    return std::to_string(count) + (count == 1 ? " item" : " items") + " stayed in the Trash: " +
           files::display_path(first) + " (" + std::string(why) + ")";
}

std::optional<std::string> trash_unfit(const fs::path& folder, const std::optional<TrashFound>& expect, bool* changed) {
    OpenedTrash t = open_trash(folder, expect);
    if (changed) *changed = t.changed;
    return std::move(t.refused);
}

TrashEmptied empty_trash_folder(const fs::path& folder, std::stop_token stop) {
    return empty_trash_folder(folder, std::nullopt, stop);
}

TrashEmptied empty_trash_folder(const fs::path& folder, const std::optional<TrashFound>& expect, std::stop_token stop) {
    TrashEmptied out;
    // Asked here, just before anything goes, whoever asks: a link, a look-alike, a mount or a
    // folder that is not the one found is never emptied.
    const OpenedTrash t = open_trash(folder, expect);
    if (t.refused) {
        out.reason = t.refused;
        out.changed = t.changed;
        return out;
    }
    if (!t.fd) return out;
    const auto count = [&](const files::Removed& r) {
        out.removed.files = bound::add_sat(out.removed.files, r.files);
        out.removed.bytes = bound::add_sat(out.removed.bytes, r.bytes);
        out.removed.linked = bound::add_sat(out.removed.linked, r.linked);
    };
    std::size_t stayed = 0;
    std::string first, first_why;
    // What was said to stay, by the folder it is in and its name.
    std::set<std::pair<int, std::string>> said;
    const auto stays = [&](const files::Fd& in, const std::string& name, const std::string& why) {
        if (said.emplace(in.get(), name).second && !stayed++) {
            first = name;
            first_why = why;
        }
        return false;
    };
    // An entry found when the Trash was is removed only while it is still that one; one put in
    // the Trash since goes as it is.
    const auto remove = [&](const files::Fd& in, const fs::path& shown, const std::string& name,
                            const std::map<std::string, files::EntryId>* held) {
        std::optional<files::EntryId> was;
        if (expect && held)
            if (const auto at = held->find(name); at != held->end()) was = at->second;
        const auto gone = files::remove_no_follow_at(in.get(), shown, name, was, stop);
        if (gone) {
            count(*gone);
            return true;
        }
        const files::RemoveFailure& why = gone.error();
        count(why.removed);
        if (why.kept.empty() && why.error == std::errc::no_such_file_or_directory) return true;
        const bool untouched = why.removed == files::Removed{};
        return stays(in, name, !why.kept.empty()        ? files::kept_reason(why.kept)
                               : why.changed && was && untouched ? std::string(files::CHANGED_SINCE_FOUND)
                               : why.changed            ? std::string("changed while it was emptied")
                                                        : why.error.message());
    };
    constexpr std::string_view SUFFIX = ".trashinfo";
    // A record is a file named for its entry: anything else in info/ is none, and stays. Each is
    // tried once.
    std::set<std::string> records_tried;
    const auto remove_record = [&](const std::string& name) {
        if (!records_tried.insert(name).second) return false;
        if (!name.ends_with(SUFFIX)) return stays(t.info, name, "not a record of the Trash");
        struct stat st {};
        if (::fstatat(t.info.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            return stays(t.info, name, "a folder, not a record of the Trash");
        return remove(t.info, t.path / "info", name, expect ? &expect->records : nullptr);
    };
    const auto in_files = [&](const std::string& record) {
        struct stat st {};
        const std::string entry = record.substr(0, record.size() - std::min(record.size(), SUFFIX.size()));
        return t.files && record.ends_with(SUFFIX) &&
               ::fstatat(t.files.get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    };
    const auto* entries = expect ? &expect->entries : nullptr;
    if (t.layout == TrashLayout::Flat) {
        for (const auto& name : files::folder_names(t.fd.get())) {
            if (stop.stop_requested()) break;
            if (remove(t.fd, t.path, name, entries)) ++out.entries;
        }
    } else {
        // An entry first, then its record: a record never outlives what it describes, and what
        // stays keeps its record so it can still be put back.
        if (t.files)
            for (const auto& name : files::folder_names(t.files.get())) {
                if (stop.stop_requested()) break;
                if (!remove(t.files, t.path / "files", name, entries)) continue;
                ++out.entries;
                if (t.info) remove_record(name + std::string(SUFFIX));
            }
        if (t.info)
            for (const auto& name : files::folder_names(t.info.get())) {
                if (stop.stop_requested()) break;
                if (!in_files(name)) remove_record(name);
            }
        // Its bookkeeping holds nothing to put back; one that was not there when the Trash was
        // found was not counted, and stays.
        for (const auto& [name, id] : entries_of(t.fd.get())) {
            if (stop.stop_requested()) break;
            if (!trash_bookkeeping(name) || (expect && !expect->bookkeeping.contains(name))) continue;
            remove(t.fd, t.path, name, expect ? &expect->bookkeeping : nullptr);
        }
    }
    if (stop.stop_requested()) {
        out.stopped = true;
        out.reason = "stopped before the Trash was empty";
        return out;
    }
    // What is there now is what stayed, whatever kept it: an entry put in the Trash as it was
    // emptied is said too. A record stays with its entry and is said with it.
    const auto still = [&](const files::Fd& in, bool records) {
        for (const auto& name : files::folder_names(in.get()))
            if (!(records && in_files(name))) stays(in, name, "put in the Trash while it was emptied");
    };
    if (t.layout == TrashLayout::Flat) {
        still(t.fd, false);
    } else {
        if (t.files) still(t.files, false);
        if (t.info) still(t.info, true);
    }
    if (stayed != 0) out.reason = stayed_in_trash(stayed, first, first_why);
    return out;
}

}  // namespace tovel::ops
