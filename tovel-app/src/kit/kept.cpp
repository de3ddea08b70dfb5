#include "kit/kept.hpp"

#include "kit/actions.hpp"
#include "tovel/ops/kept.hpp"

namespace tovel::views::kit {

void refuse_kept(std::vector<TrashItem>& items) {
    const auto kept = ops::KeptPlaces::of_home(home_or_root());
    for (auto& item : items)
        if (!item.refused) item.refused = kept.reason(item.path);
}

}  // namespace tovel::views::kit
