#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "kit/progress.hpp"
#include "pages/apps/inventory.hpp"
#include "tovel/ops/replies.hpp"

// Uninstalling applications: each bundle and its planned files go to the Trash.
namespace tovel::views::apps {

struct UninstallResult {
    std::vector<std::filesystem::path> trashed;
    std::vector<std::string> needs_admin;  // uninstall names whose bundle would not move
};

// The bundle first, then the plan's absolute paths ("~" read as home), each once; lines marked
// for review only are left alone.
std::vector<std::filesystem::path> removal_list(const std::string& bundle, const ops::UninstallPlan& plan,
                                                const std::filesystem::path& home);

// Moves every application of the snapshot, one after another, while the record counts them.
// Runs on a worker thread; never fails as a whole.
UninstallResult uninstall(const std::vector<AppInfo>& snapshot, const kit::WorkProgress& progress);

// The page's result line.
std::string uninstall_status(const UninstallResult& result);

}  // namespace tovel::views::apps
