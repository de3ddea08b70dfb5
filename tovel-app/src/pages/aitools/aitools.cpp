#include "pages/aitools/aitools.hpp"

#include <algorithm>
#include <functional>

#include "kit/actions.hpp"
#include "kit/figures.hpp"
#include "kit/kept.hpp"
#include "kit/list_model.hpp"
#include "pages/page.hpp"
#include "tovel/files.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/ops/scope.hpp"
#include "tovel/ops/trashes.hpp"
#include "tovel/text.hpp"

namespace tovel::views::aitools {

namespace {

// The rows' roles, named once for the model and its rows.
namespace role {
const QString key("key"), kind("kind"), item("item"), name("name"), label("label"), path("path"), place("place"),
    size("size"), checked("checked"), last("last"), reason("reason"), detail("detail");
}  // namespace role

// The items' bytes, a file hard-linked into several of them counted once; partial when any of them
// could not be wholly read or its size is unknown.
std::string total_of(const std::vector<AiItem>& items, const std::vector<std::size_t>* members = nullptr) {
    if (!members) return kit::linked_sum<AiItem>(items).text();
    std::vector<std::reference_wrapper<const AiItem>> picked;
    for (auto i : *members) picked.push_back(items[i]);
    return kit::linked_sum<AiItem>(picked).text();
}

// The groups in the order their tools first appear; each group's items in list order.
std::vector<std::pair<std::string_view, std::vector<std::size_t>>> groups_of(const std::vector<AiItem>& items) {
    std::vector<std::pair<std::string_view, std::vector<std::size_t>>> groups;
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto it = std::ranges::find_if(groups, [&](const auto& g) { return g.first == items[i].tool; });
        if (it == groups.end()) it = groups.insert(groups.end(), {items[i].tool, {}});
        it->second.push_back(i);
    }
    return groups;
}

}  // namespace

AiToolsView::AiToolsView(QObject* parent) : AiToolsView([] { return scan_ai(); }, parent) {}

AiToolsView::AiToolsView(Scan scan, QObject* parent)
    : PickPageView(kit::TrashWording::Freed, parent),
      scan_(std::move(scan)),
      model_(new kit::ListModel(
          {role::key, role::kind, role::item, role::name, role::label, role::path, role::place, role::size,
           role::checked, role::last, role::reason, role::detail},
          role::key,
          this)) {}

AiToolsView::~AiToolsView() = default;

QAbstractItemModel* AiToolsView::rowModel() const { return model_; }

std::vector<kit::TrashItem> AiToolsView::picked() const { return pick_.items(); }

// The rows follow the list: a header per tool, then that tool's items, each keyed by its place.
void AiToolsView::redraw() {
    QList<QVariantMap> rows;
    if (items_) {
        const std::string home = kit::home_or_root();
        for (const auto& [tool, members] : groups_of(*items_)) {
            rows.push_back({{role::key, "tool:" + to_qstring(tool)},
                            {role::kind, "group"},
                            {role::item, -1},
                            {role::name, to_qstring(tool)},
                            {role::label, QString()},
                            {role::path, QString()},
                            {role::place, QString()},
                            {role::size, to_qstring(total_of(*items_, &members))},
                            {role::checked, false},
                            {role::last, false},
                            {role::reason, QString()},
                            {role::detail, QString()}});
            for (auto i : members) {
                const auto& item = (*items_)[i];
                const std::string key = ops::path_key(item.path);
                rows.push_back({{role::key, QStringLiteral("item:%1").arg(i)},
                                {role::kind, "item"},
                                {role::item, int(i)},
                                {role::name, to_qstring(tool)},
                                {role::label, to_qstring(text::visible(item.label))},
                                {role::path, to_qstring(text::visible(item.path.native()))},
                                {role::place, to_qstring(text::visible(ops::tilde_path(item.path, home)))},
                                {role::size, to_qstring(kit::size_text(item.bytes, item.unread.has_value()))},
                                {role::checked, pick_.ticked(key)},
                                {role::last, i == members.back()},
                                {role::reason, kit::reason_or_unread(pick_.reason_line(key), item.unread)},
                                {role::detail, kit::reason_or_unread(pick_.reason_detail(key), item.unread)}});
            }
        }
    }
    model_->set_rows(rows);
    notify();
}

QString AiToolsView::summary() const {
    if (scanning()) return QStringLiteral("Looking for AI tool caches, MCP downloads and skills leftovers\u2026");
    return QStringLiteral("%1 found \u00B7 conversations, projects and local models are kept")
        .arg(to_qstring(items_ ? total_of(*items_) : kit::format_bytes(0)));
}

QString AiToolsView::selectedLine() const { return QStringLiteral("%1 selected").arg(pick_.ticks().size()); }

QString AiToolsView::trashLabel() const { return kit::trash_label(pick_.bytes(), ticked_partial()); }

bool AiToolsView::ticked_partial() const {
    return items_ && std::ranges::any_of(*items_, [this](const AiItem& i) {
               return (i.unread || !kit::known_size(i.bytes)) && pick_.ticked(ops::path_key(i.path));
           });
}

void AiToolsView::scan() {
    if (scanning()) return;
    clear_last_scan();
    pick_.clear_reasons();
    left_behind_.clear();
    start_scan_job();
    redraw();
}

// Each item is recorded on the worker as it is found, so a move checks it against that.
void AiToolsView::start_scan_job() {
    scan_job_.start(
        [scan = scan_]() -> kit::TaskResult<Found> {
            Found found;
            Scanned scanned = scan();
            found.items = std::move(scanned.items);
            found.unread = std::move(scanned.unread);
            ops::keep_offerable(found.items, [](const AiItem& i) { return i.path; },
                                ops::trash_folders(kit::home_or_root()));
            const files::MountTableScope mounts;
            for (const auto& i : found.items) {
                found.records.push_back(kit::found_item(ops::path_key(i.path), i.path, i.bytes));
                found.records.back().linked = i.linked;
                // What du could not wholly read frees at least what it counted.
                if (i.unread) found.records.back().floor = true;
            }
            // The page's own places: only what the user protected is refused, and a place of
            // conversations or local models, whatever the row calls it.
            kit::refuse_protected(found.records);
            const ops::OwnPlaces kept(kit::home_or_root(), ops::own(ops::Own::ModelsAndConversations));
            for (auto& r : found.records)
                if (!r.refused) r.refused = kept.reason(r.path);
            return found;
        },
        [this](kit::TaskResult<Found> result) {
            if (result) {
                pick_.untick_all();
                // A place du could not wholly read, or of a size no disk holds, is shown, never
                // ticked for the user.
                for (const auto& i : result->items)
                    if (i.preselected && !i.unread && kit::known_size(i.bytes)) pick_.tick(ops::path_key(i.path), true);
                items_ = std::move(result->items);
                for (auto& i : left_behind_)
                    if (std::ranges::none_of(*items_, [&](const AiItem& a) { return a.path == i.path; }))
                        items_->push_back(std::move(i));
                left_behind_.clear();
                pick_.record(std::move(result->records));
                set_unread(result->unread);
            } else {
                set_error(result.error());
            }
            redraw();
        });
}

void AiToolsView::toggle(int item) {
    if (!items_ || item < 0 || item >= int(items_->size())) return;
    pick_.toggle(ops::path_key((*items_)[std::size_t(item)].path));
    redraw();
}

void AiToolsView::confirm() {
    if (moving()) return;
    auto chosen = picked();
    if (chosen.empty()) return;
    const std::size_t count = chosen.size();
    pick_.confirm({QStringLiteral("ai-confirm"),
                   QStringLiteral("Move %1 to the Trash?").arg(to_qstring(kit::format_bytes(pick_.bytes(), ticked_partial()))),
                   QStringLiteral("%1 AI tool item(s). Conversations, projects and models are not touched. "
                                  "Quit the tools first for best results.")
                       .arg(count),
                   QStringLiteral("Move to Trash"), true},
                  std::move(chosen), [this](const kit::TrashReport& report) { moved(report); });
}

// What is left shows after a fresh scan. What the move left behind keeps its row through it, with
// what is left of it and its reason, even when the scan no longer lists it.
void AiToolsView::moved(const kit::TrashReport& report) {
    left_behind_.clear();
    if (items_) {
        kit::keep_what_is_left(
            *items_, report, [](const AiItem& i) { return i.path; },
            [](AiItem& i, std::uint64_t left) {
                // Measured after the move: what it still shares with another place is not known.
                i.bytes = left;
                i.linked.clear();
            });
        for (auto& i : *items_)
            if (report.result_at(i.path)) left_behind_.push_back(std::move(i));
    }
    items_.reset();
    pick_.record({});
    start_scan_job();
}

void AiToolsView::reveal(int item) {
    if (!items_ || item < 0 || item >= int(items_->size())) return;
    kit::reveal_in_finder(*this, (*items_)[std::size_t(item)].path.native());
}

void AiToolsView::backToClean() { go_to(Page::Clean); }

}  // namespace tovel::views::aitools
