/*
 * Keeps the page's scans, each under a fresh id from next_id_, and keys all per-scan state
 * (recorded_, to_identify_, found_) by that id. hold and hold_overview take a scan and start its
 * entry-count hint. record_finished, called as scans end, writes the caches once per scan and
 * queues it, and start_records then reads identities on a worker into found_. keep_only and
 * hold_overview drop scans together with their queued and found records; recorded_ is never
 * pruned. Three jobs report back through callbacks on this object, and the disk and hint results
 * emit changed().
 */
#include "pages/analyze/scans.hpp"

#include <algorithm>

#include "kit/actions.hpp"
#include "tovel/time.hpp"

namespace tovel::views::analyze {
namespace fs = std::filesystem;
namespace {

// Depth-first; the stop token is checked before each child, so a cancel returns with the records
// found so far.
void identify_below(const scan::NodePtr& node, FoundRecords& out, std::stop_token stop) {
    for (const auto& child : node->children()) {
        if (stop.stop_requested()) return;
        // emplace leaves an existing record in place, so a node reached twice keeps its first
        // identity.
        if (auto id = kit::identify(child->path())) out.emplace(child, std::move(*id));
        if (child->is_dir()) identify_below(child, out, stop);
    }
}

}  // namespace

// Past folder sizes are loaded once here; growth compares against these, not against sizes saved
// later.
ScanHolder::ScanHolder(QObject* parent) : QObject(parent), old_sizes_(load_folder_sizes()) {
    disk_job_.set_bound(kit::QUERY_BOUND);
    hint_job_.set_bound(kit::QUERY_BOUND);
}

HeldScan& ScanHolder::hold(scan::Scan scan) {
    // Ids start at 1, so the 0 held by overview_id_ and hint_for_ matches no scan until set.
    scans_.push_back({std::move(scan), next_id_++});
    with_hint(scans_.back());
    // The reference points into a vector, and a later hold may move its elements.
    return scans_.back();
}

HeldScan& ScanHolder::hold_overview(scan::Scan scan) {
    // Everything but recorded_ is cleared.
    scans_.clear();
    found_.clear();
    to_identify_.clear();
    HeldScan& held = hold(std::move(scan));
    overview_id_ = held.id;
    return held;
}

void ScanHolder::keep_only(const std::vector<scan::NodePtr>& stack) {
    std::erase_if(scans_, [&](const HeldScan& held) {
        // Scans are matched by root node identity, not by path.
        const bool kept = std::find(stack.begin(), stack.end(), held.scan.root) != stack.end();
        if (!kept) {
            found_.erase(held.id);
            to_identify_.erase(held.id);
        }
        return !kept;
    });
}

bool ScanHolder::any_running() const {
    return std::any_of(scans_.begin(), scans_.end(), [](const HeldScan& h) { return h.scan.is_running(); });
}

ScanHolder::Engines ScanHolder::running_engines() const {
    Engines out;
    for (const HeldScan& held : scans_)
        if (held.scan.is_running()) out.push_back(held.scan.engine);
    return out;
}

bool ScanHolder::measuring(const Engines& engines) {
    return std::any_of(engines.begin(), engines.end(), [](const std::shared_ptr<scan::Engine>& e) {
        // Called off the GUI thread, hence the atomic loads: an engine counts while it has pending
        // work and has not been cancelled.
        return e->pending.load(std::memory_order_acquire) != 0 && !e->cancelled.load(std::memory_order_acquire);
    });
}

void ScanHolder::stop_running() {
    for (HeldScan& held : scans_)
        if (held.scan.is_running()) held.scan.cancel();
}

bool ScanHolder::busy() const {
    return any_running() || disk_job_.running() || hint_job_.running() || records_job_.running();
}

void ScanHolder::with_hint(HeldScan& held) {
    const fs::path& root = held.scan.root->path();
    // A cached total wins, and no worker is started.
    if (const auto total = cached_total(load_scan_totals(), root)) {
        held.scan.expect_entries(*total);
        return;
    }
    // Without a cached total, only a scan of "/" gets a hint.
    if (root != fs::path("/")) return;
    // "df" may take a moment: it answers on a worker.
    hint_for_ = held.id;
    hint_job_.start([home = kit::home_or_root()]() -> kit::TaskResult<std::optional<std::uint64_t>> { return used_inodes(home); },
                    [this](kit::TaskResult<std::optional<std::uint64_t>> count) {
                        // No answer or a zero count changes nothing and emits nothing.
                        if (!count || !*count) return;
                        for (auto& kept : scans_)
                            if (kept.id == hint_for_) kept.scan.expect_entries(**count);
                        emit changed();
                    });
}

void ScanHolder::read_disk() {
    disk_job_.start([]() -> kit::TaskResult<std::optional<DiskFigures>> { return disk_info(); },
                    [this](kit::TaskResult<std::optional<DiskFigures>> figures) {
                        // A failed read keeps the previous figures but still emits changed.
                        if (figures && *figures) disk_ = **figures;
                        emit changed();
                    });
}

bool ScanHolder::is_shadow_root(const scan::Node& node) const {
    // The overview's "Home" leaves the Library out, so a folder scan of the whole home folder (or
    // of the whole disk) must not stand in for it in the sizes cache.
    const fs::path& path = node.path();
    // Only "/" and the home folder can be shadow roots.
    if (path != fs::path("/") && path != fs::path(kit::home_or_root())) return false;
    for (const HeldScan& held : scans_)
        if (held.scan.root.get() == &node) return held.id != overview_id_;
    return false;
}

void ScanHolder::record_finished() {
    // One timestamp for every scan saved in this call.
    const std::uint64_t now = time::now_secs();
    bool more = false;
    for (const HeldScan& held : scans_) {
        if (held.scan.is_running()) continue;
        // A stopped scan measured only part of its folders: its figures would mislead later growth.
        if (held.scan.engine && held.scan.engine->cancelled.load(std::memory_order_acquire)) continue;
        // insert fails for an id already recorded, so each scan is saved at most once.
        if (!recorded_.insert(held.id).second) continue;
        const scan::Node& root = *held.scan.root;
        // A scan that saw no entries leaves the cached total untouched.
        if (const std::uint64_t seen = held.scan.entries_seen(); seen > 0) save_scan_total(root.path(), seen);
        save_folder_sizes(root, now, is_shadow_root(root));
        to_identify_[held.id] = held.scan.root;
        more = true;
    }
    if (more) start_records();
}

void ScanHolder::start_records() {
    // One run reads every finished scan still unread, so a restart loses nothing.
    std::vector<std::pair<std::uint64_t, std::vector<scan::NodePtr>>> roots;
    // Scans queued earlier whose records have not landed are read again in this run.
    for (const auto& [id, root] : to_identify_) {
        std::vector<scan::NodePtr> tops{root};
        for (const HeldScan& held : scans_)
            if (held.id == id) tops.insert(tops.end(), held.scan.insights.begin(), held.scan.insights.end());
        roots.emplace_back(id, std::move(tops));
    }
    records_job_.start(
        [roots](std::stop_token stop) -> kit::TaskResult<std::map<std::uint64_t, FoundRecords>> {
            std::map<std::uint64_t, FoundRecords> out;
            for (const auto& [id, tops] : roots) {
                FoundRecords& records = out[id];
                for (const auto& top : tops) {
                    if (auto me = kit::identify(top->path())) records.emplace(top, std::move(*me));
                    identify_below(top, records, stop);
                }
            }
            return out;
        },
        [this](kit::TaskResult<std::map<std::uint64_t, FoundRecords>> read) {
            // A run with no result leaves to_identify_ as it was, so the next start_records reads
            // those scans again.
            if (!read) return;
            for (auto& [id, records] : *read) {
                if (!to_identify_.erase(id)) continue;  // dropped meanwhile
                found_[id] = std::move(records);
            }
        });
}

std::optional<kit::Identity> ScanHolder::found(const scan::NodePtr& node) const {
    // Scans are searched in id order; the first that holds the node answers.
    for (const auto& [id, records] : found_)
        if (const auto it = records.find(node); it != records.end()) return it->second;
    return std::nullopt;
}

std::optional<Growth> ScanHolder::growth(const scan::Node& node) const {
    // Shadow roots never report growth, matching the sizes they were saved with.
    if (is_shadow_root(node)) return std::nullopt;
    return growth_of(old_sizes_, node.path(), node.size(), node.is_done());
}

}  // namespace tovel::views::analyze
