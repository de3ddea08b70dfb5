/*
 * Runs the Clean page. scan starts a dry-run job, and accept_scan stores its result in result_ and
 * ticks the recommended rows in selected_. confirmClean asks first; on acceptance start_clean runs
 * the delete job and folds its outcome into outcome_ and the junk figure. The selection methods
 * edit selected_ and expanded_ by item id or group number, and each ends with notify. The view's
 * changed signal is wired to refresh_review, which rebuilds the review list model from one
 * group_card per group. The hero, ready, skipped and holders texts are all derived on demand from
 * result_, outcome_, selected_ and the running jobs.
 */
#include "pages/clean/clean.hpp"

#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

#include "kit/actions.hpp"
#include "kit/figures.hpp"
#include "kit/widgets.hpp"
#include "pages/page.hpp"
#include "pages/clean/tasks.hpp"
#include "tovel/bound.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"

namespace tovel::views::clean {
namespace {

std::string bytes(std::uint64_t n) { return views::kit::format_bytes(n); }

// What cleaning the items `take` keeps frees (what_goes): at least, when one of them could not be
// wholly read or its size is unknown.
template <class Take> std::string sum_text(const std::vector<Item>& items, Take take, std::uint64_t more = 0) {
    std::vector<const Item*> taken;
    for (const auto& item : items)
        if (take(item)) taken.push_back(&item);
    kit::SizeSum total = what_goes(taken);
    // more is added to the chosen rows' total; readyLine passes the free space, so the figure
    // reads as the space free after cleaning.
    total.add(more);
    return total.text();
}

// A row whose size could not be read, or not wholly: a total counting it is only a floor.
bool size_unread(const Item& item) { return item.unread.has_value() || !kit::known_size(item.size); }
// The found total is a floor while a row it counts is; a refused row's size is in no total.
bool found_unread(const Item& item) { return item.counted() && size_unread(item); }

// An expanded group lists at most this many rows, largest first.
constexpr std::size_t ROWS_SHOWN = 300;
// Paths are cut in the middle to this many characters.
constexpr std::size_t PATH_CHARS = 110;
// At most this many failures are listed; skippedMore counts the rest, e.g. 8 failures list 5 and
// report 3 more.
constexpr std::size_t SKIPPED_SHOWN = 5;

// The review rows' roles, named once for the model and its rows; the cards use the same names.
namespace role {
// key is the model's unique row key; review_list builds it as "h:", "e:", "f:" plus the group
// number or "r:" plus the item id.
const QString key("key"), kind("kind"), group("group"), title("title"), description("description"),
    sizeLabel("sizeLabel"), mark("mark"), checked("checked"), checkEnabled("checkEnabled"), expanded("expanded"),
    id("id"), label("label"), second("second"), size("size"), selectable("selectable"), reveal("reveal"), last("last"),
    note("note");
}  // namespace role

}  // namespace

CleanView::CleanView(QObject* parent)
    : PageView(parent),
      review_rows_(
          new kit::ListModel({role::key, role::kind, role::group, role::title, role::description, role::sizeLabel,
                              role::mark, role::checked, role::checkEnabled, role::expanded, role::id, role::label,
                              role::second, role::size, role::selectable, role::reveal, role::last, role::note},
                             role::key, this)) {
    // Every change rebuilds the review rows, so the model follows results, ticks and expansion
    // without each method refreshing it.
    connect(this, &View::changed, this, &CleanView::refresh_review);
    for (kit::JobBase* job : {static_cast<kit::JobBase*>(&scan_job_), static_cast<kit::JobBase*>(&clean_job_)})
        job->set_progress_interval(kit::PROGRESS_INTERVAL);
    // A stopped clean still reports what it removed: the count, the bytes and the home figure.
    clean_job_.set_stop_keeps_result(true);
    clean_job_.set_changes(true);
}

// ---- scanning and cleaning ----

void CleanView::first_shown() {
    // A scan starts only with full disk access. The zero-delay timer runs it after the current
    // event returns, not inside first_shown.
    if (kit::has_full_disk_access()) QTimer::singleShot(0, this, [this] { scan(); });
}

void CleanView::scan() {
    // Neither job may overlap the other; a call while either runs is ignored.
    if (scanning() || cleaning()) return;
    clear_message();
    outcome_.reset();
    review_ = false;
    // tracker_ lives only while a scan runs: heroLine and percent read its progress, and the
    // finish handler resets it.
    tracker_ = clean_progress::DryRunTracker::create();
    scan_job_.start([tracker = *tracker_] { return run_scan(tracker); },
                    [this](kit::TaskResult<ScanResult> result) {
                        tracker_.reset();
                        if (result)
                            accept_scan(std::move(*result));
                        else
                            set_error(result.error());
                        notify();
                    });
    notify();
}

void CleanView::accept_scan(ScanResult result) {
    // The junk figure becomes the found total, marked as a floor when any counted row's size is
    // unread.
    if (junk_) junk_->set(result.total_bytes, std::ranges::any_of(result.items, found_unread));
    selected_.clear();
    // Ticks restart from the recommended rows, so ids left over from an earlier scan are dropped.
    for (const auto& item : result.items)
        if (item.recommended) selected_.insert(item.id);
    result_ = std::move(result);
    // The environment variable opens the review straight after the scan; the value "separate" also
    // expands the Separate group.
    if (const char* env = std::getenv("TOVEL_GUI_CLEAN_REVIEW")) {
        review_ = true;
        if (std::string_view(env) == "separate") expanded_.insert(Group::Separate);
    }
    notify();
}

void CleanView::confirmClean() {
    std::vector<Item> items;
    if (result_)
        for (const auto& item : result_->items)
            if (selected_.contains(item.id) && item.selectable()) items.push_back(item);
    if (items.empty()) return;
    std::size_t trashes = 0;
    for (const auto& item : items) trashes += item.kind.tag == ItemKind::Tag::Trash;
    const std::string title = "Permanently clean " + sum_text(items, [](const Item&) { return true; }) + "?";
    // A Trash row is emptied, not deleted: it is said once, apart from the items.
    const std::size_t deleted = items.size() - trashes;
    // E.g. 3 items with 1 Trash give "2 item(s) will be deleted, not moved to the Trash. The Trash
    // will be emptied."
    std::string body = deleted ? std::to_string(deleted) + " item(s) will be deleted, not moved to the Trash." : "";
    if (trashes) body += std::string(body.empty() ? "" : " ") + (trashes == 1 ? "The Trash" : std::to_string(trashes) + " Trashes") +
                         " will be emptied.";
    // The items move into the callback; start_clean runs only when the user accepts.
    ask({QStringLiteral("clean-confirm"), to_qstring(title), to_qstring(body), QStringLiteral("Clean"), true},
        [this, items = std::move(items)]() mutable { start_clean(std::move(items)); });
}

void CleanView::start_clean(std::vector<Item> items) {
    // A second clean is refused while one runs, even though the dialog already let it through.
    if (cleaning()) return;
    std::uint64_t count = 0, total = 0;
    for (const auto& item : items) {
        if (!item.selectable()) continue;
        ++count;
        // An unknown size counts as 0 and the sum saturates instead of wrapping, so the progress
        // total is a floor.
        total = bound::add_sat(total, kit::known_size(item.size).value_or(0));
    }
    work_ = kit::WorkProgress(count, total);
    std::unordered_set<std::size_t> taken;
    // Ids of the taken items, kept so the finish handler can tell which unread rows may now be
    // gone.
    for (const auto& item : items) taken.insert(item.id);
    clean_job_.start(
        [items = std::move(items), work = *work_](std::stop_token stop) -> kit::TaskResult<CleanOutcome> {
            return run_clean(items, work, stop);
        },
        [this, taken = std::move(taken)](kit::TaskResult<CleanOutcome> outcome) {
            if (outcome) {
                // The new figure starts from the scanned total; without a result it starts at 0.
                const std::uint64_t junk = result_ ? result_->total_bytes : 0;
                // What is left is a floor while a row of unread size stays: one not taken, or not gone whole.
                std::set<std::string_view> failed;
                for (const auto& failure : outcome->failures) failed.insert(failure.first);
                const bool at_least = result_ && std::ranges::any_of(result_->items, [&](const Item& item) {
                    // A row counts as gone when it could be ticked, was taken, and its path is not
                    // among the failures.
                    const bool gone = item.selectable() && taken.contains(item.id) && !failed.contains(item.path);
                    return found_unread(item) && !gone;
                });
                // Clamped at zero: e.g. 500 MB found and 600 MB freed leaves 0, not a wrapped
                // value.
                if (junk_) junk_->set(junk > outcome->freed ? junk - outcome->freed : 0, at_least);
                outcome_ = std::move(*outcome);
            } else {
                set_error(outcome.error());
            }
            // Whatever the result, progress, the scan and the review are dropped, so heroState
            // reads "cleaned" after success and "fresh" after an error.
            work_.reset();
            result_.reset();
            review_ = false;
            notify();
        });
    notify();
}

void CleanView::quitHolders() {
    if (result_) {
        // One after another off the UI thread; the apps that did not quit are named.
        kit::after_launch(
            *this,
            [holders = result_->holders]() -> kit::Launched {
                // failed gathers every app that did not quit; why keeps only the last error.
                std::string failed, why;
                for (const auto& holder : holders) {
                    const auto args = quit_app_args(holder.bundle_id);
                    // When no arguments can be built for a bundle id, that error stands in for the
                    // quit's own.
                    auto quit = args ? proc::start_detached(tools::path(tools::osascript), *args)
                                     : std::expected<void, std::string>(std::unexpected(args.error()));
                    if (quit) continue;
                    failed += (failed.empty() ? "" : ", ") + holder.name;
                    why = quit.error();
                }
                if (failed.empty()) return {};
                // E.g. two apps failing read "Could not quit A, B (reason)."
                return std::unexpected("Could not quit " + failed + " (" + why + ").");
            },
            [this](const kit::Launched& quit) {
                if (!quit) set_error(quit.error());
            });
        // The holders are cleared as soon as the quits start, so holdersLine empties without
        // waiting for them; the worker quits its own copy of the list.
        result_->holders.clear();
    }
    notify();
}

// ---- selection ----

std::vector<const Item*> CleanView::group_items(Group g) const {
    // The pointers point into result_->items and last only while result_ is unchanged.
    std::vector<const Item*> out;
    if (!result_) return out;
    for (const auto& item : result_->items)
        if (item.group == g) out.push_back(&item);
    return out;
}

void CleanView::selectAll() {
    // Only rows that go with others are ticked; rows left to their own tick stay off.
    selected_.clear();
    if (result_)
        for (const auto& item : result_->items)
            if (item.ticked_with_others()) selected_.insert(item.id);
    notify();
}

void CleanView::selectRecommended() {
    selected_.clear();
    if (result_)
        for (const auto& item : result_->items)
            if (item.recommended) selected_.insert(item.id);
    notify();
}

void CleanView::selectNone() {
    selected_.clear();
    notify();
}

void CleanView::setGroup(int group, bool on) {
    // Group numbers outside 0..5 are ignored.
    if (group < 0 || group > 5) return;
    for (const Item* item : group_items(static_cast<Group>(group))) {
        // kit::ticked_with_others decides whether a group tick reaches this row; a row it skips
        // keeps its tick.
        if (!kit::ticked_with_others(on, item->selectable(), item->own_tick)) continue;
        if (on)
            selected_.insert(item->id);
        else
            selected_.erase(item->id);
    }
    notify();
}

void CleanView::toggleItem(int id) {
    const auto key = static_cast<std::size_t>(id);
    // A row shown for its size only is never ticked, whoever asks.
    const bool selectable = result_ && std::ranges::any_of(result_->items, [&](const Item& item) {
        return item.id == key && item.selectable();
    });
    // Erasing first means a ticked row can always be unticked; an unticked row is ticked only when
    // it can be ticked.
    if (!selected_.erase(key) && selectable) selected_.insert(key);
    notify();
}

void CleanView::toggleGroup(int group) {
    if (group < 0 || group > 5) return;
    const auto g = static_cast<Group>(group);
    // A group number in expanded_ is removed, otherwise added, so each call flips it.
    if (!expanded_.erase(g)) expanded_.insert(g);
    notify();
}

void CleanView::openReview() {
    review_ = true;
    notify();
}

void CleanView::closeReview() {
    review_ = false;
    notify();
}

void CleanView::revealItem(int id) {
    if (!result_) return;
    // Every row with the id is revealed, not just the first.
    for (const auto& item : result_->items)
        if (item.id == static_cast<std::size_t>(id)) kit::reveal_in_finder(*this, item.path);
}

void CleanView::openAiTools() { go_to(Page::AiTools); }

void CleanView::openFullDiskAccessSettings() { kit::open_full_disk_access_settings(*this); }

// ---- drawing ----

QString CleanView::heroState() const {
    // The running jobs are checked first, so they win over a stored outcome or result.
    if (cleaning()) return "cleaning";
    if (scanning()) return "scanning";
    if (outcome_) return "cleaned";
    if (!result_) return "fresh";
    return "found";
}

QString CleanView::heroTitle() const {
    const QString state = heroState();
    if (state == "cleaning") return QStringLiteral("Cleaning\u2026");
    if (state == "scanning") return QStringLiteral("Scanning\u2026");
    // freed_partial marks the freed figure as a floor.
    if (state == "cleaned") return to_qstring(views::kit::format_bytes(outcome_->freed, outcome_->freed_partial) + " freed");
    if (state == "fresh") return QStringLiteral("Give your Mac a fresh start");
    const bool partial = std::ranges::any_of(result_->items, found_unread);
    return to_qstring(views::kit::format_bytes(result_->total_bytes, partial) + " found");
}

QString CleanView::heroLine() const {
    const QString state = heroState();
    if (state == "cleaning") return QStringLiteral("Removing the selected caches and logs");
    if (state == "scanning") {
        // Whole seconds since the scan job began.
        const long secs = long(scan_job_.running_for().count());
        std::optional<std::string> section;
        if (tracker_) section = tracker_->progress().second;
        // The tracker's current section is named when it has one; otherwise the generic line
        // shows.
        if (section) return to_qstring("Checking " + *section + " \u00B7 " + std::to_string(secs) + "s");
        return to_qstring("Looking through caches, logs and leftovers \u00B7 " + std::to_string(secs) + "s");
    }
    if (state == "cleaned") {
        return to_qstring(outcome_line(*outcome_));
    }
    if (state == "fresh") return QStringLiteral("Clear caches, logs and leftovers safely");
    // The recommended rows' total, whatever is ticked now.
    return to_qstring(sum_text(result_->items, [](const Item& i) { return i.recommended; }) + " cleanable \u00B7");
}

int CleanView::percent() const {
    // -1 means no bar; otherwise the progress fraction is scaled and truncated, e.g. 0.456 gives
    // 45.
    if (!scanning() || !tracker_) return -1;
    return static_cast<int>(tracker_->progress().first * 100.0f);
}

bool CleanView::fullDiskAccess() const { return kit::has_full_disk_access(); }

QVariantMap CleanView::work() const { return work_ ? kit::snapshot_map(work_->snapshot()) : QVariantMap(); }

QString CleanView::readyLine() const {
    // Free space may be unknown, and then "--" stands in for the figure after.
    const auto free = result_ ? result_->free_bytes : std::nullopt;
    const std::vector<Item> none;
    const auto& items = result_ ? result_->items : none;
    const auto chosen = [this](const Item& i) { return selected_.contains(i.id); };
    // The free-after figure is the chosen total plus the free space, e.g. 2 GB ticked with 10 GB
    // free gives 12 GB.
    return to_qstring(sum_text(items, chosen) + " cleanable \u00B7 " +
                      (free ? sum_text(items, chosen, *free) : std::string("--")) + " free after");
}

QVariantList CleanView::skipped() const {
    QVariantList out;
    if (!outcome_) return out;
    const std::string home = kit::home_or_root();
    for (const auto& [path, reason] : outcome_->failures) {
        // The list stops at SKIPPED_SHOWN entries.
        if (std::size_t(out.size()) == SKIPPED_SHOWN) break;
        // The home folder is shown as a tilde; the reason is folded to one line, with the whole
        // text kept as detail.
        out.push_back(QVariantMap{{"path", to_qstring(ops::tilde_path(path, home))},
                                  {"reason", to_qstring(one_line(reason))},
                                  {"detail", to_qstring(reason)}});
    }
    return out;
}

int CleanView::skippedMore() const {
    const std::size_t n = outcome_ ? outcome_->failures.size() : 0;
    // How many failures the list left out.
    return n > SKIPPED_SHOWN ? int(n - SKIPPED_SHOWN) : 0;
}

QString CleanView::holdersLine() const {
    if (!result_ || result_->holders.empty()) return {};
    const auto& h = result_->holders;
    std::string names;
    // At most the first three names are joined.
    for (std::size_t i = 0; i < h.size() && i < 3; ++i) names += (i ? ", " : "") + h[i].name;
    // E.g. 4 holders read "· A, B, C and others: 4 apps holding cache ·".
    return to_qstring("\u00B7 " + names + (h.size() >= 4 ? " and others" : "") + ": " + std::to_string(h.size()) + " app" +
             (h.size() == 1 ? "" : "s") + " holding cache \u00B7");
}

QString CleanView::cleanLabel() const {
    // With no result the label shows a zero size.
    if (!result_) return to_qstring("Permanently clean " + bytes(0));
    return to_qstring("Permanently clean " +
                      sum_text(result_->items, [this](const Item& i) { return selected_.contains(i.id); }));
}

QVariantMap CleanView::group_card(Group g) const {
    const auto items = group_items(g);
    kit::SizeSum sum, sel_sum;
    // The check box ticks the rows that go with others; one the user ticked alone counts as ticked.
    // The total counts the rows the found total counts: a refused row shows its size on its row only.
    std::size_t offered = 0, sel_count = 0, with_others = 0, with_others_on = 0;
    for (const Item* item : items) {
        if (item->counted()) sum.add(item->size, item->unread.has_value());
        const bool on = selected_.contains(item->id);
        if (on) sel_sum.add(item->size, item->unread.has_value());
        if (item->selectable()) ++offered;
        if (on && item->selectable()) ++sel_count;
        if (item->ticked_with_others()) {
            ++with_others;
            if (on) ++with_others_on;
        }
    }
    // all needs at least one row that goes with others, so a group without such rows is never
    // checked.
    const bool all = with_others > 0 && with_others_on == with_others;
    const bool partial = sel_count > 0 && !all;
    std::string size;
    // E.g. 3 rows worth 300 MB with one 100 MB row ticked read "100 MB / 300 MB"; all rows ticked
    // read "300 MB".
    if (items.empty())
        size = "0 KB";
    else if (g == Group::Separate || (all && sel_count == offered))
        size = sum.text();
    else if (sel_count == 0 && sum.bytes == 0 && !sum.unknown)
        size = sel_sum.text();
    else
        size = sel_sum.text() + " / " + sum.text();

    const bool open = expanded_.contains(g);
    QVariantMap card{
        {"number", int(g)},
        {role::title, group_title(g)},
        {role::description, group_description(g)},
        {role::sizeLabel, to_qstring(size)},
        {role::mark, g == Group::Separate ? "separate" : partial ? "partial" : "check"},
        {role::checked, all},
        {role::checkEnabled, with_others > 0},
        {role::expanded, open},
        {"empty", items.empty()},
    };
    if (open) {
        std::vector<const Item*> rows = items;
        // Largest first; the stable sort keeps rows of equal size in their scanned order before
        // the cut to ROWS_SHOWN.
        std::stable_sort(rows.begin(), rows.end(), [](const Item* a, const Item* b) { return a->size > b->size; });
        if (rows.size() > ROWS_SHOWN) rows.resize(ROWS_SHOWN);
        QVariantList list;
        const std::string home = kit::home_or_root();
        for (const Item* item : rows) {
            struct stat st {};
            // Reveal is offered only for an absolute path that exists now.
            const bool reveal = !item->path.empty() && item->path.front() == '/' && ::stat(item->path.c_str(), &st) == 0;
            // The tilde path is made visible, then cut in the middle to PATH_CHARS.
            const auto place = views::kit::middle_truncate(text::visible(ops::tilde_path(item->path, home)), PATH_CHARS);
            list.push_back(QVariantMap{
                {role::id, int(item->id)},
                // A path ending in a separator names no last component: the row is named by its path.
                {role::label, to_qstring(item->label.empty() ? place : text::visible(item->label))},
                // A row left to the user's tick keeps its place in view beside why it waits; a row
                // that cannot be ticked says only why.
                {role::second, item->unread ? views::kit::reason_or_unread({}, item->unread)
                               : item->hint && !item->selectable() ? to_qstring(one_line(*item->hint))
                                                                   : to_qstring(place)},
                {role::note, item->hint && item->selectable() ? to_qstring(one_line(*item->hint)) : QString()},
                {role::size, to_qstring(kit::size_text(item->size, item->unread.has_value()))},
                {role::selectable, item->selectable()},
                {role::checked, selected_.contains(item->id)},
                {role::reveal, reveal},
            });
        }
        // Rows are built and attached only for an expanded group.
        card.insert("rows", list);
    }
    return card;
}

QList<QVariantMap> CleanView::review_list() const {
    QList<QVariantMap> list;
    for (const QVariant& c : groups()) {
        const QVariantMap card = c.toMap();
        const int g = card["number"].toInt();
        // The head is the card without its rows and bookkeeping fields, plus its key, kind and
        // group.
        QVariantMap head = card;
        head.remove("rows");
        head.remove("number");
        head.remove("empty");
        head.insert(QVariantMap{{role::key, QStringLiteral("h:%1").arg(g)}, {role::kind, "head"}, {role::group, g}});
        list.append(head);
        // A collapsed group shows only its head, with no foot.
        if (!card[role::expanded].toBool()) continue;
        // An expanded group with no rows gets an "empty" row, then still its foot.
        if (card["empty"].toBool())
            list.append(
                QVariantMap{{role::key, QStringLiteral("e:%1").arg(g)}, {role::kind, "empty"}, {role::group, g}});
        const QVariantList rows = card["rows"].toList();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QVariantMap row = rows[i].toMap();
            row.insert(QVariantMap{{role::key, QStringLiteral("r:%1").arg(row[role::id].toInt())}, {role::kind, "row"},
                                   {role::group, g}, {role::last, i + 1 == rows.size()}});
            list.append(row);
        }
        list.append(QVariantMap{{role::key, QStringLiteral("f:%1").arg(g)}, {role::kind, "foot"}, {role::group, g}});
    }
    return list;
}

// Outside the review the model is emptied rather than kept stale.
void CleanView::refresh_review() { review_rows_->set_rows(showReview() ? review_list() : QList<QVariantMap>()); }

QVariantList CleanView::groups() const {
    QVariantList out;
    // One card per group, in ALL_GROUPS order.
    for (Group g : ALL_GROUPS) out.push_back(group_card(g));
    return out;
}

}  // namespace tovel::views::clean
