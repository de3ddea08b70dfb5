/*
 * Sets each trash item not yet refused to the refusal a kept-places set built for the home folder
 * reports for its path; an earlier refusal is left as it is.
 */
#include "kit/kept.hpp"

#include "kit/actions.hpp"

namespace tovel::views::kit {

namespace {

void refuse(std::vector<TrashItem>& items, const ops::KeptPlaces& kept) {
    for (auto& item : items)
        if (!item.refused) item.refused = kept.reason(item.path);
}

}  // namespace

void refuse_kept(std::vector<TrashItem>& items, const ops::KeptPlaces::GivenUp& given_up) {
    refuse(items, ops::KeptPlaces::of_home(home_or_root(), given_up));
}

void refuse_protected(std::vector<TrashItem>& items) {
    refuse(items, ops::KeptPlaces::protected_of_home(home_or_root()));
}

}  // namespace tovel::views::kit
