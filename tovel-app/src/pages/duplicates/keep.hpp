#pragma once
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "kit/trash_flow.hpp"
#include "tovel/bound.hpp"
#include "tovel/dupes.hpp"

namespace tovel::views::duplicates {

// A copy as the search found it, with its Trash item recorded then (the item's key is the copy's
// id).
struct Copy {
    dupes::DupeFile file;
    kit::TrashItem item;
};
struct Group {
    std::uint64_t size = 0;
    std::vector<Copy> copies;  // oldest first
    std::uint64_t waste() const { return copies.empty() ? 0 : bound::mul_sat(size, copies.size() - 1); }
};
using Found = std::vector<Group>;

// Records every copy of the groups (on the search's worker): each gets an id of its own, and a
// copy that is no longer the regular file the search measured gets no record, so it never moves.
Found record(std::vector<dupes::DupeGroup> groups);

// Wraps a mover so that a copy goes only while another copy of its group that is not leaving is
// still as the search found it and holds the same bytes (read on the move's worker): no group
// loses its last copy and no edited copy goes, however the disk or the ticks changed meanwhile.
// `leaving` holds the ids of the copies being moved.
kit::TrashMover keeping_copies(const Found& groups, const std::set<std::string>& leaving, kit::TrashMover move);

}  // namespace tovel::views::duplicates
