#include "pages/devtools/devtools.hpp"

#include <algorithm>
#include <cmath>

#include "frame/menubar_nav.hpp"
#include "kit/list_model.hpp"
#include "kit/poll_loop.hpp"
#include "kit/widgets.hpp"
#include "tovel/ops/paths.hpp"

namespace tovel::views::devtools {
namespace fs = std::filesystem;
using devcaches::DevItem;

namespace {

std::uint64_t total_of(const std::vector<DevItem>& items) {
    std::uint64_t total = 0;
    for (const auto& i : items) total += i.bytes;
    return total;
}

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

kit::TrashItems trash_pairs(const std::vector<DevItem>& picked) {
    kit::TrashItems pairs;
    for (const auto& item : picked) kit::add_even_shares(pairs, item.paths, item.bytes);
    return pairs;
}

void prune(std::vector<DevItem>& items, const std::vector<fs::path>& trashed) {
    std::set<std::string> moved;
    for (const auto& p : trashed) moved.insert(ops::path_key(p));
    for (auto& item : items)
        std::erase_if(item.paths, [&](const fs::path& p) { return moved.contains(ops::path_key(p)); });
    std::erase_if(items, [](const DevItem& item) { return item.paths.empty(); });
}

std::string outcome_text(std::size_t trashed, std::size_t failed) {
    if (!failed) return "Done. Empty the Trash to get the space back.";
    return "Moved " + std::to_string(trashed) + "; " + std::to_string(failed) +
           " couldn't be moved (the tool may be running).";
}

DevToolsView::DevToolsView(QObject* parent) : DevToolsView(devcaches::scan, parent) {}

DevToolsView::DevToolsView(Scan scan, QObject* parent)
    : PageView(parent),
      scan_fn_(std::move(scan)),
      model_(new kit::ListModel({"key", "kind", "item", "name", "note", "paths", "size", "checked", "review"}, "key",
                                this)) {}

DevToolsView::~DevToolsView() = default;

QAbstractItemModel* DevToolsView::rowModel() const { return model_; }

std::vector<DevItem> DevToolsView::picked() const {
    std::vector<DevItem> out;
    if (!items_) return out;
    for (const auto& i : *items_)
        if (selected_.contains(std::string(i.label))) out.push_back(i);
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
                std::uint64_t group_bytes = 0;
                for (const auto& other : list)
                    if (other.group == item.group) group_bytes += other.bytes;
                rows.push_back({{"key", "group:" + to_qstring(item.group)},
                                {"kind", "group"},
                                {"item", -1},
                                {"name", to_qstring(item.group)},
                                {"note", QString()},
                                {"paths", QString()},
                                {"size", to_qstring(views::kit::format_bytes(group_bytes))},
                                {"checked", false},
                                {"review", false}});
            }
            rows.push_back({{"key", "item:" + to_qstring(item.label)},
                            {"kind", "item"},
                            {"item", int(i)},
                            {"name", to_qstring(item.label)},
                            {"note", to_qstring(item.note)},
                            {"paths", to_qstring(paths_text(item, home))},
                            {"size", to_qstring(views::kit::format_bytes(item.bytes))},
                            {"checked", selected_.contains(std::string(item.label))},
                            {"review", !item.preselected}});
        }
    }
    model_->set_rows(rows);
    notify();
}

QString DevToolsView::introLine() const {
    return QStringLiteral("Xcode, simulators, Swift, npm, pip, Cargo, Go, Gradle, JetBrains, VS Code and Homebrew "
                          "caches. %1 places checked.")
        .arg(devcaches::table().size());
}

QString DevToolsView::measuringTitle() const {
    if (!scan_) return QString();
    std::lock_guard g(scan_->progress->lock);
    return to_qstring(measuring_title(scan_->progress->fraction));
}

QString DevToolsView::measuringLabel() const {
    if (!scan_) return QString();
    std::lock_guard g(scan_->progress->lock);
    return to_qstring(scan_->progress->label);
}

double DevToolsView::fraction() const {
    if (!scan_) return 0;
    std::lock_guard g(scan_->progress->lock);
    return scan_->progress->fraction;
}

QString DevToolsView::summary() const {
    return QStringLiteral("%1 in developer caches").arg(to_qstring(views::kit::format_bytes(items_ ? total_of(*items_) : 0)));
}

QString DevToolsView::selectedLine() const { return QStringLiteral("%1 selected").arg(picked().size()); }

QString DevToolsView::trashLabel() const {
    return QStringLiteral("Clear %1").arg(to_qstring(views::kit::format_bytes(total_of(picked()))));
}

QVariantMap DevToolsView::work() const { return trash_ ? kit::snapshot_map(trash_->progress.snapshot()) : QVariantMap(); }

void DevToolsView::startScan() {
    if (scan_ || trash_) return;
    auto progress = std::make_shared<Measuring>();
    message_.reset();
    auto task = views::kit::spawn_task([scan = scan_fn_, progress]() -> views::kit::TaskResult<std::vector<DevItem>> {
        return scan(kit::home_or_root(), [&](std::string_view label, float fraction) {
            std::lock_guard g(progress->lock);
            progress->label = std::string(label);
            progress->fraction = fraction;
        });
    });
    scan_.emplace(Scanning{std::move(task), std::move(progress)});
    kit::keep_ticking(this);
    redraw();
}

void DevToolsView::toggle(int item) {
    if (!items_ || item < 0 || item >= int(items_->size())) return;
    const std::string label((*items_)[std::size_t(item)].label);
    if (!selected_.erase(label)) selected_.insert(label);
    redraw();
}

void DevToolsView::confirmTrash() {
    const auto chosen = picked();
    if (chosen.empty() || trash_) return;
    std::string names;
    for (const auto& i : chosen) names += (names.empty() ? "" : ", ") + std::string(i.label);
    pending_ = trash_pairs(chosen);
    emit confirmRequested(
        QStringLiteral("Clear %1?").arg(to_qstring(views::kit::format_bytes(total_of(chosen)))),
        QStringLiteral("%1. Each tool rebuilds or downloads what it needs again. Quit Xcode and editors first for "
                       "the best result.")
            .arg(to_qstring(names)),
        QStringLiteral("Move to Trash"));
}

void DevToolsView::acceptTrash() {
    if (pending_.empty() || trash_) return;
    kit::TrashItems items = std::move(pending_);
    pending_.clear();
    start_trash(std::move(items));
}

void DevToolsView::start_trash(kit::TrashItems items) {
    message_.reset();
    trash_.emplace(kit::start_trash_move(std::move(items)));
    kit::keep_ticking(this);
    redraw();
}

bool DevToolsView::tick() {
    bool applied = false;
    if (scan_) {
        auto poll = scan_->task.poll();
        if (auto* list = poll.ready()) {
            selected_.clear();
            for (const auto& i : *list)
                if (i.preselected) selected_.insert(std::string(i.label));
            items_ = std::move(*list);
            scan_.reset();
            applied = true;
        } else if (auto* failed = poll.failed()) {
            message_ = *failed;
            scan_.reset();
            applied = true;
        }
    }
    if (trash_) {
        auto poll = trash_->task.poll();
        if (auto* outcome = poll.ready()) {
            if (items_) prune(*items_, outcome->trashed);
            selected_.clear();
            message_ = outcome_text(outcome->trashed.size(), outcome->failed.size());
            trash_.reset();
            applied = true;
        } else if (auto* failed = poll.failed()) {
            message_ = *failed;
            trash_.reset();
            applied = true;
        }
    }
    // Between results only the progress moves: the rows stay as they are.
    if (applied)
        redraw();
    else
        notify();
    return scan_ || trash_;
}

void DevToolsView::reveal(int item) {
    if (!items_ || item < 0 || item >= int(items_->size())) return;
    kit::reveal_in_finder((*items_)[std::size_t(item)].paths.front().native());
}

void DevToolsView::openPurge() { menubar::go_to(app::Page::Purge); }

}  // namespace tovel::views::devtools
