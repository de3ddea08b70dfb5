#pragma once
#include <stop_token>
#include <vector>

#include "pages/clean/progress.hpp"
#include "pages/clean/scan.hpp"
#include "kit/progress.hpp"
#include "kit/tasks.hpp"

// The clean page's two background jobs.
namespace tovel::views::clean {

// The whole scan: the tool's preview, then the page's own rows, free space and cache holders.
views::kit::TaskResult<ScanResult> run_scan(const clean_progress::DryRunTracker& tracker);

// Removes the items one by one; a failure on one never stops the rest. A stop ends the item under
// way and answers with what was done, each item left listed with the stop as its reason.
// The line under the result: what was cleaned, cut part-way, never started, and skipped.
std::string outcome_line(const CleanOutcome& outcome);

CleanOutcome run_clean(const std::vector<Item>& items, const kit::WorkProgress& progress, std::stop_token stop = {});

}  // namespace tovel::views::clean
