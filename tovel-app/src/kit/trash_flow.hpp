#pragma once
#include <QVariantMap>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "kit/job.hpp"
#include "kit/progress.hpp"
#include "tovel/files.hpp"
#include "tovel/ops/paths.hpp"

// The one road to the Trash: items keyed by a stable id and recorded when found, checked again
// just before each moves, one outcome per item with its reason.
namespace tovel::views::kit {

inline constexpr std::string_view CHANGED_SINCE_FOUND = files::CHANGED_SINCE_FOUND;
inline constexpr std::string_view NO_LONGER_EXISTS = "no longer exists";
inline constexpr std::string_view STOPPED_BEFORE_MOVE = "not started (stopped)";
// A stop cut its move before any of it went.
inline constexpr std::string_view STOPPED_WHILE_MOVING = "not moved (stopped)";

// What an item was when it was found, read without following links.
struct Identity {
    std::uint32_t type = 0;  // the file type bits of its mode
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;  // moves on with any edit, even one whose size and time were put back
    std::string folder;  // the real path of the folder holding it
    bool operator==(const Identity&) const = default;
};

// Records what `path` is now; none when it cannot be read.
std::optional<Identity> identify(const std::filesystem::path& path);
// None when `path` is still what was found; else why it may not be moved (gone, changed, or the
// system's reason it cannot be read now). A folder's size and
// times change as its contents do, so for a folder only what it is and where it lies count.
std::optional<std::string> changed_since(const Identity& found, const std::filesystem::path& path);

struct TrashItem {
    std::string key;  // the row's stable id: what the page and its QML use, never the path
    std::filesystem::path path;
    std::uint64_t bytes = 0;  // what it frees, for progress and the outcome
    std::optional<Identity> found;
    // Why it is shown but never offered (ops::refused_listing): never ticked, never moved.
    std::optional<std::string> refused;
    bool floor = false;  // `bytes` is only what is known of it: its size is unknown or was not wholly read
    // Its files with more than one hard link, counted in `bytes`: sums over several items count each once.
    std::vector<files::LinkedFile> linked;
};
// An item recorded now: call it where the item is found (on the scan's worker). A link counts
// what the link itself takes, whatever was counted for what it points to; a size no disk can
// hold counts nothing, and the item's bytes are then only a floor. A folder holding a mount is
// refused (ops::mount_goes_with); a listing recording many opens a files::MountTableScope around
// them, so that the mount table is read once for all.
TrashItem found_item(std::string key, std::filesystem::path path, std::uint64_t bytes);
// The same for a path read from a program's text (a reply, JSON, a list file): refused with the
// reason its reader gave (ops::read_listed), else when the path itself holds a control
// character, ".." or bytes it could not carry (ops::refused_listing).
TrashItem listed_item(std::string key, std::filesystem::path path, std::uint64_t bytes,
                      std::optional<std::string> refused = std::nullopt);
// Adds one item per path, each with an even share of the bytes; all share the key.
void add_found_shares(std::vector<TrashItem>& items, const std::string& key,
                      const std::vector<std::filesystem::path>& paths, std::uint64_t bytes);

// How an item that did not go whole was left.
enum class Unmoved {
    Failed,   // none of it went
    Partly,   // cut half-way: part of it is in the Trash, the rest in place
    Stopped,  // a stop came before any of it went: not started, or cut at once
};

struct TrashResult {
    std::string key;
    std::filesystem::path path;
    std::uint64_t bytes = 0;
    bool moved = false;  // all of it is gone from its place
    std::string reason;  // why not, when not moved: on one line (of a traceback its last line), at most 160 characters
    std::string detail;  // the whole reason
    Unmoved how = Unmoved::Failed;  // when not moved
    // Not moved: the bytes still in place, measured on disk after the move, when they were.
    std::optional<std::uint64_t> left;
    std::optional<std::uint64_t> went;  // partly moved: the bytes that went, measured
    bool floor = false;                 // `bytes` is only what was known of it
    std::vector<files::LinkedFile> linked;  // as the item had them

    bool partly() const { return !moved && how == Unmoved::Partly; }
    // The bytes that went: all when moved, the part measured to have gone when partly moved.
    std::uint64_t freed() const;
    // The bytes still in place: as measured, else as found.
    std::uint64_t remaining() const;
};

struct TrashReport {
    std::vector<TrashResult> items;  // in the order given
    // The places of a key that some of it went from but that were left out of the move (refused):
    // never tried and never counted, only measured where they lie (`left`), as what stays of it.
    std::vector<TrashResult> left_out;
    std::size_t moved() const;
    std::size_t partly() const;
    std::size_t stopped() const;
    // Started and none of it went.
    std::size_t failed() const { return items.size() - moved() - partly() - stopped(); }
    // Whatever did not go whole.
    std::size_t unmoved() const { return items.size() - moved(); }
    // The bytes that went, whole items and parts.
    std::uint64_t freed() const;
    // The outcome of a path (compared as path_key does), or what was measured of it when it was
    // left out; null when it was neither.
    const TrashResult* result_at(const std::filesystem::path& path) const;
    std::vector<std::filesystem::path> moved_paths() const;
    // The keys of which every item moved, and of which some did not.
    std::vector<std::string> moved_keys() const;
    std::vector<std::string> failed_keys() const;
    // The reason of the first failed item of `key`; empty when all of it moved.
    std::string reason_of(const std::string& key) const;
};

// Why `item` may not be handed to the Trash now; none when it may. Asked just before each name
// is handed over, whatever road hands it: refused when listed, not recorded when found, changed
// since it was found, a Trash or what holds one (`trashes`), a mount point, a folder holding one
// or a place whose mount identity cannot be told (ops::mount_goes_with: the command would move
// what is mounted there, or copy it across volumes with no way back), the mount table read anew
// whatever listing is open.
std::optional<std::string> unmovable(const TrashItem& item, const std::vector<std::filesystem::path>& trashes);
// Its part asked again at the last moment, once the rest was asked: still what was found, and
// nothing mounted goes with it.
std::optional<std::string> moved_on(const TrashItem& item);

// Moves one path (the path guard included); returns its outcome.
using TrashMover = std::function<ops::TrashOutcome(const std::filesystem::path& path, const std::filesystem::path& home)>;
TrashMover default_mover();

// Runs on a worker: each item is checked (unmovable) just before it is handed to the mover, then
// moved; the progress advances one item at a time. Whatever one item meets (a link loop on its
// way, a folder it cannot enter, a path too long, a mover that throws) is that item's failure with
// its reason; the rest still go and count. What is on disk afterwards decides each outcome: the recorded item gone is
// moved, whatever the mover said; a folder still there that holds less than just before its move,
// or an item of which the mover moved other names (a file's hard links) while it stayed, is
// partly moved, with what went and what is left where known. A stop leaves the rest not started,
// each saying so. Of a key that went in part, what stays is measured where it lies: its items that
// stayed, and those of `left_out` (its places the move was not to take).
TrashReport move_items(const std::vector<TrashItem>& items, const WorkProgress& progress, std::stop_token stop,
                       const TrashMover& mover, const std::vector<TrashItem>& left_out = {});

// The pages' outcome sentences: each page words it as it always has. Each names what went, what
// was cut half-way ("P partly moved (…)"), what a stop cut before any of it went ("C not moved
// (stopped)") and what it kept from starting ("S not started (stopped)"); only what was tried and
// stayed counts as not moved.
enum class TrashWording {
    Items,        // "Moved N item(s) to the Trash." + " F could not be moved: /path (reason); …" (three at most)
    FirstReason,  // "Moved N item(s) to the Trash." / "Moved N; could not move F: reason"
    Counted,      // "Moved N item(s) to the Trash." / "Moved N; F couldn't be moved."
    Duplicates,   // "Moved N duplicate(s) to the Trash." / "Moved N; F couldn't be moved."
    Freed,        // "Moved N item(s), SIZE, to the Trash." / "…to the Trash; F skipped."
    Done,         // "Done. Empty the Trash to get the space back." / "Moved N; F couldn't be moved (the tool may be running)."
};
std::string outcome_sentence(const TrashReport& report, TrashWording wording);
// What a move left unfinished, for a page's own line: "P partly moved (…)", "C not moved
// (stopped)" and "S not started (stopped)", each only when there are some.
std::vector<std::string> unfinished_parts(const TrashReport& report);

// A page's move to the Trash: one at a time, with its progress record for the work panel.
class TrashFlow : public Job<TrashReport> {
    Q_OBJECT
    Q_PROPERTY(QVariantMap work READ work NOTIFY progressed)

public:
    explicit TrashFlow(QObject* parent);

    // Starts the move unless one runs or there is nothing to move (then false). on_done gets the
    // report on the UI thread; a failure of the work itself fails every item with its reason.
    // `left_out` are places of the items' keys that stay, measured when some of their key went.
    bool move(std::vector<TrashItem> items, std::function<void(TrashReport)> on_done, TrashMover mover = {},
              std::vector<TrashItem> left_out = {});
    // The work panel's record: empty when no move runs.
    QVariantMap work() const;
    const std::optional<WorkProgress>& progress() const { return progress_; }

private:
    std::optional<WorkProgress> progress_;
};

}  // namespace tovel::views::kit
