#include "pages/leftovers/leftovers.hpp"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "kit/list_model.hpp"
#include "kit/poll_loop.hpp"
#include "kit/widgets.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/time.hpp"

namespace tovel::views::leftovers {
namespace fs = std::filesystem;
using tovel::leftovers::Leftover;

namespace {


std::uint64_t age_of(const Leftover& l, std::uint64_t now) { return now > l.modified ? now - l.modified : 0; }

std::uint64_t total_of(const std::vector<Leftover>& list) {
    std::uint64_t total = 0;
    for (const auto& l : list) total += l.size;
    return total;
}

}  // namespace

kit::TrashItems trash_items(const std::vector<Leftover>& picked) {
    kit::TrashItems items;
    for (const auto& l : picked) kit::add_even_shares(items, l.paths, l.size);
    return items;
}

std::string size_text(const Leftover& l) {
    if (l.size_complete) return views::kit::format_bytes(l.size);
    if (l.size == 0) return "\u2014";
    return views::kit::format_bytes(l.size) + "+";
}

std::string changed_text(std::uint64_t age) {
    const std::string words = kit::format_age(age);
    // "today" reads as a time already; it takes no "ago".
    return words == "today" ? "last changed today" : "last changed " + words + " ago";
}

std::string changed_line(const Leftover& l, std::uint64_t now) {
    return l.modified == 0 ? "last change unknown" : changed_text(age_of(l, now));
}

bool recent(const Leftover& l, std::uint64_t now) { return l.modified != 0 && age_of(l, now) <= RECENT_SECONDS; }

std::string paths_text(const Leftover& l, const std::string& home) {
    std::string out;
    const std::size_t shown = std::min<std::size_t>(3, l.paths.size());
    for (std::size_t i = 0; i < shown; ++i) {
        if (i) out += " \u00B7 ";
        out += ops::tilde_path(l.paths[i], home);
    }
    if (l.paths.size() > 3) out += " and " + std::to_string(l.paths.size() - 3) + " more";
    return out;
}

LeftoversView::LeftoversView(QObject* parent)
    : LeftoversView([] { return tovel::leftovers::installed_bundle_ids(); },
                    [](const std::set<std::string>& ids) {
                        return tovel::leftovers::scan(fs::path(kit::home_or_root()) / "Library", ids,
                                                      kit::has_full_disk_access());
                    },
                    parent) {}

LeftoversView::LeftoversView(InstalledIds ids, Scan scan, QObject* parent)
    : PageView(parent),
      ids_(std::move(ids)),
      scan_(std::move(scan)),
      model_(new kit::ListModel({"id", "checked", "recent", "paths", "age", "size"}, "id", this)) {}

LeftoversView::~LeftoversView() = default;

QAbstractItemModel* LeftoversView::rowModel() const { return model_; }

std::vector<Leftover> LeftoversView::picked() const {
    std::vector<Leftover> out;
    if (!leftovers_) return out;
    for (const auto& l : *leftovers_)
        if (selected_.contains(l.bundle_id)) out.push_back(l);
    return out;
}

// The list's rows follow the results on every redraw; home and now are read once for all rows.
void LeftoversView::redraw() {
    rows_ = leftovers_.value_or(std::vector<Leftover>{});
    const std::string home = kit::home_or_root();
    const std::uint64_t now = time::now_secs();
    QList<QVariantMap> rows;
    for (const auto& l : rows_) {
        rows.push_back({
            {"id", to_qstring(l.bundle_id)},
            {"checked", selected_.contains(l.bundle_id)},
            {"recent", recent(l, now)},
            {"paths", to_qstring(paths_text(l, home))},
            {"age", to_qstring(changed_line(l, now))},
            {"size", to_qstring(size_text(l))},
        });
    }
    model_->set_rows(rows);
    notify();
}

QString LeftoversView::summary() const {
    const auto& list = leftovers_.value_or(std::vector<Leftover>{});
    return QStringLiteral("%1 apps left files behind \u00B7 %2").arg(list.size()).arg(to_qstring(views::kit::format_bytes(total_of(list))));
}

bool LeftoversView::needsAccess() const {
    return leftovers_ && std::ranges::any_of(*leftovers_, [](const Leftover& l) { return !l.size_complete; });
}

QString LeftoversView::selectedLine() const {
    return QStringLiteral("%1 selected \u00B7 only files named after an app's ID are listed; Apple's are never touched")
        .arg(picked().size());
}

QString LeftoversView::trashLabel() const {
    return QStringLiteral("Move %1 to Trash").arg(to_qstring(views::kit::format_bytes(total_of(picked()))));
}

QVariantMap LeftoversView::work() const { return trash_ ? kit::snapshot_map(trash_->progress.snapshot()) : QVariantMap(); }

void LeftoversView::startScan() {
    if (scan_task_ || trash_) return;
    message_.reset();
    scan_task_ = views::kit::spawn_task(*this, [ids = ids_, scan = scan_]() -> views::kit::TaskResult<std::vector<Leftover>> {
        const auto installed = ids();
        if (installed.size() < MIN_INSTALLED) return std::unexpected(std::string(TOO_FEW_APPS));
        return scan(installed);
    });
    kit::keep_ticking(this);
    redraw();
}

void LeftoversView::accept_scan(std::vector<Leftover> list, std::uint64_t now) {
    selected_.clear();
    // A time that could not be read (0) is not old: such a group waits for the user.
    for (const auto& l : list)
        if (l.modified != 0 && age_of(l, now) > RECENT_SECONDS) selected_.insert(l.bundle_id);
    leftovers_ = std::move(list);
}

void LeftoversView::toggle(const QString& id) {
    const std::string key = id.toStdString();
    if (!selected_.erase(key)) selected_.insert(key);
    redraw();
}

void LeftoversView::confirmTrash() {
    const auto chosen = picked();
    if (chosen.empty() || trash_) return;
    pending_ = trash_items(chosen);
    emit confirmRequested(
        QStringLiteral("Move leftovers of %1 app(s) to the Trash?").arg(chosen.size()),
        QStringLiteral("About %1 is freed when you empty the Trash. If an app turns out to need something, put it "
                       "back from the Trash.")
            .arg(to_qstring(views::kit::format_bytes(total_of(chosen)))),
        QStringLiteral("Move to Trash"));
}

void LeftoversView::acceptTrash() {
    if (pending_.empty()) return;
    kit::TrashItems items = std::move(pending_);
    pending_.clear();
    start_trash(std::move(items));
}

void LeftoversView::start_trash(kit::TrashItems items) {
    message_.reset();
    trash_.emplace(kit::start_trash_move(std::move(items)));
    kit::keep_ticking(this);
    redraw();
}

bool LeftoversView::tick() {
    if (scan_task_) {
        auto poll = scan_task_->poll();
        if (auto* list = poll.ready()) {
            accept_scan(std::move(*list), time::now_secs());
            scan_task_.reset();
        } else if (auto* failed = poll.failed()) {
            message_ = *failed;
            scan_task_.reset();
        }
    }
    if (trash_) {
        auto poll = trash_->task.poll();
        if (auto* outcome = poll.ready()) {
            std::set<fs::path> moved(outcome->trashed.begin(), outcome->trashed.end());
            if (leftovers_) {
                for (auto& l : *leftovers_) std::erase_if(l.paths, [&](const fs::path& p) { return moved.contains(p); });
                std::erase_if(*leftovers_, [](const Leftover& l) { return l.paths.empty(); });
                std::set<std::string> kept;
                for (const auto& l : *leftovers_)
                    if (selected_.contains(l.bundle_id)) kept.insert(l.bundle_id);
                selected_ = std::move(kept);
            }
            message_ = outcome->failed.empty()
                           ? "Moved " + std::to_string(outcome->trashed.size()) + " item(s) to the Trash."
                           : "Moved " + std::to_string(outcome->trashed.size()) + "; " +
                                 std::to_string(outcome->failed.size()) + " couldn't be moved.";
            trash_.reset();
        } else if (auto* failed = poll.failed()) {
            message_ = *failed;
            trash_.reset();
        }
    }
    redraw();
    return scan_task_ || trash_;
}

void LeftoversView::reveal(int row) {
    if (row < 0 || row >= int(rows_.size()) || rows_[std::size_t(row)].paths.empty()) return;
    kit::reveal_in_finder(rows_[std::size_t(row)].paths.front().string());
}

void LeftoversView::openFullDiskAccessSettings() { kit::open_full_disk_access_settings(); }

}  // namespace tovel::views::leftovers
