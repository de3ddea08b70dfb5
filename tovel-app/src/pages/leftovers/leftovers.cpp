#include "pages/leftovers/leftovers.hpp"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "kit/figures.hpp"
#include "kit/kept.hpp"
#include "kit/list_model.hpp"
#include "kit/actions.hpp"
#include "kit/widgets.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/ops/place.hpp"
#include "tovel/ops/scope.hpp"
#include "tovel/ops/trashes.hpp"
#include "tovel/time.hpp"

namespace tovel::views::leftovers {
namespace fs = std::filesystem;
using tovel::leftovers::Leftover;

namespace {

// The rows' roles, named once for the model and its rows.
namespace role {
const QString key("key"), id("id"), checked("checked"), recent("recent"), paths("paths"), age("age"), size("size"),
    reason("reason"), detail("detail");
}  // namespace role

std::uint64_t age_of(const Leftover& l, std::uint64_t now) { return now > l.modified ? now - l.modified : 0; }

// The groups' bytes, a file hard-linked into several of them counted once; at least, when one
// was not wholly measured or its size is unknown.
kit::SizeSum total_of(const std::vector<Leftover>& list) {
    kit::SizeSum total;
    std::vector<const Leftover*> known;
    for (const auto& l : list) {
        total.add(l.size, !l.size_complete);
        if (kit::known_size(l.size)) known.push_back(&l);
    }
    total.bytes -= std::min(total.bytes, tovel::leftovers::repeated_bytes(known));
    return total;
}

}  // namespace

Found record(std::vector<Leftover> list) {
    const fs::path home = kit::home_or_root();
    const auto trashes = ops::trash_folders(home);
    // Each path named where it really lies: a link on the way to it leads there.
    for (auto& l : list)
        for (auto& p : l.paths)
            if (const ops::RealPlace place = ops::real_place(p, home); place.known && place.linked) p = place.path;
    for (auto& l : list)
        ops::keep_offerable(l.paths, [](const fs::path& p) { return p; }, trashes);
    std::erase_if(list, [](const Leftover& l) { return l.paths.empty(); });
    std::vector<kit::TrashItem> items;
    for (const auto& l : list) kit::add_found_shares(items, l.bundle_id, l.paths, l.size);
    // The user's own files are no app's leftovers, wherever they are found.
    const ops::OwnPlaces own(home, ops::USERS_FILES);
    for (auto& item : items)
        if (!item.refused) item.refused = own.reason(item.path);
    kit::refuse_kept(items);
    return {std::move(list), std::move(items)};
}

std::string spotlight_line(std::string_view why) {
    return "Spotlight could not be searched (" + std::string(why) +
           "), so apps outside the Applications folders may be listed here; nothing is ticked.";
}

std::string size_text(const Leftover& l) {
    if (!kit::known_size(l.size)) return std::string(kit::NO_FIGURE);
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
    : LeftoversView([] { return tovel::leftovers::installed_apps(); },
                    [](const std::set<std::string>& ids) {
                        Scanned scanned;
                        scanned.list = tovel::leftovers::scan(fs::path(kit::home_or_root()) / "Library", ids,
                                                              kit::has_full_disk_access(), &scanned.unread);
                        return scanned;
                    },
                    parent) {}

LeftoversView::LeftoversView(InstalledIds ids, Scan scan, QObject* parent)
    : PickPageView(kit::TrashWording::Counted, parent),
      ids_(std::move(ids)),
      scan_(std::move(scan)),
      model_(new kit::ListModel({role::key, role::id, role::checked, role::recent, role::paths, role::age, role::size,
                                 role::reason, role::detail},
                                role::key, this)) {}

QAbstractItemModel* LeftoversView::rowModel() const { return model_; }

std::vector<Leftover> LeftoversView::picked() const {
    std::vector<Leftover> out;
    if (!leftovers_) return out;
    for (const auto& l : *leftovers_)
        if (pick_.ticked(l.bundle_id)) out.push_back(l);
    return out;
}

std::vector<kit::TrashItem> LeftoversView::picked_items() const { return pick_.items(); }

// The list's rows follow the results on every redraw; home and now are read once for all rows.
void LeftoversView::redraw() {
    rows_ = leftovers_.value_or(std::vector<Leftover>{});
    const std::string home = kit::home_or_root();
    const std::uint64_t now = time::now_secs();
    QList<QVariantMap> rows;
    for (const auto& l : rows_) {
        rows.push_back({
            {role::key, serial_.contains(l.bundle_id) ? serial_.at(l.bundle_id) : -1},
            {role::id, to_qstring(l.bundle_id)},
            {role::checked, pick_.ticked(l.bundle_id)},
            {role::recent, recent(l, now)},
            {role::paths, to_qstring(paths_text(l, home))},
            {role::age, to_qstring(changed_line(l, now))},
            {role::size, to_qstring(size_text(l))},
            {role::reason, pick_.reason_line(l.bundle_id)},
            {role::detail, pick_.reason_detail(l.bundle_id)},
        });
    }
    model_->set_rows(rows);
    notify();
}

QString LeftoversView::summary() const {
    const auto& list = leftovers_.value_or(std::vector<Leftover>{});
    return QStringLiteral("%1 apps left files behind \u00B7 %2").arg(list.size()).arg(to_qstring(total_of(list).text()));
}

QString LeftoversView::emptyLine() const {
    return noneFound(QStringLiteral("No leftovers found. Every app's files belong to an app that's still here."));
}

bool LeftoversView::needsAccess() const {
    return leftovers_ && std::ranges::any_of(*leftovers_, [](const Leftover& l) { return !l.size_complete; });
}

QString LeftoversView::selectedLine() const {
    return QStringLiteral("%1 selected \u00B7 only files named after an app's ID are listed; Apple's are never touched")
        .arg(picked().size());
}

QString LeftoversView::trashLabel() const {
    const kit::SizeSum total = total_of(picked());
    return kit::trash_label(total.bytes, total.at_least());
}

void LeftoversView::startScan() {
    if (scanning() || moving()) return;
    clear_message();
    scan_job_.start(
        [ids = ids_, scan = scan_]() -> views::kit::TaskResult<Found> {
            auto installed = ids();
            if (installed.ids.size() < MIN_INSTALLED) return std::unexpected(std::string(TOO_FEW_APPS));
            auto scanned = scan(installed.ids);
            Found found = record(std::move(scanned.list));
            found.unread = std::move(scanned.unread);
            found.spotlight_failed = std::move(installed.spotlight_failed);
            // An app whose identifier could not be read is said with the folders, and keeps
            // every group from being ticked: its files may be among them.
            found.apps_unread = !installed.apps_unread.empty();
            found.unread.insert(found.unread.begin(), installed.apps_unread.begin(), installed.apps_unread.end());
            return found;
        },
        [this](views::kit::TaskResult<Found> r) {
            if (r)
                accept_scan(std::move(*r), time::now_secs());
            else
                set_error(r.error());
            redraw();
        });
    redraw();
}

void LeftoversView::accept_scan(Found found, std::uint64_t now) {
    pick_.untick_all();
    pick_.clear_reasons();
    serial_.clear();
    // A time that could not be read (0) is not old: such a group waits for the user. Without
    // Spotlight an app outside the Applications folders looks removed: every group waits; so does
    // one of a size no disk can hold.
    for (const auto& l : found.list) {
        if (!found.spotlight_failed && !found.apps_unread && l.modified != 0 && age_of(l, now) > RECENT_SECONDS &&
            kit::known_size(l.size))
            pick_.tick(l.bundle_id, true);
        serial_.emplace(l.bundle_id, int(serial_.size()));
    }
    if (found.spotlight_failed) set_message(spotlight_line(*found.spotlight_failed));
    set_unread(found.unread);
    leftovers_ = std::move(found.list);
    pick_.record(std::move(found.items));
}

void LeftoversView::toggle(int row) {
    if (row < 0 || row >= int(rows_.size())) return;
    pick_.toggle(rows_[std::size_t(row)].bundle_id);
    redraw();
}

void LeftoversView::confirmTrash() {
    const auto chosen = picked();
    if (chosen.empty() || moving()) return;
    const auto about = total_of(chosen).about();
    ask({QStringLiteral("lo-confirm"), QStringLiteral("Move leftovers of %1 app(s) to the Trash?").arg(chosen.size()),
         (about ? to_qstring(*about + " is freed when you empty the Trash.")
                : QStringLiteral("What is freed when you empty the Trash is not known.")) +
             QStringLiteral(" If an app turns out to need something, put it back from the Trash."),
         QStringLiteral("Move to Trash"), true},
        [this, items = picked_items()]() mutable { start_trash(std::move(items)); });
}

void LeftoversView::start_trash(std::vector<kit::TrashItem> items, kit::TrashMover mover) {
    // The dialog may have stayed open while a scan or a move started: one at a time.
    if (scanning() || moving()) return;
    if (pick_.move(std::move(items), [this](const kit::TrashReport& report) { take_trash(report); }, std::move(mover)))
        emit workChanged();
}

// Moved paths leave their groups, a group with none left goes, and each size loses what went of
// it; the rest keep their ticks.
void LeftoversView::take_trash(const kit::TrashReport& report) {
    if (!leftovers_) return;
    kit::keep_what_is_left_of_groups(
        *leftovers_, report, [](Leftover& l) -> std::vector<fs::path>& { return l.paths; },
        [](Leftover& l, std::uint64_t left) {
            // Measured after the move: what it still shares with another group is not known.
            l.size = left;
            l.linked.clear();
        });
}

void LeftoversView::reveal(int row) {
    if (row < 0 || row >= int(rows_.size()) || rows_[std::size_t(row)].paths.empty()) return;
    kit::reveal_in_finder(*this, rows_[std::size_t(row)].paths.front().native());
}

void LeftoversView::openFullDiskAccessSettings() { kit::open_full_disk_access_settings(*this); }

}  // namespace tovel::views::leftovers
