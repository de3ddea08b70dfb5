#include "pages/apps/startup.hpp"

#include <algorithm>
#include <map>
#include <system_error>

#include "kit/actions.hpp"
#include "tovel/files.hpp"
#include "tovel/launchd.hpp"
#include "tovel/ops/listed.hpp"
#include "tovel/ops/paths.hpp"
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

std::vector<StartupItem> folder_items(StartupKind kind, const fs::path& folder, const launchd::Labels& disabled,
                                      const launchd::Labels& running, files::Unreads* unread) {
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
        auto label = plist_label(file);
        const bool label_unread = !label || label->empty();
        item.label = label_unread ? file.stem().native() : std::move(*label);
        // Shown, never switched: a file or label a terminal may show as something else, or a name
        // that is not the file's own Label (launchd may know it as another service's).
        item.refused = ops::refused_listing(file);
        if (!item.refused && label_unread) item.refused = std::string(launchd::LABEL_UNREAD);
        if (!item.refused && ops::holds_control(item.label)) item.refused = "its label holds a control character";
        if (label_unread) {
            // launchd's answers about the name it is listed under are another service's, not its.
            item.enabled_unknown = std::string(launchd::LABEL_UNREAD);
            item.running_unknown = std::string(launchd::LABEL_UNREAD);
        } else {
            item.enabled = !disabled.has(item.label);
            item.enabled_unknown = disabled.unknown(item.label);
            item.running = running.has(item.label);
            item.running_unknown = running.unknown(item.label);
        }
        found.push_back({names::fold(item.label), std::move(item)});
    }
    std::ranges::stable_sort(found, {}, &Keyed::key);
    std::vector<StartupItem> items;
    for (auto& k : found) items.push_back(std::move(k.item));
    return items;
}

// Why a login item's name cannot be told to System Events as itself.
std::optional<std::string> unsayable(std::string_view name) {
    if (ops::holds_control(name)) return "its name holds a control character";
    if (!utf8::is_valid(name)) return "its name is not UTF-8 text";
    return std::nullopt;
}

// The login items in System Events' order. One whose name cannot be said as itself, or that
// shares its name with another (System Events finds an item by name), is shown and refused.
// Nothing when osascript cannot run; a failed or unreadable reply gives nothing and is noted.
std::vector<StartupItem> login_items(files::Unreads* unread) {
    const auto r = tools::run(tools::osascript, {"-s", "s", "-e", std::string(LOGIN_ITEMS)});
    if (!r.started) return {};
    std::optional<std::vector<std::string>> names;
    if (r.ok()) names = parse_login_items(r.out);
    if (!names) {
        if (unread)
            unread->push_back({"login items", r.ok() ? std::string("System Events' reply could not be read")
                                                     : tools::failure(tools::osascript, r)});
        return {};
    }
    std::map<std::string, std::size_t> named;
    for (const auto& name : *names) ++named[names::fold(name)];
    std::vector<StartupItem> items;
    for (auto& name : *names) {
        StartupItem item{.label = std::move(name), .kind = StartupKind::LoginItem};
        item.refused = unsayable(item.label);
        if (!item.refused && named[names::fold(item.label)] > 1) item.refused = "another login item has the same name";
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

StartupFolders startup_folders() {
    return {{{StartupKind::UserAgent, fs::path(kit::home_or_root()) / "Library/LaunchAgents"},
             {StartupKind::SystemAgent, "/Library/LaunchAgents"},
             {StartupKind::SystemDaemon, "/Library/LaunchDaemons"}}};
}

std::optional<std::vector<std::string>> parse_login_items(std::string_view reply) {
    // osascript ends its answer with a line feed; nothing else is let go.
    if (reply.ends_with('\n')) reply.remove_suffix(1);
    if (reply.size() < 2 || reply.front() != '{' || reply.back() != '}') return std::nullopt;
    std::string_view rest = reply.substr(1, reply.size() - 2);
    std::vector<std::string> names;
    if (rest.empty()) return names;
    for (;;) {
        if (!rest.starts_with('"')) return std::nullopt;
        std::string name;
        std::size_t i = 1;
        for (; i < rest.size() && rest[i] != '"'; ++i) {
            if (rest[i] != '\\') {
                name += rest[i];
                continue;
            }
            if (++i == rest.size()) return std::nullopt;
            switch (rest[i]) {
                case '"':
                case '\\': name += rest[i]; break;
                case 'n': name += '\n'; break;
                case 'r': name += '\r'; break;
                case 't': name += '\t'; break;
                default: return std::nullopt;
            }
        }
        if (i == rest.size()) return std::nullopt;  // no closing quote
        names.push_back(std::move(name));
        rest.remove_prefix(i + 1);
        if (rest.empty()) return names;
        if (!rest.starts_with(", ")) return std::nullopt;
        rest.remove_prefix(2);
    }
}

std::vector<StartupItem> load_startup(files::Unreads* unread) { return load_startup(startup_folders(), unread); }

std::vector<StartupItem> load_startup(const StartupFolders& folders, files::Unreads* unread) {
    std::vector<StartupItem> items = login_items(unread);
    // A daemon's disabled state is the system domain's, an agent's the user's.
    const auto user_disabled = launchd::disabled_labels("gui/" + uid(), unread);
    const auto system_disabled = launchd::disabled_labels("system", unread);
    const auto running = launchd::running_labels(unread);
    const std::size_t logins = items.size();
    for (const auto& [kind, folder] : folders) {
        const bool daemon = kind == StartupKind::SystemDaemon;
        auto more = folder_items(kind, folder, daemon ? system_disabled : user_disabled, running, unread);
        items.insert(items.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    // Files that carry one label in one domain are one service to launchctl: each says which file
    // it is, and none is switched.
    std::vector<launchd::Carrier> carriers;
    for (std::size_t i = logins; i < items.size(); ++i) {
        // A file whose Label could not be read carries no label known.
        const bool label_unread = items[i].refused == launchd::LABEL_UNREAD;
        carriers.push_back({items[i].kind == StartupKind::SystemDaemon, label_unread ? std::string() : items[i].label,
                            items[i].plist.value_or(fs::path())});
    }
    const auto shared = launchd::same_labels(carriers);
    for (std::size_t i = 0; i < shared.size(); ++i) {
        StartupItem& item = items[logins + i];
        if (shared[i].empty() || item.refused) continue;
        item.refused = launchd::same_label_reason(*item.plist, launchd::link_of(*item.plist), shared[i], kit::home_or_root());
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
    if (item.refused)
        return std::unexpected(std::string(on ? "Couldn't turn on " : "Couldn't turn off ") + text::visible(item.label) +
                               ": " + *item.refused + ".");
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
        return std::unexpected(std::string(on ? "Couldn't turn on " : "Couldn't turn off ") + text::visible(item.label) + ": " +
                               changed.error());
    return {};
}

std::string remove_login_item_script(std::string_view label) {
    // A literal built by the quoting helper: quotes and backslashes stay part of the name.
    return "tell application \"System Events\" to delete login item " + applescript_string(label);
}

std::expected<void, std::string> remove_login_item(const StartupItem& item) {
    if (const auto why = item.refused ? item.refused : unsayable(item.label))
        return std::unexpected("Couldn't remove the login item " + text::visible(item.label) + ": " + *why + ".");
    auto removed = ran(proc::run_text(tools::path(tools::osascript), {"-e", remove_login_item_script(item.label)}),
                       "System Events refused the change.");
    if (!removed)
        return std::unexpected("Couldn't remove the login item " + text::visible(item.label) + ": " + removed.error());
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
