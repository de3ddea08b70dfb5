#include "tovel/brew.hpp"

#include "tovel/bound.hpp"
#include "tovel/files.hpp"
#include "tovel/model/json.hpp"
#include "tovel/parse.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <system_error>
#include <unordered_set>

#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"
#include "tovel/unicode_case.hpp"
#include "tovel/utf8.hpp"

namespace tovel::brew {
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

using text::lines;
using text::trim;

const std::vector<std::pair<std::string, std::string>> READ_ENV = {
    {"HOMEBREW_NO_AUTO_UPDATE", "1"}, {"HOMEBREW_NO_ENV_HINTS", "1"}, {"HOMEBREW_NO_INSTALL_CLEANUP", "1"},
    {"HOMEBREW_COLOR", "0"},          {"NONINTERACTIVE", "1"},
};

// Reads the members of brew's JSON objects. A key given more than once in an object it reads is no
// one reading of that member: the first such key is noted, and the reply is then refused.
class Reading {
public:
    std::optional<std::string> repeated;

    const Json* member(const Json& obj, const char* key) {
        if (!obj.is_object()) return nullptr;
        const auto it = obj.find(key);
        if (it == obj.end()) return nullptr;
        if (model::de::is_given_twice(*it) && !repeated) repeated = key;
        return &*it;
    }
    std::optional<std::string> text(const Json& obj, const char* key) {
        const Json* v = member(obj, key);
        if (!v || !v->is_string()) return std::nullopt;
        return v->get<std::string>();
    }
    std::optional<bool> flag(const Json& obj, const char* key) {
        const Json* v = member(obj, key);
        if (!v || !v->is_boolean()) return std::nullopt;
        return v->get<bool>();
    }
    const Json* array(const Json& obj, const char* key) {
        const Json* v = member(obj, key);
        return v && v->is_array() ? v : nullptr;
    }
    std::optional<std::string> outdated_version(const Json& obj, std::optional<std::string> version) {
        if (flag(obj, "outdated") != true || !version || version->empty()) return std::nullopt;
        return version;
    }

    Package formula(const Json& f) {
        Package p;
        p.name = text(f, "name").value_or("");
        if (const Json* installed = array(f, "installed"); installed && !installed->empty()) {
            const Json& last = installed->back();
            p.version = text(last, "version").value_or("");
            p.on_request = flag(last, "installed_on_request").value_or(true);
        }
        p.desc = text(f, "desc").value_or("");
        const Json* versions = member(f, "versions");
        p.newer = outdated_version(f, versions ? text(*versions, "stable") : std::nullopt);
        return p;
    }

    Package cask(const Json& c) {
        Package p;
        p.cask = true;
        p.name = text(c, "token").value_or("");
        p.version = text(c, "installed").value_or("");
        if (auto desc = text(c, "desc"); desc && !desc->empty()) {
            p.desc = *desc;
        } else if (const Json* names = array(c, "name"); names && !names->empty() && names->front().is_string()) {
            p.desc = names->front().get<std::string>();
        }
        p.newer = outdated_version(c, text(c, "version"));
        return p;
    }
};


// The last component of a path as du prints it; empty when there is none.
std::string_view last_component(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == "." || name == "..") return {};
    return name;
}

}  // namespace

std::optional<fs::path> find_brew(std::span<const std::string_view> places) {
    for (const auto candidate : places) {
        const std::string p = tools::path(candidate);
        struct stat st;
        if (::stat(p.c_str(), &st) == 0) return fs::path(p);
    }
    return std::nullopt;
}

std::expected<std::string, std::string> read(const fs::path& brew, const std::vector<std::string>& args) {
    auto raw =
        proc::run(brew.native(), args, {.input = proc::Input::Null, .env = READ_ENV, .max_bytes = proc::LISTING_BYTES});
    if (!raw) return std::unexpected("couldn't run brew: " + raw.error());
    // Some brew commands exit with a failure yet print a usable reply.
    if (raw->code == 0 || !raw->out.empty()) return utf8::decode_lossy(raw->out);
    return std::unexpected("brew " + text::join(args, " ") + " failed: " +
                           std::string(trim(utf8::decode_lossy(raw->err))));
}

std::expected<std::vector<Package>, std::string> parse_info(std::string_view json) {
    // The one decoder, which leaves a key given more than once visible as such.
    const auto doc = model::de::parse(json);
    if (!doc) return std::unexpected("couldn't read brew's list: " + doc.error());
    Reading reading;
    std::vector<Package> out;
    if (const Json* formulae = reading.array(*doc, "formulae"))
        for (const auto& f : *formulae) out.push_back(reading.formula(f));
    if (const Json* casks = reading.array(*doc, "casks"))
        for (const auto& c : *casks) out.push_back(reading.cask(c));
    if (reading.repeated) return std::unexpected("couldn't read brew's list: " + model::de::duplicate_field(*reading.repeated));
    std::erase_if(out, [](const Package& p) { return p.name.empty(); });
    return out;
}

std::expected<std::vector<Outdated>, std::string> parse_outdated(std::string_view json) {
    const auto doc = model::de::parse(json);
    if (!doc) return std::unexpected("brew outdated: " + doc.error());
    Reading reading;
    std::vector<Outdated> list;
    for (const auto& [key, cask] : {std::pair{"formulae", false}, std::pair{"casks", true}}) {
        const Json* entries = reading.array(*doc, key);
        if (!entries) continue;
        for (const auto& e : *entries) {
            Outdated o{reading.text(e, "name").value_or(""), "?", reading.text(e, "current_version").value_or("?"),
                       cask};
            if (o.name.empty()) continue;
            if (const Json* installed = reading.array(e, "installed_versions");
                installed && !installed->empty() && installed->back().is_string())
                o.installed = installed->back().get<std::string>();
            list.push_back(std::move(o));
        }
    }
    if (reading.repeated) return std::unexpected("brew outdated: " + model::de::duplicate_field(*reading.repeated));
    return list;
}

std::expected<std::vector<Outdated>, std::string> outdated(const fs::path& brew) {
    auto out = proc::run_text(brew.native(), {"outdated", "--json=v2"}, {.max_bytes = proc::LISTING_BYTES});
    if (!out) return std::unexpected(out.error());
    return parse_outdated(utf8::decode_lossy(out->out));  // JSON is text
}

std::vector<std::string> parse_autoremove(std::string_view output) {
    std::vector<std::string> names;
    bool listing = false;
    for (const auto& line : parse::reply_lines(output)) {
        if (!listing) {
            listing = line.text.starts_with("==> Would autoremove");
            continue;
        }
        const auto name = trim(line.text);
        if (name.empty() || name.starts_with("==>")) break;
        // A name the reply stopped inside may be the start of another formula's.
        if (line.ended) names.emplace_back(name);
    }
    return names;
}

std::optional<std::string> parse_cleanup(std::string_view output) {
    // The one line that says it, whole: said twice, or on a line the reply stopped inside (in
    // the figure, or before its unit), it is no reading.
    const parse::Given said =
        parse::one_line(output, [](std::string_view l) { return l.find("would free approximately") != std::string_view::npos; });
    const auto line = said.value();
    if (!line) return std::nullopt;
    constexpr std::string_view marker = "approximately ";
    const auto at = line->find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = line->substr(at + marker.size());
    rest = rest.substr(0, rest.find(" of disk"));
    return std::string(trim(rest));
}

std::optional<std::uint64_t> cleanup_size(std::string_view text) {
    // Only a number and its unit, as brew words a size: anything around them is no reading.
    std::size_t n = 0;
    while (n < text.size() && ((text[n] >= '0' && text[n] <= '9') || text[n] == '.')) ++n;
    std::size_t end = n;
    while (end < text.size() && text[end] == ' ') ++end;
    while (end < text.size() && ((text[end] >= 'a' && text[end] <= 'z') || (text[end] >= 'A' && text[end] <= 'Z'))) ++end;
    if (n == 0 || end != text.size()) return std::nullopt;
    return bound::bytes(parse::parse_human_size(text));
}

std::unordered_map<std::string, std::uint64_t> parse_du_sizes(std::string_view output) {
    std::unordered_map<std::string, std::optional<std::uint64_t>> read;
    for (const auto line : lines(output)) {
        const auto tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        const auto name = last_component(line.substr(tab + 1));
        if (name.empty()) continue;
        const auto kib = text::parse_unsigned(trim(line.substr(0, tab)));
        const auto bytes = kib ? bound::bytes(*kib, 1024) : std::nullopt;
        // One line of an entry that cannot be read leaves the whole entry unknown.
        const auto [it, fresh] = read.try_emplace(std::string(name), bytes);
        if (!fresh) it->second = bound::sum(it->second, bytes);
    }
    std::unordered_map<std::string, std::uint64_t> sizes;
    for (auto& [name, bytes] : read)
        if (bytes) sizes.emplace(name, *bytes);
    return sizes;
}

std::vector<std::unordered_map<std::string, std::uint64_t>> dir_sizes(
    const std::vector<fs::path>& folders, std::vector<std::unordered_set<std::string>>* unread) {
    std::vector<std::unordered_map<std::string, std::uint64_t>> sizes(folders.size());
    if (unread) unread->assign(folders.size(), {});
    std::vector<std::string> args = {"-sk"};
    std::vector<std::vector<std::string>> names(folders.size());  // each folder's entries
    for (std::size_t i = 0; i < folders.size(); ++i) {
        for (const auto& entry : files::list_folder(folders[i])) {
            args.push_back(entry.native());
            names[i].push_back(entry.filename().native());
        }
    }
    if (args.size() == 1) return sizes;
    auto out = proc::run_text(tools::path(tools::du), args, {.max_bytes = proc::LISTING_BYTES});
    if (!out) return sizes;
    // du prints each path as it was given: a line goes to the folder it starts with.
    std::vector<std::string> heads;  // as the output reads them: its bytes, and on the error stream decoded
    std::vector<std::string> said;
    for (const auto& folder : folders) {
        heads.push_back(folder.native());
        said.push_back(utf8::decode_lossy(folder.native()));
    }
    std::vector<std::string> per_folder(folders.size());
    for (const auto line : lines(out->out)) {
        const auto tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        const std::string_view path = line.substr(tab + 1);
        for (std::size_t i = 0; i < folders.size(); ++i) {
            const std::string& folder = heads[i];
            if (path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/') {
                per_folder[i].append(line).push_back('\n');
                break;
            }
        }
    }
    for (std::size_t i = 0; i < folders.size(); ++i) sizes[i] = parse_du_sizes(per_folder[i]);
    // An entry du gave no size for that could be read is unmeasured: 0 bytes, and unread.
    for (std::size_t i = 0; i < folders.size(); ++i) {
        for (const auto& name : names[i]) {
            const std::string shown = utf8::decode_lossy(name);
            if (sizes[i].contains(shown)) continue;
            sizes[i].emplace(shown, 0);
            if (unread) (*unread)[i].insert(shown);
        }
    }
    // du names each place it could not read on its error stream, in its own wording; the entry is
    // the component after the folder wherever the line names one.
    if (unread && out->code != 0) {
        for (const auto line : lines(out->err)) {
            for (std::size_t i = 0; i < folders.size(); ++i) {
                const std::string head = said[i] + "/";
                const auto at = line.find(head);
                if (at == std::string_view::npos) continue;
                std::string_view rest = line.substr(at + head.size());
                rest = rest.substr(0, rest.find_first_of("/':"));
                if (!rest.empty()) (*unread)[i].insert(std::string(rest));
                break;
            }
        }
    }
    return sizes;
}

void sort_packages(std::vector<Package>& packages) {
    std::vector<std::pair<std::string, Package>> keyed;
    keyed.reserve(packages.size());
    for (auto& p : packages) keyed.emplace_back(unicode::lower(p.name), std::move(p));
    // std::string compares bytes as unsigned, which is code-point order for UTF-8.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    packages.clear();
    for (auto& [key, p] : keyed) packages.push_back(std::move(p));
}

std::expected<Inventory, std::string> load() {
    const auto brew = find_brew();
    if (!brew) return std::unexpected(std::string(NOT_INSTALLED));

    auto info = read(*brew, {"info", "--json=v2", "--installed"});
    if (!info) return std::unexpected(info.error());
    auto packages = parse_info(*info);
    if (!packages) return std::unexpected(packages.error());

    const auto autoremove = read(*brew, {"autoremove", "--dry-run"});
    const auto names = parse_autoremove(autoremove.value_or(""));
    const std::unordered_set<std::string> removable(names.begin(), names.end());

    const fs::path prefix = brew->parent_path().parent_path();
    // A formula is measured by its Cellar folder, a cask by its Caskroom folder.
    std::vector<std::unordered_set<std::string>> unread;
    const auto sizes = dir_sizes({prefix / "Cellar", prefix / "Caskroom"}, &unread);

    for (auto& p : *packages) {
        p.removable = !p.cask && removable.contains(p.name);
        const auto& own = sizes[p.cask ? 1 : 0];
        if (const auto it = own.find(p.name); it != own.end()) p.size = it->second;
        p.size_partial = p.size && unread[p.cask ? 1 : 0].contains(p.name);
    }
    sort_packages(*packages);

    // The space a clean-up frees is read only from a dry run that succeeded.
    Inventory inventory{*brew, std::move(*packages), std::nullopt, std::nullopt};
    const std::vector<std::string> dry_run = {"cleanup", "--dry-run", "--prune=all"};
    if (auto raw = proc::run(brew->native(), dry_run,
                             {.input = proc::Input::Null, .env = READ_ENV, .max_bytes = proc::LISTING_BYTES})) {
        if (raw->code == 0)
            inventory.cleanup = parse_cleanup(utf8::decode_lossy(raw->out));
        else
            inventory.cleanup_failed = tools::failure("brew", raw->code, utf8::decode_lossy(raw->err));
    }
    return inventory;
}

}  // namespace tovel::brew
