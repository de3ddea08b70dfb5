#include "pages/aitools/aitools.hpp"

#include <algorithm>
#include <filesystem>

#include "frame/menubar_nav.hpp"
#include "kit/list_model.hpp"
#include "kit/poll_loop.hpp"
#include "kit/widgets.hpp"
#include "tovel/files.hpp"
#include "tovel/ops/paths.hpp"

namespace tovel::views::aitools {
namespace fs = std::filesystem;

namespace {

std::uint64_t total_of(const std::vector<AiItem>& items) {
    std::uint64_t total = 0;
    for (const auto& i : items) total += i.bytes;
    return total;
}

std::uint64_t total_of(const kit::TrashItems& items) {
    std::uint64_t total = 0;
    for (const auto& [path, bytes] : items) total += bytes;
    return total;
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

std::string moved_text(std::size_t moved, std::uint64_t freed, std::size_t skipped) {
    std::string text = "Moved " + std::to_string(moved) + " item(s), " + views::kit::format_bytes(freed) + ", to the Trash";
    if (skipped) text += "; " + std::to_string(skipped) + " skipped";
    return text + ".";
}

AiToolsView::AiToolsView(QObject* parent) : AiToolsView([] { return scan_ai(); }, parent) {}

AiToolsView::AiToolsView(Scan scan, QObject* parent)
    : PageView(parent),
      scan_(std::move(scan)),
      model_(new kit::ListModel({"key", "kind", "item", "name", "label", "path", "size", "checked", "last"}, "key",
                                this)) {}

AiToolsView::~AiToolsView() = default;

QAbstractItemModel* AiToolsView::rowModel() const { return model_; }

kit::TrashItems AiToolsView::picked() const {
    kit::TrashItems out;
    if (!items_) return out;
    for (const auto& i : *items_)
        if (selected_.contains(ops::path_key(i.path))) out.emplace_back(i.path.native(), i.bytes);
    return out;
}

// The rows follow the list: a header per tool, then that tool's items.
void AiToolsView::redraw() {
    QList<QVariantMap> rows;
    if (items_) {
        for (const auto& [tool, members] : groups_of(*items_)) {
            std::uint64_t group_bytes = 0;
            for (auto i : members) group_bytes += (*items_)[i].bytes;
            rows.push_back({{"key", "tool:" + to_qstring(tool)},
                            {"kind", "group"},
                            {"item", -1},
                            {"name", to_qstring(tool)},
                            {"label", QString()},
                            {"path", QString()},
                            {"size", to_qstring(views::kit::format_bytes(group_bytes))},
                            {"checked", false},
                            {"last", false}});
            for (auto i : members) {
                const auto& item = (*items_)[i];
                rows.push_back({{"key", "path:" + to_qstring(ops::path_key(item.path))},
                                {"kind", "item"},
                                {"item", int(i)},
                                {"name", to_qstring(tool)},
                                {"label", to_qstring(item.label)},
                                {"path", to_qstring(files::display_path(item.path))},
                                {"size", to_qstring(views::kit::format_bytes(item.bytes))},
                                {"checked", selected_.contains(ops::path_key(item.path))},
                                {"last", i == members.back()}});
            }
        }
    }
    model_->set_rows(rows);
    notify();
}

QString AiToolsView::summary() const {
    if (scanning()) return QStringLiteral("Looking for AI tool caches, MCP downloads and skills leftovers\u2026");
    return QStringLiteral("%1 found \u00B7 conversations, projects and local models are kept")
        .arg(to_qstring(views::kit::format_bytes(items_ ? total_of(*items_) : 0)));
}

QString AiToolsView::selectedLine() const { return QStringLiteral("%1 selected").arg(selected_.size()); }

QString AiToolsView::trashLabel() const {
    return QStringLiteral("Move %1 to Trash").arg(to_qstring(views::kit::format_bytes(total_of(picked()))));
}

QVariantMap AiToolsView::work() const { return trash_ ? kit::snapshot_map(trash_->progress.snapshot()) : QVariantMap(); }

void AiToolsView::scan() {
    if (scan_task_) return;
    start_scan_task();
    kit::keep_ticking(this);
    redraw();
}

void AiToolsView::start_scan_task() {
    scan_task_ = views::kit::spawn_task([scan = scan_]() -> views::kit::TaskResult<std::vector<AiItem>> { return scan(); });
}

void AiToolsView::toggle(int item) {
    if (!items_ || item < 0 || item >= int(items_->size())) return;
    const std::string key = ops::path_key((*items_)[std::size_t(item)].path);
    if (!selected_.erase(key)) selected_.insert(key);
    redraw();
}

void AiToolsView::confirm() {
    if (trash_) return;
    auto chosen = picked();
    if (chosen.empty()) return;
    const std::size_t count = chosen.size();
    const std::uint64_t bytes = total_of(chosen);
    pending_ = std::move(chosen);
    emit confirmRequested(QStringLiteral("Move %1 to the Trash?").arg(to_qstring(views::kit::format_bytes(bytes))),
                          QStringLiteral("%1 AI tool item(s). Conversations, projects and models are not touched. "
                                         "Quit the tools first for best results.")
                              .arg(count),
                          QStringLiteral("Move to Trash"));
}

void AiToolsView::acceptTrash() {
    if (pending_.empty() || trash_) return;
    kit::TrashItems items = std::move(pending_);
    pending_.clear();
    start_trash(std::move(items));
}

void AiToolsView::start_trash(kit::TrashItems items) {
    status_.reset();
    trash_.emplace(kit::start_trash_move(std::move(items)));
    kit::keep_ticking(this);
    redraw();
}

bool AiToolsView::tick() {
    bool applied = false;
    if (scan_task_) {
        auto poll = scan_task_->poll();
        if (auto* list = poll.ready()) {
            selected_.clear();
            for (const auto& i : *list)
                if (i.preselected) selected_.insert(ops::path_key(i.path));
            items_ = std::move(*list);
            scan_task_.reset();
            applied = true;
        } else if (auto* failed = poll.failed()) {
            status_ = *failed;
            scan_task_.reset();
            applied = true;
        }
    }
    if (trash_) {
        auto poll = trash_->task.poll();
        if (auto* outcome = poll.ready()) {
            // The progress counts an item's bytes only when it was moved.
            const std::uint64_t freed = trash_->progress.snapshot().bytes_done;
            status_ = moved_text(outcome->trashed.size(), freed, outcome->failed.size());
            trash_.reset();
            // What is left shows after a fresh scan; the loop that runs this tick goes on for it.
            items_.reset();
            start_scan_task();
            applied = true;
        } else if (auto* failed = poll.failed()) {
            status_ = *failed;
            trash_.reset();
            applied = true;
        }
    }
    // The progress panel moves on every tick of a move; the rows change only with a result.
    if (applied)
        redraw();
    else if (trash_)
        notify();
    return scan_task_ || trash_;
}

void AiToolsView::reveal(int item) {
    if (!items_ || item < 0 || item >= int(items_->size())) return;
    kit::reveal_in_finder((*items_)[std::size_t(item)].path.native());
}

void AiToolsView::backToClean() { menubar::go_to(app::Page::Clean); }

}  // namespace tovel::views::aitools
