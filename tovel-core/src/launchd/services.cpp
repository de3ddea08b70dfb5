#include "tovel/text.hpp"
#include "tovel/launchd.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <system_error>

#include "tovel/files.hpp"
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

constexpr std::string_view WS = " \t\n\r\v\f";

std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while ((i = line.find_first_not_of(WS, i)) != std::string_view::npos) {
        const auto end = line.find_first_of(WS, i);
        out.push_back(line.substr(i, end - i));
        if (end == std::string_view::npos) break;
        i = end;
    }
    return out;
}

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

std::string run(const std::string& program, const std::vector<std::string>& args, files::Unreads* failed) {
    return ask(program, args, failed).out;
}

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

std::set<std::string> parse_running(std::string_view text) {
    std::set<std::string> out;
    const auto rows = lines(text);
    for (std::size_t i = 1; i < rows.size(); ++i) {  // the first line is the column header
        const auto fields = fields_of(rows[i]);
        if (fields.size() < 3 || fields[0] == "-") continue;
        out.emplace(fields[2]);
    }
    return out;
}

std::set<std::string> parse_disabled(std::string_view text) {
    std::set<std::string> out;
    for (const auto raw : lines(text)) {
        if (raw.find("=> disabled") == std::string_view::npos && raw.find("=> true") == std::string_view::npos) continue;
        const auto line = trim(raw);
        const auto open = line.find('"');
        if (open == std::string_view::npos) continue;
        const auto close = line.find('"', open + 1);
        out.emplace(line.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1));
    }
    return out;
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
    const std::string launchctl = tools::path(tools::launchctl);
    auto disabled = parse_disabled(run(launchctl, {"print-disabled", "gui/" + uid()}, unread));
    disabled.merge(parse_disabled(run(launchctl, {"print-disabled", "system"}, unread)));
    // A reply that failed tells nothing of what runs, not even in the rows it printed.
    const Reply list = ask(launchctl, {"list"}, unread);
    const auto running_labels = list.failed ? std::set<std::string>() : parse_running(list.out);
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
            s.running = (s.program && processes.contains(*s.program)) || (by_list && running_labels.contains(s.label));
            if (!s.running && s.program && ps.failed)
                s.running_unknown = ps.failed;
            else if (!s.running && by_list && list.failed)
                s.running_unknown = list.failed;
            s.disabled = disabled.contains(s.label);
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
