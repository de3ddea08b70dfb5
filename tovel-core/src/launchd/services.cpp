#include "tovel/text.hpp"
#include "tovel/launchd.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include "tovel/files.hpp"
#include "tovel/ops/listed.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/process.hpp"
#include "tovel/tools.hpp"
#include "tovel/leftovers.hpp"
#include "tovel/names.hpp"
#include "tovel/unicode_case.hpp"

namespace tovel::launchd {
namespace fs = std::filesystem;
namespace {

using text::lines;
using text::trim;

// A tool's reply: its standard output, and when it started and exited non-zero, that failure as
// "launchctl list exited with status 1" (also noted in `unread` when given, with its first error line).
struct Reply {
    std::string out;
    std::optional<std::string> failed;
};

Reply ask(const std::string& program, const std::vector<std::string>& args, files::Unreads* unread) {
    auto r = proc::run_text(program, args);
    if (!r) return {};
    Reply reply{std::move(r->out), std::nullopt};
    if (r->code != 0) {
        // Named by the program and its first word, as a person would type it.
        std::string what = fs::path(program).filename().string();
        if (!args.empty()) what += " " + args.front();
        const std::string status = "exited with status " + std::to_string(r->code);
        reply.failed = what + " " + status;
        if (unread) {
            const auto said = lines(r->err);
            std::string why = status;
            if (!said.empty() && !trim(said.front()).empty()) why += ": " + std::string(trim(said.front()));
            unread->push_back({what, std::move(why)});
        }
    }
    return reply;
}

}  // namespace

bool Service::broken() const {
    if (!program) return false;
    struct stat st {};
    return ::stat(program->c_str(), &st) != 0;
}

std::string Service::vendor() const {
    static const std::array<std::string_view, 11> generic = {"io", "co", "de", "me", "us", "uk",
                                                             "com", "org", "net", "app", "dev"};
    const std::string_view l = label;
    const auto dot = l.find('.');
    const std::string_view first = l.substr(0, dot);
    std::string_view chosen = first;
    if (dot != std::string_view::npos && std::find(generic.begin(), generic.end(), first) != generic.end()) {
        const auto rest = l.substr(dot + 1);
        chosen = rest.substr(0, rest.find('.'));
    }
    return unicode::upper_first(chosen);
}

std::string uid() { return std::to_string(::getuid()); }

std::optional<std::string> plist_value(const fs::path& path, std::string_view key) {
    auto r = proc::run_text(tools::path(tools::plutil), {"-extract", std::string(key), "raw", "-o", "-", path.string()});
    if (!r || r->code != 0) return std::nullopt;
    // plutil ends the value with a line feed; the value itself is kept as given, so a label
    // with a space around it is never read as the label of another service.
    std::string_view value = r->out;
    if (value.ends_with('\n')) value.remove_suffix(1);
    if (value.empty()) return std::nullopt;
    return std::string(value);
}

namespace {

bool digits(std::string_view s) {
    return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<std::set<std::string>> parse_running(std::string_view text) {
    std::set<std::string> out;
    bool header = true;
    // Lines end at line feeds only: a carriage return is a byte of the label.
    for (const auto& listed : ops::listed_lines(text)) {
        const std::string_view whole = listed.whole;
        if (std::exchange(header, false) || whole.empty()) continue;
        // A process id, a status and the label as the rest of the line, parted by tabs.
        const auto tab = whole.find('\t');
        const auto tab2 = tab == std::string_view::npos ? tab : whole.find('\t', tab + 1);
        if (tab2 == std::string_view::npos) return std::nullopt;
        const auto pid = whole.substr(0, tab), status = whole.substr(tab + 1, tab2 - tab - 1);
        const auto label = whole.substr(tab2 + 1);
        if ((pid != "-" && !digits(pid)) ||
            (status != "-" && !digits(status.starts_with('-') ? status.substr(1) : status)) || label.empty())
            return std::nullopt;
        if (pid != "-") out.emplace(label);
    }
    return out;
}

std::set<std::string> parse_disabled(std::string_view text) {
    std::set<std::string> out;
    for (const auto& listed : ops::listed_lines(text)) {
        const std::string_view whole = listed.whole;
        // Tabs, then the label between the line's first double quote and the last "\" => " before
        // a state that closes the line: the label's own bytes, quotes and all.
        const auto rest = whole.substr(std::min(whole.find_first_not_of('\t'), whole.size()));
        if (!rest.starts_with('"')) continue;
        const auto arrow = rest.rfind("\" => ");
        if (arrow == std::string_view::npos || arrow == 0) continue;
        const auto state = rest.substr(arrow + 5);
        if (state == "disabled" || state == "true") out.emplace(rest.substr(1, arrow - 1));
    }
    return out;
}

void Labels::merge(Labels other) {
    names.merge(other.names);
    if (!failed)
        failed = std::move(other.failed);
    else if (other.failed && *other.failed != *failed)
        *failed += "; " + *other.failed;
}

Labels running_labels(files::Unreads* unread) {
    const Reply reply = ask(tools::path(tools::launchctl), {"list"}, unread);
    if (reply.failed) return {{}, reply.failed};
    auto names = parse_running(reply.out);
    if (names) return {std::move(*names), std::nullopt};
    // A line no label can be read from cuts the report's reading short: it may hold a label that
    // spans lines, and no row of it is taken.
    const std::string why = "launchctl list's reply could not be read";
    if (unread) unread->push_back({"launchctl list", "its reply could not be read"});
    return {{}, why};
}

Labels disabled_labels(const std::string& domain, files::Unreads* unread) {
    const Reply reply = ask(tools::path(tools::launchctl), {"print-disabled", domain}, unread);
    if (reply.failed) return {{}, reply.failed};
    return {parse_disabled(reply.out), std::nullopt};
}

fs::path folder_of(Scope scope, const fs::path& home) {
    switch (scope) {
        case Scope::UserAgent: return home / "Library/LaunchAgents";
        case Scope::GlobalAgent: return "/Library/LaunchAgents";
        case Scope::SystemDaemon: return "/Library/LaunchDaemons";
    }
    return {};
}

std::vector<Service> load(const fs::path& home, files::Unreads* unread) {
    const std::pair<Scope, fs::path> folders[] = {
        {Scope::UserAgent, folder_of(Scope::UserAgent, home)},
        {Scope::GlobalAgent, folder_of(Scope::GlobalAgent, home)},
        {Scope::SystemDaemon, folder_of(Scope::SystemDaemon, home)},
    };
    return load_from(folders, unread);
}

std::vector<Service> load_from(std::span<const std::pair<Scope, fs::path>> folders, files::Unreads* unread) {
    Labels disabled = disabled_labels("gui/" + uid(), unread);
    disabled.merge(disabled_labels("system", unread));
    const Labels list = running_labels(unread);
    const Reply ps = ask(tools::path(tools::ps), {"-axo", "comm="}, unread);
    std::set<std::string, std::less<>> processes;
    if (!ps.failed)
        for (const auto line : lines(ps.out)) processes.emplace(trim(line));

    struct Listed {
        bool broken;
        std::string key;
        Service service;
    };
    std::vector<Listed> listed;
    for (const auto& [scope, folder] : folders) {
        for (const fs::path& file : files::list_folder(folder, unread)) {
            if (file.extension() != ".plist") continue;
            Service s;
            s.scope = scope;
            s.plist = file;
            s.refused = ops::refused_listing(file);
            s.label = plist_value(file, "Label").value_or(file.stem().native());
            if (leftovers::owned_by_macos(s.label)) continue;  // Apple's, in any case or form
            s.program = plist_value(file, "Program");
            if (!s.program) s.program = plist_value(file, "ProgramArguments.0");
            const bool by_list = scope != Scope::SystemDaemon;  // daemons are not in the user's list
            s.running = (s.program && processes.contains(*s.program)) || (by_list && list.has(s.label));
            if (!s.running && s.program && ps.failed)
                s.running_unknown = ps.failed;
            else if (!s.running && by_list)
                s.running_unknown = list.unknown(s.label);
            s.disabled = disabled.has(s.label);
            s.disabled_unknown = disabled.unknown(s.label);
            const auto at_load = plist_value(file, "RunAtLoad");
            s.run_at_load = at_load == "1" || at_load == "true";
            const auto keep = plist_value(file, "KeepAlive");
            s.keep_alive = keep && (*keep == "1" || *keep == "true" || keep->starts_with('{') ||
                                    keep->find('=') != std::string::npos);
            // Whether the program is gone is read once here, never while sorting.
            const bool broken = s.broken();
            listed.push_back({broken, names::fold(s.label), std::move(s)});
        }
    }
    std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        if (a.broken != b.broken) return a.broken;
        return a.key < b.key;
    });
    std::vector<Service> out;
    out.reserve(listed.size());
    for (auto& l : listed) out.push_back(std::move(l.service));
    return out;
}

}  // namespace tovel::launchd
