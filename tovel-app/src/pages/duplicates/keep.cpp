#include "pages/duplicates/keep.hpp"

#include <sys/stat.h>

#include <unordered_map>
#include <unordered_set>

#include "tovel/files.hpp"

namespace tovel::views::duplicates {
namespace {

// Still the regular file the search measured: same length and modification time.
bool as_found(const std::filesystem::path& path, std::uint64_t size, std::uint64_t modified) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return static_cast<std::uint64_t>(st.st_size) == size && files::modified_seconds(st) == modified;
}

}  // namespace

ops::TrashOutcome move_to_trash(const std::string& path, const std::string& home) {
    return ops::move_to_trash({std::filesystem::path(path)}, std::filesystem::path(home));
}

ops::TrashOutcome trash_keeping_copies(const kit::TrashItems& picked, const std::vector<dupes::DupeGroup>& groups,
                                       const kit::WorkProgress& progress, const Mover& move) {
    std::unordered_map<std::string, const dupes::DupeGroup*> group_of;
    for (const auto& g : groups)
        for (const auto& f : g.files) group_of.emplace(f.path.native(), &g);
    std::unordered_set<std::string> leaving;
    for (const auto& item : picked) leaving.insert(item.first);

    return kit::trash_each<ops::TrashOutcome>(picked, progress, [&](const std::string& path, const std::string& home) {
        ops::TrashOutcome out;
        const auto found = group_of.find(path);
        if (found == group_of.end()) {
            out.failed.emplace_back(path, "not one of the copies found");
            return out;
        }
        const dupes::DupeGroup& group = *found->second;
        const dupes::DupeFile* self = nullptr;
        bool kept = false;
        for (const auto& f : group.files) {
            if (f.path.native() == path)
                self = &f;
            else if (!kept && !leaving.contains(f.path.native()))
                kept = as_found(f.path, group.size, f.modified);
        }
        if (!as_found(self->path, group.size, self->modified))
            out.failed.emplace_back(path, "changed since the search");
        else if (!kept)
            out.failed.emplace_back(path, "no other copy of it would be left");
        else
            out = move(path, home);
        return out;
    });
}

}  // namespace tovel::views::duplicates
