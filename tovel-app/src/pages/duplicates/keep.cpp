#include "pages/duplicates/keep.hpp"

#include <sys/stat.h>

#include <memory>
#include <unordered_map>
#include <utility>

namespace tovel::views::duplicates {
namespace fs = std::filesystem;

Found record(std::vector<dupes::DupeGroup> groups) {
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
            group.copies.push_back({std::move(f), std::move(item), {}, {}});
        }
        out.push_back(std::move(group));
    }
    return out;
}

kit::TrashMover keeping_copies(const Found& groups, const std::set<std::string>& leaving, kit::TrashMover move) {
    // For each leaving copy's path, the copies of its group that stay, as they were found.
    struct Stay {
        fs::path path;
        kit::Identity found;
    };
    auto stays = std::make_shared<std::unordered_map<std::string, std::vector<Stay>>>();
    for (const auto& g : groups) {
        std::vector<Stay> staying;
        for (const auto& c : g.copies)
            if (!leaving.contains(c.item.key) && c.item.found) staying.push_back({c.item.path, *c.item.found});
        for (const auto& c : g.copies)
            if (leaving.contains(c.item.key)) (*stays)[c.item.path.native()] = staying;
    }
    return [stays, move = std::move(move)](const fs::path& path, const fs::path& home) {
        const auto found = stays->find(path.native());
        if (found == stays->end()) return ops::TrashOutcome{{}, {{path, "not one of the copies found"}}};
        for (const auto& s : found->second)
            if (!kit::changed_since(s.found, s.path)) return move(path, home);
        return ops::TrashOutcome{{}, {{path, "no other copy of it would be left"}}};
    };
}

}  // namespace tovel::views::duplicates
