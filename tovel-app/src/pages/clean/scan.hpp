#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "kit/figures.hpp"
#include "kit/ticks.hpp"
#include "kit/trash_flow.hpp"
#include "tovel/cli.hpp"
#include "tovel/files.hpp"
#include "tovel/outcome.hpp"
#include "tovel/model/clean.hpp"
#include "tovel/ops/kept.hpp"
#include "tovel/ops/scope.hpp"
#include "tovel/ops/trashes.hpp"

// What the clean page finds and removes: the worker-side half of the page, free of any UI.
namespace tovel::views::clean {

enum class Group { AppCaches, Developer, Ai, System, Trash, Separate };
inline constexpr Group ALL_GROUPS[] = {Group::AppCaches, Group::Developer, Group::Ai,
                                       Group::System,    Group::Trash,     Group::Separate};
const char* group_title(Group g);
const char* group_description(Group g);

// What cleaning an item means.
struct ItemKind {
    enum class Tag { Path, Trash, Snapshot, SizeOnly };
    Tag tag = Tag::Path;
    std::string snapshot_date;  // for Snapshot: the date exactly as the system listed it

    static ItemKind path() { return {Tag::Path, {}}; }
    static ItemKind trash() { return {Tag::Trash, {}}; }
    static ItemKind snapshot(std::string date) { return {Tag::Snapshot, std::move(date)}; }
    static ItemKind size_only() { return {Tag::SizeOnly, {}}; }
    bool operator==(const ItemKind&) const = default;
};

struct Item {
    std::string label;
    std::string path;
    std::optional<std::string> hint;
    ItemKind kind;
    std::size_t id = 0;
    // None when unknown: never counted, shown as "--"; so is a size no disk can hold.
    std::optional<std::uint64_t> size;
    bool recommended = false;
    Group group = Group::AppCaches;
    // A path or Trash item as the scan found it; it is only removed or emptied while it is still that.
    std::optional<kit::Identity> found;
    // A Trash item's folders and entries as found: every folder the emptying opens must be one of them.
    std::optional<ops::TrashFound> trash;
    // Its files with more than one hard link: what a clean of several items frees counts each once,
    // and none with a name outside them.
    std::vector<files::LinkedFile> linked;
    // What the measure could not read; the size is then "at least".
    std::optional<std::string> unread;
    // The path as the tool listed it, when a link on its way leads elsewhere (`path` is where it
    // really lies): the clean judges it again just before it removes.
    std::optional<std::string> listed;
    // The tool's section it was listed in: it is judged again by that section's test.
    std::string section;
    // Offered only on the user's own tick, `hint` saying why: no selection of many ticks it.
    bool own_tick = false;

    bool selectable() const { return kind.tag != ItemKind::Tag::SizeOnly; }
    // Counted in what the scan found, on the landing and on its card alike: a row the clean may
    // take, and a Manage Separately row. A refused row shows its own size and why, in no total.
    bool counted() const { return selectable() || group == Group::Separate; }
    // Ticked by "select all" and a group's check box.
    bool ticked_with_others() const { return kit::ticked_with_others(true, selectable(), own_tick); }
};

struct RunningApp {
    std::string name;
    std::string bundle_id;
};

struct ScanResult {
    std::vector<Item> items;
    std::vector<RunningApp> holders;
    std::uint64_t total_bytes = 0;  // the known sizes of the counted rows (Item::counted)
    std::optional<std::uint64_t> free_bytes;  // none when df could not say
    std::optional<std::size_t> own_trash;  // the id of the page's own Trash row
};

struct CleanOutcome {
    std::vector<std::pair<std::string, std::string>> failures;  // each item not cleaned whole, with why
    std::uint64_t freed = 0;   // part-way items count what of them went
    bool freed_partial = false;  // some of what went is of a size nothing measured: freed is at least that
    std::size_t cleaned = 0;
    std::size_t partly = 0;       // of the failures: part of it was gone when it ended
    std::size_t not_started = 0;  // of the failures: a stop came before it began
};

inline constexpr std::uint64_t LARGE_BYTES = 52'428'800;
inline constexpr std::string_view STOPPED_BEFORE_CLEAN = tovel::outcome::NOT_STARTED;
inline constexpr std::string_view CUT_WHILE_RUNNING = "partly done: stopped while it ran";
// Why the page's own Trash row is shown for its size only.
inline constexpr std::string_view TRASH_IS_A_LINK = "the Trash is a link to another folder, so it is never emptied here";

// Runs the tool's clean preview, handing each output line to on_line, then reads the clean list
// it wrote. A list older than this run is refused: it would offer stale paths for deletion.
cli::Result<model::CleanPreview> run_preview(const cli::TovelCli& tool,
                                             const std::function<void(const std::string&)>& on_line);

// The row label of a listed path: "parent › name" unless the parent is a generic folder.
std::string item_label(std::string_view path);

// Turns the preview's entries into result rows (entries counted under another are skipped),
// judging each against the Trash `trash` folders where it really is, whatever section the tool
// listed it under: what lies in a Trash is left out; one of the `trash` folders itself
// (ops::own_trash) becomes a Trash row, emptied as a Trash and never ticked by default; any other
// folder named like a Trash, and a folder holding one, is shown for its size only, with the
// reason. A link is a link whatever its name: measured and removed as the link, or, when it
// reaches one of the `trash` folders, a Trash row for that folder (count_once folds it).
// Every other row is judged as the clean's (ops::judge_clean, by the section it was listed in): the
// user's own and what is no one's to take are shown for their size only, with why; what no table
// recognises is offered unticked, with why as its hint; one reached through a link is named where
// it lies.
void add_preview_items(const model::CleanPreview& preview, const std::vector<std::filesystem::path>& trash,
                       ScanResult& result, std::size_t& next_id);

// Adds the page's own rows: diagnostic reports, snapshots, the system's Trash (shown for its
// size only when it is a link) and the large folders shown for their size only; then measures
// free space.
void add_own_items(const model::CleanPreview& preview, const std::filesystem::path& home, ScanResult& result,
                   std::size_t& next_id);

// Shows every row the app keeps (ops::KeptPlaces: a Manage Separately folder at any size, a
// protected path, what holds one or lies in one) for its size only, with the reason, whoever
// listed it; such a row is never ticked nor counted. One that a Manage Separately row already
// shows, or lies in another kept row, goes.
void mark_kept(ScanResult& result, const ops::KeptPlaces& kept);

// Keeps one row per real location: a row that reaches the same place as an earlier one, or lies
// inside another row, goes, and the total with it. The page's own Trash row wins over a tool line
// reaching the same Trash.
void count_once(ScanResult& result);

// The dates of the startup disk's local snapshots; why not, when tmutil ran and failed (none when
// it is not there).
std::expected<std::vector<std::string>, std::string> local_snapshots();
std::optional<std::uint64_t> free_bytes();

// Arguments for osascript that ask the application of exactly this identifier to quit, quotes and
// all: the identifier travels as a script argument, so no identifier can change the script. An
// identifier that cannot travel as itself (empty, a NUL byte, bytes that are not UTF-8) is refused.
inline constexpr std::string_view UNSAYABLE_ID = "its identifier cannot be passed to AppleScript as it is";
std::expected<std::vector<std::string>, std::string> quit_app_args(std::string_view bundle_id);

// Running applications, in the Applications folders, whose caches are among the recommended paths.
std::vector<RunningApp> cache_holders(const std::vector<Item>& items, const std::filesystem::path& home);

// Records what each path and Trash item is now, so the clean can tell when one has changed, and
// the files of each with more than one hard link, so a question counts only what leaves the disk.
void record_found(ScanResult& result);

// What cleaning `items` frees, as the scan measured them: each size a disk can hold, less what
// removing them all leaves on the disk (a file hard-linked into several counted once, one with a
// name outside them not at all); at least, where a size could not be wholly read or is unknown.
kit::SizeSum what_goes(const std::vector<const Item*>& items);

// What cleaning one item did: no reason when it went whole; else why not, with what of it was
// gone already when the removal ended part-way (a stop, an entry that would not go).
struct ItemCleaned {
    std::optional<std::string> reason;
    files::Removed removed;
    bool cut = false;  // part of it went, though no file count may show it (a stopped command, a Trash's folders)
    bool measured = false;  // `removed` counts all that went (a removal of our own, a counted Trash)
    bool partly() const { return reason && (cut || removed.files > 0); }
};

// Cleans one item. A path item goes only while it is still what the scan found and, where its
// listing leads now, not refused to the clean (ops::judge_clean by `tables`, made once for a
// run), and is removed without following any link; neither it nor a Trash goes while the app
// keeps it (`kept`, read just before; the home's as they are now when not given).
ItemCleaned clean_one(const Item& item, const std::filesystem::path& home, std::stop_token stop = {});
ItemCleaned clean_one(const Item& item, const std::filesystem::path& home, const ops::KeptPlaces& kept,
                      const ops::CleanTables& tables, std::stop_token stop = {});
// The same, for the reason alone.
std::optional<std::string> clean_item(const Item& item, const std::filesystem::path& home, std::stop_token stop = {});

// The reason shown for an item cut part-way: "partly done: 707 files, 2.8 MB removed; <why>".
std::string partly_reason(const files::Removed& removed, std::string_view why);
// The same for a Trash emptied in part, counting its entries: "partly done: 2 items, 38 MB removed; <why>".
std::string trash_partly_reason(const ops::TrashEmptied& emptied, std::string_view why);

}  // namespace tovel::views::clean
