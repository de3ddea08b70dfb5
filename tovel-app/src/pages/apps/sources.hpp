#pragma once
#include <QObject>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/admin_trash.hpp"
#include "kit/tasks.hpp"
#include "kit/trash_flow.hpp"
#include "pages/apps/inventory.hpp"
#include "pages/apps/startup.hpp"
#include "pages/apps/uninstall.hpp"
#include "pages/apps/updates.hpp"
#include "tovel/ops/replies.hpp"

namespace tovel::views::apps {

// Where the Apps page's data comes from and where its hand-offs go; tests give their own.
struct AppsSources {
    std::function<views::kit::TaskResult<std::vector<AppInfo>>()> load_apps;
    std::function<MeasureMap(std::vector<MeasureInput>)> measure;
    std::function<views::kit::TaskResult<std::vector<Outdated>>()> load_outdated;
    // What it could not read goes to its argument.
    std::function<std::vector<StartupItem>(files::Unreads&)> load_startup;
    // The tool's uninstall plan of one application; none when the tool cannot give it.
    std::function<std::optional<ops::UninstallPlan>(const std::string& uninstall_name)> plan;
    // Moves one path to the Trash; empty is the system's move.
    kit::TrashMover mover;
    // Hands the bundles the system would move only for an administrator to Terminal, to be moved
    // to the Trash there and nothing else (kit::hand_to_admin), off the UI thread on a job of
    // `owner`'s; `done` gets, on the UI thread, what failed or nothing.
    using HandedOff = std::function<void(std::expected<void, std::string>)>;
    std::function<void(QObject& owner, const std::vector<kit::AdminMove>& bundles, HandedOff done)> hand_off;
    // Where the system's own applications are: an uninstall never takes their files.
    std::vector<std::filesystem::path> system_app_folders = SYSTEM_APP_FOLDERS;
    // The installed apps as the clean and Leftovers read them, once per uninstall's plan.
    std::function<tovel::leftovers::Installed()> installed = [] { return tovel::leftovers::installed_apps(); };
    static AppsSources system();
};

}  // namespace tovel::views::apps
