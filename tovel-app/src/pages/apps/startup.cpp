#include "pages/apps/startup.hpp"

#include <algorithm>
#include <set>
#include <system_error>

#include "kit/actions.hpp"
#include "tovel/files.hpp"
#include "tovel/launchd.hpp"
#include "tovel/outcome.hpp"
#include "tovel/process.hpp"
#include "tovel/shell_quote.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"
#include "tovel/names.hpp"
#include "tovel/utf8.hpp"

namespace tovel::views::apps {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view LOGIN_ITEMS = "tell application \"System Events\" to get the name of every login item";

std::vector<StartupItem> folder_items(StartupKind kind, const fs::path& folder, const std::set<std::string>& disabled,
                                      const std::set<std::string>& running, files::Unreads* unread) {
    struct Keyed {
        std::string key;
        StartupItem item;
    };
    std::vector<Keyed> found;
    for (const fs::path& file : files::list_folder(folder, unread)) {
        if (file.extension() != ".plist") continue;
        StartupItem item;
        item.kind = kind;
        item.plist = file;
        item.label = plist_label(file).value_or(file.stem().native());
        item.enabled = !disabled.contains(item.label);
        item.running = running.contains(item.label);
        found.push_back({names::fold(item.label), std::move(item)});
    }
    std::ranges::stable_sort(found, {}, &Keyed::key);
    std::vector<StartupItem> items;
    for (auto& k : found) items.push_back(std::move(k.item));
    return items;
}

}  // namespace

StartupFolders startup_folders() {
    return {{{StartupKind::UserAgent, fs::path(kit::home_or_root()) / "Library/LaunchAgents"},
             {StartupKind::SystemAgent, "/Library/LaunchAgents"},
             {StartupKind::SystemDaemon, "/Library/LaunchDaemons"}}};
}

std::vector<std::string> parse_login_items(std::string_view output) {
    std::vector<std::string> names;
    std::string_view rest = text::trim(output);
    while (!rest.empty()) {
        const auto comma = rest.find(", ");
        const auto piece = rest.substr(0, comma);
        if (!piece.empty()) names.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 2);
    }
    return names;
}

std::vector<StartupItem> load_startup(files::Unreads* unread) { return load_startup(startup_folders(), unread); }

std::vector<StartupItem> load_startup(const StartupFolders& folders, files::Unreads* unread) {
    std::vector<StartupItem> items;
    for (auto& name : parse_login_items(
             launchd::run(tools::path(tools::osascript), {"-e", std::string(LOGIN_ITEMS)}, unread)))
        items.push_back({std::move(name), std::nullopt, true, false, StartupKind::LoginItem});
    const std::string launchctl = tools::path(tools::launchctl);
    const auto disabled = launchd::parse_disabled(launchd::run(launchctl, {"print-disabled", "gui/" + uid()}, unread));
    const auto running = launchd::parse_running(launchd::run(launchctl, {"list"}, unread));
    for (const auto& [kind, folder] : folders) {
        auto more = folder_items(kind, folder, disabled, running, unread);
        items.insert(items.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return items;
}

std::optional<std::string> plist_label(const fs::path& path) {
    auto r = proc::run_text(tools::path(tools::plutil), {"-extract", "Label", "raw", "-o", "-", path.string()});
    if (!r || r->code != 0) return std::nullopt;
    // The label's own bytes, which launchctl is given back: only the line feed plutil ends with
    // is not part of it, so a label is never read as another one.
    std::string_view label = r->out;
    if (label.ends_with('\n')) label.remove_suffix(1);
    return std::string(label);
}

// The process's own user id: a guessed one would point launchctl at someone else's domain.
std::string uid() { return launchd::uid(); }

namespace {

// Why a tool run that should have changed something did not: it did not start, or it exited
// with an error (its error output, else a fixed sentence).
std::expected<void, std::string> ran(const std::expected<proc::Output, std::string>& r, std::string_view refused) {
    if (!r) return std::unexpected(r.error());
    if (r->code == 0) return {};
    const auto err = text::trim(r->err);
    return std::unexpected(err.empty() ? std::string(refused) : std::string(err));
}

}  // namespace

std::expected<void, std::string> set_agent_enabled(const StartupItem& item, bool on) {
    const std::string launchctl = tools::path(tools::launchctl);
    const std::string user = uid();
    const std::string target = "gui/" + user + "/" + item.label;
    // The switch itself, then loading or unloading the agent now (whose failure is harmless).
    std::vector<std::vector<std::string>> steps{{on ? "enable" : "disable", target}};
    if (!on)
        steps.push_back({"bootout", target});
    else if (item.plist)
        steps.push_back({"bootstrap", "gui/" + user, item.plist->string()});
    const auto names = [&](std::size_t from, std::size_t to) {
        std::vector<std::string> out;
        for (std::size_t i = from; i < to && i < steps.size(); ++i) out.push_back("launchctl " + steps[i].front());
        return out;
    };
    std::expected<void, std::string> changed;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // After a stop nothing more starts, and the line says how far the switch got.
        if (proc::current_stop().stop_requested())
            return std::unexpected(tovel::outcome::stopped_line(names(0, i), {}, names(i, steps.size())));
        auto r = proc::run_text(launchctl, steps[i]);
        if (!r && r.error() == proc::STOPPED)
            return std::unexpected(tovel::outcome::stopped_line(names(0, i), names(i, i + 1), names(i + 1, steps.size())));
        if (i == 0) changed = ran(r, "launchctl refused the change.");
    }
    if (!changed)
        return std::unexpected(std::string(on ? "Couldn't turn on " : "Couldn't turn off ") + item.label + ": " +
                               changed.error());
    return {};
}

std::string remove_login_item_script(std::string_view label) {
    std::string name(label);
    std::erase(name, '"');
    // A literal built by the quoting helper, so a backslash in the name cannot end it early.
    return "tell application \"System Events\" to delete login item " + applescript_string(name);
}

std::expected<void, std::string> remove_login_item(const StartupItem& item) {
    auto removed = ran(proc::run_text(tools::path(tools::osascript), {"-e", remove_login_item_script(item.label)}),
                       "System Events refused the change.");
    if (!removed) return std::unexpected("Couldn't remove the login item " + item.label + ": " + removed.error());
    return {};
}

std::string_view group_title(StartupKind kind) {
    switch (kind) {
        case StartupKind::LoginItem: return "Open at Login";
        case StartupKind::UserAgent: return "Your Launch Agents";
        case StartupKind::SystemAgent: return "System Launch Agents";
        case StartupKind::SystemDaemon: return "System Launch Daemons";
    }
    return {};
}

std::string_view kind_text(StartupKind kind) {
    switch (kind) {
        case StartupKind::LoginItem: return "Login item";
        case StartupKind::UserAgent: return "Launch agent";
        case StartupKind::SystemAgent: return "System agent \u00B7 needs admin";
        case StartupKind::SystemDaemon: return "System daemon \u00B7 needs admin";
    }
    return {};
}

}  // namespace tovel::views::apps
