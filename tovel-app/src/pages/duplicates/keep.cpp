#include "pages/duplicates/keep.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "kit/actions.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/ops/trashes.hpp"
#include "tovel/text.hpp"

namespace tovel::views::duplicates {
namespace fs = std::filesystem;

namespace {

// A name in a Trash is not one to offer, though it still holds the file. A copy left with no name
// goes; one whose first name went is shown by the next.
void drop_trashed_names(std::vector<dupes::DupeGroup>& groups) {
    const auto trashes = ops::trash_folders(kit::home_or_root());
    const auto in_trash = [&](const fs::path& p) { return ops::trash_place(p, trashes) != ops::TrashPlace::None; };
    for (auto& g : groups) {
        bool renamed = false;
        for (auto& f : g.files) {
            std::erase_if(f.other_names, in_trash);
            if (!in_trash(f.path)) continue;
            if (f.other_names.empty()) {
                f.path.clear();
                continue;
            }
            f.path = std::move(f.other_names.front());
            f.other_names.erase(f.other_names.begin());
            renamed = true;
        }
        std::erase_if(g.files, [](const dupes::DupeFile& f) { return f.path.empty(); });
        if (renamed)
            std::sort(g.files.begin(), g.files.end(), [](const dupes::DupeFile& a, const dupes::DupeFile& b) {
                return a.modified != b.modified ? a.modified < b.modified : a.path < b.path;
            });
    }
    std::erase_if(groups, [](const dupes::DupeGroup& g) { return g.files.size() < 2; });
}

// Whether the copy's record is of what the search compared: the same regular file, length, time
// and number of names, found under each of its other names too.
bool as_searched(const Copy& c, std::uint64_t size) {
    if (!c.item.found) return false;
    const kit::Identity& id = *c.item.found;
    const std::int64_t ns = id.modified_ns;
    const std::uint64_t secs = ns > 0 ? std::uint64_t(ns / 1'000'000'000) : 0;
    if (id.type != S_IFREG || id.size != size || secs != c.file.modified) return false;
    // A name added or cut since the walk changes what moving its names frees.
    struct stat st {};
    if (::lstat(c.item.path.c_str(), &st) != 0 || std::uint64_t(st.st_nlink) != c.file.link_count ||
        std::uint64_t(st.st_ino) != id.inode || std::uint64_t(st.st_dev) != id.device)
        return false;
    return std::ranges::all_of(c.names, [&](const kit::TrashItem& name) {
        return name.found && name.found->type == S_IFREG && name.found->device == id.device &&
               name.found->inode == id.inode;
    });
}

// Moves a copy under every name: its other names first, then the first. Every name is asked
// (kit::unmovable: still the file found, no mount point, no Trash) before any goes, and again just
// before it is handed over (kit::moved_on), the first name included. Should another name not go,
// the first stays, and the copy with it; the names that went are in the outcome beside the
// failure, so the move counts them.
ops::TrashOutcome move_names(kit::TrashItem copy, const fs::path& home, std::vector<kit::TrashItem> names,
                             const kit::TrashMover& move, NamesGone* gone) {
    const fs::path path = copy.path;
    ops::TrashOutcome out;
    // Its names are one file: moving one of them moves on the file's change time. Once a name went,
    // the file at the first name, found as it was but for that, is checked with its new change time.
    const auto own_move = [&] {
        const auto now = kit::identify(path);
        if (!now || !copy.found) return;
        const kit::Identity& was = *copy.found;
        if (now->type != was.type || now->device != was.device || now->inode != was.inode || now->size != was.size ||
            now->modified_ns != was.modified_ns)
            return;
        copy.found->changed_ns = now->changed_ns;
        for (auto& name : names)
            if (name.found) name.found->changed_ns = now->changed_ns;
    };
    const auto refuse = [&](const kit::TrashItem& name, std::string_view why) {
        std::string said = &name == &copy ? std::string(why)
                                          : "its name " + text::visible(ops::tilde_path(name.path, home)) +
                                                " stays: " + std::string(why);
        if (!out.trashed.empty())
            said = std::to_string(out.trashed.size()) + " of its other names went to the Trash; " + said;
        out.failed.emplace_back(path, std::move(said));
        return out;
    };
    const auto trashes = ops::trash_folders(home);
    for (const auto& name : names)
        if (auto why = kit::unmovable(name, trashes)) return refuse(name, *why);
    for (const auto& name : names) {
        if (auto why = kit::moved_on(name)) return refuse(name, *why);
        const ops::TrashOutcome one = move(name.path, home);
        if (one.trashed.empty() || !one.failed.empty())
            return refuse(name, one.failed.empty() ? std::string("the Trash did not take it") : one.failed.front().second);
        if (gone) {
            std::lock_guard lock(gone->mutex);
            gone->paths.push_back(name.path);
        }
        out.trashed.push_back(name.path);
        own_move();
    }
    // The first name too, just before it goes: comparing it and moving its other names took a while.
    if (auto why = kit::moved_on(copy)) return refuse(copy, *why);
    ops::TrashOutcome first = move(path, home);
    first.trashed.insert(first.trashed.end(), out.trashed.begin(), out.trashed.end());
    return first;
}

}  // namespace

Found record(std::vector<dupes::DupeGroup> groups) {
    drop_trashed_names(groups);
    Found out;
    out.reserve(groups.size());
    std::size_t next = 0;
    for (auto& g : groups) {
        Group group{g.size, {}};
        group.copies.reserve(g.files.size());
        for (auto& f : g.files) {
            // What moving it frees: its bytes, only when it goes under every name it has.
            kit::TrashItem item = kit::found_item(std::to_string(next++), f.path, f.every_name_found() ? g.size : 0);
            std::vector<kit::TrashItem> names;
            for (const auto& name : f.other_names) names.push_back(kit::found_item(item.key, name, 0));
            Copy copy{std::move(f), std::move(item), std::move(names)};
            if (!as_searched(copy, g.size)) copy.item.found.reset();
            group.copies.push_back(std::move(copy));
        }
        out.push_back(std::move(group));
    }
    return out;
}

kit::TrashMover keeping_copies(const Found& groups, const std::set<std::string>& leaving, kit::TrashMover move,
                               std::shared_ptr<NamesGone> gone) {
    // For each leaving copy's path, its record, its other names and the copies of its group that
    // stay, as found.
    struct Stay {
        fs::path path;
        kit::Identity found;
    };
    struct Leaving {
        kit::TrashItem item;
        std::vector<kit::TrashItem> names;
        std::vector<Stay> staying;
    };
    auto leavers = std::make_shared<std::unordered_map<std::string, Leaving>>();
    for (const auto& g : groups) {
        std::vector<Stay> staying;
        for (const auto& c : g.copies)
            if (!leaving.contains(c.item.key) && c.item.found) staying.push_back({c.item.path, *c.item.found});
        for (const auto& c : g.copies)
            if (leaving.contains(c.item.key)) (*leavers)[c.item.path.native()] = {c.item, c.names, staying};
    }
    return [leavers, move = std::move(move), gone = std::move(gone)](const fs::path& path, const fs::path& home) {
        const auto it = leavers->find(path.native());
        if (it == leavers->end()) return ops::TrashOutcome{{}, {{path, "not one of the copies found"}}};
        const Leaving& me = it->second;
        bool kept = false;
        for (const auto& s : me.staying) {
            if (kit::changed_since(s.found, s.path)) continue;
            kept = true;
            // The records say nothing of what was written between the comparison and the record:
            // the bytes decide, and both copies must still be as found once read.
            if (dupes::same_bytes(path, s.path) && !kit::changed_since(s.found, s.path) && me.item.found &&
                !kit::changed_since(*me.item.found, path))
                return move_names(me.item, home, me.names, move, gone.get());
        }
        return ops::TrashOutcome{
            {}, {{path, kept ? std::string(kit::CHANGED_SINCE_FOUND) : "no other copy of it would be left"}}};
    };
}

}  // namespace tovel::views::duplicates
