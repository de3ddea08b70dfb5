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

UninstallResult uninstall(const std::vector<AppInfo>& snapshot, const kit::WorkProgress& progress) {
    const fs::path home = kit::home_or_root();
    UninstallResult result;
    for (const auto& a : snapshot) {
        progress.begin(a.app.name);
        auto plan = views::kit::with_cli(
            [&](const cli::TovelCli& tool) { return tool.uninstall_plan(a.app.uninstall_name); });
        const auto list = removal_list(a.app.path, plan ? *plan : ops::UninstallPlan{}, home);
        auto outcome = ops::move_to_trash(list, home);
        result.trashed.insert(result.trashed.end(), outcome.trashed.begin(), outcome.trashed.end());
        const bool failed = std::ranges::any_of(outcome.failed, [&](const auto& f) { return f.first == list.front(); });
        if (failed) result.needs_admin.push_back(a.app.uninstall_name);
        progress.finish_item(failed ? 0 : a.app_size.value_or(0));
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
