#include "pages/clean/scan.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/trash.hpp"
#include "tovel/files.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/ops/du.hpp"
#include "tovel/ops/apps.hpp"
#include "tovel/ops/kept.hpp"
#include "tovel/ops/listed.hpp"
#include "tovel/ops/scope.hpp"
#include "tovel/ops/trashes.hpp"
#include "kit/icons.hpp"
#include "kit/actions.hpp"
#include "kit/figures.hpp"
#include "tovel/bound.hpp"
#include "tovel/parse.hpp"
#include "tovel/utf8.hpp"
#include "tovel/ops/df.hpp"
#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/names.hpp"
#include "tovel/unicode_case.hpp"
#include "tovel/tools.hpp"

namespace fs = std::filesystem;

namespace tovel::views::clean {
namespace {

bool contains(std::string_view hay, std::string_view needle) { return hay.find(needle) != std::string_view::npos; }

// What a Trash holds, measured where it really is (a Trash reached through a link included).
// A Trash that is not there holds nothing; one du could not measure is unknown.
ops::Usage trash_bytes(const fs::path& trash) {
    const fs::path real = ops::real_location(trash);
    // What its emptying takes, so that the row and the question count what goes.
    if (auto usage = ops::trash_usage(real)) return *usage;
    return {files::exists_no_follow(real) ? std::nullopt : std::optional<std::uint64_t>(0), std::nullopt};
}

// The found total, made again from the rows whenever a step changes them, so that it counts what
// the cards count: each counted row's size a disk can hold; one that is unknown, or that no disk
// can hold, adds nothing.
void tally(ScanResult& result) {
    result.total_bytes = 0;
    for (const auto& item : result.items)
        if (const auto known = kit::known_size(item.size); known && item.counted())
            result.total_bytes = bound::add_sat(result.total_bytes, *known);
}

// A listed path without a trailing separator, so that it names its last entry (a link there is
// the link, not what it points to).
fs::path entry_path(std::string_view listed) {
    fs::path p = fs::path(listed).lexically_normal();
    if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
    return p;
}

// Why the app keeps an item: where it lies, or as its listing spells it (a whitelist glob may
// name the way to it).
std::optional<std::string> kept_reason(const ops::KeptPlaces& kept, const Item& item) {
    if (auto why = kept.reason(entry_path(item.path))) return why;
    return item.listed ? kept.reason(entry_path(*item.listed)) : std::nullopt;
}

Group section_group(std::string_view tool_section) {
    const std::string section = unicode::lower(tool_section);
    if (contains(section, "developer") || contains(section, "xcode") || contains(section, "simulator"))
        return Group::Developer;
    if (contains(section, "system") || contains(section, "diagnostic")) return Group::System;
    return Group::AppCaches;
}

// A row's group, and whether its size leaves it ticked, by where it really lies as the core judges
// it: an AI tool's own folder or what lies in one is AI Tools whatever its section; a developer
// tool's row of LARGE_BYTES or more waits for the user's tick unless it holds logs.
struct Grouped {
    Group group;
    bool recommended = true;
};
Grouped row_group(const fs::path& path, std::string_view section, std::optional<std::uint64_t> size,
                  const std::vector<std::vector<std::string>>& homes) {
    const ops::Spelled at = ops::spelled_of(ops::real_parents(path).value_or(path));
    if (ops::in_ai_tool(at, homes)) return {Group::Ai};
    const Group group = section_group(section);
    if (group == Group::Developer) return {group, size.value_or(0) < LARGE_BYTES || ops::holds_logs(at, homes)};
    return {group};
}

std::optional<std::string> command_reason(std::string_view tool, const std::vector<std::string>& args) {
    const auto r = tools::run(tool, args);
    // The stop reached the command while it ran: what it did by then is not known.
    if (!r.started && r.err == proc::STOPPED) return std::string(CUT_WHILE_RUNNING);
    if (!r.started) return r.err;
    if (r.code != 0) return std::string(text::trim(r.err));
    return std::nullopt;
}

}  // namespace

const char* group_title(Group g) {
    switch (g) {
        case Group::AppCaches: return "App Caches & Logs";
        case Group::Developer: return "Developer Tools";
        case Group::Ai: return "AI Tools";
        case Group::System: return "System Data";
        case Group::Trash: return "Trash";
        case Group::Separate: return "Manage Separately";
    }
    return "";
}

const char* group_description(Group g) {
    switch (g) {
        case Group::AppCaches:
            return "App, browser and cloud caches plus old logs. Sign-ins and browsing history are kept";
        case Group::Developer:
            return "Caches of Xcode, SwiftPM, Node.js and other developer tools. The first build after cleaning takes a "
                   "little longer";
        case Group::Ai: return "AI app caches and old tool versions. Conversations, projects and local models are kept";
        case Group::System:
            return "System caches, diagnostic logs and local Time Machine snapshots. Backups on your backup disk are "
                   "untouched";
        case Group::Trash: return "Everything in the Trash. It can't be recovered once emptied";
        case Group::Separate:
            return "Shown for size only, Tidyvane won't clean these. Manage them in their app or System Settings";
    }
    return "";
}

cli::Result<model::CleanPreview> run_preview(const cli::TovelCli& tool,
                                             const std::function<void(const std::string&)>& on_line) {
    // The page's home folder, so an unset HOME reads from "/" like every other path of the scan.
    const fs::path list = cli::TovelCli::clean_list_path(kit::home_or_root());
    // Whole seconds: some file systems keep modification times no finer than that.
    const auto started = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    auto out = tool.run_streaming({"clean", "--dry-run"}, on_line);
    if (!out) return std::unexpected(out.error());
    if (auto ok = cli::require_success(*out); !ok) return std::unexpected(ok.error());

    const auto fail = [&](std::error_code kind, const std::string& why) {
        return std::unexpected(error::TovelError::io(kind, "cannot read clean preview " + files::display_path(list) + ": " + why));
    };
    struct stat st {};
    if (::stat(list.c_str(), &st) != 0) return fail(std::error_code(errno, std::generic_category()), proc::reason(errno));
    if (std::chrono::system_clock::from_time_t(st.st_mtime) < started)
        return fail(std::make_error_code(std::errc::no_such_file_or_directory), "the tool did not write a new list");
    std::ifstream in(list, std::ios::binary);
    if (!in) return fail(std::error_code(errno, std::generic_category()), proc::reason(errno));
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    if (in.bad()) return fail(std::make_error_code(std::errc::io_error), proc::reason(EIO));
    // Read as the bytes the tool wrote: a listed path is the path it meant, whatever its bytes.
    return parse::parse_clean_list(text);
}

std::string item_label(std::string_view path) {
    const fs::path p(path);
    // A trailing separator leaves an empty last component, as the path names no file.
    const std::string name = p.has_filename() ? p.filename().string() : std::string();
    const fs::path parent = p.has_filename() ? p.parent_path() : fs::path();
    const std::string up = parent.has_filename() ? parent.filename().string() : std::string();
    if (!up.empty() && up != "Logs" && up != "Caches" && up != "Containers" && up != "Application Support")
        return up + " \u203A " + name;
    return name;
}

void add_preview_items(const model::CleanPreview& preview, const std::vector<fs::path>& trash, ScanResult& result,
                       std::size_t& next_id) {
    const fs::path home = kit::home_or_root();
    const ops::CleanTables tables(home);
    const auto homes = ops::homes_of(home);
    for (const auto& entry : preview.items) {
        if (entry.counted_under) continue;
        // A line that gives no one path (a control character, "..", bytes that are not known,
        // another reading) names no place by its spelling: it is shown with why, never ticked
        // nor counted, and no other row is judged by it.
        if (auto refused = entry.refused ? entry.refused : ops::refused_listing(fs::path(entry.path))) {
            result.items.push_back({item_label(entry.path), entry.path, std::move(*refused),
                                    ItemKind::size_only(), next_id++, std::nullopt, false, section_group(entry.section)});
            continue;
        }
        const fs::path path = entry_path(entry.path);
        const ops::TrashPlace place = ops::trash_place(path, trash);
        // What lies in a Trash goes with it: never a row of its own.
        if (place == ops::TrashPlace::Inside) continue;
        // A row is a full path that is there: one that is not (a "~" left as written, a place
        // gone since the list was written) names nothing to clean. Shown with why, never ticked
        // nor counted.
        if (auto absent = path.is_absolute() ? ops::not_there(path) : std::optional(std::string(ops::NOT_FULL_PATH))) {
            result.items.push_back({item_label(entry.path), entry.path, std::move(*absent), ItemKind::size_only(),
                                    next_id++, std::nullopt, false, section_group(entry.section)});
            continue;
        }
        const std::optional<std::uint64_t> link = ops::link_bytes(path);
        // A link goes as the link, so it frees what the link takes, not what it points to.
        std::optional<std::uint64_t> size = link ? link : kit::known_size(entry.size);
        // A size the list gave that cannot be read, or that no disk can hold, is unknown and never
        // ticked; an entry the list gave no size keeps its tick.
        const bool unreadable = !link && (entry.size_unreadable || (entry.size && !size));
        // A Trash row is one of the user's own Trash folders, whatever the line calls it. A link
        // reaching one folds into that Trash's row; any other link goes as the link.
        if (link || place == ops::TrashPlace::Is) {
            if (const auto own = ops::own_trash(link ? ops::real_location(path) : path, trash)) {
                if (link) size = trash_bytes(*own).bytes;
                // A Trash that is a mount would empty what is mounted there: shown, never emptied.
                if (auto mounted = ops::mounted_trash(*own)) {
                    result.items.push_back({"Trash", own->string(), std::move(mounted), ItemKind::size_only(), next_id++,
                                            size, false, Group::Trash});
                    continue;
                }
                result.items.push_back({"Trash", link ? own->string() : entry.path, std::nullopt, ItemKind::trash(),
                                        next_id++, size, false, Group::Trash});
                continue;
            }
        }
        auto [group, recommended] = row_group(path, entry.section, size, homes);
        // A folder holding a Trash is never removed whole, and a Trash not the user's own is
        // never emptied: shown for its size, with the reason.
        if (place == ops::TrashPlace::Holds || place == ops::TrashPlace::Is) {
            std::string why = place == ops::TrashPlace::Is ? std::string(ops::NOT_OWN_TRASH) : *ops::trash_refusal(path, trash);
            result.items.push_back({item_label(entry.path), entry.path, std::move(why), ItemKind::size_only(), next_id++,
                                    size, false, group});
            continue;
        }
        // The clean removes caches and logs, whoever lists what: the user's own files and
        // settings, the home, a shared folder, what lies elsewhere than such places or is a mount
        // point are shown as listed, with why (a reason may be about the listing itself). A row
        // the clean may remove is named where it really lies.
        ops::Judged judged = ops::judge_clean(entry.path, home, tables, entry.section);
        if (judged.refused) {
            result.items.push_back({item_label(entry.path), entry.path, std::move(*judged.refused),
                                    ItemKind::size_only(), next_id++, size, false, group});
            continue;
        }
        const std::string shown = judged.elsewhere ? judged.place.path.string() : entry.path;
        // A link to a Trash, or to anything but a cache, goes as a link, but only on the user's own tick.
        if (ops::trash_place(ops::real_location(path), trash) != ops::TrashPlace::None || !judged.preticked)
            recommended = false;
        recommended = recommended && !unreadable;
        Item item{item_label(shown), shown, std::move(judged.unticked), ItemKind::path(), next_id++, size, recommended,
                  group};
        if (judged.elsewhere) item.listed = entry.path;
        item.section = entry.section;
        item.own_tick = !judged.preticked && item.hint.has_value();
        result.items.push_back(std::move(item));
    }
    tally(result);
}

void mark_kept(ScanResult& result, const ops::KeptPlaces& kept) {
    std::vector<std::size_t> rows, marked;
    for (std::size_t i = 0; i < result.items.size(); ++i) {
        Item& item = result.items[i];
        if (item.group == Group::Separate && item.kind.tag == ItemKind::Tag::SizeOnly) {
            rows.push_back(i);
            continue;
        }
        if (item.kind.tag != ItemKind::Tag::Path && item.kind.tag != ItemKind::Tag::Trash) continue;
        auto why = kept_reason(kept, item);
        if (!why) continue;
        item.kind = ItemKind::size_only();
        item.hint = std::move(why);
        item.recommended = false;
        marked.push_back(i);
    }
    // The Manage Separately rows first: a kept row reaching the same place is shown by them.
    for (const std::size_t i : marked) rows.push_back(i);
    std::vector<fs::path> paths;
    for (const std::size_t i : rows) paths.push_back(entry_path(result.items[i].path));
    std::vector<bool> shown(result.items.size(), true);
    for (const std::size_t i : rows) shown[i] = false;
    for (const std::size_t k : ops::counted_once(paths)) shown[rows[k]] = true;
    std::vector<Item> items;
    for (std::size_t i = 0; i < result.items.size(); ++i)
        // A Manage Separately row always shows, and counts: what holds it is kept, and counts for nothing.
        if (shown[i] || result.items[i].group == Group::Separate) items.push_back(std::move(result.items[i]));
    result.items = std::move(items);
    tally(result);
}

void count_once(ScanResult& result) {
    // The page's own Trash row first: a tool line reaching the same Trash folds into it.
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < result.items.size(); ++i)
        if (result.items[i].kind.tag == ItemKind::Tag::Trash) rows.push_back(i);
    std::stable_partition(rows.begin(), rows.end(), [&](std::size_t i) { return result.items[i].id == result.own_trash; });
    for (std::size_t i = 0; i < result.items.size(); ++i)
        if (result.items[i].kind.tag == ItemKind::Tag::Path) rows.push_back(i);
    // A Trash row stands for the Trash where it really is: a link to it and the folder itself meet.
    std::vector<fs::path> paths;
    for (const std::size_t i : rows) {
        const Item& item = result.items[i];
        const fs::path path = entry_path(item.path);
        paths.push_back(item.kind.tag == ItemKind::Tag::Trash ? ops::real_location(path) : path);
    }
    std::vector<bool> keep(result.items.size(), true);
    for (const std::size_t i : rows) keep[i] = false;
    for (const std::size_t k : ops::counted_once(paths)) keep[rows[k]] = true;
    std::vector<Item> items;
    for (std::size_t i = 0; i < result.items.size(); ++i)
        if (keep[i]) items.push_back(std::move(result.items[i]));
    result.items = std::move(items);
    tally(result);
}

void add_own_items(const model::CleanPreview& preview, const fs::path& home, ScanResult& result, std::size_t& next_id) {
    const fs::path reports = home / "Library/Logs/DiagnosticReports";
    const bool listed = std::any_of(preview.items.begin(), preview.items.end(), [&](const auto& e) {
        return !e.refused && fs::path(e.path).compare(reports) == 0;
    });
    if (!listed) {
        if (auto usage = ops::du(reports); usage && (usage->bytes != 0 || usage->partial())) {
            Item item{"Diagnostic reports", reports.string(), std::nullopt, ItemKind::path(), next_id++,
                      usage->bytes, !usage->partial() && kit::known_size(usage->bytes), Group::System};
            item.unread = usage->unread;
            result.items.push_back(std::move(item));
        }
    }
    if (auto dates = local_snapshots()) {
        for (auto& date : *dates) {
            // What a snapshot holds is not known: it is never shown as nothing.
            result.items.push_back({"Time Machine snapshot " + date, "/", std::nullopt, ItemKind::snapshot(date),
                                    next_id++, std::nullopt, false, Group::System});
        }
    } else {
        // Where the snapshots would be listed, a row that says they could not be; nothing to tick.
        Item unlisted{"Time Machine snapshots", "/", std::nullopt, ItemKind::size_only(), next_id++, std::nullopt,
                      false, Group::System};
        unlisted.unread = std::move(dates.error());
        result.items.push_back(std::move(unlisted));
    }
    const fs::path trash = platform::trash_folder(home);
    const ops::Usage trash_usage = trash_bytes(trash);
    const std::optional<std::uint64_t> trash_size = trash_usage.bytes;
    // A Trash folder that is itself a link, or a mount, is never emptied: shown for what it holds.
    const bool link = ops::link_bytes(trash).has_value();
    const std::optional<std::string> kept = link ? std::optional(std::string(TRASH_IS_A_LINK)) : ops::mounted_trash(trash);
    // A tool line may have shown the same mounted Trash already: that row shows what it holds.
    const auto shown = std::ranges::find_if(result.items, [&](const Item& i) {
        return kept && i.group == Group::Trash && !i.selectable() && ops::path_key(i.path) == ops::path_key(trash);
    });
    if (!kept) result.own_trash = next_id;
    if (shown != result.items.end()) {
        shown->size = trash_size;
        shown->unread = trash_usage.unread;
    } else {
        Item trash_row{"Trash", trash.string(), kept, kept ? ItemKind::size_only() : ItemKind::trash(), next_id++,
                       trash_size, false, Group::Trash};
        trash_row.unread = trash_usage.unread;
        result.items.push_back(std::move(trash_row));
    }
    for (const auto& row : ops::SEPARATE_ITEMS) {
        const fs::path path = home / row.folder;
        // One du could not wholly read may be large: it shows, at least what was read.
        if (auto usage = ops::du(path); usage && (usage->bytes.value_or(0) > LARGE_BYTES || usage->partial())) {
            Item item{std::string(row.label), path.string(), std::string(row.hint), ItemKind::size_only(), next_id++,
                      usage->bytes, false, Group::Separate};
            item.unread = usage->unread;
            result.items.push_back(std::move(item));
        }
    }
    tally(result);
    result.free_bytes = free_bytes();
}

std::expected<std::vector<std::string>, std::string> local_snapshots() {
    std::vector<std::string> out;
    auto r = proc::run_text(tools::path(tools::tmutil), {"listlocalsnapshotdates", "/"});
    if (!r) return out;
    // A listing that failed may be cut anywhere: its dates are not taken, its failure is said.
    if (r->code != 0) return std::unexpected(tools::failure(tools::tmutil, r->code, r->err));
    for (auto line : text::lines(r->out)) {
        line = text::trim(line);
        if (!line.empty() && line.front() >= '0' && line.front() <= '9') out.emplace_back(line);
    }
    return out;
}

std::optional<std::uint64_t> free_bytes() {
    const auto volume = ops::df("/");
    return volume ? std::optional(volume->available) : std::nullopt;
}

std::expected<std::vector<std::string>, std::string> quit_app_args(std::string_view bundle_id) {
    // A NUL would end the argument early, and bytes that are not UTF-8 would reach AppleScript as
    // other characters: either way another identifier than this one.
    if (bundle_id.empty() || bundle_id.find('\0') != std::string_view::npos || !utf8::is_valid(bundle_id))
        return std::unexpected(std::string(UNSAYABLE_ID));
    return std::vector<std::string>{"-e", "on run argv", "-e", "tell application id (item 1 of argv) to quit",
                                    "-e", "end run", std::string(bundle_id)};
}

std::vector<RunningApp> cache_holders(const std::vector<Item>& items, const fs::path& home) {
    std::vector<RunningApp> holders;
    auto ps = proc::run_text(tools::path(tools::ps), {"-axo", "comm="});
    // A listing from a ps that failed may be cut anywhere: none of it is taken.
    if (!ps || ps->code != 0) return holders;
    const auto under = [](const fs::path& p, const fs::path& folder) {
        auto it = p.begin();
        for (const auto& part : folder) {
            if (part.empty()) continue;
            if (it == p.end() || *it != part) return false;
            ++it;
        }
        return true;
    };
    std::vector<fs::path> bundles;
    for (const auto line : text::lines(ps->out)) {
        auto bundle = icons::bundle_of(line);
        if (!bundle) continue;
        const fs::path b(*bundle);
        if (under(b, "/Applications") || under(b, home / "Applications")) bundles.push_back(b);
    }
    std::sort(bundles.begin(), bundles.end());
    bundles.erase(std::unique(bundles.begin(), bundles.end()), bundles.end());

    std::vector<std::string> paths;
    for (const auto& item : items)
        if (item.recommended && item.kind.tag == ItemKind::Tag::Path) {
            paths.push_back(names::fold(item.path));
            // A cache kept elsewhere still bears its app's name on the way the list reached it.
            if (item.listed) paths.push_back(names::fold(*item.listed));
        }
    for (const auto& bundle : bundles) {
        const std::string name = bundle.has_stem() ? bundle.stem().string() : std::string();
        auto id = icons::plist_value(bundle.string(), "CFBundleIdentifier");
        if (!id) continue;
        const std::string lower_id = names::fold(*id);
        const std::string lower_name = "/" + names::fold(name);
        const bool holds = std::any_of(paths.begin(), paths.end(), [&](const std::string& p) {
            return contains(p, lower_id) || contains(p, lower_name);
        });
        if (holds) holders.push_back({name, *id});
    }
    return holders;
}

void record_found(ScanResult& result) {
    for (auto& item : result.items) {
        if (item.kind.tag != ItemKind::Tag::Path && item.kind.tag != ItemKind::Tag::Trash) continue;
        const fs::path path = entry_path(item.path);
        item.found = kit::identify(path);
        if (item.kind.tag == ItemKind::Tag::Trash) item.trash = ops::find_trash(path);
        item.linked = files::linked_files(path);
    }
}

kit::SizeSum what_goes(const std::vector<const Item*>& items) {
    kit::LinkedSizes sizes;
    for (const Item* item : items) sizes.add(item->size, item->unread.has_value(), item->linked);
    return sizes.freed();
}

ItemCleaned clean_one(const Item& item, const fs::path& home, std::stop_token stop) {
    return clean_one(item, home, ops::KeptPlaces::of_home(home), ops::CleanTables(home), stop);
}

ItemCleaned clean_one(const Item& item, const fs::path& home, const ops::KeptPlaces& kept, const ops::CleanTables& tables,
                      std::stop_token stop) {
    // Checked against the mounts as they are now: one made since the scan counts.
    const files::FreshMountScope fresh;
    const auto said = [](std::optional<std::string> reason) {
        const bool cut = reason == CUT_WHILE_RUNNING;
        return ItemCleaned{std::move(reason), {}, cut};
    };
    switch (item.kind.tag) {
        case ItemKind::Tag::SizeOnly: return {};
        case ItemKind::Tag::Snapshot:
            return said(command_reason(tools::tmutil, {"deletelocalsnapshots", item.kind.snapshot_date}));
        case ItemKind::Tag::Trash: {
            // Emptied as a Trash wherever it is: each entry with its record, never the folder whole.
            // Only one of the user's own Trash folders, or where one would be when there is none yet.
            const auto folders = ops::trash_folders(home);
            if (files::exists_no_follow(item.path)) {
                if (auto refused = ops::guard_path(item.path, home); !refused) return said(refused.error());
                // A mount since is said as such; anything else in the place of the Trash found,
                // a folder renamed there included, is not what was reviewed.
                if (auto mounted = ops::mounted_trash(item.path)) return said(std::move(mounted));
                if (!item.found) return said(std::string(kit::CHANGED_SINCE_FOUND));
                if (auto changed = kit::changed_since(*item.found, entry_path(item.path))) return said(std::move(changed));
                if (!ops::own_trash(item.path, folders)) return said(std::string("it is no longer a Trash"));
                // Its folders and entries as found: without them, nothing tells what was reviewed.
                if (!item.trash) return said(std::string(kit::CHANGED_SINCE_FOUND));
            } else if (std::ranges::none_of(folders, [&](const fs::path& f) { return ops::path_key(f) == ops::path_key(item.path); })) {
                return said(std::string("it is no longer a Trash"));
            } else if (item.found) {
                return said(std::string(kit::NO_LONGER_EXISTS));
            } else {
                // Nothing was there and nothing is: nothing to empty.
                return {std::nullopt, {}, false, true};
            }
            if (auto why = kept.reason(entry_path(item.path))) return said(std::move(why));
            // Emptied through the folder opened once, each folder it opens checked to be the one
            // found, so a rename between this check and the emptying cannot put another in its place.
            const ops::TrashEmptied emptied = platform::empty_trash(item.path, home, item.trash, stop);
            if (!emptied.reason) return {std::nullopt, emptied.removed, false, emptied.counted};
            const bool stopped = emptied.stopped || stop.stop_requested();
            // The Finder says nothing of what went before it failed or was stopped.
            if (!emptied.counted) return said(stopped ? std::string(CUT_WHILE_RUNNING) : *emptied.reason);
            // What went before an entry stayed or the stop came is gone all the same.
            const bool some_went = emptied.entries > 0 || emptied.removed.files > 0;
            if (!some_went) return said(stopped ? std::string(STOPPED_BEFORE_CLEAN) : *emptied.reason);
            return {trash_partly_reason(emptied, stopped ? "the clean was stopped" : *emptied.reason), emptied.removed, true,
                    true};
        }
        case ItemKind::Tag::Path: break;
    }
    if (auto refused = ops::guard_path(item.path, home); !refused) return said(refused.error());
    if (auto refused = ops::trash_refusal(entry_path(item.path), ops::trash_folders(home))) return said(*refused);
    const fs::path path = entry_path(item.path);
    if (!item.found)
        return said(std::string(files::exists_no_follow(path) ? kit::CHANGED_SINCE_FOUND : kit::NO_LONGER_EXISTS));
    if (auto changed = kit::changed_since(*item.found, path)) return said(changed);
    // Judged again where its listing leads now: a link on the way put elsewhere since is a change,
    // and what is no longer the clean's there stays.
    auto judged = ops::judge_clean(item.listed.value_or(item.path), home, tables, item.section);
    if (ops::volume_key(judged.place.path) != ops::volume_key(path)) return said(std::string(kit::CHANGED_SINCE_FOUND));
    if (judged.refused) return said(std::move(judged.refused));
    if (auto why = kept_reason(kept, item)) return said(std::move(why));
    // From the folder it was found in, as the system resolved it then: a link put on the way since
    // is refused, and one met below is removed as a link.
    const auto removed = files::remove_no_follow(item.found->folder, path.filename().string(),
                                                 files::EntryId{item.found->device, item.found->inode, item.found->type}, stop);
    if (removed) return {std::nullopt, *removed, false, true};
    const auto& why = removed.error();
    // A Trash or another file system met inside stays, and the folders above it.
    std::string reason = files::kept_reason(why.kept);
    const auto also = [&](std::string_view more) { reason += (reason.empty() ? "" : "; ") + std::string(more); };
    if (why.changed)
        also(kit::CHANGED_SINCE_FOUND);
    else if (why.error == std::errc::no_such_file_or_directory)
        also(kit::NO_LONGER_EXISTS);
    else if (why.error == std::errc::operation_canceled)
        also(why.removed.files ? "the clean was stopped" : std::string(STOPPED_BEFORE_CLEAN));
    else if (why.error)
        also(why.error.message());
    if (why.removed.files) reason = partly_reason(why.removed, reason);
    return {std::move(reason), why.removed, false, true};
}

std::optional<std::string> clean_item(const Item& item, const fs::path& home, std::stop_token stop) {
    return clean_one(item, home, stop).reason;
}

std::string trash_partly_reason(const ops::TrashEmptied& emptied, std::string_view why) {
    const auto counted = [](std::uint64_t n, std::string_view word) {
        return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
    };
    return std::string(tovel::outcome::PARTLY_DONE) + ": " +
           (emptied.entries ? counted(emptied.entries, "item") : counted(emptied.removed.files, "file")) + ", " +
           kit::format_bytes(emptied.removed.bytes) + " removed; " + std::string(why);
}

std::string partly_reason(const files::Removed& removed, std::string_view why) {
    return std::string(tovel::outcome::PARTLY_DONE) + ": " + std::to_string(removed.files) + " file" +
           (removed.files == 1 ? "" : "s") + ", " + kit::format_bytes(removed.bytes) + " removed; " + std::string(why);
}

}  // namespace tovel::views::clean
