#include "pages/devtools/devtools.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "kit/actions.hpp"
#include "kit/figures.hpp"
#include "kit/kept.hpp"
#include "kit/list_model.hpp"
#include "pages/page.hpp"
#include "tovel/files.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/text.hpp"

namespace tovel::views::devtools {
namespace fs = std::filesystem;
using devcaches::DevItem;

namespace {

// The rows' roles, named once for the model and its rows.
namespace role {
const QString key("key"), kind("kind"), item("item"), name("name"), note("note"), paths("paths"), size("size"),
    checked("checked"), review("review"), reason("reason"), detail("detail");
}  // namespace role

// The items' bytes, a file hard-linked into several of them counted once: at least, when one of
// them could not be wholly read or its size is unknown.
template <class Items> std::string total_of(const Items& items) { return kit::linked_sum<DevItem>(items).text(); }

std::string paths_text(const DevItem& item, const std::string& home) {
    std::string out;
    for (const auto& p : item.paths) {
        if (!out.empty()) out += " \u00B7 ";
        out += ops::tilde_path(p, home);
    }
    return out;
}

}  // namespace

std::string measuring_title(float fraction) {
    const double percent = std::floor(double(fraction) * 100.0);
    return "Measuring\u2026 " + std::to_string(percent > 0 ? static_cast<long long>(percent) : 0) + "%";
}

std::vector<kit::TrashItem> trash_items(const std::vector<DevItem>& items) {
    std::vector<kit::TrashItem> out;
    const files::MountTableScope mounts;
    for (const auto& item : items) {
        const std::string key(item.label);
        if (item.measured.size() == item.paths.size()) {
            for (std::size_t i = 0; i < item.paths.size(); ++i) {
                const devcaches::Measured& m = item.measured[i];
                out.push_back(kit::found_item(key, item.paths[i], m.bytes));
                out.back().floor = out.back().floor || m.partial;
                out.back().linked = m.linked;
            }
            continue;
        }
        // Only the sum is known: each place takes an even share, a floor when the sum is one.
        const std::size_t first = out.size();
        kit::add_found_shares(out, key, item.paths, item.bytes);
        for (std::size_t i = first; i < out.size(); ++i)
            out[i].floor = out[i].floor || item.unread || !kit::known_size(item.bytes);
        if (item.paths.size() == 1) out.back().linked = item.linked;
    }
    return out;
}

void prune(std::vector<DevItem>& items, const kit::TrashReport& report) {
    // A place the move found gone is no longer there to count: it leaves its item as a moved one
    // does, though it is not counted as moved.
    kit::TrashReport settled = report;
    for (auto& r : settled.items)
        if (!r.moved && r.detail == kit::NO_LONGER_EXISTS) r.moved = true;
    // What the move touched is measured again as a whole: its places' sizes as found no longer hold.
    for (auto& i : items)
        if (std::ranges::any_of(i.paths, [&](const fs::path& p) { return settled.result_at(p) != nullptr; }))
            i.measured.clear();
    kit::keep_what_is_left_of_groups(
        items, settled, [](DevItem& i) -> std::vector<fs::path>& { return i.paths; },
        [](DevItem& i, std::uint64_t left) {
            // Measured after the move: what it still shares with another item is not known.
            i.bytes = left;
            i.linked.clear();
        });
}

DevToolsView::DevToolsView(QObject* parent) : DevToolsView(devcaches::scan, parent) {}

DevToolsView::DevToolsView(Scan scan, QObject* parent)
    : PickPageView(kit::TrashWording::Done, parent),
      scan_fn_(std::move(scan)),
      model_(new kit::ListModel({role::key, role::kind, role::item, role::name, role::note, role::paths, role::size,
                                 role::checked, role::review, role::reason, role::detail},
                                role::key, this)) {
    scan_job_.set_progress_interval(kit::PROGRESS_INTERVAL);
}

DevToolsView::~DevToolsView() = default;

QAbstractItemModel* DevToolsView::rowModel() const { return model_; }

std::vector<DevItem> DevToolsView::picked() const {
    std::vector<DevItem> out;
    if (!items_) return out;
    for (const auto& i : *items_)
        if (pick_.ticked(std::string(i.label))) out.push_back(i);
    return out;
}

// A header before each group's first item, then the item; the item index counts items only.
void DevToolsView::redraw() {
    QList<QVariantMap> rows;
    if (items_) {
        const std::string home = kit::home_or_root();
        const auto& list = *items_;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto& item = list[i];
            if (i == 0 || list[i - 1].group != item.group) {
                std::vector<std::reference_wrapper<const DevItem>> members;
                for (const auto& other : list)
                    if (other.group == item.group) members.push_back(other);
                rows.push_back({{role::key, "group:" + to_qstring(item.group)},
                                {role::kind, "group"},
                                {role::item, -1},
                                {role::name, to_qstring(item.group)},
                                {role::note, QString()},
                                {role::paths, QString()},
                                {role::size, to_qstring(total_of(members))},
                                {role::checked, false},
                                {role::review, false},
                                {role::reason, QString()},
                                {role::detail, QString()}});
            }
            const std::string key(item.label);
            rows.push_back({{role::key, "item:" + to_qstring(item.label)},
                            {role::kind, "item"},
                            {role::item, int(i)},
                            {role::name, to_qstring(text::visible(item.label))},
                            {role::note, to_qstring(item.note)},
                            {role::paths, to_qstring(paths_text(item, home))},
                            {role::size, to_qstring(kit::size_text(item.bytes, item.unread.has_value()))},
                            {role::checked, pick_.ticked(key)},
                            {role::review, !item.preselected},
                            {role::reason, kit::reason_or_unread(pick_.reason_line(key), item.unread)},
                            {role::detail, kit::reason_or_unread(pick_.reason_detail(key), item.unread)}});
        }
    }
    model_->set_rows(rows);
    notify();
}

QString DevToolsView::introLine() const {
    return QStringLiteral(
               "Xcode, simulators, Swift, npm, pip, Cargo, Go, Gradle, JetBrains, VS Code and Homebrew "
               "caches. %1 places checked.")
        .arg(devcaches::table().size());
}

QString DevToolsView::measuringTitle() const {
    if (!measuring()) return QString();
    std::lock_guard g(progress_->lock);
    return to_qstring(measuring_title(progress_->fraction));
}

QString DevToolsView::measuringLabel() const {
    if (!measuring()) return QString();
    std::lock_guard g(progress_->lock);
    return to_qstring(progress_->label);
}

double DevToolsView::fraction() const {
    if (!measuring()) return 0;
    std::lock_guard g(progress_->lock);
    return progress_->fraction;
}

QString DevToolsView::summary() const {
    return QStringLiteral("%1 in developer caches").arg(to_qstring(items_ ? total_of(*items_) : kit::format_bytes(0)));
}

QString DevToolsView::selectedLine() const { return QStringLiteral("%1 selected").arg(picked().size()); }

// What goes: the places of the ticked caches that may, not those a cache leaves alone.
QString DevToolsView::trashLabel() const { return QStringLiteral("Clear %1").arg(to_qstring(pick_.sum().text())); }

void DevToolsView::startScan() {
    if (measuring() || moving()) return;
    clear_message();
    progress_ = std::make_shared<Measuring>();
    scan_job_.start(
        [scan = scan_fn_, progress = progress_]() -> kit::TaskResult<Found> {
            Found found;
            found.items = scan(kit::home_or_root(), [&](std::string_view label, float fraction) {
                std::lock_guard g(progress->lock);
                progress->label = std::string(label);
                progress->fraction = fraction;
            });
            found.records = trash_items(found.items);
            // The page's own places: only what the user protected is refused.
            kit::refuse_protected(found.records);
            return found;
        },
        [this](kit::TaskResult<Found> result) {
            if (result) {
                pick_.untick_all();
                // A cache du could not wholly read, or of a size no disk holds, is shown, never
                // ticked for the user.
                for (const auto& i : result->items)
                    if (i.preselected && !i.unread && kit::known_size(i.bytes)) pick_.tick(std::string(i.label), true);
                items_ = std::move(result->items);
                pick_.record(std::move(result->records));
                pick_.clear_reasons();
            } else {
                set_error(result.error());
            }
            redraw();
        });
    redraw();
}

void DevToolsView::toggle(int item) {
    if (!items_ || item < 0 || item >= int(items_->size())) return;
    pick_.toggle(std::string((*items_)[std::size_t(item)].label));
    redraw();
}

void DevToolsView::confirmTrash() {
    const auto chosen = picked();
    if (chosen.empty() || moving()) return;
    std::string names;
    for (const auto& i : chosen) names += (names.empty() ? "" : ", ") + std::string(i.label);
    pick_.confirm({QStringLiteral("dev-confirm"),
                   QStringLiteral("Clear %1?").arg(to_qstring(pick_.sum().text())),
                   QStringLiteral("%1. Each tool rebuilds or downloads what it needs again. Quit Xcode and editors "
                                  "first for the best result.")
                       .arg(to_qstring(names)),
                   QStringLiteral("Move to Trash"), true},
                  pick_.items(), [this](const kit::TrashReport& report) { moved(report); });
}

// Moved paths leave their rows; an item with a path left keeps its row with what is left of it,
// marked with the reason. Nothing stays ticked, not even what could not move.
void DevToolsView::moved(const kit::TrashReport& report) {
    if (items_) prune(*items_, report);
    pick_.untick_all();
}

void DevToolsView::reveal(int item) {
    if (!items_ || item < 0 || item >= int(items_->size())) return;
    kit::reveal_in_finder(*this, (*items_)[std::size_t(item)].paths.front().native());
}

void DevToolsView::openPurge() { go_to(Page::Purge); }

}  // namespace tovel::views::devtools
