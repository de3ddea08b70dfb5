#pragma once
#include <QAbstractItemModel>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/page_view.hpp"
#include "kit/trash_flow.hpp"
#include "kit/trash_pick.hpp"
#include "pages/analyze/rings.hpp"
#include "pages/analyze/rows.hpp"
#include "pages/analyze/scans.hpp"
#include "pages/analyze/treemap.hpp"
#include "tovel/bound.hpp"
#include "tovel/scan.hpp"

namespace tovel::views::kit {
class ListModel;
}

namespace tovel::views::analyze {

enum class Viz { Rings, Map };

// An entry the user picked (selected, or opened the menu on), with what it was when found.
struct Picked {
    scan::NodePtr node;
    std::optional<kit::Identity> found;
};

// The disk analysis page: the breadcrumbs of folders on screen, the selection and the move to
// the Trash. Each redraw reads the folder's children once and derives the rings, the side list,
// the tiles and the summary from that one copy. Rows, tiles and arcs are named by number; the
// entry behind one never travels to QML as text.
class AnalyzeView : public tovel::views::PageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")

    Q_PROPERTY(QVariantList crumbs READ crumbs NOTIFY crumbsChanged)
    Q_PROPERTY(bool diskShown READ diskShown NOTIFY changed)
    Q_PROPERTY(double diskFraction READ diskFraction NOTIFY changed)
    Q_PROPERTY(QString diskLine READ diskLine NOTIFY changed)
    Q_PROPERTY(QString trashLink READ trashLink NOTIFY changed)
    Q_PROPERTY(int viz READ vizIndex NOTIFY changed)
    Q_PROPERTY(bool selectMode READ selectMode NOTIFY changed)
    Q_PROPERTY(bool trashRunning READ trashRunning NOTIFY changed)
    Q_PROPERTY(QVariantMap work READ work NOTIFY workChanged)
    Q_PROPERTY(bool folderBusy READ folderBusy NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString progressState READ progressState NOTIFY changed)
    Q_PROPERTY(QString scanningText READ scanningText NOTIFY changed)
    Q_PROPERTY(double scanFraction READ scanFraction NOTIFY changed)
    Q_PROPERTY(QString foldersText READ foldersText NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* sideRows READ sideRows CONSTANT)
    Q_PROPERTY(QAbstractItemModel* tiles READ tiles CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString centreName READ centreName NOTIFY centreChanged)
    Q_PROPERTY(QString centreSize READ centreSize NOTIFY centreChanged)
    Q_PROPERTY(QString centreDetail READ centreDetail NOTIFY centreChanged)
    Q_PROPERTY(double centreWidth READ centreWidth NOTIFY centreChanged)
    Q_PROPERTY(QVariantList ringLabels READ ringLabels NOTIFY labelsChanged)
    Q_PROPERTY(int hoveredIndex READ hoveredIndex NOTIFY centreChanged)
    Q_PROPERTY(bool ringsHand READ ringsHand NOTIFY centreChanged)
    // The arc and the tile that keys move between (-1 when there is none); drawn with a ring
    // while the rings or the map have the keyboard focus.
    Q_PROPERTY(int ringFocus READ ringFocus NOTIFY focusMoved)
    Q_PROPERTY(int tileFocus READ tileFocus NOTIFY focusMoved)
    // The job that waits for the running scans: their clock and Stop.
    Q_PROPERTY(tovel::views::kit::JobBase* scanJob READ scan_job CONSTANT)

public:
    explicit AnalyzeView(QObject* parent = nullptr);
    ~AnalyzeView() override;

    // ---- folders and scans ----
    void start_overview();
    void open(const scan::NodePtr& node);
    void handle_click(const scan::NodePtr& node);
    void refresh_folder();
    void crumb(std::size_t index);
    void up_level();
    void set_viz(Viz viz);
    void toggle_select_mode();

    // ---- move to the Trash ----
    // The dialog's title and body for the paths; none for an empty list.
    static std::optional<std::pair<std::string, std::string>> confirm_texts(const std::vector<std::filesystem::path>& paths);
    // Asks, then moves the picked entries (each re-checked against what it was when found).
    void confirm_trash(std::vector<Picked> picked);
    void start_trash(std::vector<Picked> picked);
    // Whether an item may go to the Trash: not an insight that counts only part of its folder,
    // nor a Trash, what lies in one or what holds one.
    static bool trashable(const scan::Node& node);
    // What the node is for the Trash: its scan's record, else what it is now.
    Picked pick(const scan::NodePtr& node) const;

    // ---- the rings (their canvas hit-tests) and the map ----
    void set_rings_bounds(const Bounds& b);
    void hover_ring(const RingHit& hit);
    void press_ring(const RingHit& hit);
    void set_treemap_size(float w, float h);
    // Keys on the rings: move the focus (it shows in the centre as a hover does), or act on the
    // focused arc as a click would.
    void step_ring_focus(RingStep step);
    void show_ring_focus();
    void press_ring_focus();

    // The redraw: recomputes what the page shows from the tree, then notifies.
    void redraw();
    // One step while scans run, and their end: records finished scans and redraws.
    void tick();

    // QML.
    Q_INVOKABLE void crumbClicked(int index) { crumb(static_cast<std::size_t>(std::max(index, 0))); }
    Q_INVOKABLE void setViz(int viz) { set_viz(viz == 1 ? Viz::Map : Viz::Rings); }
    Q_INVOKABLE void toggleSelect() { toggle_select_mode(); }
    Q_INVOKABLE void refresh() { refresh_folder(); }
    Q_INVOKABLE void trashSelection();
    Q_INVOKABLE void rowClicked(int number);
    Q_INVOKABLE void tileClicked(int number);
    // Opens the item menu on a row, a tile or the hovered arc: {trashable}, or empty for none.
    // The menu's actions then act on that entry.
    Q_INVOKABLE QVariantMap rowMenu(int number);
    Q_INVOKABLE QVariantMap tileMenu(int number);
    Q_INVOKABLE QVariantMap ringsMenu();
    Q_INVOKABLE void copyMenuPath();
    Q_INVOKABLE void revealMenuItem();
    Q_INVOKABLE void trashMenuItem();
    Q_INVOKABLE void treemapResized(double w, double h) { set_treemap_size(float(w), float(h)); }
    Q_INVOKABLE void upLevel() { up_level(); }
    // Arrow keys on the map: dx, dy of -1, 0 or 1.
    Q_INVOKABLE void moveTileFocus(int dx, int dy);

    QVariantList crumbs() const { return crumbs_; }
    bool diskShown() const { return scans_.disk().has_value(); }
    double diskFraction() const;
    QString diskLine() const;
    QString trashLink() const;
    int vizIndex() const { return viz_ == Viz::Map ? 1 : 0; }
    bool selectMode() const { return select_mode_; }
    bool trashRunning() const { return trash_.running(); }
    QVariantMap work() const { return trash_.work(); }
    bool folderBusy() const { return !root_done_ && scans_.any_running(); }
    QString summary() const;
    QString progressState() const;
    QString scanningText() const;
    double scanFraction() const;
    QString foldersText() const;
    QAbstractItemModel* sideRows() const;
    QAbstractItemModel* tiles() const;
    QString emptyText() const;
    QString centreName() const;
    QString centreSize() const;
    QString centreDetail() const;
    double centreWidth() const;
    QVariantList ringLabels() const;
    bool ringsHand() const;
    int hoveredIndex() const;
    int ringFocus() const { return segs_.empty() ? -1 : static_cast<int>(ring_focus_); }
    int tileFocus() const { return tile_focus_; }

    // For the painted rings and for tests.
    const std::vector<scan::NodePtr>& stack() const { return stack_; }
    const ScanHolder& holder() const { return scans_; }
    const std::vector<HeldScan>& scans() const { return scans_.all(); }
    const std::vector<scan::NodePtr>& insights() const { return insights_; }
    std::set<std::filesystem::path> selection() const;
    const std::vector<Seg>& segs() const { return segs_; }
    const std::vector<scan::NodePtr>& entries() const { return entries_; }
    const std::vector<Tile>& tile_list() const { return tile_list_; }
    const std::vector<TileRect>& tile_rects() const { return tile_rects_; }
    const RingHit& hover() const { return hover_; }
    const std::optional<DiskFigures>& disk() const { return scans_.disk(); }
    std::optional<Growth> growth(const scan::Node& node) const { return scans_.growth(node); }
    Viz viz() const { return viz_; }
    // Scans, "df" or the records of a finished scan are still under way.
    bool working() const { return scan_job_.running() || scans_.busy(); }
    kit::JobBase* scan_job() const { return const_cast<kit::Job<bool>*>(&scan_job_); }
    // Opening fraction of the rings now (1 once the animation is over).
    float opened() const;
    bool selected(const scan::Node& node) const;

signals:
    // Only when the path itself changed: rebuilding the crumbs on every tick of a scan would drop
    // a click whose press and release fall on either side of a tick.
    void crumbsChanged();
    // The hover or anything the centre label shows changed; the painted rings redraw too.
    void centreChanged();
    // Where the first ring's names go changed: a redraw, a new size, the end of the opening.
    void labelsChanged();
    void focusMoved();

protected:
    void first_shown() override;

private:
    // Why the folder on screen could not be read at all (not there, no folder, no access); none
    // when it was.
    std::optional<std::string> unread_root() const;
    // What the folder shown holds, each thing once: its children and its files too small for a
    // row of their own.
    std::uint64_t root_holds() const { return bound::add_sat(root_children_, root_small_); }
    // Where no row shows: that the folder is empty only when it holds nothing.
    QString nothing_shown() const;
    // Has the scan job follow the running scans (restart: a scan was just added).
    void watch_scans(bool restart);
    void reset_picture();
    void drop_selection();
    void confirm_items(std::vector<kit::TrashItem> items);
    void start_items(std::vector<kit::TrashItem> items);
    void trash_done(const kit::TrashReport& report, const scan::NodePtr& folder,
                    const std::vector<scan::NodePtr>& ancestors);
    std::string scanning_percent() const;
    void update_crumbs();
    void build_tiles();
    QVariantMap open_menu(const scan::NodePtr& node);
    void keep_focus();

    std::vector<scan::NodePtr> stack_;
    QVariantList crumbs_;
    ScanHolder scans_{this};
    std::vector<scan::NodePtr> insights_;
    // The selection, each entry recorded as it was picked, and why entries did not move; by path.
    kit::TrashPick pick_{*this, trash_, std::nullopt, [this] { redraw(); }};
    std::optional<Picked> menu_;
    std::pair<float, float> treemap_size_{800, 560};
    std::vector<Seg> segs_;
    std::optional<Bounds> rings_bounds_;
    RingHit hover_;
    scan::NodePtr hovered_;  // the node under the pointer when it came there
    // The focused arc and tile, followed by their nodes while a scan reorders them.
    std::size_t ring_focus_ = 0;
    scan::NodePtr ring_focus_node_;
    int tile_focus_ = -1;
    scan::NodePtr tile_focus_node_;
    std::pair<int, int> focus_shown_{-1, -1};  // what QML was last told
    std::chrono::steady_clock::time_point anim_start_;
    std::pair<float, float> treemap_seen_{0, 0};
    bool select_mode_ = false;
    Viz viz_ = Viz::Rings;

    // Derived at each redraw.
    std::vector<scan::NodePtr> entries_;
    std::uint64_t root_size_ = 0;
    bool root_done_ = false;
    bool root_listed_ = false;
    std::size_t root_children_ = 0;
    std::uint64_t root_small_ = 0;  // its files too small for a row of their own
    std::vector<Tile> tile_list_;
    std::vector<TileRect> tile_rects_;
    std::map<int, scan::NodePtr> row_nodes_;
    kit::ListModel* side_model_ = nullptr;
    kit::ListModel* tile_model_ = nullptr;

    // Last: stopped before the data they report to goes. The trash comes first, so that it is
    // the page's long work while both run: its panel shows then.
    kit::TrashFlow trash_{this};
    kit::Job<bool> scan_job_{this};
};

}  // namespace tovel::views::analyze
