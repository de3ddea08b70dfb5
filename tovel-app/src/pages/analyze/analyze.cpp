/*
 * Drives the disk analysis page: a folder tree measured by background scans, shown as rings or as
 * treemap tiles beside a list of rows, with navigation, selection and moving to the Trash. stack_
 * holds the opened nodes from the overview root to the shown folder; open, crumb, up_level and
 * refresh_folder change it, and keep_only releases scans no longer reached from it. Each change
 * ends in redraw, which rebuilds entries_, the arcs or tiles, the side rows, the focus and the
 * crumbs, then emits the signals the QML getters below answer. While scans run, scan_job_ waits on
 * a worker and each tick redraws. Picks pass through confirm_items, which refuses Trash and mount
 * places and asks; start_items moves the rest and trash_done takes what left off the shown folder
 * and every ancestor.
 */
#include "pages/analyze/analyze.hpp"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kit/actions.hpp"
#include "kit/figures.hpp"
#include "kit/list_model.hpp"
#include "kit/stream.hpp"
#include "kit/tasks.hpp"
#include "tovel/files.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/ops/trashes.hpp"
#include "tovel/outcome.hpp"
#include "tovel/text.hpp"

namespace tovel::views::analyze {
namespace fs = std::filesystem;
namespace {

// Matched by exact name against the insight node, so it must equal the name the scan gives that
// insight for trashable to refuse it.
constexpr std::string_view PARTIAL_INSIGHT = "Old Downloads (90d+)";
// How often the watching job checks whether the captured engines still measure, between rests that
// a stop request can cut short.
constexpr std::chrono::milliseconds SCAN_CHECK{50};

// Floors rather than rounds, so 0.427 becomes 42.7 and shows "42", and only a full 1.0 shows
// "100".
std::string percent_of(float progress) { return std::to_string(static_cast<int>(std::floor(progress * 100))); }

}  // namespace

// Both models list the roles their rows carry, with role::key passed as the key role; the models
// are parented to the view.
AnalyzeView::AnalyzeView(QObject* parent)
    : PageView(parent),
      anim_start_(std::chrono::steady_clock::now()),
      side_model_(new kit::ListModel(
          {role::key, role::kind, role::number, role::text, role::name, role::size, role::measuring, role::badge,
           role::up, role::icon, role::insight, role::dot, role::selected, role::reason, role::reasonDetail},
          role::key, this)),
      tile_model_(
          new kit::ListModel({role::key, role::number, role::x, role::y, role::w, role::h, role::small, role::room,
                              role::name, role::size, role::icon, role::done, role::selected, role::item},
                             role::key, this)) {
    // The done callback below still gets the task's answer after a stop, which is how it tells a
    // user's Stop from scans that simply finished.
    scan_job_.set_stop_keeps_result(true);
    scan_job_.set_progress_interval(kit::PROGRESS_INTERVAL);
    // Progress ticks during the wait redraw the growing tree.
    connect(&scan_job_, &kit::JobBase::progressed, this, &AnalyzeView::tick);
    connect(&scans_, &ScanHolder::changed, this, &AnalyzeView::notify);
}

AnalyzeView::~AnalyzeView() = default;

// ---- folders and scans ----

void AnalyzeView::first_shown() {
    // The overview goes first so stack_ starts at its root; a folder named by TOVEL_GUI_ANALYZE is
    // then pushed above it, keeping the overview as the first crumb.
    start_overview();
    if (const char* folder = std::getenv("TOVEL_GUI_ANALYZE")) {
        stack_.push_back(scans_.hold(scan::Scan::folder(fs::path(folder))).scan.root);
        watch_scans(true);
        redraw();
    }
}

void AnalyzeView::start_overview() {
    // The overview root becomes the only stack entry, and its insights are copied to be shown only
    // while the stack holds that one entry.
    const HeldScan& held = scans_.hold_overview(scan::Scan::overview(kit::home_or_root()));
    stack_ = {held.scan.root};
    insights_ = held.scan.insights;
    drop_selection();
    // Reasons left from an earlier move would otherwise stay on rows of the new scan.
    pick_.clear_reasons();
    // Refreshes the disk figures diskFraction and diskLine read.
    scans_.read_disk();
    reset_picture();
    watch_scans(true);
    redraw();
}

// Ignores null and non-folders. A folder not yet expanded gets its own folder scan and that scan's
// root is pushed; an expanded one already holds its children in the tree and is pushed as it is.
void AnalyzeView::open(const scan::NodePtr& node) {
    if (!node || !node->is_dir()) return;
    drop_selection();
    reset_picture();
    if (!node->expanded()) {
        stack_.push_back(scans_.hold(scan::Scan::folder(node->path())).scan.root);
        watch_scans(true);
    } else {
        stack_.push_back(node);
    }
    redraw();
}

void AnalyzeView::handle_click(const scan::NodePtr& node) {
    if (!node) return;
    // Outside select mode a click opens; inside it, a trashable node toggles its tick.
    if (!select_mode_) {
        open(node);
        return;
    }
    if (!trashable(*node)) return;
    // Keyed by the native path string, the same key items_of and selected use, so a node reached
    // from rings, tiles or rows toggles one tick.
    const std::string key = node->path().native();
    if (pick_.ticked(key)) {
        pick_.tick(key, false);
    } else {
        // The pick records what the entry was when first ticked, which the move later carries with
        // it.
        const Picked p = pick(node);
        pick_.add({key, node->path(), node->size(), p.found});
        pick_.tick(key, true);
    }
    redraw();
}

void AnalyzeView::refresh_folder() {
    scans_.read_disk();
    // At the overview level there is no folder scan to redo, so the whole overview starts again.
    if (stack_.size() < 2) {
        start_overview();
        return;
    }
    // The path is copied before the pop, since the popped node is the only holder of it here.
    const fs::path path = stack_.back()->path();
    reset_picture();
    stack_.pop_back();
    // keep_only with the shortened stack lets the old scan of this folder go before a new one is
    // held for the same path.
    scans_.keep_only(stack_);
    stack_.push_back(scans_.hold(scan::Scan::folder(path)).scan.root);
    watch_scans(true);
    redraw();
}

void AnalyzeView::crumb(std::size_t index) {
    // Index i keeps entries 0 to i: with three entries, index 0 goes back to the overview. An
    // index past the end is ignored.
    if (index >= stack_.size()) return;
    stack_.resize(index + 1);
    drop_selection();
    reset_picture();
    scans_.keep_only(stack_);
    redraw();
}

void AnalyzeView::up_level() {
    // The overview entry is never popped.
    if (stack_.size() < 2) return;
    stack_.pop_back();
    drop_selection();
    reset_picture();
    scans_.keep_only(stack_);
    redraw();
}

void AnalyzeView::set_viz(Viz viz) {
    // Choosing the shown view again changes nothing and skips the redraw.
    if (viz == viz_) return;
    viz_ = viz;
    reset_picture();
    redraw();
}

void AnalyzeView::toggle_select_mode() {
    // Leaving select mode drops every tick; entering it has none to drop.
    if (select_mode_) drop_selection();
    select_mode_ = !select_mode_;
    redraw();
}

void AnalyzeView::reset_picture() {
    // Restarts the opening animation that opened() measures, and forgets hover and keyboard focus
    // both by index and by node.
    anim_start_ = std::chrono::steady_clock::now();
    hover_ = {};
    hovered_.reset();
    ring_focus_ = 0;
    ring_focus_node_.reset();
    tile_focus_ = -1;
    tile_focus_node_.reset();
}

// The running scans are long work: a job waits for them on a worker and ticks the redraw while
// they run. The user's Stop ends them where they are; the tree keeps what they measured.
void AnalyzeView::watch_scans(bool restart) {
    // Only the stopped message is cleared; other messages and errors stay.
    if (restart && message() == to_qstring(kit::STOPPED_BY_USER)) clear_message();  // measuring again
    if (!scans_.any_running()) {
        scans_.record_finished();  // a scan may end before its job would start
        return;
    }
    // Without a restart a job already waiting is left alone.
    if (scan_job_.running() && !restart) return;
    // The job answers whether the user stopped it; a scan it did not watch (started while it
    // ran, without a restart) is watched by the next job the redraw starts.
    scan_job_.start(
        [engines = scans_.running_engines()](std::stop_token stop) -> kit::TaskResult<bool> {
            // The engines are those captured at start; the loop ends when none of them measures or
            // the rest is cut short by a stop.
            while (ScanHolder::measuring(engines) && kit::rest(stop, SCAN_CHECK)) {
            }
            return stop.stop_requested();
        },
        [this](kit::TaskResult<bool> stopped) {
            // Only a true answer with scans still running stops them and says so; either way tick
            // records what finished and redraws.
            if (stopped && *stopped && scans_.any_running()) {
                scans_.stop_running();
                set_message(kit::STOPPED_BY_USER);
            }
            tick();
        });
}

void AnalyzeView::tick() {
    // The redraw calls watch_scans(false), which starts a job for scans started without one.
    scans_.record_finished();
    redraw();
}

// ---- move to the Trash ----

bool AnalyzeView::trashable(const scan::Node& node) {
    // That insight counts only the old entries of the Downloads folder, yet stands for all of it.
    if (node.is_insight() && node.name() == PARTIAL_INSIGHT) return false;
    // The scan saw a Trash at some depth below; the look of trash_place only goes one level down.
    if (node.holds_trash()) return false;
    // A mount point, or one whose mount identity cannot be told, would take what is mounted there.
    if (files::is_mount_point(node.path()) != files::Mount::No) return false;
    // The last check: the place is no Trash and stands in no relation to one of the home's Trash
    // folders.
    return ops::trash_place(node.path(), ops::trash_folders(kit::home_or_root())) == ops::TrashPlace::None;
}

Picked AnalyzeView::pick(const scan::NodePtr& node) const {
    // A scan still running has no record yet: then what the entry is as the user picks it.
    auto found = scans_.found(node);
    if (!found) found = kit::identify(node->path());
    return {node, std::move(found)};
}

// Gives nothing for an empty list, which confirm_items takes as nothing to ask. Two paths give
// "Move 2 items to the Trash?" and a body of both tilde paths joined by ", ", cut in the middle to
// 300 characters.
std::optional<std::pair<std::string, std::string>> AnalyzeView::confirm_texts(const std::vector<fs::path>& paths) {
    if (paths.empty()) return std::nullopt;
    const fs::path home = kit::home_or_root();
    std::string joined;
    for (std::size_t i = 0; i < paths.size(); ++i) joined += (i ? ", " : "") + ops::tilde_path(paths[i], home);
    std::string title =
        "Move " + std::to_string(paths.size()) + " item" + (paths.size() == 1 ? "" : "s") + " to the Trash?";
    return std::pair{std::move(title), kit::middle_truncate(kit::name_line(joined), 300)};
}

namespace {

std::vector<kit::TrashItem> items_of(const std::vector<Picked>& picked) {
    std::vector<kit::TrashItem> items;
    // The key is the native path string, as in handle_click.
    for (const Picked& p : picked) items.push_back({p.node->path().native(), p.node->path(), p.node->size(), p.found});
    return items;
}

}  // namespace

void AnalyzeView::drop_selection() {
    // Clears the ticks and the recorded picks together.
    pick_.untick_all();
    pick_.record({});
}

void AnalyzeView::confirm_trash(std::vector<Picked> picked) { confirm_items(items_of(picked)); }

void AnalyzeView::confirm_items(std::vector<kit::TrashItem> items) {
    // A Trash, what lies in or holds one, and what a mounted volume would go with are refused here
    // with their reason, and the question lists them apart; the rest is asked about.
    const fs::path home = kit::home_or_root();
    // The home's Trash folders are found once and reused for every item and for keep_offerable.
    const auto trashes = ops::trash_folders(home);
    const files::MountTableScope mounts;
    std::vector<outcome::Left> refused;
    std::erase_if(items, [&](const kit::TrashItem& i) {
        // A Trash refusal is looked for first; the mount check runs only when there is none. Each
        // refused item leaves the list with its tilde path and reason.
        auto why = ops::trash_refusal(i.path, trashes);
        if (!why) why = ops::mount_goes_with(i.path, home);
        if (!why) return false;
        refused.push_back({ops::tilde_path(i.path, home), std::move(*why)});
        return true;
    });
    // Each refused pick with its reason, a few of them: the rest are counted.
    if (!refused.empty()) set_error("Not moved to the Trash: " + outcome::left(refused));
    // An item picked together with a folder holding it goes with that folder: counted once.
    ops::keep_offerable(items, [](const kit::TrashItem& i) { return i.path; }, trashes);
    std::vector<fs::path> paths;
    for (const auto& i : items) paths.push_back(i.path);
    // When every item was refused or folded into another, no question is asked, and the error set
    // above stays as the only answer.
    auto texts = confirm_texts(paths);
    if (!texts) return;
    if (!refused.empty()) {
        std::vector<std::string> left;
        for (const auto& r : refused) left.push_back(r.name + " (" + r.why + ")");
        // The question repeats the refused items in its body, counted and cut to 300 characters,
        // so the user sees what will stay.
        texts->second += "\nLeft alone (" + std::to_string(left.size()) +
                         "): " + kit::middle_truncate(kit::name_line(text::join(left, ", ")), 300);
    }
    // items is moved into the answer callback; start_items runs only when the user confirms.
    ask({QStringLiteral("an-confirm"), to_qstring(texts->first), to_qstring(texts->second),
         QStringLiteral("Move to Trash"), true},
        [this, items = std::move(items)] { start_items(items); });
}

void AnalyzeView::start_trash(std::vector<Picked> picked) { start_items(items_of(picked)); }

void AnalyzeView::start_items(std::vector<kit::TrashItem> items) {
    // Does nothing while a move runs or when no folder is shown.
    if (trash_.running() || stack_.empty()) return;
    scan::NodePtr folder = stack_.back();
    // The shown folder and every stack entry before it are captured now, so trash_done corrects
    // the tree that was on screen when the move began, even after the user navigates away.
    std::vector<scan::NodePtr> ancestors(stack_.begin(), stack_.end() - 1);
    pick_.move(std::move(items), [this, folder, ancestors](const kit::TrashReport& report) {
        trash_done(report, folder, ancestors);
    });
}

// The tree loses what moved, and a folder that went in part shows what is measured to be left of
// it; what stayed keeps its reason and its tick.
void AnalyzeView::trash_done(const kit::TrashReport& report, const scan::NodePtr& folder,
                             const std::vector<scan::NodePtr>& ancestors) {
    for (const kit::TrashResult& r : report.items) {
        std::optional<std::uint64_t> gone, grown;
        // A moved item leaves the folder, and what remove_child gives becomes the amount to take
        // off every ancestor.
        if (r.moved) {
            gone = folder->remove_child(r.path);
        } else if (r.partly() && r.left) {
            for (const auto& child : folder->children()) {
                if (child->path() != r.path) continue;
                const std::uint64_t was = child->size();
                if (*r.left < was) {
                    gone = was - *r.left;
                    child->subtract(*gone);
                    folder->subtract(*gone);
                } else if (*r.left > was) {
                    grown = *r.left - was;
                    child->add_size(*grown);
                    folder->add_size(*grown);
                }
            }
        }
        // Ancestors get the same change as the folder, so each size above still sums what lies
        // below.
        for (const auto& above : ancestors) {
            if (gone) above->subtract(*gone);
            if (grown) above->add_size(*grown);
        }
    }
    const std::string sentence = kit::outcome_sentence(report, kit::TrashWording::FirstReason);
    // Any failed or partly moved item makes the whole sentence an error; only a clean move is a
    // plain message.
    if (report.failed() || report.partly())
        set_error(sentence);
    else
        set_message(sentence);
    // The disk's used figure changes after a move, so it is read again.
    scans_.read_disk();
}

void AnalyzeView::trashSelection() {
    // Acts only in select mode, with ticks, and while no move runs.
    if (!select_mode_ || pick_.ticks().empty() || trash_.running()) return;
    confirm_items(pick_.items());
}

std::set<fs::path> AnalyzeView::selection() const {
    std::set<fs::path> out;
    for (const auto& key : pick_.ticks()) out.insert(fs::path(key));
    return out;
}

bool AnalyzeView::selected(const scan::Node& node) const {
    // Checks for no ticks first so unticked views skip the lookup.
    return !pick_.ticks().empty() && pick_.ticked(node.path().native());
}

// ---- clicks and the item menu ----

void AnalyzeView::rowClicked(int number) {
    // row_nodes_ is rebuilt at every redraw; a number it does not hold is ignored.
    const auto it = row_nodes_.find(number);
    if (it != row_nodes_.end()) handle_click(it->second);
}

void AnalyzeView::tileClicked(int number) {
    if (number < 0 || static_cast<std::size_t>(number) >= tile_list_.size()) return;
    // Out of range numbers and tiles without a node are ignored.
    if (const scan::NodePtr node = tile_list_[static_cast<std::size_t>(number)].node) handle_click(node);
}

QVariantMap AnalyzeView::open_menu(const scan::NodePtr& node) {
    // Reset first so a null node leaves no old target for the copy, reveal and trash actions; the
    // answer is then empty.
    menu_.reset();
    if (!node) return {};
    // The menu keeps the pick as it is at opening, which its actions later use.
    menu_ = pick(node);
    return {{"trashable", trashable(*node)}};
}

QVariantMap AnalyzeView::rowMenu(int number) {
    const auto it = row_nodes_.find(number);
    return open_menu(it == row_nodes_.end() ? nullptr : it->second);
}

QVariantMap AnalyzeView::tileMenu(int number) {
    if (number < 0 || static_cast<std::size_t>(number) >= tile_list_.size()) return open_menu(nullptr);
    return open_menu(tile_list_[static_cast<std::size_t>(number)].node);
}

// The rings menu is for the arc under the pointer, or none.
QVariantMap AnalyzeView::ringsMenu() { return open_menu(hovered_); }

void AnalyzeView::copyMenuPath() {
    if (!menu_) return;
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(to_qstring(files::display_path(menu_->node->path())));
}

void AnalyzeView::revealMenuItem() {
    if (menu_) kit::reveal_in_finder(*this, menu_->node->path().native());
}

void AnalyzeView::trashMenuItem() {
    // Trashable is checked again at the action, since the menu may have been open a while.
    if (!menu_ || !trashable(*menu_->node) || trash_.running()) return;
    confirm_trash({*menu_});
}

// ---- the rings ----

void AnalyzeView::set_rings_bounds(const Bounds& b) {
    // Emits only on a real change; the centre width and the labels depend on these bounds.
    if (rings_bounds_ == b) return;
    rings_bounds_ = b;
    emit centreChanged();
    emit labelsChanged();
}

void AnalyzeView::hover_ring(const RingHit& hit) {
    RingHit next = hit;
    scan::NodePtr node;
    // A segment hit past the end of segs_ counts as no hover.
    if (hit.kind == RingHit::Kind::Segment) {
        if (hit.index < segs_.size())
            node = segs_[hit.index].node;
        else
            next = {};
    }
    // Emits only when the hit or the hovered node changed.
    if (next == hover_ && node == hovered_) return;
    hover_ = next;
    hovered_ = std::move(node);
    emit centreChanged();
}

void AnalyzeView::press_ring(const RingHit& hit) {
    if (hit.kind == RingHit::Kind::Centre) {
        up_level();
        return;
    }
    if (hit.kind != RingHit::Kind::Segment || hit.index >= segs_.size()) return;
    const scan::NodePtr node = segs_[hit.index].node;
    if (!node) return;
    if (select_mode_) {
        handle_click(node);
        return;
    }
    // The nodes click_chain gives for that arc are opened in order, stopping at the first that is
    // not a folder, so one click can descend several levels.
    for (const scan::NodePtr& step : click_chain(segs_, hit.index)) {
        if (!step->is_dir()) break;
        open(step);
    }
}

void AnalyzeView::set_treemap_size(float w, float h) {
    treemap_size_ = {w, h};
    // Redraws only when either side moved more than 1 pixel from the size last laid out: 400 to
    // 400.8 does nothing, 400 to 402 redraws. The redraw is queued on the event loop, not run
    // inside this call.
    if (std::abs(w - treemap_seen_.first) > 1 || std::abs(h - treemap_seen_.second) > 1)
        QTimer::singleShot(0, this, [this] { redraw(); });
}

void AnalyzeView::step_ring_focus(RingStep step) {
    if (segs_.empty()) return;
    // The node is kept with the index so keep_focus can find the same arc after a redraw reorders
    // them.
    ring_focus_ = ring_step(segs_, ring_focus_, step);
    ring_focus_node_ = segs_[ring_focus_].node;
    // Updated before the signal so keep_focus does not emit it again for the same focus.
    focus_shown_.first = ringFocus();
    emit focusMoved();
    show_ring_focus();
}

void AnalyzeView::show_ring_focus() {
    // Focus shows as hover, so the centre names the focused arc.
    if (ring_focus_ < segs_.size()) hover_ring({RingHit::Kind::Segment, ring_focus_});
}

void AnalyzeView::press_ring_focus() {
    if (ring_focus_ < segs_.size()) press_ring({RingHit::Kind::Segment, ring_focus_});
}

void AnalyzeView::moveTileFocus(int dx, int dy) {
    const int next = tile_step(tile_rects_, tile_focus_, dx, dy);
    if (next == tile_focus_) return;
    tile_focus_ = next;
    // tile_step may answer -1, which leaves no focused node.
    tile_focus_node_ = next >= 0 ? tile_list_[std::size_t(next)].node : nullptr;
    focus_shown_.second = tile_focus_;
    emit focusMoved();
}

// A redraw may reorder the arcs and tiles: the focus stays on its entry while it is there, else
// on the same place.
void AnalyzeView::keep_focus() {
    if (ring_focus_node_) {
        const auto it = std::find_if(segs_.begin(), segs_.end(), [&](const Seg& s) { return s.node == ring_focus_node_; });
        if (it != segs_.end()) ring_focus_ = std::size_t(it - segs_.begin());
    }
    // An index past the end, as after a smaller redraw, falls back to the first arc.
    if (ring_focus_ >= segs_.size()) ring_focus_ = 0;
    if (viz_ == Viz::Map) {
        if (tile_focus_node_)
            for (std::size_t i = 0; i < tile_list_.size(); ++i)
                if (tile_list_[i].node == tile_focus_node_) tile_focus_ = int(i);
        // A focus on no tile, or on one not drawn, moves to where tile_step from -1 with no step
        // lands.
        if (tile_focus_ >= int(tile_rects_.size()) || tile_focus_ < 0 || !tile_look(tile_rects_[std::size_t(tile_focus_)]).drawn)
            tile_focus_ = tile_step(tile_rects_, -1, 0, 0);
    }
    // Emits only when the shown pair changed.
    if (std::pair(ringFocus(), tileFocus()) != focus_shown_) {
        focus_shown_ = {ringFocus(), tileFocus()};
        emit focusMoved();
    }
}

float AnalyzeView::opened() const {
    // Seconds since the last reset_picture; ringLabels waits until opening gives at least 1.
    const auto t = std::chrono::duration<float>(std::chrono::steady_clock::now() - anim_start_).count();
    return opening(t);
}

// ---- the redraw ----

void AnalyzeView::redraw() {
    // Called first so scans started since the last job get watched.
    watch_scans(false);
    std::vector<scan::NodePtr> children;
    // With no folder every root figure is zeroed.
    if (stack_.empty()) {
        root_size_ = 0;
        root_done_ = false;
        root_listed_ = false;
        root_small_ = 0;
    } else {
        const scan::Node& root = *stack_.back();
        root_size_ = root.size();
        root_done_ = root.is_done();
        root_listed_ = root.is_listed();
        root_small_ = root.small_files();
        children = root.children();
    }
    root_children_ = children.size();
    entries_.clear();
    // A folder that could not be read stays in the list, saying so, though it counts nothing.
    for (const auto& child : children)
        if (child->size() != 0 || !child->is_done() || child->is_partial()) entries_.push_back(child);
    if (viz_ == Viz::Rings) {
        segs_.clear();
        // The arcs are laid from all children over the full circle, and a hover past the new arc
        // count is dropped.
        sunburst::lay_children(root_size_, children, 0, false, segs_, 0.0f, TAU, 0.0f);
        if (hover_.kind == RingHit::Kind::Segment && hover_.index >= segs_.size()) hover_ = {};
    } else {
        build_tiles();
    }
    const RowMarks marks{
        [this](const scan::Node& n) { return scans_.growth(n); },
        [this](const scan::Node& n) { return selected(n); },
        [this](const scan::Node& n) {
            // A reason from a move comes before the unread reason; an unread folder uses the same
            // text as line and detail.
            if (const auto* r = pick_.reason(n.path().native())) return std::pair{r->line, r->detail};
            if (const auto why = n.unread_reason()) {
                const std::string line = "Could not read it (" + *why + ")";
                return std::pair{line, line};
            }
            return std::pair<std::string, std::string>();
        },
    };
    // Insights show only at the overview level, and arcs are passed only in rings view.
    SideRows side = side_rows(entries_, stack_.size() == 1 ? insights_ : std::vector<scan::NodePtr>(),
                              viz_ == Viz::Rings ? segs_ : std::vector<Seg>(), marks);
    row_nodes_ = std::move(side.nodes);
    side_model_->set_rows(side.rows);
    keep_focus();
    update_crumbs();
    notify();
    emit centreChanged();
    emit labelsChanged();
}

void AnalyzeView::build_tiles() {
    const auto [w, h] = treemap_size_;
    // treemap_seen_ follows the laid size, which set_treemap_size compares against.
    if (std::abs(w - treemap_seen_.first) > 1 || std::abs(h - treemap_seen_.second) > 1) treemap_seen_ = {w, h};
    tile_list_ = pick_tiles(entries_);
    std::vector<double> values;
    for (const Tile& t : tile_list_) values.push_back(static_cast<double>(t.size));
    // Tile rectangles are fitted to the picked tiles' sizes in the current w by h area.
    tile_rects_ = squarify(values, w, h);
    tile_model_->set_rows(tile_rows(tile_list_, tile_rects_, [this](const scan::Node& n) { return selected(n); }));
}

// ---- what QML reads ----

void AnalyzeView::update_crumbs() {
    QVariantList out;
    // Each crumb's name is cut in the middle to 28 characters, and only the final one is marked
    // last; the signal is emitted only on change.
    for (std::size_t i = 0; i < stack_.size(); ++i)
        out.push_back(QVariantMap{{"name", to_qstring(kit::middle_truncate(kit::name_line(stack_[i]->name()), 28))},
                                  {"last", i + 1 == stack_.size()}});
    if (out == crumbs_) return;
    crumbs_ = std::move(out);
    emit crumbsChanged();
}

double AnalyzeView::diskFraction() const {
    const auto& disk = scans_.disk();
    if (!disk) return 0;
    // A total below 2 counts as 1 so the division never fails: used 300 of 1000 gives 0.3, and the
    // result is capped at 1.
    const double total = disk->total >= 2 ? static_cast<double>(disk->total) : 1.0;
    return std::min(1.0, static_cast<double>(disk->used) / total);
}

QString AnalyzeView::diskLine() const {
    const auto& disk = scans_.disk();
    if (!disk) return {};
    const std::uint64_t files = stack_.empty() ? 0 : stack_.back()->size();
    // A partly read folder passes that to format_bytes, so its size shows as a lower bound.
    const bool partial = !stack_.empty() && stack_.back()->is_partial();
    // A folder that could not be read at all measured nothing: its size is not known.
    const std::string shown = unread_root() ? std::string(kit::NO_FIGURE) : kit::format_bytes(files, partial);
    return to_qstring("Files " + shown + " \u00B7 Used " + kit::format_bytes(disk->used) + " / " + kit::format_bytes(disk->total));
}

std::optional<std::string> AnalyzeView::unread_root() const {
    if (stack_.empty()) return std::nullopt;
    const auto why = stack_.back()->unread_reason();
    if (!why) return std::nullopt;
    return "Could not read this folder (" + *why + ").";
}

QString AnalyzeView::trashLink() const {
    // Empty unless in select mode with ticks and no move running; three ticks give "Move 3 to
    // Trash".
    if (!select_mode_ || pick_.ticks().empty() || trash_.running()) return {};
    return to_qstring("Move " + std::to_string(pick_.ticks().size()) + " to Trash");
}

QString AnalyzeView::summary() const {
    if (stack_.empty() || !root_listed_) return QStringLiteral("Reading folder\u2026");
    // Said in full where its rows would be (emptyText).
    if (unread_root()) return QStringLiteral("Not measured");
    // A folder that could not all be read holds at least what was counted. One whose things are
    // all too small for a row says how many it holds, not that it holds none.
    const bool small_only = entries_.empty() && root_holds() != 0;
    return to_qstring((small_only ? kit::format_count(root_holds()) + (root_holds() == 1 ? " small item" : " small items")
                                  : kit::format_count(entries_.size()) + " items") +
                      " \u00B7 " + kit::format_bytes(root_size_, stack_.back()->is_partial()));
}

QString AnalyzeView::nothing_shown() const {
    const std::uint64_t held = root_holds();
    // Nothing held at all is empty; otherwise the count says why no row shows.
    if (held == 0) return QStringLiteral("This folder is empty.");
    return to_qstring(held == 1 ? std::string("It holds 1 item, too small to show on its own.")
                                : "It holds " + kit::format_count(held) + " items, each too small to show on its own.");
}

QString AnalyzeView::progressState() const {
    // With no scan running (stopped), nothing measures the rest: the figures stay as they are.
    if (stack_.empty() || root_done_ || !scans_.any_running()) return {};
    const HeldScan* last = scans_.last();
    // "scanning" while the last held scan still lists folders, "measuring" while only sizes are
    // still coming.
    return last && last->scan.is_running() ? QStringLiteral("scanning") : QStringLiteral("measuring");
}

std::string AnalyzeView::scanning_percent() const {
    const HeldScan* last = scans_.last();
    // No held scan reads as 0%.
    return "Scanning " + percent_of(last ? last->scan.progress() : 0.0f) + "%";
}

QString AnalyzeView::scanningText() const { return to_qstring(scanning_percent()); }

double AnalyzeView::scanFraction() const {
    const HeldScan* last = scans_.last();
    return last ? static_cast<double>(last->scan.progress()) : 0.0;
}

QString AnalyzeView::foldersText() const {
    const HeldScan* last = scans_.last();
    return to_qstring(kit::format_count(last ? last->scan.folders_read() : 0) + " folders read");
}

QAbstractItemModel* AnalyzeView::sideRows() const { return side_model_; }
QAbstractItemModel* AnalyzeView::tiles() const { return tile_model_; }

QString AnalyzeView::emptyText() const {
    const HeldScan* last = scans_.last();
    const bool running = last && last->scan.is_running();
    // Not read is not empty: what could not be measured says so, and why.
    if (root_listed_ && entries_.empty())
        if (const auto why = unread_root()) return to_qstring(*why);
    if (viz_ == Viz::Rings) {
        if (!segs_.empty()) return {};
        if (running && !root_done_) return to_qstring(scanning_percent());
        if (root_done_) return nothing_shown();
        return QStringLiteral("Measuring\u2026");
    }
    if (!tile_list_.empty()) return {};
    // In map view any entry with a size means tiles are coming, so no empty text.
    for (const auto& e : entries_)
        if (e->size() != 0) return {};
    if (root_listed_ && root_done_) return nothing_shown();
    if (running) return to_qstring(scanning_percent());
    return QStringLiteral("Measuring\u2026");
}

QString AnalyzeView::centreName() const {
    // The hovered arc's name, else the shown folder's, cut in the middle to 22 characters.
    if (hover_.kind == RingHit::Kind::Segment && hover_.index < segs_.size())
        return to_qstring(kit::middle_truncate(kit::name_line(segs_[hover_.index].name), 22));
    return stack_.empty() ? QString() : to_qstring(kit::middle_truncate(kit::name_line(stack_.back()->name()), 22));
}

QString AnalyzeView::centreSize() const {
    if (hover_.kind == RingHit::Kind::Segment && hover_.index < segs_.size()) {
        const Seg& s = segs_[hover_.index];
        // An arc still measuring gets a trailing ellipsis after its size.
        return to_qstring(kit::format_bytes(s.size, s.node && s.node->is_partial()) + (s.done ? "" : "\u2026"));
    }
    if (stack_.empty()) return {};
    return to_qstring(unread_root() ? std::string(kit::NO_FIGURE) : size_label(*stack_.back()));
}

QString AnalyzeView::centreDetail() const {
    if (hover_.kind == RingHit::Kind::Segment && hover_.index < segs_.size()) {
        const Seg& s = segs_[hover_.index];
        // Growth since an earlier scan is shown instead of the share when the scans know it.
        if (s.node)
            if (const auto g = scans_.growth(*s.node)) return to_qstring(signed_bytes(g->diff) + " " + since_label(g->when));
        // The arc's share of the shown folder to one decimal: 250 MB of a 1 GB folder gives "25.0%
        // of" and the folder's name; a zero size root gives 0.
        const double share = root_size_ == 0 ? 0.0 : static_cast<double>(s.size) * 100.0 / static_cast<double>(root_size_);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", share);
        const std::string root = stack_.empty() ? std::string() : kit::middle_truncate(kit::name_line(stack_.back()->name()), 18);
        return to_qstring(std::string(buf) + "% of " + root);
    }
    const HeldScan* last = scans_.last();
    if (last && last->scan.is_running() && !root_done_) return to_qstring(scanning_percent());
    if (stack_.size() >= 2) return QStringLiteral("Click to go up");
    // Every child, whatever its size: the files too small for a node of their own too.
    return to_qstring(kit::format_count(root_holds()) + " items");
}

double AnalyzeView::centreWidth() const {
    // The centre label spans 1.6 times the hole width, or 128 before the rings have bounds.
    return rings_bounds_ ? 1.6 * static_cast<double>(ring_geometry(*rings_bounds_).hole) : 128.0;
}

QVariantList AnalyzeView::ringLabels() const {
    QVariantList out;
    // Labels appear only once bounds are known and the opening animation has ended.
    if (!rings_bounds_ || opened() < 1.0f) return out;
    for (const RingLabel& l : ring_labels(*rings_bounds_, segs_))
        out.push_back(QVariantMap{{"x", l.x}, {"y", l.y}, {"w", l.width}, {"text", to_qstring(l.text)}, {"index", int(l.index)}});
    return out;
}

int AnalyzeView::hoveredIndex() const {
    // -1 when no arc is hovered.
    return hover_.kind == RingHit::Kind::Segment ? static_cast<int>(hover_.index) : -1;
}

bool AnalyzeView::ringsHand() const {
    // True over an arc, or over the centre when there is a level to go up.
    return hover_.kind == RingHit::Kind::Segment || (hover_.kind == RingHit::Kind::Centre && stack_.size() >= 2);
}

}  // namespace tovel::views::analyze
