#pragma once

namespace tovel::views::kit {

// Whether ticking (`on`) or clearing many rows at once ("Select all", a group's box) changes a
// row: never one that cannot be ticked, and a row left to the user's own tick (not recognised)
// only when clearing, so that it is ticked alone or not at all.
constexpr bool ticked_with_others(bool on, bool selectable, bool own_tick) { return selectable && !(on && own_tick); }

}  // namespace tovel::views::kit
