#include "pages/apps/apps.hpp"

#include <QGuiApplication>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include "kit/actions.hpp"
#include "kit/list_model.hpp"
#include "kit/poll_loop.hpp"
#include "kit/widgets.hpp"
#include "tovel/text.hpp"
#include "tovel/time.hpp"
#include "tovel/unicode_case.hpp"

namespace tovel::views::apps {

namespace {

std::uint64_t size_of(const AppInfo& a) { return a.app_size.value_or(a.app.size_bytes().value_or(0)); }

std::int64_t last_use_of(const AppInfo& a) {
    if (a.last_used && a.activity) return std::max(*a.last_used, *a.activity);
    return a.last_used.value_or(a.activity.value_or(0));
}

// Negative when a sorts before b in ascending order.
int compare(const AppInfo& a, const AppInfo& b, SortKey key) {
    const auto three_way = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (key) {
        case SortKey::Name: return three_way(unicode::lower(a.app.name), unicode::lower(b.app.name));
        case SortKey::AppSize: return three_way(size_of(a), size_of(b));
        case SortKey::LastUsed: return three_way(last_use_of(a), last_use_of(b));
        case SortKey::Installed: return three_way(a.added.value_or(0), b.added.value_or(0));
    }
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

std::string plural(std::size_t n) { return n == 1 ? "" : "s"; }

// The query as the list applies it: lower-cased, never trimmed.
std::string query_of(const std::optional<QString>& search, bool open) {
    return open && search ? unicode::lower(search->toStdString()) : std::string();
}

}  // namespace

std::vector<AppInfo> visible_apps(const std::vector<AppInfo>& apps, std::string_view query, SortKey key,
                                  bool ascending) {
    std::vector<AppInfo> out;
    for (const auto& a : apps)
        if (query.empty() || unicode::lower(a.app.name).find(query) != std::string::npos ||
            unicode::lower(a.app.bundle_id).find(query) != std::string::npos)
            out.push_back(a);
    std::ranges::stable_sort(out, [&](const AppInfo& a, const AppInfo& b) {
        return ascending ? compare(a, b, key) < 0 : compare(b, a, key) < 0;
    });
    return out;
}

std::string details_line(const AppInfo& a, bool measuring, std::int64_t now) {
    std::vector<std::string> parts;
    if (!a.version.empty()) parts.push_back(a.version);
    if (a.app_size)
        parts.push_back(views::kit::format_bytes(*a.app_size));
    else if (const auto listed = a.app.size_bytes())
        parts.push_back(views::kit::format_bytes(*listed));
    else
        parts.emplace_back(measuring ? "measuring\u2026" : "--");
    if (a.data_size && *a.data_size >= DATA_SHOWN_FROM) parts.push_back(views::kit::format_bytes(*a.data_size) + " data");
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
    if (key == current) label += ascending ? " \u2191" : " \u2193";
    return label;
}

AppsView::Sources AppsView::Sources::system() {
    return {[] { return apps::load_apps(); },
            [](std::vector<MeasureInput> in) { return apps::measure(std::move(in)); },
            [] { return apps::load_outdated(); },
            [] { return apps::load_startup(); }};
}

AppsView::AppsView(QObject* parent) : AppsView(Sources::system(), parent) {}

AppsView::AppsView(Sources sources, QObject* parent)
    : PageView(parent),
      sources_(std::move(sources)),
      app_model_(new kit::ListModel({"key", "name", "details", "icon", "checked"}, "key", this)),
      update_model_(new kit::ListModel({"key", "name", "cask", "line", "command"}, "key", this)),
      startup_model_(new kit::ListModel({"key", "label", "sub", "dot", "group", "hasPlist", "kind", "enabled"}, "key", this)) {}

AppsView::~AppsView() = default;

QAbstractItemModel* AppsView::appModel() const { return app_model_; }
QAbstractItemModel* AppsView::updateModel() const { return update_model_; }
QAbstractItemModel* AppsView::startupModel() const { return startup_model_; }

bool AppsView::busy() const {
    return apps_task_ || measure_task_ || uninstall_task_ || outdated_task_ || startup_task_;
}

QStringList AppsView::sortLabels() const {
    QStringList labels;
    for (auto k : {SortKey::Name, SortKey::AppSize, SortKey::LastUsed, SortKey::Installed})
        labels << to_qstring(sort_label(k, sort_, sort_ascending_));
    return labels;
}

QString AppsView::inventoryLine() const {
    std::uint64_t total = 0;
    for (const auto& a : apps_) total += size_of(a);
    return QStringLiteral("%1 apps \u00B7 %2").arg(apps_.size()).arg(to_qstring(views::kit::format_bytes(total)));
}

std::vector<AppInfo> AppsView::selection() const {
    std::vector<AppInfo> out;
    for (const auto& a : apps_)
        if (selected_.contains(a.app.uninstall_name)) out.push_back(a);
    return out;
}

std::uint64_t AppsView::selected_size() const {
    std::uint64_t total = 0;
    for (const auto& a : selection()) total += a.app_size.value_or(0);
    return total;
}

QString AppsView::uninstallLabel() const {
    const std::size_t n = selection().size();
    return to_qstring("Uninstall " + std::to_string(n) + " app" + plural(n) + " \u00B7 " +
                      views::kit::format_bytes(selected_size()));
}

QVariantMap AppsView::work() const { return progress_ ? kit::snapshot_map(progress_->snapshot()) : QVariantMap(); }

int AppsView::updatesState() const {
    if (!outdated_) return Checking;
    if (!outdated_->empty()) return List;
    return outdated_failure_ ? CheckFailed : UpToDate;
}

QString AppsView::updatesHeader() const {
    return QStringLiteral("%1 updates available").arg(outdated_ ? outdated_->size() : 0);
}

QString AppsView::updatesNote() const {
    if (outdated_failure_) return to_qstring(*outdated_failure_);
    if (error_) return to_qstring(*error_);
    return QStringLiteral("Homebrew formulae and casks are on their latest versions.");
}

// Every model follows the state; the list of the Uninstall tab is filtered and sorted afresh.
void AppsView::redraw() {
    visible_ = visible_apps(apps_, query_of(search_, search_open_), sort_, sort_ascending_);
    const std::int64_t now = std::int64_t(tovel::time::now_secs());
    const bool measuring = measure_task_.has_value();
    QList<QVariantMap> rows;
    std::set<QString> keys;
    for (const auto& a : visible_) {
        QString key = to_qstring(a.app.path + "\n" + a.app.uninstall_name);
        while (!keys.insert(key).second) key += QLatin1Char('+');
        rows.push_back({
            {"key", key},
            {"name", to_qstring(a.app.name)},
            {"details", to_qstring(details_line(a, measuring, now))},
            {"icon", a.icon ? QUrl::fromLocalFile(to_qstring(*a.icon)).toString() : QString()},
            {"checked", selected_.contains(a.app.uninstall_name)},
        });
    }
    app_model_->set_rows(rows);

    QList<QVariantMap> updates;
    if (outdated_) {
        for (const auto& o : *outdated_)
            updates.push_back({
                {"key", to_qstring((o.cask ? "c:" : "f:") + o.name)},
                {"name", to_qstring(o.name)},
                {"cask", o.cask},
                {"line", to_qstring(o.installed + " \u2192 " + o.current + "  \u00B7  Homebrew " +
                                    (o.cask ? "cask" : "formula"))},
                {"command", to_qstring(update_one_command(o))},
            });
    }
    update_model_->set_rows(updates);

    QList<QVariantMap> startup;
    if (startup_) {
        for (std::size_t i = 0; i < startup_->size(); ++i) {
            const auto& s = (*startup_)[i];
            const bool new_group = i == 0 || (*startup_)[i - 1].kind != s.kind;
            std::string sub(kind_text(s.kind));
            if (s.running)
                sub += " \u00B7 running";
            else if (!s.enabled)
                sub += " \u00B7 disabled";
            startup.push_back({
                {"key", QString::number(i) + QLatin1Char(':') + to_qstring(s.label)},
                {"label", to_qstring(s.label)},
                {"sub", to_qstring(sub)},
                {"dot", QString::fromLatin1(s.running ? "running" : (s.enabled ? "enabled" : "disabled"))},
                {"group", new_group ? to_qstring(group_title(s.kind)) : QString()},
                {"hasPlist", s.plist.has_value()},
                {"kind", int(s.kind)},
                {"enabled", s.enabled},
            });
        }
    }
    startup_model_->set_rows(startup);
    notify();
}

void AppsView::rendered() {
    if (started_) return;
    started_ = true;
    // Never inside drawing: the first load starts just after this frame.
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void AppsView::start_apps_load() {
    apps_task_ = views::kit::spawn_task(*this, [load = sources_.load_apps] { return load(); });
}

void AppsView::refresh() {
    switch (tab_) {
        case Tab::Uninstall:
            if (apps_task_) return;
            error_.reset();
            start_apps_load();
            break;
        case Tab::Updates:
            if (!outdated_task_) outdated_task_ = views::kit::spawn_task(*this, [load = sources_.load_outdated] { return load(); });
            break;
        case Tab::Startup:
            if (!startup_task_)
                startup_task_ = views::kit::spawn_task(*this, [load = sources_.load_startup]() -> views::kit::TaskResult<std::vector<StartupItem>> {
                    return load();
                });
            break;
    }
    kit::keep_ticking(this);
    redraw();
}

void AppsView::setTab(int tab) {
    if (tab < 0 || tab > int(Tab::Startup)) return;
    tab_ = Tab(tab);
    error_.reset();
    if ((tab_ == Tab::Uninstall && apps_.empty()) || (tab_ == Tab::Updates && !outdated_) ||
        (tab_ == Tab::Startup && !startup_))
        refresh();
    redraw();
}

void AppsView::refreshPressed() {
    if (tab_ == Tab::Updates) outdated_.reset();
    if (tab_ == Tab::Startup) startup_.reset();
    refresh();
}

void AppsView::toggleSearch() {
    if (!search_) search_ = QString();
    search_open_ = !search_open_;
    redraw();
}

void AppsView::setQuery(const QString& text) {
    if (!search_) return;
    search_ = text;
    redraw();
}

void AppsView::sortBy(int key) {
    if (key < 0 || key > int(SortKey::Installed)) return;
    const auto k = SortKey(key);
    if (k == sort_) {
        sort_ascending_ = !sort_ascending_;
    } else {
        sort_ = k;
        sort_ascending_ = k == SortKey::Name;
    }
    redraw();
}

void AppsView::toggleRow(int row) {
    if (row < 0 || row >= int(visible_.size())) return;
    const std::string& name = visible_[std::size_t(row)].app.uninstall_name;
    if (!selected_.erase(name)) selected_.insert(name);
    redraw();
}

void AppsView::setChecked(int row, bool checked) {
    if (row < 0 || row >= int(visible_.size())) return;
    const std::string& name = visible_[std::size_t(row)].app.uninstall_name;
    if (checked)
        selected_.insert(name);
    else
        selected_.erase(name);
    redraw();
}

void AppsView::revealApp(int row) {
    if (row < 0 || row >= int(visible_.size())) return;
    kit::reveal_in_finder(visible_[std::size_t(row)].app.path);
}

void AppsView::deselect() {
    selected_.clear();
    redraw();
}

void AppsView::confirmUninstall() {
    auto snapshot = selection();
    if (snapshot.empty()) return;
    std::vector<std::string> names;
    std::uint64_t bytes = 0;
    for (const auto& a : snapshot) {
        names.push_back(a.app.name);
        bytes += a.app_size.value_or(0);
    }
    const std::size_t n = snapshot.size();
    pending_ = std::move(snapshot);
    emit confirmRequested(
        to_qstring("Uninstall " + std::to_string(n) + " app" + plural(n) + "?"),
        to_qstring(views::kit::middle_truncate(text::join(names, ", "), 240)), QStringLiteral("Uninstall"),
        to_qstring(views::kit::format_bytes(bytes) +
                   " of apps plus their caches, preferences and support files go to the Trash, so you can restore "
                   "them. Quit the apps first. Items that need admin rights open in Terminal."));
}

void AppsView::acceptUninstall() {
    if (pending_.empty()) return;
    std::vector<AppInfo> snapshot = std::move(pending_);
    pending_.clear();
    std::uint64_t bytes = 0;
    for (const auto& a : snapshot) bytes += a.app_size.value_or(0);
    kit::WorkProgress progress(snapshot.size(), bytes);
    progress_ = progress;
    drawn_work_.reset();
    uninstall_task_ = views::kit::spawn_task(*this, [snapshot = std::move(snapshot), progress]() -> views::kit::TaskResult<UninstallResult> {
        return uninstall(snapshot, progress);
    });
    status_.reset();
    kit::keep_ticking(this);
    redraw();
}

void AppsView::updateAll() { run_shell("brew-upgrade", update_all_command(outdated_.value_or(std::vector<Outdated>{}))); }

void AppsView::updateOne(int row) {
    if (!outdated_ || row < 0 || row >= int(outdated_->size())) return;
    run_shell("brew-upgrade-one", update_one_command((*outdated_)[std::size_t(row)]));
}

void AppsView::revealStartup(int row) {
    if (!startup_ || row < 0 || row >= int(startup_->size())) return;
    const auto& item = (*startup_)[std::size_t(row)];
    if (item.plist) kit::reveal_in_finder(item.plist->string());
}

// The change and the reload after it run as one task, so the page never waits on a tool.
void AppsView::reload_startup() {
    startup_.reset();
    kit::keep_ticking(this);
    redraw();
}

void AppsView::removeLoginItem(int row) {
    if (!startup_ || startup_task_ || row < 0 || row >= int(startup_->size())) return;
    const StartupItem item = (*startup_)[std::size_t(row)];
    if (item.kind != StartupKind::LoginItem) return;
    startup_task_ = views::kit::spawn_task(*this, [item, load = sources_.load_startup]() -> views::kit::TaskResult<std::vector<StartupItem>> {
        remove_login_item(item);
        return load();
    });
    reload_startup();
}

void AppsView::switchAgent(int row, bool on) {
    if (!startup_ || startup_task_ || row < 0 || row >= int(startup_->size())) return;
    const StartupItem item = (*startup_)[std::size_t(row)];
    if (item.kind != StartupKind::UserAgent) return;
    startup_task_ = views::kit::spawn_task(*this, [item, on, load = sources_.load_startup]() -> views::kit::TaskResult<std::vector<StartupItem>> {
        set_agent_enabled(item, on);
        return load();
    });
    reload_startup();
}

bool AppsView::tick() {
    bool changed = false;
    if (apps_task_) {
        auto poll = apps_task_->poll();
        if (auto* list = poll.ready()) {
            std::vector<MeasureInput> inputs;
            std::set<std::string> names;
            for (const auto& a : *list) {
                inputs.emplace_back(a.app.path, a.app.bundle_id, a.app.name);
                names.insert(a.app.uninstall_name);
            }
            std::erase_if(selected_, [&](const std::string& n) { return !names.contains(n); });
            apps_ = std::move(*list);
            apps_task_.reset();
            // A new list abandons any older measurement: its result would describe other rows.
            measure_task_ = views::kit::spawn_task([measure = sources_.measure, inputs = std::move(inputs)]() mutable
                                                 -> views::kit::TaskResult<MeasureMap> { return measure(std::move(inputs)); });
            changed = true;
        } else if (auto* failed = poll.failed()) {
            error_ = *failed;
            apps_task_.reset();
            changed = true;
        }
    }
    if (measure_task_) {
        auto poll = measure_task_->poll();
        if (auto* map = poll.ready()) {
            for (auto& a : apps_) {
                if (const auto it = map->find(a.app.path); it != map->end()) {
                    a.app_size = it->second.app_size;
                    a.data_size = it->second.data_size;
                    a.activity = it->second.activity;
                }
            }
            measure_task_.reset();
            changed = true;
        } else if (poll.failed()) {
            measure_task_.reset();
        }
    }
    if (uninstall_task_) {
        auto poll = uninstall_task_->poll();
        if (auto* result = poll.ready()) {
            uninstall_task_.reset();
            progress_.reset();
            status_ = uninstall_status(*result);
            if (!result->needs_admin.empty()) {
                std::vector<std::string> args{"uninstall"};
                args.insert(args.end(), result->needs_admin.begin(), result->needs_admin.end());
                (void)kit::run_in_terminal("tidyvane-uninstall", args, *QGuiApplication::clipboard());
            }
            selected_.clear();
            start_apps_load();
            changed = true;
        } else if (auto* failed = poll.failed()) {
            uninstall_task_.reset();
            progress_.reset();
            error_ = *failed;
            changed = true;
        } else if (progress_) {
            // Only the panel follows the worker; the rest of the page stays as it is.
            const auto now = progress_->snapshot();
            if (now != drawn_work_) {
                drawn_work_ = now;
                emit workChanged();
            }
        }
    }
    if (outdated_task_) {
        auto poll = outdated_task_->poll();
        if (auto* list = poll.ready()) {
            outdated_ = std::move(*list);
            outdated_failure_.reset();
            outdated_task_.reset();
            changed = true;
        } else if (auto* failed = poll.failed()) {
            outdated_ = std::vector<Outdated>{};
            outdated_failure_ = *failed;
            error_ = *failed;
            outdated_task_.reset();
            changed = true;
        }
    }
    if (startup_task_) {
        auto poll = startup_task_->poll();
        if (auto* list = poll.ready()) {
            startup_ = std::move(*list);
            startup_task_.reset();
            changed = true;
        } else if (poll.failed()) {
            startup_task_.reset();
        }
    }
    if (changed) redraw();
    return busy();
}

}  // namespace tovel::views::apps
