/*
 * Backs the duplicates page: a background search over fixed home folders yields groups of
 * identical copies, which are recorded with the selection and preselected so that every copy but
 * the first in each group is ticked, then drawn as cards. Ticking always leaves at least one
 * unticked copy per group. A move to the Trash starts only when no search and no other move is
 * under way, and the copies it moved then leave their groups. Every change to the groups or the
 * ticks ends in refresh_cards, which recounts the picked copies and bytes and rebuilds the card
 * rows, followed by notify().
 */
#include "pages/duplicates/duplicates.hpp"

#include <sys/stat.h>

#include <set>
#include <stop_token>
#include <unordered_set>

#include "kit/actions.hpp"
#include "kit/figures.hpp"
#include "kit/widgets.hpp"
#include "tovel/bound.hpp"
#include "tovel/files.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/time.hpp"
#include "tovel/text.hpp"

namespace tovel::views::duplicates {
namespace fs = std::filesystem;

namespace {

// The cards' roles, named once for the model and its rows.
namespace role {
const QString key("key"), group("group"), title("title"), meta("meta"), files("files"), ticks("ticks");
}  // namespace role

}  // namespace

// Keeps only those of the fixed folders that stat reports as directories, in the listed order; one
// that is missing, or that stat fails on, is skipped without error. Since stat follows symbolic
// links, a link to a folder counts.
std::vector<fs::path> search_roots() {
    const fs::path home = kit::home_or_root();
    std::vector<fs::path> roots;
    for (const char* name : {"Desktop", "Documents", "Downloads", "Movies", "Music", "Pictures",
                             "Library/Mobile Documents/com~apple~CloudDocs"}) {
        const fs::path p = home / name;
        struct stat st;
        if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) roots.push_back(p);
    }
    return roots;
}

// One card per group, for at most CARDS_SHOWN groups in the order given. Each card holds its
// copies as maps in "files" and, position for position, whether each copy is ticked in "ticks".
// Its key is the first copy's item key, empty for a group with no copies.
QList<QVariantMap> card_rows(const Found& groups, const std::set<std::string>& ticks,
                             const std::map<std::string, kit::TrashReason>& reasons, const fs::path& home,
                             std::uint64_t now) {
    QList<QVariantMap> rows;
    const std::size_t shown = std::min<std::size_t>(groups.size(), CARDS_SHOWN);
    for (std::size_t g = 0; g < shown; ++g) {
        const auto& group = groups[g];
        QVariantList files, ticked;
        for (std::size_t i = 0; i < group.copies.size(); ++i) {
            const auto& c = group.copies[i];
            // A modification time later than now counts as age 0, so the unsigned subtraction
            // cannot wrap.
            const std::uint64_t age = now > c.file.modified ? now - c.file.modified : 0;
            // Under a day the age is the word "today", which takes no "ago".
            std::string line = "modified " + kit::format_age(age) + (age < 86400 ? "" : " ago");
            if (i == 0) line += " \u00B7 oldest, kept by default";
            // A name outside the searched places keeps the file whatever goes here.
            if (!c.file.every_name_found()) line += " \u00B7 also named outside these folders, frees nothing";
            const auto reason = reasons.find(c.item.key);
            // Its other names: moving it moves them all.
            QStringList names;
            for (const auto& name : c.file.other_names) names.push_back(to_qstring(text::visible(ops::tilde_path(name, home))));
            // The id packs group and position as g*1000+i: group 2, copy 5 gives 2005. It stays
            // distinct per copy while each group holds fewer than 1000 copies.
            files.push_back(QVariantMap{{"id", static_cast<int>(g * 1000 + i)},
                                        {"key", to_qstring(c.item.key)},
                                        {"shown", to_qstring(text::visible(ops::tilde_path(c.file.path, home)))},
                                        {"names", names},
                                        {"age", to_qstring(line)},
                                        {"reason", reason == reasons.end() ? QString() : to_qstring(reason->second.line)},
                                        {"detail", reason == reasons.end() ? QString() : to_qstring(reason->second.detail)}});
            ticked.push_back(ticks.contains(c.item.key));
        }
        const std::string first =
            group.copies.empty() ? std::string() : text::visible(group.copies[0].file.path.filename().native());
        rows.push_back(QVariantMap{
            {role::key, group.copies.empty() ? QString() : to_qstring(group.copies[0].item.key)},
            {role::group, static_cast<int>(g)},
            {role::title, to_qstring(first)},
            {role::meta, to_qstring(std::to_string(group.copies.size()) + " copies \u00B7 " +
                                    views::kit::size_text(group.size) + " each")},
            {role::files, files},
            {role::ticks, ticked},
        });
    }
    return rows;
}

// The roots are read once, here, so folders created later are not searched until the view is made
// again.
DuplicatesView::DuplicatesView(QObject* parent)
    : PageView(parent),
      roots_(search_roots()),
      finder_(dupes::find_duplicates),
      cards_(new kit::ListModel({role::key, role::group, role::title, role::meta, role::files, role::ticks}, role::key,
                                this)) {
    scan_.set_progress_interval(kit::PROGRESS_INTERVAL);
}

// ---- searching ----

void DuplicatesView::startScan() {
    // Neither a search nor a move may already be running.
    if (searching() || moving()) return;
    // Each run starts from fresh progress, made before the task captures it.
    progress_ = dupes::DupeProgress();
    clear_message();
    scan_.start(
        [roots = roots_, progress = progress_, finder = finder_](std::stop_token stop) -> kit::TaskResult<Found> {
            // Leaving the page stops the search reading the disk.
            std::stop_callback on_stop(stop, [progress] { progress.stop(); });
            return record(finder(roots, MIN_SIZE, progress));
        },
        [this](kit::TaskResult<Found> r) { take_scan(std::move(r)); });
}

// On failure the previous groups stay and only the error is shown. On success every copy's item is
// recorded with the selection, old reasons are cleared and the default ticks are applied. Either
// way the cards are redrawn.
void DuplicatesView::take_scan(kit::TaskResult<Found> result) {
    if (!result) {
        set_error(result.error());
    } else {
        groups_ = std::move(*result);
        std::vector<kit::TrashItem> records;
        for (const auto& g : *groups_)
            for (const auto& c : g.copies) records.push_back(c.item);
        pick_.record(std::move(records));
        pick_.clear_reasons();
        preselect();
    }
    refresh_cards();
    notify();
}

// ---- selection ----

const Copy* DuplicatesView::copy(const std::string& id, std::size_t* group) const {
    // Walks every group for the first copy whose item key equals id, writing its group index only
    // when group is non-null. Returns null when there are no results or no match.
    if (!groups_) return nullptr;
    for (std::size_t g = 0; g < groups_->size(); ++g)
        for (const auto& c : (*groups_)[g].copies)
            if (c.item.key == id) {
                if (group) *group = g;
                return &c;
            }
    return nullptr;
}

// Clears every tick first, then ticks the copies after the first in each group; a group with a
// single copy gets no tick.
void DuplicatesView::preselect() {
    pick_.untick_all();
    if (groups_)
        for (const auto& g : *groups_)
            for (std::size_t i = 1; i < g.copies.size(); ++i) pick_.tick(g.copies[i].item.key, true);
}

void DuplicatesView::toggle(const QString& id) {
    const std::string key = id.toStdString();
    // Unticking is always allowed. Ticking is refused when it would leave no unticked copy in the
    // group: with three copies and two ticked, ticking the third counts zero others, so only the
    // message is set.
    if (pick_.ticked(key)) {
        pick_.tick(key, false);
        refresh_cards();
        notify();
        return;
    }
    std::size_t g = 0;
    // An id that matches no copy changes nothing and redraws nothing.
    if (!copy(key, &g)) return;
    std::size_t others = 0;
    for (const auto& c : (*groups_)[g].copies)
        if (c.item.key != key && !pick_.ticked(c.item.key)) ++others;
    if (others > 0) {
        pick_.tick(key, true);
        clear_message();
    } else {
        set_message("Keep at least one copy of each file.");
    }
    refresh_cards();
    notify();
}

// With false every copy ends unticked; with true the default ticks come back.
void DuplicatesView::select_extras(bool extras) {
    pick_.untick_all();
    if (extras) preselect();
    refresh_cards();
    notify();
}

std::vector<kit::TrashItem> DuplicatesView::picked() const { return pick_.items(); }

void DuplicatesView::reveal(const QString& id) {
    if (const Copy* c = copy(id.toStdString())) kit::reveal_in_finder(*this, c->file.path.native());
}

// ---- moving to the Trash ----

void DuplicatesView::confirmTrash() {
    // The list is taken when the question is asked, and start_trash checks it again once the
    // answer comes.
    auto items = picked();
    if (items.empty() || moving()) return;
    const std::size_t n = items.size();
    ask({QStringLiteral("dupes-confirm"), to_qstring("Move " + std::to_string(n) + " duplicate(s) to the Trash?"),
         to_qstring("About " + views::kit::format_bytes(pick_.bytes()) +
                    " is freed when you empty the Trash. One copy of every file stays where it is."),
         QStringLiteral("Move to Trash"), true},
        [this, items = std::move(items)]() mutable { start_trash(std::move(items)); });
}

void DuplicatesView::start_trash(std::vector<kit::TrashItem> items, kit::TrashMover move) {
    // The dialog may have stayed open while something started; one move at a time, never
    // beside a search.
    if (items.empty() || moving() || searching() || !groups_) return;
    // The keys going, the mover and the shared set of names gone go to keeping_copies. The same
    // set reaches the completion callback, so the shared pointer keeps it alive for both.
    std::set<std::string> leaving;
    for (const auto& item : items) leaving.insert(item.key);
    // An empty mover falls back to the default one.
    if (!move) move = kit::default_mover();
    auto gone = std::make_shared<NamesGone>();
    // The view signals a change of work only when pick_.move reports that the move began.
    if (pick_.move(std::move(items), [this, gone](const kit::TrashReport& report) { drop_moved(report, gone.get()); },
                   keeping_copies(*groups_, leaving, std::move(move), gone)))
        emit workChanged();
}

// The selection takes the report before the groups are pruned, and the cards are redrawn last so
// they show both.
void DuplicatesView::take_trash(const kit::TrashReport& report, NamesGone* gone) {
    pick_.take(report);
    drop_moved(report, gone);
    refresh_cards();
    notify();
}

// Moved copies leave their groups, and a group left with one copy goes; one with two copies or more
// stays. A copy that stayed while some of its other names went keeps the rest: the names in the
// Trash still hold the file, so moving those left frees nothing.
void DuplicatesView::drop_moved(const kit::TrashReport& report, NamesGone* gone) {
    if (!groups_) return;
    std::unordered_set<std::string> moved;
    for (const auto& r : report.items)
        if (r.moved) moved.insert(r.key);
    std::set<std::string> names_gone;
    if (gone) {
        // The paths are copied out under the mutex, so the lock is held only for the copy.
        std::lock_guard lock(gone->mutex);
        for (const auto& p : gone->paths) names_gone.insert(p.native());
    }
    for (auto& g : *groups_) {
        std::erase_if(g.copies, [&](const Copy& c) { return moved.contains(c.item.key); });
        for (auto& c : g.copies) {
            const auto went = [&](const fs::path& p) { return names_gone.contains(p.native()); };
            // The names count taken before the pruning shows whether any name went; only such a
            // copy is changed.
            const std::size_t before = c.names.size();
            std::erase_if(c.file.other_names, went);
            std::erase_if(c.names, [&](const kit::TrashItem& n) { return went(n.path); });
            if (c.names.size() == before) continue;
            // Its size is set to 0 before it is added back to the selection, so picking it adds no
            // bytes to what a move would free.
            c.item.bytes = 0;
            pick_.add(c.item);
        }
    }
    std::erase_if(*groups_, [](const Group& g) { return g.copies.size() < 2; });
}

// ---- drawing ----

QString DuplicatesView::mode() const {
    if (searching()) return QStringLiteral("searching");
    return groups_ ? QStringLiteral("results") : QStringLiteral("idle");
}

// Outside a search both comparing() and fraction() read as idle, whatever the last progress held.
bool DuplicatesView::comparing() const { return searching() && progress_.snapshot().comparing; }

double DuplicatesView::fraction() const { return searching() ? progress_.snapshot().fraction : 0.0; }

QString DuplicatesView::heroTitle() const {
    if (!searching()) return QStringLiteral("Find duplicate files");
    const auto snap = progress_.snapshot();
    if (!snap.comparing) return QStringLiteral("Looking for files\u2026");
    // The percentage is truncated, not rounded: a fraction of 0.427 shows as 42%.
    return to_qstring("Comparing\u2026 " + std::to_string(static_cast<int>(snap.fraction * 100.0f)) + "%");
}

QString DuplicatesView::heroLine() const {
    if (!searching())
        return QStringLiteral("Desktop, Documents, Downloads, Movies, Music, Pictures and iCloud Drive. Files of 1 MB "
                              "or more, compared byte for byte.");
    const auto snap = progress_.snapshot();
    // The time taken shows under it, on the job's clock.
    if (!snap.comparing) return to_qstring(views::kit::format_count(snap.files) + " files of 1 MB or more found");
    // While comparing, the line is the progress's current text.
    return to_qstring(snap.current);
}

QString DuplicatesView::summary() const {
    // No search yet and a search that found nothing both give this text.
    if (!groups_ || groups_->empty()) return QStringLiteral("No duplicates of 1 MB or more. Nice and tidy.");
    kit::SizeSum extra;
    // The total is the sum of each group's waste(), and its text comes from SizeSum.
    for (const auto& g : *groups_) extra.add(g.waste());
    return to_qstring(views::kit::format_count(groups_->size()) + " groups \u00B7 " + extra.text() +
                      " in extra copies");
}

QString DuplicatesView::trashLabel() const { return kit::trash_label(picked_bytes_); }

void DuplicatesView::refresh_cards() {
    // The count and bytes are rebuilt from zero on every refresh, so only ticked copies still in a
    // group count toward them.
    picked_count_ = 0;
    picked_bytes_ = 0;
    if (groups_)
        for (const auto& g : *groups_)
            for (const auto& c : g.copies)
                if (pick_.ticked(c.item.key)) {
                    ++picked_count_;
                    picked_bytes_ = bound::add_sat(picked_bytes_, c.item.bytes);
                }
    // With no groups the rows are empty, which resets the list.
    cards_->set_rows(groups_ ? card_rows(*groups_, pick_.ticks(), pick_.reasons(), kit::home_or_root(), time::now_secs())
                             : QList<QVariantMap>());
}

}  // namespace tovel::views::duplicates
