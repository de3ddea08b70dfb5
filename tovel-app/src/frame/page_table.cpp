// The page table: one row per page, in the window's order. A page gets its own view by naming
// its view type in its row; rows without one show their title alone.
#include "frame/app.hpp"
#include "frame/main_window.hpp"

#include "pages/aitools/aitools.hpp"
#include "pages/analyze/analyze.hpp"
#include "pages/apps/apps.hpp"
#include "pages/clean/clean.hpp"
#include "pages/devtools/devtools.hpp"
#include "pages/doctor/doctor.hpp"
#include "pages/duplicates/duplicates.hpp"
#include "pages/home/home.hpp"
#include "pages/homebrew/homebrew.hpp"
#include "pages/leftovers/leftovers.hpp"
#include "pages/network/network.hpp"
#include "pages/optimize/optimize.hpp"
#include "pages/purge/purge.hpp"
#include "pages/services/services.hpp"
#include "pages/settings/settings.hpp"
#include "pages/status/status.hpp"

namespace tovel::app {
namespace {

// The plain factory: constructs the view type with the TovelApp as its parent, for rows that need
// nothing more.
template <class V>
views::PageView* make(QObject* parent) {
    return new V(parent);
}

// The settings page shows and changes the run's one preferences store.
views::PageView* make_settings(QObject* parent) {
    auto* view = new views::settings::SettingsView(parent);
    // Takes the store that window_prefs() holds at the moment the view is created, which is the
    // page's first visit.
    view->set_prefs(window_prefs());
    return view;
}

// The clean page sets the reclaimable figure that the home page shows: one per app.
template <class V>
views::PageView* make_with_junk(QObject* parent) {
    auto* view = new V(parent);
    // Home and Clean both use this factory with the same parent, so both views of one TovelApp are
    // handed Junk::of for that one parent.
    view->set_junk(views::home::Junk::of(parent));
    return view;
}

}  // namespace

const std::array<PageInfo, PAGE_COUNT>& pages() {
    // Built once on the first call and kept for the whole run. The rows must follow Page's numeric
    // order because info() indexes by enum value. Each row gives the page, the display name that
    // first_page matches, the element id used as the view's objectName, the top and bottom
    // backdrop colours, the QML component name and the factory. Several rows share one colour
    // pair.
    static const std::array<PageInfo, PAGE_COUNT> table{{
        {Page::Home, "Home", "page-home", {0.67, 0.38, 0.08}, {0.72, 0.30, 0.04}, "HomePage", make_with_junk<views::home::HomeView>},
        {Page::Clean, "Clean", "page-clean", {0.62, 0.32, 0.17}, {0.61, 0.30, 0.13}, "CleanPage", make_with_junk<views::clean::CleanView>},
        {Page::Apps, "Apps", "page-apps", {0.99, 0.30, 0.15}, {0.98, 0.26, 0.11}, "AppsPage", make<views::apps::AppsView>},
        {Page::Optimize, "Optimize", "page-optimize", {0.47, 0.30, 0.14}, {0.48, 0.28, 0.10}, "OptimizePage", make<views::optimize::OptimizeView>},
        {Page::Analyze, "Analyze", "page-analyze", {0.04, 0.42, 0.18}, {0.03, 0.40, 0.12}, "AnalyzePage", make<views::analyze::AnalyzeView>},
        {Page::Status, "Status", "page-status", {0.10, 0.28, 0.17}, {0.09, 0.26, 0.12}, "StatusPage", make<views::status::StatusView>},
        {Page::Network, "Network", "page-network", {0.63, 0.14, 0.15}, {0.63, 0.14, 0.11}, "NetworkPage", make<views::network::NetworkView>},
        {Page::AiTools, "AI Tools", "page-aitools", {0.63, 0.14, 0.15}, {0.63, 0.14, 0.11}, "AiToolsPage", make<views::aitools::AiToolsView>},
        {Page::Doctor, "Doctor", "page-doctor", {0.63, 0.14, 0.15}, {0.63, 0.14, 0.11}, "DoctorPage", make<views::doctor::DoctorView>},
        {Page::Settings, "Settings", "page-settings", {0.63, 0.14, 0.15}, {0.63, 0.14, 0.11}, "SettingsPage", make_settings},
        {Page::Purge, "Purge", "page-purge", {0.63, 0.14, 0.15}, {0.63, 0.14, 0.11}, "PurgePage", make<views::purge::PurgeView>},
        {Page::Duplicates, "Duplicates", "page-duplicates", {0.63, 0.14, 0.15}, {0.63, 0.14, 0.11}, "DuplicatesPage", make<views::duplicates::DuplicatesView>},
        {Page::Homebrew, "Homebrew", "page-homebrew", {0.09, 0.26, 0.15}, {0.08, 0.24, 0.10}, "HomebrewPage", make<views::homebrew::HomebrewView>},
        {Page::Leftovers, "Leftovers", "page-leftovers", {0.78, 0.22, 0.16}, {0.77, 0.20, 0.11}, "LeftoversPage", make<views::leftovers::LeftoversView>},
        {Page::Services, "Services", "page-services", {0.55, 0.28, 0.15}, {0.56, 0.26, 0.10}, "ServicesPage", make<views::services::ServicesView>},
        {Page::Developer, "Developer", "page-devtools", {0.40, 0.22, 0.14}, {0.41, 0.20, 0.10}, "DevToolsPage", make<views::devtools::DevToolsView>},
    }};
    // A reference to the static table, so callers may keep PageInfo references for the rest of the
    // run.
    return table;
}

}  // namespace tovel::app
