/*
 * Runs the apps page's Uninstall tab: it lists the installed applications, measures them, and lets
 * the user filter, sort and tick them before sending the ticked ones to the Trash. load() reads
 * the list and records what each bundle is, then starts a measurement that fills in sizes.
 * redraw() rebuilds the rows from apps_, the search, the sort key and the ticks held by pick_. An
 * uninstall runs in order: confirmUninstall, then plan_uninstall on a worker, then the page's
 * question, then start_uninstall, which calls pick_.move. uninstalled then reports the result, may
 * hand bundles to an administrator, drops the rows that went and reloads.
 */
#include "pages/apps/uninstall_tab.hpp"

#include <QUrl>

#include <algorithm>

#include "kit/actions.hpp"
#include "kit/figures.hpp"
#include "kit/list_model.hpp"
#include "kit/widgets.hpp"
#include "tovel/bound.hpp"
#include "tovel/files.hpp"
#include "tovel/outcome.hpp"
#include "tovel/text.hpp"
#include "tovel/time.hpp"
#include "tovel/names.hpp"
#include "tovel/ops/scope.hpp"

namespace tovel::views::apps {

namespace {

// The rows' roles, named once for the model and its rows.
namespace role {
// Role names shared by the model's constructor and each row map; role::key is also the model's
// identity role, so rows are matched across redraws by it.
const QString key("key"), name("name"), details("details"), icon("icon"), checked("checked"), reason("reason"),
    reasonDetail("reasonDetail");
}  // namespace role

// An unknown size counts as zero here, so unmeasured apps sort with the smallest.
std::uint64_t size_of(const AppInfo& a) { return known_app_size(a).value_or(0); }

// The apps' sizes added up: "--" while none is known (a stopped measurement, du replies that
// could not be read), and only a floor while some are missing or were not wholly read.
std::string total_size(const std::vector<AppInfo>& apps) {
    kit::SizeSum total;
    // The partial flag is passed only when a measured size exists and was not wholly read, so a
    // listed size never makes the sum a floor.
    for (const auto& a : apps) total.add(known_app_size(a), a.app_partial && kit::known_size(a.app_size));
    // With an empty list, unknown is zero and the test fails, so the sum's own text is returned
    // rather than "--".
    if (total.unknown && total.unknown == apps.size()) return std::string(kit::NO_FIGURE);
    return total.text();
}

std::int64_t last_use_of(const AppInfo& a) {
    // The later of the last open and the last activity wins; with one of them it is used alone,
    // and with neither it is 0, so never-used apps sort first ascending.
    if (a.last_used && a.activity) return std::max(*a.last_used, *a.activity);
    return a.last_used.value_or(a.activity.value_or(0));
}

// Negative when a sorts before b in ascending order.
int compare(const AppInfo& a, const AppInfo& b, SortKey key) {
    // Uses only <, so the same lambda orders folded strings, sizes and timestamps.
    const auto three_way = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (key) {
        case SortKey::Name: return three_way(names::fold(a.app.name), names::fold(b.app.name));
        case SortKey::AppSize: return three_way(size_of(a), size_of(b));
        case SortKey::LastUsed: return three_way(last_use_of(a), last_use_of(b));
        case SortKey::Installed: return three_way(a.added.value_or(0), b.added.value_or(0));
    }
    // Reached only by a value outside the enum; such rows compare equal and keep their order under
    // the stable sort.
    return 0;
}

std::string_view key_name(SortKey key) {
    switch (key) {
        case SortKey::Name: return "Name";
        case SortKey::AppSize: return "App size";
        case SortKey::LastUsed: return "Last Used";
        case SortKey::Installed: return "Installed";
    }
    return {};
}

// Gives "s" for zero and for many, so labels read "0 apps" and "1 app".
std::string plural(std::size_t n) { return n == 1 ? "" : "s"; }

// The query as the list applies it: folded as names are, never trimmed.
std::string query_of(const std::optional<QString>& search, bool open) {
    // A closed search keeps its text in search_ but filters nothing, so reopening it brings the
    // same query back.
    return open && search ? names::fold(search->toStdString()) : std::string();
}

}  // namespace

// Keeps an app when the folded query is a substring of its folded name or bundle identifier. The
// stable sort leaves ties in list order, and descending order swaps the arguments instead of
// negating, so ties stay stable there too.
std::vector<AppInfo> visible_apps(const std::vector<AppInfo>& apps, std::string_view query, SortKey key,
                                  bool ascending) {
    std::vector<AppInfo> out;
    for (const auto& a : apps)
        if (query.empty() || names::fold(a.app.name).find(query) != std::string::npos ||
            names::fold(a.app.bundle_id).find(query) != std::string::npos)
            out.push_back(a);
    std::ranges::stable_sort(out, [&](const AppInfo& a, const AppInfo& b) {
        return ascending ? compare(a, b, key) < 0 : compare(b, a, key) < 0;
    });
    return out;
}

// A measured size wins over the listed one. "measuring…" shows only while a measurement runs and
// no size was ever set; a set but unknown size shows NO_FIGURE. Data shows from DATA_SHOWN_FROM
// up, or whenever it was only partly read.
std::string details_line(const AppInfo& a, bool measuring, std::int64_t now) {
    std::vector<std::string> parts;
    if (!a.version.empty()) parts.push_back(a.version);
    if (const auto measured = kit::known_size(a.app_size))
        parts.push_back(views::kit::format_bytes(*measured, a.app_partial));
    else if (const auto listed = kit::known_size(a.app.size_bytes()))
        parts.push_back(views::kit::format_bytes(*listed));
    else
        parts.emplace_back(measuring && !a.app_size ? "measuring\u2026" : kit::NO_FIGURE);
    if (const auto data = kit::known_size(a.data_size); data && (*data >= DATA_SHOWN_FROM || a.data_partial))
        parts.push_back(views::kit::format_bytes(*data, a.data_partial) + " data");
    // Menu bar apps skip the usage part. Activity is shown instead of the last open when it is
    // newer or when no open is recorded.
    if (a.menu_bar_app)
        parts.emplace_back("Menu bar app");
    else if (a.activity && (!a.last_used || *a.activity > *a.last_used))
        parts.push_back("activity " + ago(*a.activity, now));
    else if (a.last_used)
        parts.push_back("opened " + ago(*a.last_used, now));
    else
        parts.emplace_back("never opened");
    return text::join(parts, "  \u00B7  ");
}

std::string sort_label(SortKey key, SortKey current, bool ascending) {
    std::string label(key_name(key));
    // Only the current key carries an arrow, pointing up for ascending.
    if (key == current) label += ascending ? " \u2191" : " \u2193";
    return label;
}

// pick_ is built on the same trash_ runner whose progress work() reports.
UninstallTabView::UninstallTabView(PageView& page, const AppsSources& sources)
    : View(&page),
      page_(page),
      sources_(sources),
      pick_(page, trash_, std::nullopt),
      app_model_(new kit::ListModel(
          {role::key, role::name, role::details, role::icon, role::checked, role::reason, role::reasonDetail},
          role::key, this)) {
    // The planning worker's progress updates are throttled to the kit's shared interval.
    plan_.set_progress_interval(kit::PROGRESS_INTERVAL);
}

UninstallTabView::~UninstallTabView() = default;

QAbstractItemModel* UninstallTabView::appModel() const { return app_model_; }

QStringList UninstallTabView::sortLabels() const {
    QStringList labels;
    for (auto k : {SortKey::Name, SortKey::AppSize, SortKey::LastUsed, SortKey::Installed})
        labels << to_qstring(sort_label(k, sort_, sort_ascending_));
    return labels;
}

QString UninstallTabView::inventoryLine() const {
    return QStringLiteral("%1 apps \u00B7 %2").arg(apps_.size()).arg(to_qstring(total_size(apps_)));
}

std::vector<AppInfo> UninstallTabView::selection() const {
    std::vector<AppInfo> out;
    for (const auto& a : apps_)
        if (pick_.ticked(a.app.path)) out.push_back(a);
    return out;
}

QString UninstallTabView::uninstallLabel() const {
    const auto picked = selection();
    const std::size_t n = picked.size();
    return to_qstring("Uninstall " + std::to_string(n) + " app" + plural(n) + " \u00B7 " + total_size(picked));
}

// The move's progress while it runs; otherwise the planning snapshot while planning is held, and
// an empty map when neither is.
QVariantMap UninstallTabView::work() const {
    if (trash_.running()) return trash_.work();
    return planning_ ? kit::snapshot_map(planning_->snapshot()) : QVariantMap();
}

// The list is filtered and sorted afresh; the model updates the rows that differ.
void UninstallTabView::redraw() {
    visible_ = visible_apps(apps_, query_of(search_, search_open_), sort_, sort_ascending_);
    const std::int64_t now = std::int64_t(tovel::time::now_secs());
    const bool measuring = measure_.running();
    QList<QVariantMap> rows;
    std::set<QString> keys;
    for (const auto& a : visible_) {
        QString key = to_qstring(a.app.path);
        while (!keys.insert(key).second) key += QLatin1Char('+');
        rows.push_back({
            {role::key, key},
            {role::name, to_qstring(text::visible(a.app.name))},
            {role::details, to_qstring(details_line(a, measuring, now))},
            {role::icon, a.icon ? QUrl::fromLocalFile(to_qstring(*a.icon)).toString() : QString()},
            {role::checked, pick_.ticked(a.app.path)},
            {role::reason, pick_.reason_line(a.app.path)},
            {role::reasonDetail, pick_.reason_detail(a.app.path)},
        });
    }
    app_model_->set_rows(rows);
    notify();
}

void UninstallTabView::load() {
    load_.start(
        [load = sources_.load_apps]() -> views::kit::TaskResult<Listed> {
            auto list = load();
            if (!list) return std::unexpected(list.error());
            Listed listed;
            // What each bundle is now: the Trash move later takes only what was listed.
            const files::MountTableScope mounts;
            for (const auto& a : *list)
                listed.found.push_back(
                    kit::listed_item(a.app.path, ops::listed_entry(a.app.path), a.app_size.value_or(0)));
            listed.apps = std::move(*list);
            return listed;
        },
        [this](views::kit::TaskResult<Listed> r) {
            // A failed read leaves apps_ and the ticks as they were.
            if (!r) {
                page_.set_error(r.error());
                redraw();
                return;
            }
            std::vector<MeasureInput> inputs;
            std::set<std::string> paths;
            for (const auto& a : r->apps) {
                inputs.emplace_back(a.app.path, a.app.bundle_id, a.app.name);
                paths.insert(a.app.path);
            }
            auto ticks = pick_.ticks();
            // Ticks on paths no longer listed are dropped, so an app that vanished cannot be
            // uninstalled from an old tick.
            std::erase_if(ticks, [&](const std::string& p) { return !paths.contains(p); });
            pick_.set_ticks(std::move(ticks));
            apps_ = std::move(r->apps);
            pick_.record(std::move(r->found));
            // A new list abandons any older measurement: its result would describe other rows.
            measure_.start(
                [measure = sources_.measure, inputs = std::move(inputs)]() mutable -> views::kit::TaskResult<MeasureMap> {
                    return measure(std::move(inputs));
                },
                [this](views::kit::TaskResult<MeasureMap> map) {
                    // A stopped measurement leaves the sizes unknown: the rows stop saying "measuring".
                    if (!map) {
                        redraw();
                        return;
                    }
                    // Only apps present in the map take new figures; the rest keep what they had.
                    for (auto& a : apps_) {
                        if (const auto it = map->find(a.app.path); it != map->end()) {
                            a.app_size = it->second.app_size;
                            a.app_partial = it->second.app_partial;
                            a.data_size = it->second.data_size;
                            a.data_partial = it->second.data_partial;
                            a.activity = it->second.activity;
                        }
                    }
                    redraw();
                });
            redraw();
        });
    // Draws at once, so the rows show the running load before it ends.
    redraw();
}

void UninstallTabView::toggleSearch() {
    // The first toggle creates an empty query; setQuery is ignored until then.
    if (!search_) search_ = QString();
    search_open_ = !search_open_;
    redraw();
}

void UninstallTabView::setQuery(const QString& text) {
    if (!search_) return;
    search_ = text;
    redraw();
}

void UninstallTabView::sortBy(int key) {
    // Rejects any int outside the enum, since the QML side passes a plain index.
    if (key < 0 || key > int(SortKey::Installed)) return;
    const auto k = SortKey(key);
    if (k == sort_) {
        sort_ascending_ = !sort_ascending_;
    } else {
        sort_ = k;
        // Choosing the current key again flips the direction. A new key starts ascending for Name,
        // and descending for the others, so the largest or most recent come first.
        sort_ascending_ = k == SortKey::Name;
    }
    redraw();
}

void UninstallTabView::toggleRow(int row) {
    // Row numbers index visible_, the filtered and sorted list, not apps_.
    if (row < 0 || row >= int(visible_.size())) return;
    pick_.toggle(visible_[std::size_t(row)].app.path);
    redraw();
}

void UninstallTabView::setChecked(int row, bool checked) {
    if (row < 0 || row >= int(visible_.size())) return;
    pick_.tick(visible_[std::size_t(row)].app.path, checked);
    redraw();
}

void UninstallTabView::revealApp(int row) {
    if (row < 0 || row >= int(visible_.size())) return;
    kit::reveal_in_finder(page_, visible_[std::size_t(row)].app.path);
}

void UninstallTabView::deselect() {
    pick_.untick_all();
    redraw();
}

// Each application's plan is read first (its files recorded as they are named), so the question
// names what goes and what is left alone; then everything goes through the one move to the Trash.
void UninstallTabView::confirmUninstall() {
    if (uninstalling()) return;
    std::vector<Chosen> chosen;
    for (auto& a : selection()) {
        // The identity recorded when the list was read; an app with no record goes with no
        // identity.
        const kit::TrashItem* found = pick_.record_of(a.app.path);
        chosen.push_back({std::move(a), found ? found->found : std::nullopt});
    }
    if (chosen.empty()) return;
    plan_uninstall(std::move(chosen));
}

void UninstallTabView::plan_uninstall(std::vector<Chosen> chosen) {
    std::uint64_t known = 0;
    // The saturating sum of the measured sizes gives the planning progress its total; unmeasured
    // apps add nothing.
    for (const auto& c : chosen) known = bound::add_sat(known, kit::known_size(c.info.app_size).value_or(0));
    planning_.emplace(chosen.size(), known);
    pick_.clear_reasons();
    page_.clear_message();
    // Every listed application that stays, so that nothing of its goes with another.
    std::vector<Owner> staying;
    // Built from every listed app, chosen ones included; uninstall_items receives the chosen apps
    // separately.
    for (const auto& a : apps_) staying.push_back({a.app.path, a.app.bundle_id, a.app.name});
    // Shared so the worker and the completion both read one list without copying it.
    auto shared = std::make_shared<const std::vector<Chosen>>(std::move(chosen));
    plan_.start(
        [shared, staying = std::move(staying), folders = sources_.system_app_folders, plan = sources_.plan,
         installed = sources_.installed, progress = *planning_](std::stop_token stop) -> views::kit::TaskResult<Planned> {
            return uninstall_items(*shared, staying, folders, plan,
                                   installed ? installed() : tovel::leftovers::Installed{}, progress, stop);
        },
        [this, shared](views::kit::TaskResult<Planned> planned) {
            planning_.reset();
            // A user's stop before the question names every chosen app as not started, since
            // nothing has moved yet.
            if (!planned && planned.error() == kit::STOPPED_BY_USER) {
                std::vector<std::string> names;
                for (const auto& c : *shared) names.push_back(c.info.app.name);
                page_.set_message("Stopped: nothing was moved." + tovel::outcome::stopped_parts({}, names),
                                  SENTENCE_CHARS);
                redraw();
                return;
            }
            if (!planned) {
                page_.set_error(planned.error());
                redraw();
                return;
            }
            std::vector<std::string> names;
            for (const auto& c : *shared) names.push_back(text::visible(c.info.app.name));
            const std::size_t n = shared->size();
            // Held by pointer, because the question's answer may come long after this callback
            // returns.
            auto ready = std::make_shared<Planned>(std::move(*planned));
            // The figure counts the bundles that go, as reviewed: none of what is left alone.
            page_.ask({QStringLiteral("apps-confirm"), to_qstring("Uninstall " + std::to_string(n) + " app" + plural(n) + "?"),
                       to_qstring(uninstall_question(names, *ready)), QStringLiteral("Uninstall"), true,
                       to_qstring(uninstall_note(*ready))},
                      [this, shared, ready] { start_uninstall(*shared, std::move(*ready)); });
            redraw();
        });
    emit workChanged();
    redraw();
}

void UninstallTabView::start_uninstall(const std::vector<Chosen>& chosen, Planned planned) {
    // Checked again because the question can be answered after another uninstall has begun.
    if (uninstalling()) return;
    auto shared = std::make_shared<const std::vector<Chosen>>(chosen);
    auto kept = std::make_shared<std::vector<Kept>>(std::move(planned.kept));
    auto unplanned = std::make_shared<std::vector<std::string>>(std::move(planned.unplanned));
    auto refused = std::make_shared<std::vector<Left>>(std::move(planned.refused));
    auto bundles = std::make_shared<std::vector<BundleItem>>(std::move(planned.bundles));
    // If the move does not start, the result is reported at once from an empty report, so the user
    // still gets a line.
    if (!pick_.move(std::move(planned.items),
                    [this, shared, kept, unplanned, refused, bundles](const kit::TrashReport& report) {
                        uninstalled(report, *shared, *bundles, *kept, *unplanned, *refused);
                    },
                    sources_.mover))
        uninstalled({}, *shared, *bundles, *kept, *unplanned, *refused);
    emit workChanged();
    redraw();
}

void UninstallTabView::uninstalled(const kit::TrashReport& report, const std::vector<Chosen>& chosen,
                                   const std::vector<BundleItem>& bundles, std::vector<Kept> kept,
                                   std::vector<std::string> unplanned, std::vector<Left> refused) {
    UninstallResult result = uninstall_result(report, chosen, bundles, std::move(kept));
    // The refused plan lines come from planning, not from the move's report.
    result.refused = std::move(refused);
    // A bundle that went without its plan leaves support files the tool could not list.
    for (const auto& c : chosen)
        if (std::ranges::find(unplanned, c.info.app.path) != unplanned.end() &&
            std::ranges::find(result.trashed, std::filesystem::path(c.info.app.path)) != result.trashed.end())
            result.unplanned.push_back(c.info.app.name);
    // After the user's Stop nothing goes to an administrator, whatever the move earned before it.
    result.stopped = page_.stopped();
    // A hand-off that failed, at once or in the terminal's first moments, makes the line an error:
    // nothing runs in Terminal. The line waits for that answer.
    // What the Trash did not take is a failure, the whole line kept for the page's detail.
    const auto tell = [this](const UninstallResult& r) {
        if (r.failed.empty())
            page_.set_message(uninstall_status(r), SENTENCE_CHARS);
        else
            page_.set_error(uninstall_status(r), SENTENCE_CHARS);
    };
    // The hand-off needs refused bundles, a run the user did not stop, and a hand-off source.
    // Otherwise the line is told directly.
    if (!result.needs_admin.empty() && !result.stopped && sources_.hand_off) {
        // The result is captured by copy, because the hand-off answer arrives after this call
        // returns.
        sources_.hand_off(*this, result.to_admin, [this, result, tell](const std::expected<void, std::string>& handed) {
            if (handed)
                tell(result);
            else
                page_.set_error(uninstall_status(result, handed.error()), SENTENCE_CHARS);
        });
    } else {
        tell(result);
    }
    // A row whose bundle went leaves at once; one that stayed says why until the next uninstall.
    std::set<std::string> gone;
    for (const auto& r : report.items)
        if (r.moved && r.path == std::filesystem::path(r.key)) gone.insert(r.key);
    // Rows are dropped before the reload, so they vanish without waiting for the new list.
    std::erase_if(apps_, [&](const AppInfo& a) { return gone.contains(a.app.path); });
    pick_.untick_all();
    load();
}

}  // namespace tovel::views::apps
