#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "kit/trash_flow.hpp"
#include "tovel/bound.hpp"
#include "tovel/dupes.hpp"

namespace tovel::views::duplicates {

// A copy as the search found it, with its Trash items recorded then. A file with several names is
// one copy: `item` is its first name, and moving it moves every name (`names`, all under the
// copy's id), the others first. Its bytes are what that frees: nothing while a name outside the
// searched places keeps the file.
struct Copy {
    dupes::DupeFile file;
    kit::TrashItem item;
    std::vector<kit::TrashItem> names;  // its other names, as file.other_names
};
struct Group {
    std::uint64_t size = 0;
    std::vector<Copy> copies;  // oldest first
    std::uint64_t waste() const { return copies.empty() ? 0 : bound::mul_sat(size, copies.size() - 1); }
};
using Found = std::vector<Group>;

// Records every copy of the groups (on the search's worker): each gets an id of its own, and a
// copy that is no longer the regular file the search measured, under each of its names and with
// as many links, gets no record, so it never moves. A name in a Trash is never offered (it still
// holds the file), and a group left with one copy goes.
Found record(std::vector<dupes::DupeGroup> groups);

// The other names of copies that a move took, filled on the move's worker and read once it ended:
// a copy whose first name stayed keeps only the names still in place.
struct NamesGone {
    std::mutex mutex;
    std::vector<std::filesystem::path> paths;
};

// Wraps a mover so that a copy goes only while another copy of its group that is not leaving is
// still as the search found it and holds the same bytes (read on the move's worker): no group
// loses its last copy and no edited copy goes, however the disk or the ticks changed meanwhile.
// A copy goes with every name it was found under, each still that file, or not at all; should one
// of its other names not go, its first stays, and `gone` (when given) notes those that went.
// `leaving` holds the ids of the copies being moved.
kit::TrashMover keeping_copies(const Found& groups, const std::set<std::string>& leaving, kit::TrashMover move,
                               std::shared_ptr<NamesGone> gone = {});

}  // namespace tovel::views::duplicates
