#include "pages/duplicates/keep.hpp"

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "kit/actions.hpp"
#include "tovel/ops/trashes.hpp"

namespace tovel::views::duplicates {
namespace fs = std::filesystem;

Found record(std::vector<dupes::DupeGroup> groups) {
    // A copy in a Trash is never offered; a group left with one copy holds no duplicate.
    const auto trashes = ops::trash_folders(kit::home_or_root());
    for (auto& g : groups)
        std::erase_if(g.files, [&](const dupes::DupeFile& f) { return ops::trash_place(f.path, trashes) != ops::TrashPlace::None; });
    std::erase_if(groups, [](const dupes::DupeGroup& g) { return g.files.size() < 2; });
    Found out;
    out.reserve(groups.size());
    std::size_t next = 0;
    for (auto& g : groups) {
        Group group{g.size, {}};
        group.copies.reserve(g.files.size());
        for (auto& f : g.files) {
            kit::TrashItem item = kit::found_item(std::to_string(next++), f.path, g.size);
            // The record must be of what the search compared: the same regular file, length and time.
            if (item.found) {
                const std::int64_t ns = item.found->modified_ns;
                const std::uint64_t secs = ns > 0 ? std::uint64_t(ns / 1'000'000'000) : 0;
                if (item.found->type != S_IFREG || item.found->size != g.size || secs != f.modified)
                    item.found.reset();
            }
            group.copies.push_back({std::move(f), std::move(item)});
        }
        out.push_back(std::move(group));
    }
    return out;
}

kit::TrashMover keeping_copies(const Found& groups, const std::set<std::string>& leaving, kit::TrashMover move) {
    // For each leaving copy's path, its record and the copies of its group that stay, as found.
    struct Stay {
        fs::path path;
        kit::Identity found;
    };
    struct Leaving {
        std::optional<kit::Identity> found;
        std::vector<Stay> staying;
    };
    auto leavers = std::make_shared<std::unordered_map<std::string, Leaving>>();
    for (const auto& g : groups) {
        std::vector<Stay> staying;
        for (const auto& c : g.copies)
            if (!leaving.contains(c.item.key) && c.item.found) staying.push_back({c.item.path, *c.item.found});
        for (const auto& c : g.copies)
            if (leaving.contains(c.item.key)) (*leavers)[c.item.path.native()] = {c.item.found, staying};
    }
    return [leavers, move = std::move(move)](const fs::path& path, const fs::path& home) {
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
                return move(path, home);
        }
        return ops::TrashOutcome{
            {}, {{path, kept ? std::string(kit::CHANGED_SINCE_FOUND) : "no other copy of it would be left"}}};
    };
}

}  // namespace tovel::views::duplicates
