#pragma once
#include <QObject>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "kit/job.hpp"
#include "kit/trash_flow.hpp"
#include "pages/analyze/caches.hpp"
#include "pages/analyze/disk.hpp"
#include "tovel/scan.hpp"

namespace tovel::views::analyze {

// A scan the page keeps, with an identity that no later scan ever gets again.
struct HeldScan {
    scan::Scan scan;
    std::uint64_t id = 0;
};

// What each node of a finished scan was when it was found, by node.
using FoundRecords = std::map<scan::NodePtr, kit::Identity>;

// The scans behind the folders on screen and what they leave behind: the expected entry count
// of a new scan, the disk figures, the caches of totals and folder sizes written once per
// finished scan, and what each entry of a finished scan was when it was found.
class ScanHolder : public QObject {
    Q_OBJECT

public:
    explicit ScanHolder(QObject* parent = nullptr);

    // Takes a started scan, giving it its expected entry count: the cached total, or for "/" the
    // used inodes (asked of "df" on a worker).
    HeldScan& hold(scan::Scan scan);
    // Drops every scan but the overview it starts, which becomes the one the caches treat as home.
    HeldScan& hold_overview(scan::Scan scan);
    // Keeps the scans whose root is on the stack.
    void keep_only(const std::vector<scan::NodePtr>& stack);

    const std::vector<HeldScan>& all() const { return scans_; }
    const HeldScan* last() const { return scans_.empty() ? nullptr : &scans_.back(); }
    bool any_running() const;
    // Whether any of the engines still measures, asked on a worker.
    using Engines = std::vector<std::shared_ptr<scan::Engine>>;
    Engines running_engines() const;
    static bool measuring(const Engines& engines);
    // The user's Stop: every running scan ends where it is; such a scan is never recorded.
    void stop_running();
    // A scan, "df" or the record of what was found is still under way.
    bool busy() const;

    // Records each scan that finished since the last call, once: totals, folder sizes and what
    // its entries are.
    void record_finished();
    const std::set<std::uint64_t>& recorded() const { return recorded_; }
    // What the node was when its scan finished; none before that.
    std::optional<kit::Identity> found(const scan::NodePtr& node) const;

    std::optional<Growth> growth(const scan::Node& node) const;

    // Reads the disk figures again ("df" on a worker).
    void read_disk();
    const std::optional<DiskFigures>& disk() const { return disk_; }

signals:
    // The disk figures or a hint arrived.
    void changed();

private:
    bool is_shadow_root(const scan::Node& node) const;
    void with_hint(HeldScan& held);
    void start_records();

    std::vector<HeldScan> scans_;
    std::set<std::uint64_t> recorded_;
    std::map<std::uint64_t, FoundRecords> found_;        // by scan id
    std::map<std::uint64_t, scan::NodePtr> to_identify_;  // finished scans whose records are read
    SizeMap old_sizes_;
    std::optional<DiskFigures> disk_;
    std::uint64_t next_id_ = 1;
    std::uint64_t overview_id_ = 0;
    std::uint64_t hint_for_ = 0;

    // Jobs last: they stop before the data their results land in goes.
    kit::Job<std::optional<DiskFigures>> disk_job_{this};
    kit::Job<std::optional<std::uint64_t>> hint_job_{this};
    kit::Job<std::map<std::uint64_t, FoundRecords>> records_job_{this};
};

}  // namespace tovel::views::analyze
