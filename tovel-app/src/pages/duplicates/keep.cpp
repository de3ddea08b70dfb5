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

// Moves a copy under every name: its other names first, each checked as the move checks the first,
// then the first. Should another name not go, the first stays, and the copy with it.
ops::TrashOutcome move_names(const fs::path& path, const fs::path& home, const std::vector<kit::TrashItem>& names,
                             const kit::TrashMover& move, NamesGone* gone) {
    if (names.empty()) return move(path, home);
    const auto refuse = [&](const kit::TrashItem& name, std::string_view why) {
        return ops::TrashOutcome{
            {}, {{path, "its name " + text::visible(ops::tilde_path(name.path, home)) + " stays: " + std::string(why)}}};
    };
    const auto trashes = ops::trash_folders(home);
    for (const auto& name : names) {
        if (!name.found) return refuse(name, kit::CHANGED_SINCE_FOUND);
        if (auto why = kit::changed_since(*name.found, name.path)) return refuse(name, *why);
        if (auto why = ops::trash_refusal(name.path, trashes)) return refuse(name, *why);
    }
    ops::TrashOutcome out;
    for (const auto& name : names) {
        const ops::TrashOutcome one = move(name.path, home);
        if (one.trashed.empty() || !one.failed.empty())
            return refuse(name, one.failed.empty() ? std::string("the Trash did not take it") : one.failed.front().second);
        if (gone) {
            std::lock_guard lock(gone->mutex);
            gone->paths.push_back(name.path);
        }
        out.trashed.push_back(name.path);
    }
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
        std::optional<kit::Identity> found;
        std::vector<kit::TrashItem> names;
        std::vector<Stay> staying;
    };
    auto leavers = std::make_shared<std::unordered_map<std::string, Leaving>>();
    for (const auto& g : groups) {
        std::vector<Stay> staying;
        for (const auto& c : g.copies)
            if (!leaving.contains(c.item.key) && c.item.found) staying.push_back({c.item.path, *c.item.found});
        for (const auto& c : g.copies)
            if (leaving.contains(c.item.key)) (*leavers)[c.item.path.native()] = {c.item.found, c.names, staying};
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
            if (dupes::same_bytes(path, s.path) && !kit::changed_since(s.found, s.path) && me.found &&
                !kit::changed_since(*me.found, path))
                return move_names(path, home, me.names, move, gone.get());
        }
        return ops::TrashOutcome{
            {}, {{path, kept ? std::string(kit::CHANGED_SINCE_FOUND) : "no other copy of it would be left"}}};
    };
}

}  // namespace tovel::views::duplicates
