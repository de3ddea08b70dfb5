#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "kit/progress.hpp"
#include "kit/trash_flow.hpp"
#include "pages/apps/inventory.hpp"
#include "tovel/ops/replies.hpp"

// Uninstalling applications: each bundle and its planned files go to the Trash.
namespace tovel::views::apps {

struct UninstallResult {
    std::vector<std::filesystem::path> trashed;
    std::vector<std::string> needs_admin;  // uninstall names whose bundle would not move
};

// An application chosen for removal, with what its bundle was when the list was read.
struct Chosen {
    AppInfo info;
    std::optional<kit::Identity> found;
};

// The bundle first, then the plan's absolute paths ("~" read as home), each once; lines marked
// for review only are left alone.
std::vector<std::filesystem::path> removal_list(const std::string& bundle, const ops::UninstallPlan& plan,
                                                const std::filesystem::path& home);

using PlanSource = std::function<std::optional<ops::UninstallPlan>(const std::string& uninstall_name)>;
// The Tovel tool's plan for one application. Blocks.
std::optional<ops::UninstallPlan> tool_plan(const std::string& uninstall_name);

// What goes to the Trash, keyed by each application's bundle path: the bundle as it was found,
// then the files of its plan, recorded now. The record names each application in turn. Runs on a
// worker; an application without a plan goes with its bundle alone.
std::vector<kit::TrashItem> uninstall_items(const std::vector<Chosen>& chosen, const PlanSource& plan,
                                            const kit::WorkProgress& progress, std::stop_token stop);

// What the move did: every moved path, and the applications whose bundle the Trash refused.
// A bundle that changed or went since it was found is not handed on.
UninstallResult uninstall_result(const kit::TrashReport& report, const std::vector<Chosen>& chosen);

// The page's result line.
std::string uninstall_status(const UninstallResult& result);

}  // namespace tovel::views::apps
