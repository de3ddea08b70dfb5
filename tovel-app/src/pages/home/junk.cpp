/*
 * Keeps the app's one junk figure: set notifies only on a real change, and of finds or makes the
 * app's direct child.
 */
#include "pages/home/junk.hpp"

namespace tovel::views::home {

void Junk::set(std::uint64_t bytes, bool at_least) {
    if (bytes_ == bytes && at_least_ == at_least) return;
    bytes_ = bytes;
    at_least_ = at_least;
    emit changed();
}

Junk* Junk::of(QObject* app) {
    if (!app) return nullptr;
    if (auto* found = app->findChild<Junk*>(QString(), Qt::FindDirectChildrenOnly)) return found;
    return new Junk(app);
}

}  // namespace tovel::views::home
