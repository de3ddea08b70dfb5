#include "pages/leftovers/leftovers.hpp"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "kit/figures.hpp"
#include "kit/kept.hpp"
#include "kit/list_model.hpp"
#include "kit/actions.hpp"
#include "kit/widgets.hpp"
#include "tovel/files.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/ops/place.hpp"
#include "tovel/ops/scope.hpp"
#include "tovel/ops/trashes.hpp"
#include "tovel/bound.hpp"
#include "tovel/names.hpp"
#include "tovel/time.hpp"

namespace tovel::views::leftovers {
namespace fs = std::filesystem;
using tovel::leftovers::Leftover;

namespace {

// The rows' roles, named once for the model and its rows.
namespace role {
const QString key("key"), id("id"), checked("checked"), recent("recent"), paths("paths"), age("age"), size("size"),
    reason("reason"), detail("detail"), offered("offered");
}  // namespace role

std::uint64_t age_of(const Leftover& l, std::uint64_t now) { return now > l.modified ? now - l.modified : 0; }

// The groups' bytes, a file hard-linked into several of them counted once; at least, when one
// was not wholly measured or its size is unknown.
kit::SizeSum total_of(const std::vector<const Leftover*>& list) {
    kit::SizeSum total;
    std::vector<const Leftover*> known;
    for (const Leftover* l : list) {
        total.add(l->size, !l->size_complete);
        if (kit::known_size(l->size)) known.push_back(l);
    }
    total.bytes -= std::min(total.bytes, tovel::leftovers::repeated_bytes(known));
    return total;
}

// One entry of a group with its own measure, kept together while entries are judged.
struct Entry {
    fs::path path;
    tovel::leftovers::Part part;
};

// A group's figures over what will go of it: its entries that may go, or all of them when none
// may (it is then shown for what it holds). A file hard-linked into several of them counts once.
void count_what_goes(Leftover& l, const std::vector<bool>& refused) {
    const bool none = std::ranges::all_of(refused, [](bool r) { return r; });
    l.size = 0;
    l.size_complete = true;
    std::vector<const std::vector<tovel::leftovers::LinkedFile>*> linked;
    for (std::size_t i = 0; i < l.parts.size(); ++i) {
        if (refused[i] && !none) continue;
        const auto& part = l.parts[i];
        l.size = bound::add_sat(l.size, kit::known_size(part.size) ? part.size : ~std::uint64_t{0});
        l.size_complete = l.size_complete && part.complete;
        linked.push_back(&part.linked);
    }
    if (kit::known_size(l.size)) l.size -= std::min(l.size, files::repeated_bytes(linked));
    l.linked = files::merge_linked(linked);
}

}  // namespace

Found record(std::vector<Leftover> list, std::optional<std::string> unknown_owner) {
    const fs::path home = kit::home_or_root();
    const auto trashes = ops::trash_folders(home);
    // The user's own files are no app's leftovers, wherever they are found; what an app kept of
    // the user's sessions (its cookie file, and cookies, web storage and sign-ins inside its own
    // entry) goes with it.
    const ops::OwnPlaces own(home, ops::APP_ENTRY_KEEPS);
    // Every entry judged by one reading of the mount table.
    const files::MountTableScope mounts;
    std::vector<kit::TrashItem> items;
    std::vector<std::size_t> first;  // each group's first item
    for (auto& l : list) {
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < l.paths.size(); ++i)
            entries.push_back({l.paths[i], i < l.parts.size() ? l.parts[i] : tovel::leftovers::Part{}});
        // Each path named where it really lies: a link on the way to it leads there.
        for (auto& e : entries)
            if (const ops::RealPlace place = ops::real_place(e.path, home); place.known && place.linked) e.path = place.path;
        ops::keep_offerable(entries, [](const Entry& e) { return e.path; }, trashes);
        l.paths.clear();
        l.parts.clear();
        first.push_back(items.size());
        for (auto& e : entries) {
            kit::TrashItem item = kit::found_item(l.bundle_id, e.path, e.part.size);
            item.floor = item.floor || !e.part.complete;
            item.linked = e.part.linked;
            // The app's own cookie file goes with the rest of it, as on its uninstall.
            if (unknown_owner)
                item.refused = unknown_owner;
            else if (auto why = ops::own_cookie_file(item.path, home, l.bundle_id) ? std::nullopt : own.reason(item.path))
                item.refused = std::move(why);
            items.push_back(std::move(item));
            l.paths.push_back(std::move(e.path));
            l.parts.push_back(std::move(e.part));
        }
    }
    // What the app keeps is left alone too, each entry apart; but the Manage Separately folder of
    // an app that is gone (its group is here) is its leftover like any other, unless it is the
    // user's own (an app's documents).
    std::set<std::string> gone;
    for (const auto& l : list) gone.insert(names::fold(l.bundle_id));
    kit::refuse_kept(items, [&](const ops::SeparateItem& row) {
        const auto app = tovel::leftovers::app_of_place(row.folder);
        return app && gone.contains(names::fold(*app)) && !own.reason(home / row.folder);
    });
    // Nor does an entry go that holds the user's own, an application or another user's home; the
    // rest of its group still does.
    for (auto& item : items)
        if (!item.refused) item.refused = ops::held_back(item.path, own);
    for (std::size_t g = 0; g < list.size(); ++g) {
        std::vector<bool> refused;
        for (std::size_t i = first[g]; i < first[g] + list[g].paths.size(); ++i) refused.push_back(items[i].refused.has_value());
        count_what_goes(list[g], refused);
    }
    std::erase_if(list, [](const Leftover& l) { return l.paths.empty(); });
    return {std::move(list), std::move(items)};
}

std::string spotlight_line(std::string_view why) {
    return "Spotlight could not be searched (" + std::string(why) +
           "), so an app that is still here may look removed; no group is offered.";
}

std::string unknown_owner(std::string_view why) {
    return "it may belong to an app that is still here: Spotlight could not be searched (" + std::string(why) + ")";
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
                                 role::reason, role::detail, role::offered},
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
            // A group none of whose entries may go has nothing to tick: it shows only why.
            {role::offered, !pick_.refused(l.bundle_id)},
        });
    }
    model_->set_rows(rows);
    notify();
}

// The groups offered and what goes of them, as they are now: a group none of whose entries may go
// (so found, or so left by a move) is counted in neither figure.
QString LeftoversView::summary() const {
    std::vector<const Leftover*> offered;
    if (leftovers_)
        for (const auto& l : *leftovers_)
            if (!pick_.refused(l.bundle_id)) offered.push_back(&l);
    return QStringLiteral("%1 apps left files behind \u00B7 %2").arg(offered.size()).arg(to_qstring(total_of(offered).text()));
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
    const kit::SizeSum total = pick_.sum();
    return kit::trash_label(total.bytes, total.at_least());
}

void LeftoversView::startScan() {
    if (scanning() || moving()) return;
    clear_message();
    scan_job_.start(
        [ids = ids_, scan = scan_]() -> views::kit::TaskResult<Found> {
            auto installed = ids();
            if (installed.ids.size() < ops::FEWEST_INSTALLED) return std::unexpected(std::string(TOO_FEW_APPS));
            auto scanned = scan(installed.ids);
            // Without Spotlight's whole answer an installed app may look removed: any group may be
            // its, so none is offered.
            Found found = record(std::move(scanned.list), installed.spotlight_failed
                                                              ? std::optional(unknown_owner(*installed.spotlight_failed))
                                                              : std::nullopt);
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
    // The new records first: the reasons shown are theirs alone, and a group none of whose
    // entries may go is never ticked.
    pick_.record(std::move(found.items));
    pick_.clear_reasons();
    serial_.clear();
    // A time that could not be read (0) is not old: such a group waits for the user. Without
    // Spotlight's whole answer no group is offered; with an app whose identifier could not be
    // read, every group waits; so does one of a size no disk can hold.
    for (const auto& l : found.list) {
        if (!found.spotlight_failed && !found.apps_unread && l.modified != 0 && age_of(l, now) > RECENT_SECONDS &&
            kit::known_size(l.size))
            pick_.tick(l.bundle_id, true);
        serial_.emplace(l.bundle_id, int(serial_.size()));
    }
    if (found.spotlight_failed) set_message(spotlight_line(*found.spotlight_failed));
    set_unread(found.unread);
    leftovers_ = std::move(found.list);
}

void LeftoversView::toggle(int row) {
    if (row < 0 || row >= int(rows_.size())) return;
    pick_.toggle(rows_[std::size_t(row)].bundle_id);
    redraw();
}

void LeftoversView::confirmTrash() {
    const auto chosen = picked();
    if (chosen.empty() || moving()) return;
    // What goes, and what its move frees: a refused entry stays, and so does a file with a name elsewhere.
    const auto about = pick_.sum().about();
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

// Moved paths leave their groups, a group with none left goes, and each size is what is left of
// it as its records have it now (what a partly moved entry left, measured); the rest keep their
// ticks. A group of which only what it leaves alone is left is shown for that.
void LeftoversView::take_trash(const kit::TrashReport& report) {
    if (!leftovers_) return;
    std::erase_if(*leftovers_, [&](Leftover& l) {
        bool changed = false;
        std::vector<fs::path> paths;
        std::vector<tovel::leftovers::Part> parts;
        for (std::size_t i = 0; i < l.paths.size(); ++i) {
            const kit::TrashResult* r = report.result_at(l.paths[i]);
            changed = changed || (r && (r->moved || r->partly()));
            if (r && r->moved) continue;
            paths.push_back(l.paths[i]);
            if (i < l.parts.size()) parts.push_back(l.parts[i]);
        }
        l.paths = std::move(paths);
        l.parts = std::move(parts);
        if (l.paths.empty()) return true;
        if (changed) {
            const kit::SizeSum left = pick_.key_sum(l.bundle_id);
            l.size = left.bytes;
            l.size_complete = !left.at_least();
            // Measured after the move: what it still shares with another group is not known.
            l.linked.clear();
        }
        return false;
    });
}

void LeftoversView::reveal(int row) {
    if (row < 0 || row >= int(rows_.size()) || rows_[std::size_t(row)].paths.empty()) return;
    kit::reveal_in_finder(*this, rows_[std::size_t(row)].paths.front().native());
}

void LeftoversView::openFullDiskAccessSettings() { kit::open_full_disk_access_settings(*this); }

}  // namespace tovel::views::leftovers
