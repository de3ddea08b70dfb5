#include "pages/apps/updates.hpp"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "kit/actions.hpp"
#include "platform/desktop.hpp"
#include "tovel/brew.hpp"
#include "tovel/process.hpp"
#include "tovel/shell_quote.hpp"
#include "tovel/tools.hpp"

namespace tovel::views::apps {
namespace fs = std::filesystem;
using nlohmann::json;

views::kit::TaskResult<std::vector<Outdated>> parse_outdated(std::string_view text) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        return std::unexpected("brew outdated: " + std::string(e.what()));
    }
    std::vector<Outdated> list;
    for (const auto& [member, cask] : {std::pair{"formulae", false}, std::pair{"casks", true}}) {
        if (!doc.is_object() || !doc.contains(member) || !doc[member].is_array()) continue;
        for (const auto& e : doc[member]) {
            if (!e.is_object() || !e.contains("name") || !e["name"].is_string()) continue;
            Outdated o{e["name"].get<std::string>(), "?", "?", cask};
            if (o.name.empty()) continue;
            if (e.contains("installed_versions") && e["installed_versions"].is_array() &&
                !e["installed_versions"].empty() && e["installed_versions"].back().is_string())
                o.installed = e["installed_versions"].back().get<std::string>();
            if (e.contains("current_version") && e["current_version"].is_string())
                o.current = e["current_version"].get<std::string>();
            list.push_back(std::move(o));
        }
    }
    return list;
}

views::kit::TaskResult<std::vector<Outdated>> load_outdated() {
    std::string brew;
    for (const auto fixed : {brew::brew_paths[0], brew::brew_paths[1]}) {
        std::error_code ec;
        if (fs::exists(tools::path(fixed), ec)) {
            brew = tools::path(fixed);
            break;
        }
    }
    if (brew.empty()) return std::unexpected(std::string(NO_HOMEBREW));
    auto out = proc::run_text(brew, {"outdated", "--json=v2"});
    if (!out) return std::unexpected(out.error());
    return parse_outdated(out->out);
}

std::string update_all_command(const std::vector<Outdated>& list) {
    std::string cmd = "brew upgrade";
    for (const auto& o : list) cmd += " " + shell_quote(o.name);
    return cmd;
}

std::string update_one_command(const Outdated& o) {
    return std::string("brew upgrade ") + (o.cask ? "--cask " : "") + shell_quote(o.name);
}

std::string shell_script(std::string_view command) {
    std::string shown(command);
    std::erase(shown, '\'');
    return "#!/bin/sh\nclear\necho '$ " + shown + "'\n" + std::string(command) +
           "\necho\necho \"[Tidyvane] done \u2014 you can close this window.\"\n";
}

std::string shell_script_path(std::string_view tag) {
    return (fs::path(kit::temp_folder()) / ("tidyvane-" + std::string(tag) + ".command")).string();
}

void run_shell(std::string_view tag, std::string_view command) {
    const std::string path = shell_script_path(tag);
    // A fresh file renamed into place: no one can slip their own script under this name.
    if (!kit::write_script_file(path, shell_script(command))) return;
    (void)platform::open_in_terminal(path);
}

}  // namespace tovel::views::apps
