/*
 * Builds a pick page, with its tick state tied to the page's own trash flow and redraw.
 */
#include "kit/pick_page.hpp"

namespace tovel::views::kit {

PickPageView::PickPageView(TrashWording wording, QObject* parent)
    : PageView(parent), pick_(*this, trash_, wording, [this] { redraw(); }) {}

}  // namespace tovel::views::kit
