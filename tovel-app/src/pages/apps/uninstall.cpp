#include "pages/apps/uninstall.hpp"

#include <algorithm>

#include "kit/actions.hpp"
#include "kit/tasks.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/text.hpp"

namespace tovel::views::apps {
namespace fs = std::filesystem;

std::vector<fs::path> removal_list(const std::string& bundle, const ops::UninstallPlan& plan, const fs::path& home) {
    std::vector<fs::path> list{fs::path(bundle)};
    for (const auto& file : plan.files) {
        const std::string_view typed = text::trim(file.path);
        if (typed.starts_with("Review only")) continue;
        fs::path p = views::kit::expand_tilde(typed, home);
        if (!p.is_absolute()) continue;
        if (std::ranges::find(list, p) != list.end()) continue;
        list.push_back(std::move(p));
    }
    return list;
}

std::optional<ops::UninstallPlan> tool_plan(const std::string& uninstall_name) {
    auto plan = views::kit::with_cli([&](const cli::TovelCli& tool) { return tool.uninstall_plan(uninstall_name); });
    if (!plan) return std::nullopt;
    return std::move(*plan);
}

std::vector<kit::TrashItem> uninstall_items(const std::vector<Chosen>& chosen, const PlanSource& plan,
                                            const kit::WorkProgress& progress, std::stop_token stop) {
    const fs::path home = kit::home_or_root();
    std::vector<kit::TrashItem> items;
    for (const auto& c : chosen) {
        if (stop.stop_requested()) break;
        progress.begin(c.info.app.name);
        const auto planned = plan ? plan(c.info.app.uninstall_name) : std::nullopt;
        const auto list = removal_list(c.info.app.path, planned.value_or(ops::UninstallPlan{}), home);
        const std::string& key = c.info.app.path;
        items.push_back({key, list.front(), c.info.app_size.value_or(0), c.found});
        for (std::size_t i = 1; i < list.size(); ++i) items.push_back(kit::found_item(key, list[i], 0));
        progress.finish_item(0);
    }
    return items;
}

UninstallResult uninstall_result(const kit::TrashReport& report, const std::vector<Chosen>& chosen) {
    UninstallResult result;
    result.trashed = report.moved_paths();
    for (const auto& c : chosen) {
        const fs::path bundle(c.info.app.path);
        const auto it = std::ranges::find_if(report.items, [&](const kit::TrashResult& r) {
            return r.key == c.info.app.path && r.path == bundle;
        });
        if (it == report.items.end() || it->moved) continue;
        // Only a refusal of the Trash needs an administrator; a bundle that is not what was
        // found stays where it is.
        if (it->reason == kit::CHANGED_SINCE_FOUND || it->reason == kit::NO_LONGER_EXISTS ||
            it->reason == kit::STOPPED_BEFORE_MOVE)
            continue;
        result.needs_admin.push_back(c.info.app.uninstall_name);
    }
    return result;
}

std::string uninstall_status(const UninstallResult& result) {
    std::string line = "Moved " + std::to_string(result.trashed.size()) + " item(s) to the Trash.";
    if (!result.needs_admin.empty())
        line += " Needs admin rights, opened in Terminal: " + text::join(result.needs_admin, ", ");
    return line;
}

}  // namespace tovel::views::apps
