#include "tovel/text.hpp"
#include "tovel/launchd.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>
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

std::optional<std::string> Service::unasked(const fs::path& home) const {
    if (label_unread) return label_unread;
    if (!same_label.empty()) return same_label_reason(plist, link_to, same_label, home);
    return std::nullopt;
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

std::optional<std::set<std::string>> parse_running(std::string_view text, std::vector<std::string>* doubtful) {
    std::set<std::string> out;
    bool header = true;
    // Lines end at line feeds only: a carriage return is a byte of the label.
    for (const auto& listed : ops::listed_lines(text)) {
        const std::string_view whole = listed.whole;
        // A reply that stops inside a line (its header or a row, which may name any label its
        // text begins) gives no row.
        if (!whole.empty() && whole.data() + whole.size() == text.data() + text.size()) return std::nullopt;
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
        // A fourth column, or a carriage return that may end the line rather than the label: the
        // row may name more than one label, so it names none.
        if (label.find('\t') != std::string_view::npos || label.ends_with('\r')) {
            if (doubtful) doubtful->emplace_back(whole);
            continue;
        }
        if (pid != "-") out.emplace(label);
    }
    return out;
}

std::set<std::string> parse_disabled(std::string_view text, std::vector<std::string>* doubtful) {
    std::set<std::string> out;
    constexpr std::string_view arrow_text = "\" => ";
    for (const auto& listed : ops::listed_lines(text)) {
        const std::string_view whole = listed.whole;
        const auto doubt = [&] {
            if (doubtful) doubtful->emplace_back(whole);
        };
        const std::string_view bare = trim(whole);
        // Blanks, headings ("disabled services = {") and closing braces name no label.
        if (bare.empty() || bare == "}" || (bare.ends_with("= {") && bare.find('"') == std::string_view::npos)) continue;
        // Tabs, then the label between the line's first double quote and the last "\" => " before
        // a state that closes the line: the label's own bytes, quotes and all.
        const auto rest = whole.substr(std::min(whole.find_first_not_of('\t'), whole.size()));
        const auto arrow = rest.rfind(arrow_text);
        if (!rest.starts_with('"') || arrow == std::string_view::npos || arrow == 0) {
            doubt();
            continue;
        }
        const auto label = rest.substr(1, arrow - 1);
        const auto state = rest.substr(arrow + arrow_text.size());
        // A label that holds the arrow itself reads as another label with another state too.
        if (label.find(arrow_text) != std::string_view::npos) {
            doubt();
            continue;
        }
        if (state == "disabled" || state == "true")
            out.emplace(label);
        else if (state != "enabled" && state != "false")
            doubt();
    }
    return out;
}

bool may_name(std::string_view line, std::string_view label) {
    if (label.find('\n') != std::string_view::npos) return true;
    return names::fold(line).find(names::fold(label)) != std::string::npos;
}

std::optional<std::string> Labels::doubt(const std::string& label) const {
    for (const auto& d : doubtful)
        if (may_name(d.line, label)) return d.why;
    return std::nullopt;
}

void Labels::merge(Labels other) {
    names.merge(other.names);
    doubtful.insert(doubtful.end(), std::make_move_iterator(other.doubtful.begin()),
                    std::make_move_iterator(other.doubtful.end()));
    if (!failed)
        failed = std::move(other.failed);
    else if (other.failed && *other.failed != *failed)
        *failed += "; " + *other.failed;
}

namespace {

// The doubtful lines of a report, each with what it leaves unknown; noted once in `unread`.
std::vector<Doubt> doubts(const std::vector<std::string>& lines, const std::string& report, files::Unreads* unread) {
    std::vector<Doubt> out;
    for (const auto& line : lines) out.push_back({line, "a line of " + report + " in no known form may name it"});
    if (unread && !lines.empty()) unread->push_back({report, "a line of its reply is in no known form"});
    return out;
}

}  // namespace

Labels running_labels(files::Unreads* unread) {
    const Reply reply = ask(tools::path(tools::launchctl), {"list"}, unread);
    if (reply.failed) return {{}, reply.failed};
    std::vector<std::string> doubtful;
    auto names = parse_running(reply.out, &doubtful);
    if (names) return {std::move(*names), std::nullopt, doubts(doubtful, "launchctl list", unread)};
    // A line no label can be read from cuts the report's reading short: it may hold a label that
    // spans lines, and no row of it is taken.
    const std::string why = "launchctl list's reply could not be read";
    if (unread) unread->push_back({"launchctl list", "its reply could not be read"});
    return {{}, why};
}

Labels disabled_labels(const std::string& domain, files::Unreads* unread) {
    const Reply reply = ask(tools::path(tools::launchctl), {"print-disabled", domain}, unread);
    if (reply.failed) return {{}, reply.failed};
    std::vector<std::string> doubtful;
    auto names = parse_disabled(reply.out, &doubtful);
    return {std::move(names), std::nullopt, doubts(doubtful, "launchctl print-disabled", unread)};
}

std::vector<std::vector<fs::path>> same_labels(const std::vector<Carrier>& lists) {
    std::map<std::pair<bool, std::string>, std::vector<std::size_t>> by_label;
    for (std::size_t i = 0; i < lists.size(); ++i)
        if (!lists[i].label.empty()) by_label[{lists[i].system, names::fold(lists[i].label)}].push_back(i);
    std::vector<std::vector<fs::path>> out(lists.size());
    for (const auto& [key, carriers] : by_label)
        for (const std::size_t i : carriers)
            for (const std::size_t j : carriers)
                if (i != j) out[i].push_back(lists[j].plist);
    return out;
}

std::optional<fs::path> link_of(const fs::path& plist) {
    std::error_code ec;
    auto target = fs::read_symlink(plist, ec);
    if (ec) return std::nullopt;
    return target;
}

std::string same_label_reason(const fs::path& plist, const std::optional<fs::path>& link_to,
                              const std::vector<fs::path>& others, const fs::path& home) {
    const auto shown = [&](const fs::path& p) { return text::visible(ops::tilde_path(p, home)); };
    std::string file = shown(plist);
    if (link_to) file += " (a link to " + shown(*link_to) + ")";
    std::vector<std::string> names;
    for (const auto& other : others) names.push_back(shown(other));
    return "its file " + file + " carries the same label as " + text::join(names, ", ") +
           ", so launchctl is not asked about it";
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
            if (auto label = plist_value(file, "Label")) {
                s.label = std::move(*label);
            } else {
                // Listed under its file's name, which is no label it is known to carry.
                s.label = file.stem().native();
                s.label_unread = std::string(LABEL_UNREAD);
            }
            if (leftovers::owned_by_macos(s.label)) continue;  // Apple's, in any case or form
            s.program = plist_value(file, "Program");
            if (!s.program) s.program = plist_value(file, "ProgramArguments.0");
            const bool by_list = scope != Scope::SystemDaemon;  // daemons are not in the user's list
            if (s.label_unread) {
                // The name it is listed under may be another service's label: launchd's answers
                // about that name are not this file's. Only its own program running says anything.
                s.running = s.program && processes.contains(*s.program);
                if (!s.running) s.running_unknown = s.label_unread;
                s.disabled_unknown = s.label_unread;
            } else {
                s.running = (s.program && processes.contains(*s.program)) || (by_list && list.has(s.label));
                if (!s.running && s.program && ps.failed)
                    s.running_unknown = ps.failed;
                else if (!s.running && by_list)
                    s.running_unknown = list.unknown(s.label);
                s.disabled = disabled.has(s.label);
                s.disabled_unknown = disabled.unknown(s.label);
            }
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
    // Files that carry one label in one domain are one service to launchctl.
    std::vector<Carrier> carriers;
    for (const auto& l : listed)
        carriers.push_back({l.service.scope == Scope::SystemDaemon, l.service.label_unread ? std::string() : l.service.label,
                            l.service.plist});
    auto shared = same_labels(carriers);
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (shared[i].empty()) continue;
        listed[i].service.same_label = std::move(shared[i]);
        listed[i].service.link_to = link_of(listed[i].service.plist);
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
