/*
 * Finds the places AI tools leave under a home folder and measures them for the AI tools page.
 * candidates starts from the FIXED table, joined to the home folder, Library/Application Support
 * or Library/Caches, then adds places found by looking: old Claude Code versions, superseded
 * Playwright and Puppeteer browsers, the npx and uv caches, plugin copies that
 * installed_plugins.json no longer names, and broken or large skills. It then drops any candidate
 * whose parent folder is reached through a link. keep measures what is left with du and turns it
 * into items. Folders that cannot be listed, and a plugin index that cannot be trusted, are noted
 * in the one Unreads list passed down the calls; scan_ai runs the whole pass for the user's home.
 */
#include "pages/aitools/scan.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "kit/actions.hpp"
#include "tovel/files.hpp"
#include "tovel/model/json.hpp"
#include "tovel/ops/listed.hpp"
#include "tovel/ops/du.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"
#include "tovel/utf8.hpp"

namespace tovel::views::aitools {
namespace fs = std::filesystem;

namespace {

// Which folder a fixed row's rel is joined to; candidates maps Home to the home folder, Support to
// Library/Application Support and Caches to Library/Caches.
enum class Base { Home, Support, Caches };

// A known place. preselected travels into the item, and the page ticks it after a scan only when
// it was wholly read and its size is known.
struct Fixed {
    std::string_view tool;
    std::string_view label;
    Base base;
    std::string_view rel;
    bool preselected;
};

// Tool names shared by fixed rows and found ones, so that the page's grouping by tool puts them
// under one header.
constexpr std::string_view CLAUDE = "Claude";
constexpr std::string_view MCP = "MCP servers";
constexpr std::string_view SKILLS = "Skills & plugins";

// Each row becomes a candidate whether or not its place exists; keep drops what it cannot measure
// or finds too small. The worktree rows are the only ones not preselected.
const Fixed FIXED[] = {
    {CLAUDE, "Claude Code CLI cache", Base::Caches, "claude-cli-nodejs", true},
    {CLAUDE, "Shell snapshots", Base::Home, ".claude/shell-snapshots", true},
    {CLAUDE, "Stale todo lists", Base::Home, ".claude/todos", true},
    {CLAUDE, "Telemetry cache", Base::Home, ".claude/statsig", true},
    {CLAUDE, "Agent worktrees", Base::Home, ".claude/worktrees", false},
    {CLAUDE, "Desktop app cache", Base::Support, "Claude/Cache", true},
    {CLAUDE, "Desktop code cache", Base::Support, "Claude/Code Cache", true},
    {CLAUDE, "Desktop GPU cache", Base::Support, "Claude/GPUCache", true},
    {CLAUDE, "Desktop logs", Base::Home, "Library/Logs/Claude", true},
    {"Codex", "Logs", Base::Home, ".codex/log", true},
    {"Codex", "Agent worktrees", Base::Home, ".codex/worktrees", false},
    {"Codex", "Shell snapshots", Base::Home, ".codex/shell_snapshots", true},
    {"Gemini", "Temp files", Base::Home, ".gemini/tmp", true},
    {"Cursor", "Cache", Base::Support, "Cursor/Cache", true},
    {"Cursor", "Cached data", Base::Support, "Cursor/CachedData", true},
    {"Cursor", "Code cache", Base::Support, "Cursor/Code Cache", true},
    {"Cursor", "Logs", Base::Support, "Cursor/logs", true},
    {"Cursor", "Updater cache", Base::Caches, "cursor-updater", true},
    {"GitHub Copilot", "Cache", Base::Caches, "copilot", true},
    {"Windsurf", "Cache", Base::Support, "Windsurf/Cache", true},
    {"Windsurf", "Cached data", Base::Support, "Windsurf/CachedData", true},
    {"Windsurf", "Logs", Base::Support, "Windsurf/logs", true},
    {"ChatGPT", "App cache", Base::Caches, "com.openai.chat", true},
    {"Ollama", "Logs", Base::Home, ".ollama/logs", true},
    {"DeepSeek", "Updater cache", Base::Caches, "@deepseek-aidsh-desktop-updater", true},
};

// Names in labels are text; the paths keep the bytes the system gave.
std::string shown(std::string_view name) { return utf8::decode_lossy(name); }

// Replaces each "{}" in turn with the next value, shown as text; a "{}" with no value left is
// copied as it stands. Example: fill("Old Puppeteer {} {}", {"chrome", "mac-7"}) gives "Old
// Puppeteer chrome mac-7".
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string out;
    auto value = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.substr(i, 2) == "{}" && value != values.end()) {
            out += shown(*value++);
            // Skips the second brace of the pair just replaced.
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// lstat judges the link itself, not its target; a path lstat cannot read counts as no link.
bool is_link(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A link whose target stat cannot reach. A missing path is not broken, because is_link already
// fails for it.
bool is_broken_link(const fs::path& p) {
    struct stat st {};
    return is_link(p) && ::stat(p.c_str(), &st) != 0;
}

// A folder is listed only when no link leads to it from the home folder: what a link points
// to is someone else's, wherever it lies.
bool enterable(const fs::path& home, const fs::path& folder) { return !files::through_link(home, folder); }

// Entries of a folder with their own type; an unreadable folder gives nothing and is noted,
// an entry whose type cannot be read is passed over.
template <class Take>
std::vector<std::string> names_where(const fs::path& folder, files::Unreads* unread, Take take) {
    std::vector<std::string> out;
    for (const fs::path& entry : files::list_folder(folder, unread)) {
        std::error_code type_ec;
        // symlink_status types a link to a folder as a link, so a take that accepts only folders
        // never lists links.
        const auto status = fs::symlink_status(entry, type_ec);
        if (!type_ec && take(status)) out.push_back(entry.filename().native());
    }
    return out;
}

// Whether what `path` reaches (links followed) is `folder` or lies in it, judged by device and
// inode, so every spelling of the folder and every link into it counts.
bool reaches_into(const fs::path& path, const fs::path& folder) {
    // Both sides are compared by file identity after real_path resolves every link; when either
    // cannot be resolved the answer is no.
    const auto target = ops::file_id(folder);
    const auto real = ops::real_path(path);
    if (!target || !real) return false;
    // Checks the resolved path and each folder above it. Example: a launcher resolving to
    // versions/2.1/bin/claude matches the folder versions/2.1.
    return std::ranges::any_of(ops::path_and_above(*real), [&](const fs::path& at) { return ops::file_id(at) == target; });
}

// Whether the launcher is the version `path` or runs it: it reaches into it through its links, or
// it is a hard link to the program at the version folder's top.
bool in_use(const fs::path& launcher, const fs::path& path) {
    if (reaches_into(launcher, path)) return true;
    struct stat own {};
    // Only a regular file can be a hard link to the program; a launcher stat cannot reach is not
    // in use.
    if (::stat(launcher.c_str(), &own) != 0 || !S_ISREG(own.st_mode)) return false;
    // Only the version folder's top entries are compared by device and inode; a copy deeper inside
    // is not matched here.
    for (const fs::path& entry : files::list_folder(path)) {
        struct stat st {};
        if (::lstat(entry.c_str(), &st) == 0 && st.st_dev == own.st_dev && st.st_ino == own.st_ino) return true;
    }
    return false;
}

// An entry and its own modification time, used to order versions.
struct Dated {
    timespec time;
    fs::path path;
};

// Newest first; equal times keep the listing order.
void newest_first(std::vector<Dated>& entries) {
    // Seconds first, then nanoseconds, newest first; the stable sort leaves ties in listing order.
    // Example: (10 s, 5 ns), (10 s, 3 ns), (9 s, 999 ns).
    std::ranges::stable_sort(entries, [](const Dated& a, const Dated& b) {
        if (a.time.tv_sec != b.time.tv_sec) return a.time.tv_sec > b.time.tv_sec;
        return a.time.tv_nsec > b.time.tv_nsec;
    });
}

// Every entry's own modification time (links not followed), in listing order.
std::vector<Dated> dated_entries(const fs::path& folder, bool folders_only, files::Unreads* unread) {
    std::vector<Dated> out;
    for (fs::path& entry : files::list_folder(folder, unread)) {
        struct stat st {};
        // An entry lstat cannot read is skipped, with nothing noted in the unread list.
        if (::lstat(entry.c_str(), &st) != 0) continue;
        if (folders_only && !S_ISDIR(st.st_mode)) continue;
        out.push_back({files::modified(st), std::move(entry)});
    }
    return out;
}

// Splits at the last dash: "name-12" gives prefix "name" and revision 12, and "a-b-3" gives prefix
// "a-b". No dash, or a tail that is not a number, gives none; prefix is still set when a dash
// exists.
std::optional<std::uint64_t> parse_revision(std::string_view name, std::string_view& prefix) {
    const auto dash = name.rfind('-');
    if (dash == std::string_view::npos) return std::nullopt;
    prefix = name.substr(0, dash);
    return text::parse_unsigned(name.substr(dash + 1));
}

// Reads the whole file as bytes; binary mode keeps line endings as they are. Open or read failure
// gives none, while an empty file gives an empty string.
std::optional<std::string> read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return s.str();
}

// Offers every entry of the versions folder, files and folders alike, except the two newest by own
// modification time and any the launcher at ~/.local/bin/claude is or runs.
void old_claude_versions(const fs::path& home, const fs::path& folder, std::vector<Candidate>& out,
                         files::Unreads* unread) {
    if (!enterable(home, folder)) return;
    auto entries = dated_entries(folder, false, unread);
    newest_first(entries);
    const fs::path launcher = home / ".local/bin/claude";
    // Starting at 2 keeps the two newest whether or not they are in use. Example: with five
    // entries, only the three oldest are considered.
    for (std::size_t i = 2; i < entries.size(); ++i) {
        const auto& p = entries[i].path;
        if (in_use(launcher, p)) continue;  // the version in use, however old
        out.push_back({CLAUDE, fill("Old Claude Code version {}", {p.filename().native()}), p, true});
    }
}

// Playwright folders are judged by revision number within each prefix, and Puppeteer folders by
// time within each browser folder. The npx and uv caches are always candidates, and keep decides
// whether they are listed.
void mcp_downloads(const fs::path& home, std::vector<Candidate>& out, files::Unreads* unread) {
    const fs::path playwright = home / "Library/Caches/ms-playwright";
    if (enterable(home, playwright))
        for (const auto& name : superseded_revisions(dir_names(playwright, unread)))
            out.push_back({MCP, fill("Old Playwright browser {}", {name}), playwright / name, true});
    const fs::path puppeteer = home / ".cache/puppeteer";
    if (enterable(home, puppeteer))
        for (const auto& browser : dir_names(puppeteer, unread))
            for (const auto& p : all_but_newest(puppeteer / browser, unread))
                out.push_back({MCP, fill("Old Puppeteer {} {}", {browser, p.filename().native()}), p, true});
    out.push_back({MCP, "npx package cache (servers re-download on next start)", home / ".npm/_npx", true});
    out.push_back({MCP, "uv / uvx package cache", home / ".cache/uv", true});
}

void uninstalled_plugins(const fs::path& home, std::vector<Candidate>& out, files::Unreads* unread) {
    const fs::path plugins = home / ".claude/plugins";
    const fs::path cache = plugins / "cache";
    // Only the cache folder's reachability is checked before the three levels below it are listed.
    if (!enterable(home, cache)) return;
    struct Copy {
        std::string plugin, version;
        fs::path path;
    };
    std::vector<Copy> copies;
    // Three levels of folders: the second names the plugin and the third its version.
    for (const auto& m : dir_names(cache, unread))
        for (const auto& p : dir_names(cache / m, unread))
            for (const auto& v : dir_names(cache / m / p, unread)) copies.push_back({p, v, cache / m / p / v});
    // With no copies the index is never read, so a missing index is not noted.
    if (copies.empty()) return;
    // An index that cannot be read one way leaves every copy's state unknown: said, none offered.
    const fs::path index_file = plugins / "installed_plugins.json";
    const auto text = read_text(index_file);
    // exists_no_follow tells a missing index from one that is present but unreadable, so the note
    // says which.
    auto installed = text ? install_paths::read_index(*text)
                          : std::unexpected(std::string(files::exists_no_follow(index_file) ? "it could not be read"
                                                                                            : "it is not there"));
    if (!installed) {
        // The reason is followed by PLUGINS_UNKNOWN; returning here offers no copy at all.
        if (unread) unread->push_back({index_file, installed.error() + std::string(PLUGINS_UNKNOWN)});
        return;
    }
    // A copy is offered only when its path is not among the installPaths the index gave.
    for (auto& c : copies)
        if (!installed->contains(c.path))
            out.push_back({SKILLS, fill("Uninstalled plugin {} {}", {c.plugin, c.version}), std::move(c.path), true});
}

void skills(const fs::path& home, std::vector<Candidate>& out, files::Unreads* unread) {
    for (const char* rel : {".claude/skills", ".agents/skills", ".codex/skills"}) {
        const fs::path folder = home / rel;
        if (!enterable(home, folder)) continue;
        for (const auto& name : dir_names_and_links(folder, unread)) {
            const fs::path p = folder / name;
            // A broken link is offered, preselected, before any other check, since du would have
            // nothing to measure.
            if (is_broken_link(p)) {
                out.push_back({SKILLS, fill("Broken skill link {}", {name}), p, true});
                continue;
            }
            // A live link is skipped here, so neither it nor its target is measured.
            if (fs::is_symlink(fs::symlink_status(p))) continue;  // linked skills are someone else's
            const auto usage = ops::du(p);
            // One du could not wholly read may be large: it is listed for review too.
            if (usage && (usage->bytes.value_or(0) >= LARGE_SKILL_BYTES || usage->partial()))
                out.push_back({SKILLS, fill("Large skill {} (review before removing)", {name}), p, false, usage});
        }
    }
}

}  // namespace

// Folders that cannot be listed land in scanned.unread, while what du could not wholly read stays
// on each item.
Scanned scan_ai() {
    Scanned scanned;
    scanned.items = keep(candidates(kit::home_or_root(), &scanned.unread));
    return scanned;
}

std::vector<Candidate> candidates(const fs::path& home, files::Unreads* unread) {
    const fs::path support = home / "Library/Application Support";
    const fs::path caches = home / "Library/Caches";
    std::vector<Candidate> out;
    for (const auto& row : FIXED) {
        // Picks the base folder for the row's Base.
        const fs::path& base = row.base == Base::Home ? home : row.base == Base::Support ? support : caches;
        out.push_back({row.tool, std::string(row.label), base / row.rel, row.preselected});
    }
    old_claude_versions(home, home / ".local/share/claude/versions", out, unread);
    old_claude_versions(home, home / ".claude/local/versions", out, unread);
    mcp_downloads(home, out, unread);
    uninstalled_plugins(home, out, unread);
    skills(home, out, unread);
    // A place under a link is what the link points to; the link itself may still be a place.
    std::erase_if(out, [&](const Candidate& c) { return !enterable(home, c.path.parent_path()); });
    return out;
}

std::vector<AiItem> keep(std::vector<Candidate> found) {
    std::vector<AiItem> items;
    for (auto& c : found) {
        // A link is never measured through: a broken one is listed to remove, a live one is not.
        if (is_link(c.path)) {
            if (is_broken_link(c.path)) items.push_back({c.tool, std::move(c.label), std::move(c.path), 0, c.preselected});
            continue;
        }
        // Uses the usage a candidate already carries, such as a large skill's, so it is measured
        // once.
        const auto usage = c.usage ? c.usage : ops::du(c.path);
        // A place du could not wholly read is larger than it counted: it stays, marked.
        // Unknown, it counts nothing and says why (`unread`).
        const std::uint64_t bytes = usage ? usage->bytes.value_or(0) : 0;
        // Drops a place du could not measure, and a wholly read one below MIN_BYTES; a partly read
        // place is kept even at 0 counted bytes.
        if (!usage || (bytes < MIN_BYTES && !usage->partial())) continue;
        // Files hard-linked elsewhere are recorded so the page counts their bytes only once across
        // items.
        std::vector<files::LinkedFile> linked = files::linked_files(c.path);
        items.push_back({c.tool, std::move(c.label), std::move(c.path), bytes, c.preselected, usage->unread,
                         std::move(linked)});
    }
    return items;
}

// Names of entries that are themselves folders; links to folders are left out.
std::vector<std::string> dir_names(const fs::path& folder, files::Unreads* unread) {
    return names_where(folder, unread, [](const fs::file_status& s) { return fs::is_directory(s); });
}

// Folders and links of any kind, so that skills can report broken links and skip live ones.
std::vector<std::string> dir_names_and_links(const fs::path& folder, files::Unreads* unread) {
    return names_where(folder, unread,
                       [](const fs::file_status& s) { return fs::is_directory(s) || fs::is_symlink(s); });
}

// Sub-folders only, newest by own modification time left out; an empty or unreadable folder gives
// none.
std::vector<fs::path> all_but_newest(const fs::path& folder, files::Unreads* unread) {
    auto entries = dated_entries(folder, true, unread);
    newest_first(entries);
    std::vector<fs::path> out;
    for (std::size_t i = 1; i < entries.size(); ++i) out.push_back(std::move(entries[i].path));
    return out;
}

// Names whose revision is below the highest for their prefix, sorted by name. Example: {"a-3",
// "a-10", "b-2", "x"} gives {"a-3"}, because b-2 is its prefix's highest and x has no revision.
std::vector<std::string> superseded_revisions(const std::vector<std::string>& names) {
    std::map<std::string_view, std::uint64_t> highest;
    for (const auto& name : names) {
        std::string_view prefix;
        if (const auto rev = parse_revision(name, prefix)) {
            // The map's keys view into names, which outlive it; a repeated revision simply leaves
            // the highest unchanged.
            auto [it, fresh] = highest.try_emplace(prefix, *rev);
            if (!fresh) it->second = std::max(it->second, *rev);
        }
    }
    std::vector<std::string> out;
    for (const auto& name : names) {
        std::string_view prefix;
        // highest[prefix] always exists here, because the first loop saw every name that parses.
        if (const auto rev = parse_revision(name, prefix); rev && *rev < highest[prefix]) out.push_back(name);
    }
    std::ranges::sort(out);
    return out;
}

namespace install_paths {

// Collects every installPath string at any depth of objects and arrays into keys, and returns the
// first reason the index cannot be trusted.
std::optional<std::string> walk(const nlohmann::ordered_json& value, ops::Places& keys) {
    if (value.is_array()) {
        for (const auto& element : value)
            if (auto why = walk(element, keys)) return why;
    } else if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            // A duplicated key has no single value, so the whole index is refused.
            if (model::de::is_given_twice(member)) return std::string("a key is written twice in one place");
            if (key != "installPath") {
                if (auto why = walk(member, keys)) return why;
                continue;
            }
            if (!member.is_string()) return std::string("an installPath is not a path");
            const std::string path = member.get<std::string>();
            if (ops::holds_control(path)) return std::string("an installPath holds a control character");
            // Relative paths are refused; the copies they are matched against are full paths.
            if (!fs::path(path).is_absolute()) return std::string("an installPath is not a full path");
            keys.insert(path);
        }
    }
    return std::nullopt;
}

// A top level that is not an object, or any bad installPath anywhere, fails the whole index. An
// object with no installPath gives an empty set, so every copy is offered.
std::expected<ops::Places, std::string> read_index(std::string_view text) {
    // The one decoder: a key written twice in one object has no one value, and the walk says so.
    const auto parsed = model::de::parse(text);
    if (!parsed) return std::unexpected(std::string("it is not JSON"));
    const model::Json& index = *parsed;
    if (!index.is_object()) return std::unexpected(std::string("it is no index of plugins"));
    ops::Places installed;
    if (auto why = walk(index, installed)) return std::unexpected(std::move(*why));
    return installed;
}

}  // namespace install_paths

}  // namespace tovel::views::aitools
