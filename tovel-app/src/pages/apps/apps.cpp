/*
 * Runs the Apps page over three tab views that each load their own list from the shared sources.
 * refresh starts the shown tab's load and then notifies; setTab loads a tab only while it has
 * nothing, and refreshPressed drops the Updates or Startup tab's kept list first so that refresh
 * reads it again.
 */
#include "pages/apps/apps.hpp"

#include <QTimer>

#include "kit/admin_trash.hpp"

namespace tovel::views::apps {

AppsSources AppsSources::system() {
    // Fields follow AppsSources' order; the `{}` leaves the mover empty, which the sources take as
    // the system's move to the Trash.
    return {[] { return apps::load_apps(); },
            [](std::vector<MeasureInput> in) { return apps::measure(std::move(in)); },
            [] { return apps::load_outdated(); },
            [](files::Unreads& unread) { return apps::load_startup(&unread); },
            [](const std::string& name) { return tool_plan(name); },
            {},
            // Not the tool's own uninstall: it would list the app's files again, what this page left
            // alone included. Only the bundles go, each as it was found.
            [](QObject& owner, const std::vector<kit::AdminMove>& bundles, AppsSources::HandedOff done) {
                kit::hand_to_admin(owner, bundles, std::move(done));
            }};
}

AppsView::AppsView(QObject* parent) : AppsView(Sources::system(), parent) {}

AppsView::AppsView(Sources sources, QObject* parent)
    : PageView(parent),
      uninstall_(new UninstallTabView(*this, sources)),
      updates_(new UpdatesTabView(*this, sources)),
      startup_(new StartupTabView(*this, sources)) {}

AppsView::~AppsView() = default;

void AppsView::first_shown() {
    // Never inside drawing: the first load starts just after this frame.
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void AppsView::clear_error() {
    if (!error().isEmpty()) clear_message();
}

void AppsView::refresh() {
    switch (tab_) {
        case Tab::Uninstall:
            // A second press while the list loads does nothing, and the error line stays until a
            // new load starts.
            if (uninstall_->loading()) return;
            clear_error();
            uninstall_->load();
            break;
        case Tab::Updates: updates_->load(); break;
        case Tab::Startup: startup_->load(); break;
    }
    notify();
}

void AppsView::setTab(int tab) {
    // Indices outside 0 to 2 are ignored.
    if (tab < 0 || tab > int(Tab::Startup)) return;
    tab_ = Tab(tab);
    clear_error();
    if ((tab_ == Tab::Uninstall && !uninstall_->has_apps()) || (tab_ == Tab::Updates && !updates_->loaded()) ||
        (tab_ == Tab::Startup && !startup_->loaded()))
        refresh();
    notify();
}

void AppsView::refreshPressed() {
    // The Uninstall tab has nothing to drop; refresh reloads it unless it is still loading.
    if (tab_ == Tab::Updates) updates_->forget();
    if (tab_ == Tab::Startup) startup_->forget();
    refresh();
}

}  // namespace tovel::views::apps
