#pragma once
#include <vector>

#include "kit/trash_flow.hpp"
#include "tovel/ops/kept.hpp"

namespace tovel::views::kit {

// Refuses each item the app keeps (ops::KeptPlaces of the home as it is now: a Manage Separately
// folder, a protected path, what holds one or lies in one), with the reason: shown, never ticked,
// never moved; a Manage Separately row `given_up` names is not kept (ops::KeptPlaces::of_home).
// Call it where a road records what it found. Blocks; call it on the worker.
void refuse_kept(std::vector<TrashItem>& items, const ops::KeptPlaces::GivenUp& given_up = {});
// The same for a page's own rows, the places its Part names: only what the user protected (the
// whitelist) refuses them. A folder the clean page shows apart is still offered there as the page
// gives it (not ticked where the page says to review it first).
void refuse_protected(std::vector<TrashItem>& items);

}  // namespace tovel::views::kit
