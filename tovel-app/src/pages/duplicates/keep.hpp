#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tovel/dupes.hpp"
#include "tovel/ops/paths.hpp"
#include "kit/actions.hpp"
#include "kit/progress.hpp"

namespace tovel::views::duplicates {

// Moves one path away: (path, home) -> outcome. The real one is the Trash behind the path guard.
using Mover = std::function<ops::TrashOutcome(const std::string& path, const std::string& home)>;
ops::TrashOutcome move_to_trash(const std::string& path, const std::string& home);

// Moves the picked copies one by one, as the kit's progress walk does, but looks again before
// each: a copy goes only while it is still the file the search found and another copy of its
// group that is not picked is still there unchanged. Anything else stays and counts as failed,
// so no group can lose its last copy however the disk or the ticks changed meanwhile.
ops::TrashOutcome trash_keeping_copies(const kit::TrashItems& picked, const std::vector<dupes::DupeGroup>& groups,
                                       const kit::WorkProgress& progress, const Mover& move);

}  // namespace tovel::views::duplicates
