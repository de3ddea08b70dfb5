#include "pages/analyze/analyze.hpp"

#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kit/actions.hpp"
#include "kit/list_model.hpp"
#include "kit/paint.hpp"
#include "kit/poll_loop.hpp"
#include "kit/widgets.hpp"
#include "tovel/files.hpp"
#include "tovel/time.hpp"

namespace tovel::views::analyze {
namespace fs = std::filesystem;
namespace {

QString qpath(const fs::path& p) { return to_qstring(files::display_path(p)); }

constexpr std::string_view PARTIAL_INSIGHT = "Old Downloads (90d+)";

long seconds_since(std::chrono::steady_clock::time_point t) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - t).count());
}

std::string percent_of(float progress) { return std::to_string(static_cast<int>(std::floor(progress * 100))); }

QString icon_for(const scan::Node& node) {
    const std::string& name = node.name();
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".app") == 0) return "app-window";
    return node.is_dir() ? "folder" : "file";
}

}  // namespace

AnalyzeView::AnalyzeView(QObject* parent)
    : PageView(parent),
      old_sizes_(load_folder_sizes()),
      scan_start_(std::chrono::steady_clock::now()),
      anim_start_(scan_start_),
      side_model_(new kit::ListModel({"key", "kind", "number", "text", "name", "size", "measuring", "badge", "up",
                                      "icon", "insight", "dot", "selected"},
                                     "key", this)),
      tile_model_(new kit::ListModel({"key", "number", "x", "y", "w", "h", "small", "room", "name", "size", "icon",
                                      "done", "selected", "item"},
                                     "key", this)) {}

AnalyzeView::~AnalyzeView() = default;

// ---- scans ----

HeldScan AnalyzeView::hold(scan::Scan scan) {
    HeldScan held{std::move(scan), next_scan_id_++};
    with_hint(held);
    return held;
}

void AnalyzeView::with_hint(HeldScan& held) {
    const fs::path& root = held.scan.root->path();
    if (const auto total = cached_total(load_scan_totals(), root)) {
        held.scan.expect_entries(*total);
        return;
    }
    if (root != fs::path("/")) return;
    // "df" may take a moment: it answers on a worker and the tick hands the count on.
    hint_for_ = held.id;
    hint_task_ = views::kit::spawn_task([home = kit::home_or_root()]() -> views::kit::TaskResult<std::optional<std::uint64_t>> {
        return used_inodes(home);
    });
}

void AnalyzeView::start_disk_info() {
    disk_task_ = views::kit::spawn_task([]() -> views::kit::TaskResult<std::optional<DiskFigures>> { return disk_info(); });
}

void AnalyzeView::poll_df_tasks() {
    if (disk_task_) {
        auto poll = disk_task_->poll();
        if (auto* figures = poll.ready()) disk_ = *figures;
        if (!poll.pending()) disk_task_.reset();
    }
    if (hint_task_) {
        auto poll = hint_task_->poll();
        if (auto* count = poll.ready(); count && *count) {
            for (auto& held : scans_)
                if (held.id == hint_for_) held.scan.expect_entries(**count);
        }
        if (!poll.pending()) hint_task_.reset();
    }
}

void AnalyzeView::reset_picture() {
    anim_start_ = std::chrono::steady_clock::now();
    hover_ = {};
    hovered_.reset();
}

void AnalyzeView::firstRender() {
    if (!started_) {
        started_ = true;
        start_overview();
        if (const char* folder = std::getenv("TOVEL_GUI_ANALYZE")) {
            HeldScan held = hold(scan::Scan::folder(fs::path(folder)));
            stack_.push_back(held.scan.root);
            scans_.push_back(std::move(held));
        }
    }
    redraw();
}

void AnalyzeView::start_overview() {
    const std::string home = kit::home_or_root();
    HeldScan held = hold(scan::Scan::overview(home));
    overview_id_ = held.id;
    stack_ = {held.scan.root};
    insights_ = held.scan.insights;
    scans_.clear();
    scans_.push_back(std::move(held));
    scan_start_ = std::chrono::steady_clock::now();
    selection_.clear();
    start_disk_info();
    reset_picture();
    ensure_ticker();
    redraw();
}

void AnalyzeView::open(const scan::NodePtr& node) {
    if (!node || !node->is_dir()) return;
    selection_.clear();
    reset_picture();
    if (!node->expanded()) {
        HeldScan held = hold(scan::Scan::folder(node->path()));
        stack_.push_back(held.scan.root);
        scans_.push_back(std::move(held));
        scan_start_ = std::chrono::steady_clock::now();
    } else {
        stack_.push_back(node);
    }
    ensure_ticker();
    redraw();
}

void AnalyzeView::handle_click(const scan::NodePtr& node) {
    if (!node) return;
    if (!select_mode_) {
        open(node);
        return;
    }
    if (!trashable(*node)) return;
    if (!selection_.erase(node->path())) selection_.insert(node->path());
    redraw();
}

void AnalyzeView::refresh_folder() {
    start_disk_info();
    if (stack_.size() < 2) {
        start_overview();
        return;
    }
    const fs::path path = stack_.back()->path();
    reset_picture();
    stack_.pop_back();
    prune_scans();
    HeldScan held = hold(scan::Scan::folder(path));
    stack_.push_back(held.scan.root);
    scans_.push_back(std::move(held));
    scan_start_ = std::chrono::steady_clock::now();
    ensure_ticker();
    redraw();
}

void AnalyzeView::prune_scans() {
    std::erase_if(scans_, [&](const HeldScan& held) {
        return std::find(stack_.begin(), stack_.end(), held.scan.root) == stack_.end();
    });
}

bool AnalyzeView::any_running() const {
    return std::any_of(scans_.begin(), scans_.end(), [](const HeldScan& h) { return h.scan.is_running(); });
}

void AnalyzeView::ensure_ticker() {
    if (ticker_) return;
    ticker_ = true;
    kit::poll_loop(this, [](AnalyzeView& v) { return v.scan_tick(); });
}

bool AnalyzeView::is_shadow_root(const scan::Node& node) const {
    // The overview's "Home" leaves the Library out, so a folder scan of the whole home folder (or
    // of the whole disk) must not stand in for it in the sizes cache.
    const fs::path& path = node.path();
    if (path != fs::path("/") && path != fs::path(kit::home_or_root())) return false;
    for (const HeldScan& held : scans_)
        if (held.scan.root.get() == &node) return held.id != overview_id_;
    return false;
}

bool AnalyzeView::scan_tick() {
    poll_df_tasks();
    redraw();
    const std::uint64_t now = time::now_secs();
    for (const HeldScan& held : scans_) {
        if (held.scan.is_running()) continue;
        if (!recorded_.insert(held.id).second) continue;
        const scan::Node& root = *held.scan.root;
        if (const std::uint64_t seen = held.scan.entries_seen(); seen > 0) save_scan_total(root.path(), seen);
        save_folder_sizes(root, now, is_shadow_root(root));
    }
    if (any_running() || waiting_for_df()) return true;
    ticker_ = false;
    return false;
}

std::optional<Growth> AnalyzeView::growth(const scan::Node& node) const {
    if (is_shadow_root(node)) return std::nullopt;
    return growth_of(old_sizes_, node.path(), node.size(), node.is_done());
}

// ---- move to the Trash ----

bool AnalyzeView::trashable(const scan::Node& node) {
    // That insight counts only the old entries of the Downloads folder, yet stands for all of it.
    return !(node.is_insight() && node.name() == PARTIAL_INSIGHT);
}

std::optional<std::pair<std::string, std::string>> AnalyzeView::confirm_texts(const std::vector<fs::path>& paths) {
    if (paths.empty()) return std::nullopt;
    std::string joined;
    for (std::size_t i = 0; i < paths.size(); ++i) joined += (i ? ", " : "") + files::display_path(paths[i]);
    std::string title =
        "Move " + std::to_string(paths.size()) + " item" + (paths.size() == 1 ? "" : "s") + " to the Trash?";
    return std::pair{std::move(title), views::kit::middle_truncate(joined, 300)};
}

void AnalyzeView::confirm_trash(std::vector<fs::path> paths) {
    const auto texts = confirm_texts(paths);
    if (!texts) return;
    pending_trash_ = std::move(paths);
    emit confirmRequested(to_qstring(texts->first), to_qstring(texts->second));
}

void AnalyzeView::acceptTrash() { start_trash(std::exchange(pending_trash_, {})); }

void AnalyzeView::start_trash(const std::vector<fs::path>& paths) {
    if (trash_ || stack_.empty() || paths.empty()) return;
    scan::NodePtr folder = stack_.back();
    std::vector<scan::NodePtr> ancestors(stack_.begin(), stack_.end() - 1);
    const auto children = folder->children();
    kit::TrashItems items;
    for (const fs::path& path : paths) {
        std::uint64_t size = 0;
        auto same = [&](const scan::NodePtr& n) { return n->path() == path; };
        if (auto it = std::find_if(children.begin(), children.end(), same); it != children.end())
            size = (*it)->size();
        else if (auto in = std::find_if(insights_.begin(), insights_.end(), same); in != insights_.end())
            size = (*in)->size();
        items.emplace_back(path.string(), size);
    }
    status_.reset();
    auto move = kit::start_trash_move(std::move(items));
    trash_.emplace(TrashJob{std::move(move.task), move.progress, std::move(folder), std::move(ancestors)});
    kit::poll_loop(this, [](AnalyzeView& v) { return v.trash_tick(); });
    redraw();
}

bool AnalyzeView::trash_tick() {
    if (!trash_) return false;
    auto poll = trash_->handle.poll();
    if (poll.pending()) {
        redraw();
        return true;
    }
    if (auto* outcome = poll.ready()) {
        for (const fs::path& path : outcome->trashed) {
            if (const auto size = trash_->folder->remove_child(path))
                for (const auto& above : trash_->ancestors) above->subtract(*size);
            selection_.erase(path);
        }
        if (outcome->failed.empty())
            status_ = "Moved " + std::to_string(outcome->trashed.size()) + " item(s) to the Trash.";
        else
            status_ = "Moved " + std::to_string(outcome->trashed.size()) + "; could not move " +
                      std::to_string(outcome->failed.size()) + ": " + outcome->failed.front().second;
        trash_.reset();
        start_disk_info();
        ensure_ticker();
    } else if (const std::string* message = poll.failed()) {
        status_ = *message;
        trash_.reset();
    }
    redraw();
    return false;
}

void AnalyzeView::trashSelection() {
    if (!select_mode_ || selection_.empty() || trash_) return;
    confirm_trash(std::vector<fs::path>(selection_.begin(), selection_.end()));
}

void AnalyzeView::askTrash(const QString& path) {
    if (path.isEmpty()) return;
    confirm_trash({fs::path(path.toStdString())});
}

void AnalyzeView::copyPath(const QString& path) {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(path);
}

void AnalyzeView::reveal(const QString& path) { kit::reveal_in_finder(path.toStdString()); }

// ---- header, rings and clicks ----

void AnalyzeView::crumb(std::size_t index) {
    if (index >= stack_.size()) return;
    stack_.resize(index + 1);
    selection_.clear();
    reset_picture();
    prune_scans();
    redraw();
}

void AnalyzeView::set_viz(Viz viz) {
    if (viz == viz_) return;
    viz_ = viz;
    reset_picture();
    redraw();
}

void AnalyzeView::toggle_select_mode() {
    if (select_mode_) selection_.clear();
    select_mode_ = !select_mode_;
    redraw();
}

void AnalyzeView::up_level() {
    if (stack_.size() < 2) return;
    stack_.pop_back();
    selection_.clear();
    reset_picture();
    prune_scans();
    redraw();
}

void AnalyzeView::pointer_at(float x, float y) {
    if (!rings_bounds_) return;
    const RingHit hit = hit_test(ring_geometry(*rings_bounds_), segs_, x, y);
    RingHover next;
    std::optional<fs::path> path;
    if (hit.kind == RingHit::Kind::Centre) {
        next.kind = RingHover::Kind::Centre;
    } else if (hit.kind == RingHit::Kind::Segment) {
        next = {RingHover::Kind::Segment, hit.index};
        if (segs_[hit.index].node) path = segs_[hit.index].node->path();
    }
    if (next == hover_) return;
    hover_ = next;
    hovered_ = std::move(path);
    emit centreChanged();
}

void AnalyzeView::pointer_left() {
    if (hover_.kind == RingHover::Kind::None) return;
    hover_ = {};
    hovered_.reset();
    emit centreChanged();
}

void AnalyzeView::press_at(float x, float y) {
    if (!rings_bounds_) return;
    const RingHit hit = hit_test(ring_geometry(*rings_bounds_), segs_, x, y);
    if (hit.kind == RingHit::Kind::Centre) {
        up_level();
        return;
    }
    if (hit.kind != RingHit::Kind::Segment) return;
    const scan::NodePtr node = segs_[hit.index].node;
    if (!node) return;
    if (select_mode_) {
        handle_click(node);
        return;
    }
    for (const scan::NodePtr& step : click_chain(segs_, hit.index)) {
        if (!step->is_dir()) break;
        open(step);
    }
}

void AnalyzeView::set_rings_bounds(const Bounds& b) {
    if (rings_bounds_ == b) return;
    rings_bounds_ = b;
    emit centreChanged();
    emit labelsChanged();
}

void AnalyzeView::set_treemap_size(float w, float h) {
    treemap_size_ = {w, h};
    if (std::abs(w - treemap_seen_.first) > 1 || std::abs(h - treemap_seen_.second) > 1)
        QTimer::singleShot(0, this, [this] { redraw(); });
}

void AnalyzeView::rowClicked(int number) {
    const auto it = row_nodes_.find(number);
    if (it != row_nodes_.end()) handle_click(it->second);
}

void AnalyzeView::tileClicked(int number) {
    if (number < 0 || static_cast<std::size_t>(number) >= tile_list_.size()) return;
    if (const scan::NodePtr node = tile_list_[static_cast<std::size_t>(number)].node) handle_click(node);
}

QVariantMap AnalyzeView::menu_for(const scan::NodePtr& node) const {
    if (!node) return {};
    return {{"path", qpath(node->path())}, {"trashable", trashable(*node)}};
}

QVariantMap AnalyzeView::rowMenu(int number) const {
    const auto it = row_nodes_.find(number);
    return it == row_nodes_.end() ? QVariantMap() : menu_for(it->second);
}

QVariantMap AnalyzeView::tileMenu(int number) const {
    if (number < 0 || static_cast<std::size_t>(number) >= tile_list_.size()) return {};
    return menu_for(tile_list_[static_cast<std::size_t>(number)].node);
}

QVariantMap AnalyzeView::ringsMenu() const {
    if (!hovered_) return {};
    if (hover_.kind == RingHover::Kind::Segment && hover_.index < segs_.size())
        if (const auto& node = segs_[hover_.index].node) return menu_for(node);
    return {{"path", qpath(*hovered_)}, {"trashable", true}};
}

float AnalyzeView::opened() const {
    const auto t = std::chrono::duration<float>(std::chrono::steady_clock::now() - anim_start_).count();
    return opening(t);
}

bool AnalyzeView::selected(const scan::Node& node) const {
    return !selection_.empty() && selection_.contains(node.path());
}

// ---- the redraw ----

void AnalyzeView::redraw() {
    if (any_running()) ensure_ticker();
    std::vector<scan::NodePtr> children;
    if (stack_.empty()) {
        root_size_ = 0;
        root_done_ = false;
        root_listed_ = false;
    } else {
        const scan::Node& root = *stack_.back();
        root_size_ = root.size();
        root_done_ = root.is_done();
        root_listed_ = root.is_listed();
        children = root.children();
    }
    root_children_ = children.size();
    entries_.clear();
    for (const auto& child : children)
        if (child->size() != 0 || !child->is_done()) entries_.push_back(child);
    if (viz_ == Viz::Rings) {
        segs_.clear();
        sunburst::lay_children(root_size_, children, 0, false, segs_, 0.0f, TAU, 0.0f);
        if (hover_.kind == RingHover::Kind::Segment && hover_.index >= segs_.size()) hover_ = {};
    } else {
        build_tiles();
    }
    build_side_rows();
    update_crumbs();
    notify();
    emit centreChanged();
    emit labelsChanged();
}

void AnalyzeView::build_side_rows() {
    row_nodes_.clear();
    QList<QVariantMap> rows;
    auto heading = [&](const char* key, const std::string& text, bool grew) {
        rows.push_back({{"key", key}, {"kind", "heading"}, {"number", -1}, {"text", to_qstring(text)}, {"up", grew}});
    };
    auto row = [&](int number, const scan::NodePtr& node) {
        row_nodes_[number] = node;
        QColor dot(Qt::transparent);
        if (viz_ == Viz::Rings)
            for (const Seg& s : segs_)
                if (s.depth == 0 && s.node && s.node->path() == node->path()) {
                    dot = ui::to_qcolor(sunburst::color(s, false, false));
                    break;
                }
        const auto g = growth(*node);
        rows.push_back({{"key", "an-row:" + QString::number(number)},
                        {"kind", "row"},
                        {"number", number},
                        {"name", to_qstring(views::kit::middle_truncate(node->name(), 24))},
                        {"size", to_qstring(size_label(*node))},
                        {"measuring", !node->is_done()},
                        {"badge", g ? to_qstring("\u00B7 " + signed_bytes(g->diff)) : QString()},
                        {"up", g && g->diff > 0},
                        {"icon", icon_for(*node)},
                        {"insight", node->is_insight()},
                        {"dot", dot},
                        {"selected", selected(*node)}});
    };

    struct Grew {
        scan::NodePtr node;
        Growth growth;
    };
    std::vector<Grew> grew;
    for (const auto& e : entries_)
        if (const auto g = growth(*e); g && g->diff > 0) grew.push_back({e, *g});
    std::stable_sort(grew.begin(), grew.end(), [](const Grew& a, const Grew& b) { return a.growth.diff > b.growth.diff; });
    if (!grew.empty()) {
        heading("head:grew", "Grew " + since_label(grew.front().growth.when), true);
        for (std::size_t i = 0; i < grew.size() && i < GREW_ROWS; ++i) row(2000 + static_cast<int>(i), grew[i].node);
        heading("head:all", "Everything", false);
    }
    for (std::size_t i = 0; i < entries_.size() && i < SIDE_ROWS; ++i) row(static_cast<int>(i), entries_[i]);
    if (stack_.size() == 1) {
        std::vector<scan::NodePtr> shown;
        for (const auto& n : insights_)
            if (n->size() != 0 || !n->is_done()) shown.push_back(n);
        if (!shown.empty()) {
            heading("head:insights", "Insights", false);
            for (std::size_t i = 0; i < shown.size(); ++i) row(1000 + static_cast<int>(i), shown[i]);
        }
    }
    side_model_->set_rows(rows);
}

void AnalyzeView::build_tiles() {
    const auto [w, h] = treemap_size_;
    if (std::abs(w - treemap_seen_.first) > 1 || std::abs(h - treemap_seen_.second) > 1) treemap_seen_ = {w, h};
    tile_list_.clear();
    std::vector<std::pair<scan::NodePtr, std::uint64_t>> sized;
    for (const auto& e : entries_)
        if (const std::uint64_t s = e->size(); s != 0) sized.emplace_back(e, s);
    std::uint64_t others = 0;
    for (std::size_t i = 0; i < sized.size(); ++i) {
        if (i < TILE_ITEMS)
            tile_list_.push_back({sized[i].first, 0, sized[i].second});
        else
            others += sized[i].second;
    }
    if (sized.size() > TILE_ITEMS && others != 0) tile_list_.push_back({nullptr, sized.size() - TILE_ITEMS, others});
    std::vector<double> values;
    for (const Tile& t : tile_list_) values.push_back(static_cast<double>(t.size));
    tile_rects_ = squarify(values, w, h);

    QList<QVariantMap> rows;
    for (std::size_t i = 0; i < tile_list_.size(); ++i) {
        const TileLook look = tile_look(tile_rects_[i]);
        if (!look.drawn) continue;
        const Tile& t = tile_list_[i];
        QVariantMap m{{"key", "tile:" + QString::number(i)}, {"number", int(i)}, {"x", look.x}, {"y", look.y},
                      {"w", look.w}, {"h", look.h}, {"small", look.small}, {"room", look.room}, {"item", bool(t.node)}};
        if (t.node) {
            m.insert("name", to_qstring(t.node->name()));
            m.insert("size", to_qstring(size_label(*t.node)));
            m.insert("icon", icon_for(*t.node));
            m.insert("done", t.node->is_done());
            m.insert("selected", selected(*t.node));
        } else {
            m.insert("name", to_qstring(std::to_string(t.count) + " items"));
            m.insert("size", to_qstring(views::kit::format_bytes(t.size)));
            m.insert("icon", "folders");
            m.insert("done", true);
            m.insert("selected", false);
        }
        rows.push_back(m);
    }
    tile_model_->set_rows(rows);
}

// ---- what QML reads ----

void AnalyzeView::update_crumbs() {
    QVariantList out;
    for (std::size_t i = 0; i < stack_.size(); ++i)
        out.push_back(QVariantMap{{"name", to_qstring(views::kit::middle_truncate(stack_[i]->name(), 28))},
                                  {"last", i + 1 == stack_.size()}});
    if (out == crumbs_) return;
    crumbs_ = std::move(out);
    emit crumbsChanged();
}

double AnalyzeView::diskFraction() const {
    if (!disk_) return 0;
    const double total = disk_->total >= 2 ? static_cast<double>(disk_->total) : 1.0;
    return std::min(1.0, static_cast<double>(disk_->used) / total);
}

QString AnalyzeView::diskLine() const {
    if (!disk_) return {};
    const std::uint64_t files = stack_.empty() ? 0 : stack_.back()->size();
    return to_qstring("Files " + views::kit::format_bytes(files) + " \u00B7 Used " + views::kit::format_bytes(disk_->used) + " / " +
             views::kit::format_bytes(disk_->total));
}

QString AnalyzeView::trashLink() const {
    if (!select_mode_ || selection_.empty() || trash_) return {};
    return to_qstring("Move " + std::to_string(selection_.size()) + " to Trash");
}

QVariantMap AnalyzeView::work() const { return trash_ ? kit::snapshot_map(trash_->progress.snapshot()) : QVariantMap(); }

QString AnalyzeView::summary() const {
    if (stack_.empty() || !root_listed_) return QStringLiteral("Reading folder\u2026");
    return to_qstring(views::kit::format_count(entries_.size()) + " items \u00B7 " + views::kit::format_bytes(root_size_));
}

QString AnalyzeView::progressState() const {
    if (stack_.empty() || root_done_) return {};
    const HeldScan* last = last_scan();
    return last && last->scan.is_running() ? QStringLiteral("scanning") : QStringLiteral("measuring");
}

std::string AnalyzeView::scanning_percent() const {
    const HeldScan* last = last_scan();
    return "Scanning " + percent_of(last ? last->scan.progress() : 0.0f) + "%";
}

QString AnalyzeView::scanningText() const { return to_qstring(scanning_percent()); }
QString AnalyzeView::elapsedText() const { return to_qstring(std::to_string(seconds_since(scan_start_)) + "s"); }

double AnalyzeView::scanFraction() const {
    const HeldScan* last = last_scan();
    return last ? static_cast<double>(last->scan.progress()) : 0.0;
}

QString AnalyzeView::foldersText() const {
    const HeldScan* last = last_scan();
    return to_qstring(views::kit::format_count(last ? last->scan.folders_read() : 0) + " folders read");
}

QAbstractItemModel* AnalyzeView::sideRows() const { return side_model_; }
QAbstractItemModel* AnalyzeView::tiles() const { return tile_model_; }

QString AnalyzeView::emptyText() const {
    const HeldScan* last = last_scan();
    const bool running = last && last->scan.is_running();
    if (viz_ == Viz::Rings) {
        if (!segs_.empty()) return {};
        if (running && !root_done_) return to_qstring(scanning_percent());
        if (root_done_) return QStringLiteral("This folder is empty.");
        return QStringLiteral("Measuring\u2026");
    }
    if (!tile_list_.empty()) return {};
    for (const auto& e : entries_)
        if (e->size() != 0) return {};
    if (root_listed_ && root_done_) return QStringLiteral("This folder is empty.");
    if (running) return to_qstring(scanning_percent());
    return QStringLiteral("Measuring\u2026");
}

QString AnalyzeView::centreName() const {
    if (hover_.kind == RingHover::Kind::Segment && hover_.index < segs_.size())
        return to_qstring(views::kit::middle_truncate(segs_[hover_.index].name, 22));
    return stack_.empty() ? QString() : to_qstring(views::kit::middle_truncate(stack_.back()->name(), 22));
}

QString AnalyzeView::centreSize() const {
    if (hover_.kind == RingHover::Kind::Segment && hover_.index < segs_.size()) {
        const Seg& s = segs_[hover_.index];
        return to_qstring(views::kit::format_bytes(s.size) + (s.done ? "" : "\u2026"));
    }
    return stack_.empty() ? QString() : to_qstring(size_label(*stack_.back()));
}

QString AnalyzeView::centreDetail() const {
    if (hover_.kind == RingHover::Kind::Segment && hover_.index < segs_.size()) {
        const Seg& s = segs_[hover_.index];
        if (s.node)
            if (const auto g = growth(*s.node)) return to_qstring(signed_bytes(g->diff) + " " + since_label(g->when));
        const double share = root_size_ == 0 ? 0.0 : static_cast<double>(s.size) * 100.0 / static_cast<double>(root_size_);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", share);
        const std::string root = stack_.empty() ? std::string() : views::kit::middle_truncate(stack_.back()->name(), 18);
        return to_qstring(std::string(buf) + "% of " + root);
    }
    const HeldScan* last = last_scan();
    if (last && last->scan.is_running() && !root_done_) return to_qstring(scanning_percent());
    if (stack_.size() >= 2) return QStringLiteral("Click to go up");
    return to_qstring(std::to_string(root_children_) + " items");
}

double AnalyzeView::centreWidth() const {
    return rings_bounds_ ? 1.6 * static_cast<double>(ring_geometry(*rings_bounds_).hole) : 128.0;
}

QVariantList AnalyzeView::ringLabels() const {
    QVariantList out;
    if (!rings_bounds_ || opened() < 1.0f) return out;
    for (const RingLabel& l : ring_labels(*rings_bounds_, segs_))
        out.push_back(QVariantMap{{"x", l.x}, {"y", l.y}, {"w", l.width}, {"text", to_qstring(l.text)}, {"index", int(l.index)}});
    return out;
}

int AnalyzeView::hoveredIndex() const {
    return hover_.kind == RingHover::Kind::Segment ? static_cast<int>(hover_.index) : -1;
}

bool AnalyzeView::ringsHand() const {
    return hover_.kind == RingHover::Kind::Segment || (hover_.kind == RingHover::Kind::Centre && stack_.size() >= 2);
}

}  // namespace tovel::views::analyze
