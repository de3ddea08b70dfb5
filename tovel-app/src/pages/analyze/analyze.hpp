#pragma once
#include <QAbstractItemModel>
#include <QString>
#include <QStringList>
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

#include "kit/progress.hpp"
#include "kit/tasks.hpp"
#include "kit/page_view.hpp"
#include "pages/analyze/caches.hpp"
#include "pages/analyze/disk.hpp"
#include "pages/analyze/rings.hpp"
#include "pages/analyze/treemap.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/scan.hpp"

namespace tovel::views::kit {
class ListModel;
}

namespace tovel::views::analyze {

enum class Viz { Rings, Map };

// What the pointer is over in the rings.
struct RingHover {
    enum class Kind { None, Centre, Segment } kind = Kind::None;
    std::size_t index = 0;
    bool operator==(const RingHover&) const = default;
};

// A scan the page keeps, with an identity that no later scan ever gets again.
struct HeldScan {
    scan::Scan scan;
    std::uint64_t id = 0;
};

struct TrashJob {
    views::kit::TaskHandle<ops::TrashOutcome> handle;
    kit::WorkProgress progress;
    scan::NodePtr folder;
    std::vector<scan::NodePtr> ancestors;
};

// One tile of the map: an entry, or the entries after the 14th together.
struct Tile {
    scan::NodePtr node;  // empty for the others tile
    std::uint64_t count = 0;
    std::uint64_t size = 0;
};

inline constexpr std::size_t TILE_ITEMS = 14;
inline constexpr std::size_t SIDE_ROWS = 200;
inline constexpr std::size_t GREW_ROWS = 5;

// The disk analysis page: the breadcrumbs of folders on screen, the scans that measure them, the
// selection and the move to the Trash. Each redraw reads the folder's children once and derives
// the rings, the side list, the tiles and the summary from that one copy.
class AnalyzeView : public PageView {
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
    Q_PROPERTY(QVariantMap work READ work NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool folderBusy READ folderBusy NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString progressState READ progressState NOTIFY changed)
    Q_PROPERTY(QString scanningText READ scanningText NOTIFY changed)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY changed)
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

public:
    explicit AnalyzeView(QObject* parent = nullptr);
    ~AnalyzeView() override;

    // ---- state and scans ----
    void start_overview();
    void open(const scan::NodePtr& node);
    void handle_click(const scan::NodePtr& node);
    void refresh_folder();
    void prune_scans();
    void ensure_ticker();
    bool scan_tick();
    std::optional<Growth> growth(const scan::Node& node) const;
    // Gives a new scan its expected entry count: the cached total, or for "/" the used inodes.
    void with_hint(HeldScan& held);
    HeldScan hold(scan::Scan scan);

    // ---- move to the Trash ----
    // The dialog's title and body for the paths; none for an empty list.
    static std::optional<std::pair<std::string, std::string>> confirm_texts(const std::vector<std::filesystem::path>& paths);
    void confirm_trash(std::vector<std::filesystem::path> paths);
    void start_trash(const std::vector<std::filesystem::path>& paths);
    bool trash_tick();
    // Whether an item may go to the Trash: not an insight that counts only part of its folder.
    static bool trashable(const scan::Node& node);

    // ---- the header and the rings ----
    void crumb(std::size_t index);
    void set_viz(Viz viz);
    void toggle_select_mode();
    void up_level();
    void pointer_at(float x, float y);
    void pointer_left();
    void press_at(float x, float y);
    void set_rings_bounds(const Bounds& b);
    void set_treemap_size(float w, float h);

    // The redraw: recomputes what the page shows from the tree, then notifies.
    void redraw();

    // QML.
    Q_INVOKABLE void firstRender();
    Q_INVOKABLE void crumbClicked(int index) { crumb(static_cast<std::size_t>(std::max(index, 0))); }
    Q_INVOKABLE void setViz(int viz) { set_viz(viz == 1 ? Viz::Map : Viz::Rings); }
    Q_INVOKABLE void toggleSelect() { toggle_select_mode(); }
    Q_INVOKABLE void refresh() { refresh_folder(); }
    Q_INVOKABLE void trashSelection();
    Q_INVOKABLE void rowClicked(int number);
    Q_INVOKABLE void tileClicked(int number);
    // {path, trashable} of the item behind a row, a tile ("tile:" numbers) or the hovered arc.
    Q_INVOKABLE QVariantMap rowMenu(int number) const;
    Q_INVOKABLE QVariantMap tileMenu(int number) const;
    Q_INVOKABLE QVariantMap ringsMenu() const;
    Q_INVOKABLE void copyPath(const QString& path);
    Q_INVOKABLE void reveal(const QString& path);
    Q_INVOKABLE void askTrash(const QString& path);
    Q_INVOKABLE void acceptTrash();
    Q_INVOKABLE void ringsPointer(double x, double y) { pointer_at(float(x), float(y)); }
    Q_INVOKABLE void ringsLeft() { pointer_left(); }
    Q_INVOKABLE void ringsPress(double x, double y) { press_at(float(x), float(y)); }
    Q_INVOKABLE void treemapResized(double w, double h) { set_treemap_size(float(w), float(h)); }

    QVariantList crumbs() const { return crumbs_; }
    bool diskShown() const { return disk_.has_value(); }
    double diskFraction() const;
    QString diskLine() const;
    QString trashLink() const;
    int vizIndex() const { return viz_ == Viz::Map ? 1 : 0; }
    bool selectMode() const { return select_mode_; }
    bool trashRunning() const { return trash_.has_value(); }
    QVariantMap work() const;
    QString statusText() const { return status_ ? QString::fromStdString(*status_) : QString(); }
    bool folderBusy() const { return !root_done_; }
    QString summary() const;
    QString progressState() const;
    QString scanningText() const;
    QString elapsedText() const;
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

    // For the painted rings and for tests.
    const std::vector<scan::NodePtr>& stack() const { return stack_; }
    const std::vector<HeldScan>& scans() const { return scans_; }
    const std::vector<scan::NodePtr>& insights() const { return insights_; }
    const std::set<std::filesystem::path>& selection() const { return selection_; }
    const std::vector<Seg>& segs() const { return segs_; }
    const std::vector<scan::NodePtr>& entries() const { return entries_; }
    const std::vector<Tile>& tile_list() const { return tile_list_; }
    const std::vector<TileRect>& tile_rects() const { return tile_rects_; }
    const std::optional<Bounds>& rings_bounds() const { return rings_bounds_; }
    const RingHover& hover() const { return hover_; }
    const std::optional<std::filesystem::path>& hovered() const { return hovered_; }
    const std::optional<std::string>& status() const { return status_; }
    const std::optional<DiskFigures>& disk() const { return disk_; }
    const std::set<std::uint64_t>& recorded() const { return recorded_; }
    Viz viz() const { return viz_; }
    bool ticking() const { return ticker_; }
    bool trash_running() const { return trash_.has_value(); }
    bool waiting_for_df() const { return disk_task_.has_value() || hint_task_.has_value(); }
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
    // Asks the page to show the confirmation dialog; acceptTrash() is its confirm.
    void confirmRequested(const QString& title, const QString& body);

private:
    void reset_picture();
    void start_disk_info();
    void poll_df_tasks();
    const HeldScan* last_scan() const { return scans_.empty() ? nullptr : &scans_.back(); }
    bool any_running() const;
    bool is_shadow_root(const scan::Node& node) const;
    std::string scanning_percent() const;
    void build_side_rows();
    void update_crumbs();
    void build_tiles();
    QVariantMap menu_for(const scan::NodePtr& node) const;

    // Resources first.
    std::vector<scan::NodePtr> stack_;
    QVariantList crumbs_;
    std::vector<HeldScan> scans_;
    std::vector<scan::NodePtr> insights_;
    std::set<std::filesystem::path> selection_;
    std::optional<std::string> status_;
    std::optional<TrashJob> trash_;
    std::optional<views::kit::TaskHandle<std::optional<DiskFigures>>> disk_task_;
    std::optional<views::kit::TaskHandle<std::optional<std::uint64_t>>> hint_task_;
    std::uint64_t hint_for_ = 0;  // the scan the inode count is for
    std::pair<float, float> treemap_size_{800, 560};
    std::vector<Seg> segs_;
    std::optional<Bounds> rings_bounds_;
    std::optional<std::filesystem::path> hovered_;
    std::set<std::uint64_t> recorded_;
    SizeMap old_sizes_;
    std::optional<DiskFigures> disk_;
    RingHover hover_;
    std::chrono::steady_clock::time_point scan_start_;
    std::chrono::steady_clock::time_point anim_start_;
    std::pair<float, float> treemap_seen_{0, 0};
    bool select_mode_ = false;
    bool started_ = false;
    bool ticker_ = false;
    Viz viz_ = Viz::Rings;
    std::uint64_t next_scan_id_ = 1;
    std::uint64_t overview_id_ = 0;
    std::vector<std::filesystem::path> pending_trash_;

    // Derived at each redraw.
    std::vector<scan::NodePtr> entries_;
    std::uint64_t root_size_ = 0;
    bool root_done_ = false;
    bool root_listed_ = false;
    std::size_t root_children_ = 0;
    std::vector<Tile> tile_list_;
    std::vector<TileRect> tile_rects_;
    std::map<int, scan::NodePtr> row_nodes_;
    kit::ListModel* side_model_ = nullptr;
    kit::ListModel* tile_model_ = nullptr;
};

}  // namespace tovel::views::analyze
