#include "pages/clean/tasks.hpp"

#include <algorithm>

#include "kit/actions.hpp"
#include "kit/figures.hpp"
#include "tovel/bound.hpp"
#include "tovel/files.hpp"
#include "tovel/ops/kept.hpp"
#include "tovel/ops/trashes.hpp"

namespace tovel::views::clean {

views::kit::TaskResult<ScanResult> run_scan(const clean_progress::DryRunTracker& tracker) {
    auto preview = views::kit::with_cli([&](const cli::TovelCli& tool) {
        return run_preview(tool, [&](const std::string& line) { tracker.on_line(line); });
    });
    if (!preview) return std::unexpected(preview.error());
    tracker.finish();
    const std::filesystem::path home = kit::home_or_root();
    ScanResult result;
    std::size_t next_id = 0;
    // Every row judged by one reading of the mount table.
    const files::MountTableScope mounts;
    add_preview_items(*preview, ops::trash_folders(home), result, next_id);
    add_own_items(*preview, home, result, next_id);
    mark_kept(result, ops::KeptPlaces::of_home(home));
    count_once(result);
    record_found(result);
    result.holders = cache_holders(result.items, home);
    return result;
}

std::string outcome_line(const CleanOutcome& outcome) {
    std::string line = tovel::outcome::tally(outcome.cleaned, "item(s) cleaned", outcome.partly, outcome.not_started);
    if (const std::size_t skipped = outcome.failures.size() - outcome.partly - outcome.not_started)
        line += " \u00B7 " + std::to_string(skipped) + " skipped";
    return line;
}

namespace {

// What cleaning an item whole freed: what the removal counted as it went, never the scan's
// figure (the item may have grown or shrunk since). What nothing counted (a snapshot, a Trash the
// Finder emptied unmeasured) adds nothing, and the figure is then only a floor (`partial`).
std::uint64_t freed_by(const ItemCleaned& done, bool& partial) {
    if (done.measured) return done.removed.bytes;
    partial = true;
    return 0;
}

// clean_one, whatever it meets: a failure is that item's own, and the rest still go.
ItemCleaned cleaned(const Item& item, const std::filesystem::path& home, const ops::KeptPlaces& kept,
                    const ops::CleanTables& tables, std::stop_token stop) {
    try {
        return clean_one(item, home, kept, tables, stop);
    } catch (const std::exception& e) {
        return {std::string(e.what()), {}, false, false};
    }
}

}  // namespace

CleanOutcome run_clean(const std::vector<Item>& items, const kit::WorkProgress& progress, std::stop_token stop) {
    CleanOutcome outcome;
    const std::filesystem::path home = kit::home_or_root();
    // What the app keeps as it is now, read again before an item whenever the whitelist changed.
    auto kept = ops::KeptPlaces::of_home(home);
    // The user's own places and the installed apps, worked out once for the whole run.
    const ops::CleanTables tables(home);
    for (const auto& item : items) {
        if (!item.selectable()) continue;
        // What a stop leaves is listed too, so the outcome accounts for every item.
        if (stop.stop_requested()) {
            outcome.failures.emplace_back(item.path, std::string(STOPPED_BEFORE_CLEAN));
            ++outcome.not_started;
            continue;
        }
        progress.begin(item.label);
        if (kept.outdated()) kept = ops::KeptPlaces::of_home(home);
        if (auto done = cleaned(item, home, kept, tables, stop); done.reason) {
            // What went of an item cut part-way is freed all the same.
            outcome.partly += done.partly();
            outcome.not_started += *done.reason == STOPPED_BEFORE_CLEAN;
            outcome.freed = bound::add_sat(outcome.freed, done.removed.bytes);
            // Part of it went, and nothing counted how much.
            outcome.freed_partial = outcome.freed_partial || (done.partly() && !done.measured);
            outcome.failures.emplace_back(item.path, std::move(*done.reason));
            progress.finish_item(done.removed.bytes);
        } else {
            const std::uint64_t freed = freed_by(done, outcome.freed_partial);
            outcome.freed = bound::add_sat(outcome.freed, freed);
            ++outcome.cleaned;
            progress.finish_item(freed);
        }
    }
    return outcome;
}

}  // namespace tovel::views::clean
