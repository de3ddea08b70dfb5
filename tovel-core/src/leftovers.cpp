#include "tovel/text.hpp"
#include "tovel/leftovers.hpp"
#include "tovel/parse.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <system_error>
#include <tuple>

#include "tovel/bound.hpp"
#include "tovel/files.hpp"
#include "tovel/process.hpp"
#include "tovel/tools.hpp"
#include "tovel/names.hpp"
#include "tovel/ops/listed.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/utf8.hpp"

namespace tovel::leftovers {
namespace fs = std::filesystem;
namespace {

using text::trim;


// The name's end or start as a case-blind volume reads it.
bool strip_suffix(std::string& s, std::string_view suffix) {
    if (s.size() < suffix.size() || text::ascii_lower(std::string_view(s).substr(s.size() - suffix.size())) != text::ascii_lower(suffix))
        return false;
    s.erase(s.size() - suffix.size());
    return true;
}

bool strip_prefix(std::string& s, std::string_view prefix) {
    if (!text::starts_with_ascii_ci(s, prefix)) return false;
    s.erase(0, prefix.size());
    return true;
}

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Apple's own identifiers: these and everything below them.
constexpr std::string_view APPLE_ROOTS[] = {"com.apple", "apple"};

// Identifiers that, with everything below them, always belong to something present: the system,
// the app itself, and frameworks many apps embed.
const std::vector<std::string>& always_owned() {
    static const std::vector<std::string> roots = [] {
        std::vector<std::string> p(std::begin(APPLE_ROOTS), std::end(APPLE_ROOTS));
        for (const char* s : {"is.workflow", "com.openssh", "org.cups"}) p.emplace_back(s);
        p.push_back(vendor(OWN_BUNDLE_ID));
        for (const char* s : {"org.python", "org.swift", "io.sentry", "com.android", "com.jetbrains",
                              "com.launchdarkly", "com.telemetrydeck", "com.segment", "com.mixpanel",
                              "com.amplitude", "com.electron", "org.chromium", "com.github.electron",
                              "org.sparkle-project", "com.microsoft.appcenter", "net.hockeyapp",
                              "com.onevcat", "devplaceholder", "com.firebase", "com.google.firebase",
                              "com.crashlytics"})
            p.emplace_back(s);
        return p;
    }();
    return roots;
}

struct LibraryFolder {
    const char* name;
    bool container;
};

constexpr std::array<LibraryFolder, 11> LIBRARY_FOLDERS = {{
    {"Application Support", false},
    {"Caches", false},
    {"Containers", true},
    {"Group Containers", true},
    {"Preferences", false},
    {"Saved Application State", false},
    {"HTTPStorages", false},
    {"WebKit", false},
    {"Logs", false},
    {"Application Scripts", false},
    {"Cookies", false},
}};

// Lists a folder; an entry that cannot be read is passed over.
std::vector<fs::path> list(const fs::path& folder) { return files::list_folder(folder); }

struct Measure {
    std::uint64_t size = 0;
    std::uint64_t time = 0;
    bool complete = true;  // false when a folder below could not be read
};

// An entry's files with more than one link, each once, with how many of its names the entry holds.
using LinkedSet = std::map<std::pair<std::uint64_t, std::uint64_t>, LinkedFile>;

// A file's bytes, unless it has other links and `linked` already holds it: a file reached twice
// frees its bytes once.
std::uint64_t file_bytes(const struct stat& st, LinkedSet& linked) {
    const auto bytes = static_cast<std::uint64_t>(st.st_size);
    if (st.st_nlink <= 1) return bytes;
    const std::pair id{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    const auto [at, fresh] = linked.try_emplace(id, LinkedFile{id.first, id.second, bytes, 0, 0});
    ++at->second.names;
    at->second.links = std::max<std::uint64_t>(at->second.links, st.st_nlink);
    return fresh ? bytes : 0;
}

// Apparent size and newest change of an entry and everything below it, each file met once in
// `linked`; symbolic links are never followed. An explicit stack keeps deep trees off the call
// stack.
Measure measure(const fs::path& entry, LinkedSet& linked) {
    struct stat st {};
    if (::lstat(entry.c_str(), &st) != 0) return {};
    if (!S_ISDIR(st.st_mode)) return {file_bytes(st, linked), files::modified_seconds(st)};
    Measure m{0, files::modified_seconds(st)};
    std::vector<fs::path> stack{entry};
    while (!stack.empty()) {
        const fs::path folder = std::move(stack.back());
        stack.pop_back();
        files::Unreads unread;
        for (const auto& item : files::list_folder(folder, &unread)) {
            struct stat ist {};
            if (::lstat(item.c_str(), &ist) != 0) continue;
            m.time = std::max(m.time, files::modified_seconds(ist));
            if (S_ISDIR(ist.st_mode))
                stack.push_back(item);
            else
                m.size += file_bytes(ist, linked);
        }
        // What could not be read is not counted, so the size is only a lower bound.
        if (!unread.empty()) m.complete = false;
    }
    return m;
}

// A folder as the file system tells it apart, however it is reached.
using FolderId = std::pair<std::uint64_t, std::uint64_t>;

std::optional<FolderId> id_of(const struct stat& st) {
    if (!S_ISDIR(st.st_mode)) return std::nullopt;
    return FolderId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// The folder a path reaches, links followed; an entry that is itself a folder, links not followed.
std::optional<FolderId> folder_id(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return id_of(st);
}
std::optional<FolderId> folder_id_no_follow(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return id_of(st);
}

// The folder a path reaches and every folder above where it really lies: whatever moves one of
// them moves what the path holds.
std::vector<FolderId> folders_holding(const fs::path& path) {
    const auto real = ops::real_path(path);
    if (!real) return {};
    std::vector<FolderId> out;
    for (const auto& folder : ops::path_and_above(*real))
        if (const auto id = folder_id(folder)) out.push_back(*id);
    return out;
}

// For each Library folder, whether what it holds is reached elsewhere: it is one listed before
// (a link to it), or it lies inside an entry of a Library folder (a link into one), so what it
// holds is that entry's, moved with it or kept with it. Such a folder's entries are not listed.
std::array<bool, LIBRARY_FOLDERS.size()> reached_elsewhere(const fs::path& library) {
    std::array<bool, LIBRARY_FOLDERS.size()> out{};
    std::set<FolderId> listed, entries;
    std::vector<std::vector<FolderId>> holding(LIBRARY_FOLDERS.size());
    for (std::size_t f = 0; f < LIBRARY_FOLDERS.size(); ++f) {
        const fs::path place = library / LIBRARY_FOLDERS[f].name;
        const auto own = folder_id(place);
        if (own && !listed.insert(*own).second) {
            out[f] = true;
            continue;
        }
        holding[f] = folders_holding(place);
        for (const auto& entry : files::list_folder(place))
            if (const auto folder = folder_id_no_follow(entry)) entries.insert(*folder);
    }
    for (std::size_t f = 0; f < LIBRARY_FOLDERS.size(); ++f)
        if (std::ranges::any_of(holding[f], [&](const FolderId& id) { return entries.contains(id); })) out[f] = true;
    return out;
}

}  // namespace

namespace {

// A character beyond ASCII that no identifier holds: a control or Latin-1 sign (below U+00C0), a
// space, or an invisible one.
bool unicode_blank(char32_t c) {
    return c < 0xC0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200F) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// One identifier as Spotlight prints it: letters, digits, "-" and "_" in parts that dots join,
// none of them empty. Other punctuation, a quote of another kind or a space is another form.
bool one_identifier(std::string_view id) {
    if (id.empty() || id.front() == '.' || id.back() == '.' || id.find("..") != std::string_view::npos) return false;
    for (std::size_t i = 0; i < id.size();) {
        const char c = id[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            if (unicode_blank(utf8::next_char(id, i))) return false;
            continue;
        }
        if (!(ascii_letter(c) || ascii_digit(c) || c == '-' || c == '_' || c == '.')) return false;
        ++i;
    }
    return true;
}

}  // namespace

std::expected<std::optional<std::string>, std::string> spotlight_value(std::string_view value) {
    if (!utf8::is_valid(value) || ops::holds_control(value)) return std::unexpected("it is no text");
    if (value.empty()) return std::unexpected("it gives nothing");
    if (value == "(null)") return std::nullopt;
    if (value.front() == '(') return std::unexpected("it gives a list");
    std::string_view word = value;
    if (value.front() == '"') {
        if (value.size() < 2 || value.back() != '"') return std::unexpected("its quote is left open");
        word = value.substr(1, value.size() - 2);
        if (word.empty()) return std::unexpected("it gives nothing");
    }
    if (!one_identifier(word)) return std::unexpected("it is not one identifier");
    return std::string(word);
}

SpotlightReply read_spotlight(std::string_view text) {
    constexpr std::string_view marker = "kMDItemCFBundleIdentifier = ";
    struct Line {
        std::string app;
        std::expected<std::optional<std::string>, std::string> value;
    };
    std::vector<Line> read;
    std::map<std::string, std::size_t> times;  // how often each app is named
    bool known = true;                         // every line in its one form
    for (const auto& [line, ended] : parse::reply_lines(text)) {
        // A path, a space, the key and "= " once, then the value, to the line's end: any other
        // line is a form the reader does not know, and so is a line the reply stopped inside
        // ("com.one" may be the start of "com.one.a").
        const auto at = line.find(marker);
        if (!ended || at == std::string_view::npos || at == 0 || line[at - 1] != ' ' || !line.starts_with('/') ||
            line.find(marker, at + 1) != std::string_view::npos) {
            known = false;
            continue;
        }
        std::string app(trim(line.substr(0, at)));
        ++times[app];
        read.push_back({std::move(app), spotlight_value(line.substr(at + marker.size()))});
    }
    SpotlightReply reply;
    for (const auto& [app, value] : read) {
        const auto unread = [&](std::string_view why) {
            reply.unreadable.push_back({fs::path(app), "Spotlight gave no identifier that can be read (" + std::string(why) + ")"});
        };
        if (!value) {
            known = false;
            unread(value.error());
        } else if (times.at(app) > 1) {
            // Given twice, with one value or two: neither is its identifier.
            if (std::ranges::none_of(reply.unreadable, [&](const files::Unread& u) { return u.path == fs::path(app); }))
                unread("it is given twice");
        } else if (*value) {
            reply.ids.push_back(**value);
            reply.apps.emplace_back(app);
        } else {
            reply.nameless.emplace_back(app);
        }
    }
    // One line it does not know makes the whole answer count for nothing.
    reply.read = known && !read.empty();
    if (!reply.read) {
        reply.ids.clear();
        reply.apps.clear();
        reply.nameless.clear();
    }
    return reply;
}

std::vector<std::string> parse_spotlight_ids(std::string_view text) { return read_spotlight(text).ids; }

std::set<std::string> installed_bundle_ids() { return installed_apps().ids; }

namespace {

// Why a run gave no answer, naming the tool: it could not be started, or a bound or a stop ended it.
std::string no_answer(std::string_view tool, const std::string& error) {
    if (proc::is_too_much(error)) return error;  // names the tool already
    const std::string name(tool.substr(tool.rfind('/') + 1));
    if (error == proc::STOPPED) return name + " was stopped";
    if (proc::is_timed_out(error)) return name + " did not answer in time: " + error;
    return name + " could not be run: " + error;
}

constexpr std::string_view BUNDLE_ID_KEY = "CFBundleIdentifier";

// plutil's answer for a property list that holds no value at the key, whole: exit status 1,
// nothing on its output, and on its error stream one line naming the file and the key.
bool holds_no_value(const proc::RawOutput& r, const fs::path& plist) {
    return r.code == 1 && r.out.empty() &&
           r.err == plist.native() + ": Could not extract value, error: No value at that key path or invalid key path: " +
                        std::string(BUNDLE_ID_KEY) + "\n";
}

// An application's identifier from its own Info.plist: into `installed`, else the app is named
// among those unread, with why. A bundle that owns no identifier adds nothing: it is gone, it has
// no Info.plist, or plutil says the Info.plist holds none.
void read_bundle_id(const fs::path& app, Installed& installed) {
    const fs::path plist = app / "Contents/Info.plist";
    // Looked for where it really lies, links followed as plutil follows them: nothing there is no
    // identifier; any other error is plutil's to tell.
    struct stat st {};
    if (::stat(plist.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return;
    auto r = proc::run(tools::path(tools::plutil), {"-extract", std::string(BUNDLE_ID_KEY), "raw", "-o", "-", plist.string()});
    if (!r) {
        installed.apps_unread.push_back({app, no_answer(tools::plutil, r.error())});
        return;
    }
    if (r->code != 0) {
        if (!holds_no_value(*r, plist))
            installed.apps_unread.push_back({app, tools::failure(tools::plutil, r->code, utf8::decode_lossy(r->err))});
        return;
    }
    const auto id = trim(r->out);
    if (id.empty())
        installed.apps_unread.push_back({app, "plutil's reply could not be read"});
    else
        installed.bundles.emplace_back(app, *installed.ids.insert(names::fold(id)).first);
}

std::atomic<std::chrono::milliseconds::rep> spotlight_bound_ms{std::chrono::milliseconds(SPOTLIGHT_BOUND).count()};

}  // namespace

std::chrono::milliseconds spotlight_bound() { return std::chrono::milliseconds(spotlight_bound_ms.load()); }

SpotlightBoundOverride::SpotlightBoundOverride(std::chrono::milliseconds bound)
    : previous_(spotlight_bound_ms.exchange(bound.count())) {}
SpotlightBoundOverride::~SpotlightBoundOverride() { spotlight_bound_ms.store(previous_.count()); }

Installed installed_apps() {
    Installed installed;
    std::set<fs::path> read;  // each app's Info.plist once
    if (auto r = proc::run_text(tools::path(tools::mdfind),
                                {"-attr", "kMDItemCFBundleIdentifier", "kMDItemContentType == 'com.apple.application-bundle'"},
                                {.timeout = spotlight_bound(), .max_bytes = proc::LISTING_BYTES})) {
        auto reply = read_spotlight(r->out);
        for (std::size_t i = 0; i < reply.ids.size(); ++i)
            installed.bundles.emplace_back(reply.apps[i], *installed.ids.insert(names::fold(reply.ids[i])).first);
        if (r->code != 0)
            installed.spotlight_failed = tools::failure(tools::mdfind, r->code, r->err);
        else if (!reply.unreadable.empty())
            installed.spotlight_failed = std::string(SPOTLIGHT_APP_UNREAD);
        else if (!reply.read)
            installed.spotlight_failed = std::string(SPOTLIGHT_UNREADABLE);
        installed.apps_unread = std::move(reply.unreadable);
        // An app whose identifier Spotlight does not hold is read as the Applications folders are.
        for (const auto& app : reply.nameless)
            if (read.insert(app).second) read_bundle_id(app, installed);
    } else {
        // Not started, or ended at its byte or time bound: what it named is not known at all.
        installed.spotlight_failed = no_answer(tools::mdfind, r.error());
    }

    const char* home = std::getenv("HOME");
    const fs::path folders[] = {"/Applications", fs::path(home ? home : "") / "Applications", "/Applications/Utilities"};
    for (const auto& folder : folders)
        for (const auto& app : apps_in(folder, 2))
            if (read.insert(app).second) read_bundle_id(app, installed);
    return installed;
}

std::vector<fs::path> apps_in(const fs::path& folder, unsigned depth) {
    std::vector<fs::path> out;
    for (const auto& entry : list(folder)) {
        if (names::same(entry.extension().native(), ".app")) {  // "Foo.APP" is a bundle too
            out.push_back(entry);
        } else if (depth > 1) {
            std::error_code ec;
            if (fs::is_directory(entry, ec)) {  // follows a link to a folder
                auto inner = apps_in(entry, 1);
                out.insert(out.end(), inner.begin(), inner.end());
            }
        }
    }
    return out;
}

std::string id_spelling(std::string_view name) {
    std::string s(name);
    strip_suffix(s, ".plist");
    strip_suffix(s, ".savedState");
    strip_suffix(s, ".binarycookies");

    // A team identifier: ten letters or digits and a dot.
    if (s.find('.') == 10 && std::all_of(s.begin(), s.begin() + 10, [](char c) { return ascii_letter(c) || ascii_digit(c); }))
        s.erase(0, 11);

    strip_prefix(s, "systemgroup.");
    strip_prefix(s, "groups.");
    strip_prefix(s, "group.");
    return s;
}

std::optional<std::string> bundle_id_of(std::string_view name) {
    std::string s = id_spelling(name);
    std::vector<std::string_view> parts;
    std::string_view rest = s;
    for (;;) {
        const auto dot = rest.find('.');
        parts.push_back(rest.substr(0, dot));
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    // Two parts make a vendor's own identifier ("com.apple").
    if (parts.size() < 2) return std::nullopt;
    for (const auto part : parts) {
        if (part.empty()) return std::nullopt;
        for (const char c : part)
            if (!(ascii_letter(c) || ascii_digit(c) || c == '-' || c == '_')) return std::nullopt;
    }
    static const std::set<std::string_view> tlds = {"com", "org",  "net",  "io",    "app",    "dev",    "biz",
                                                    "edu", "xyz",  "info", "tech",  "cloud",  "studio", "software"};
    const std::string first = text::ascii_lower(parts.front());
    const bool country = first.size() == 2 && ascii_letter(first[0]) && ascii_letter(first[1]);
    if (!country && !tlds.contains(first)) return std::nullopt;
    return s;
}

std::optional<std::string> app_of_place(const fs::path& below_home) {
    for (const auto& part : below_home) {
        auto id = bundle_id_of(files::display_path(part));
        if (id && std::ranges::count(*id, '.') >= 2) return id;
    }
    return std::nullopt;
}

std::string vendor(std::string_view id) {
    const auto first = id.find('.');
    const auto second = first == std::string_view::npos ? first : id.find('.', first + 1);
    return names::fold(id.substr(0, second));
}

bool is_owned(std::string_view id, const std::set<std::string>& installed, const std::set<std::string>& vendors) {
    for (const auto& root : always_owned())
        if (names::id_within(id, root)) return true;
    if (vendors.contains(vendor(id))) return true;
    return owned_by_id(id, installed);
}

bool owned_by_id(std::string_view id, const std::set<std::string>& installed) {
    const std::string folded = names::fold(id);
    return std::ranges::any_of(installed, [&](const std::string& x) {
        return names::folded_id_within(folded, x) || names::folded_id_within(x, folded);
    });
}

bool owned_by_macos(std::string_view id) {
    return std::ranges::any_of(APPLE_ROOTS, [&](std::string_view root) { return names::id_within(id, root); });
}

std::uint64_t repeated_bytes(const std::vector<const Leftover*>& groups) {
    std::vector<const std::vector<LinkedFile>*> linked;
    for (const Leftover* group : groups) linked.push_back(&group->linked);
    return files::repeated_bytes(linked);
}

std::vector<Leftover> scan(const fs::path& library, const std::set<std::string>& installed, bool measure_containers,
                           files::Unreads* unread) {
    std::set<std::string> vendors;
    for (const auto& id : installed) vendors.insert(vendor(id));

    const auto elsewhere = reached_elsewhere(library);
    std::map<std::string, Leftover> groups;
    for (std::size_t f = 0; f < LIBRARY_FOLDERS.size(); ++f) {
        const auto& folder = LIBRARY_FOLDERS[f];
        if (elsewhere[f]) continue;
        for (const auto& entry : files::list_folder(library / folder.name, unread)) {
            const auto id = bundle_id_of(files::display_path(entry.filename()));
            // A vendor's own two-part identifier is never offered: only an app's is a leftover.
            if (!id || std::ranges::count(*id, '.') < 2 || is_owned(*id, installed, vendors)) continue;

            const std::string key = names::fold(*id);
            const bool measured = measure_containers || !folder.container;
            LinkedSet linked;
            const Measure m = measured ? measure(entry, linked) : Measure{};

            auto [it, fresh] = groups.try_emplace(key);
            Leftover& group = it->second;
            if (fresh) group.bundle_id = *id;
            if (!measured || !m.complete) group.size_complete = false;
            group.paths.push_back(entry);
            Part part{m.size, measured && m.complete, {}};
            for (auto& [file, seen] : linked) part.linked.push_back(seen);
            group.parts.push_back(std::move(part));
            group.modified = std::max(group.modified, m.time);
        }
    }

    std::vector<Leftover> out;
    out.reserve(groups.size());
    for (auto& [key, group] : groups) {
        // A file hard-linked into several of its entries counts once.
        std::vector<const std::vector<LinkedFile>*> linked;
        for (const auto& part : group.parts) {
            group.size = bound::add_sat(group.size, part.size);
            linked.push_back(&part.linked);
        }
        group.size -= std::min(group.size, files::repeated_bytes(linked));
        group.linked = files::merge_linked(linked);
        out.push_back(std::move(group));
    }
    std::stable_sort(out.begin(), out.end(), [](const Leftover& a, const Leftover& b) { return a.size > b.size; });
    return out;
}

}  // namespace tovel::leftovers
