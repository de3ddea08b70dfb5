#pragma once
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/figures.hpp"
#include "kit/page_view.hpp"
#include "kit/trash_flow.hpp"

namespace tovel::views::kit {

// Why the last move left an item: its one line, and the whole text.
struct TrashReason {
    std::string line;
    std::string detail;
};

// "Move 12 MB to Trash": a page's button for what is ticked ("at least 12 MB" when part of it
// could not be read).
QString trash_label(std::uint64_t bytes, bool partial = false);

// What a move left of a page's list, so its rows and totals show what is still there. Each entry
// has one path (`path_of`) or several (`paths_of`, a reference to its list); a path that went
// leaves, an entry with no path left goes, and `set_left(entry, bytes)` gives an entry that went in
// part what is still in place of it, as measured after the move, never worked out from what was
// found.
template <class Entry, class PathOf, class SetLeft>
void keep_what_is_left(std::vector<Entry>& list, const TrashReport& report, PathOf path_of, SetLeft set_left) {
    std::erase_if(list, [&](Entry& e) {
        const TrashResult* r = report.result_at(path_of(e));
        if (!r) return false;
        if (!r->moved && r->left) set_left(e, *r->left);
        return r->moved;
    });
}
template <class Entry, class PathsOf, class SetLeft>
void keep_what_is_left_of_groups(std::vector<Entry>& list, const TrashReport& report, PathsOf paths_of,
                                 SetLeft set_left) {
    std::erase_if(list, [&](Entry& e) {
        std::vector<std::filesystem::path>& paths = paths_of(e);
        bool changed = false;
        std::erase_if(paths, [&](const std::filesystem::path& p) {
            const TrashResult* r = report.result_at(p);
            changed = changed || (r && (r->moved || r->partly()));
            return r && r->moved;
        });
        if (paths.empty()) return true;
        if (!changed) return false;
        // Every place left of it is measured, or its size stays as it was.
        std::uint64_t left = 0;
        for (const auto& p : paths) {
            const TrashResult* r = report.result_at(p);
            if (!r || !r->left) return false;
            left += *r->left;
        }
        set_left(e, left);
        return false;
    });
}

// What a page picks for the Trash and the move itself: the records of what each item was when
// found, the ticks by key, and why the last move left what it left. A page holds one beside its
// flow; several records may share a key (a group of paths ticked as one).
class TrashPick {
public:
    using Done = std::function<void(const TrashReport&)>;

    // With a wording, the outcome sentence becomes the page's message when a move ends; `redraw`
    // runs when a move starts and after it ends.
    TrashPick(PageView& page, TrashFlow& flow, std::optional<TrashWording> wording,
              std::function<void()> redraw = {})
        : page_(page), flow_(flow), wording_(wording), redraw_(std::move(redraw)) {}

    // Replaces every record; ticks and reasons stay as they are.
    void record(std::vector<TrashItem> items);
    // Records these beside the others: each replaces what its key had, and the key's old reason.
    void record_more(std::vector<TrashItem> items);
    void add(TrashItem item);
    const std::vector<TrashItem>& records() const { return records_; }
    // The first record of a key; null when it has none.
    const TrashItem* record_of(const std::string& key) const;

    bool ticked(const std::string& key) const { return ticks_.contains(key); }
    // A key of which every record is refused (TrashItem::refused) is never ticked; its reason
    // shows. A refusal is one record's: a key with others offers them, says what it leaves alone,
    // and never moves or counts a refused record.
    bool refused(const std::string& key) const { return refused_.contains(key); }
    void toggle(const std::string& key);
    void tick(const std::string& key, bool on);
    void set_ticks(std::set<std::string> keys) {
        ticks_ = std::move(keys);
        keep_refusals();
    }
    void untick_all() { ticks_.clear(); }
    const std::set<std::string>& ticks() const { return ticks_; }
    // The records of the ticked keys that may go, in record order, and what their move frees once
    // the Trash is emptied (a file hard-linked into several of them counted once, one with a name
    // elsewhere not at all).
    std::vector<TrashItem> items() const;
    std::uint64_t bytes() const;
    // The same with whether it is only a floor (a record's size not wholly read).
    SizeSum sum() const;
    // What `key`'s records that may go hold, counted as sum() counts; all of them when none may.
    SizeSum key_sum(const std::string& key) const;

    bool moving() const { return flow_.running(); }
    // Something ticked that is recorded, and no move runs.
    bool can_move() const;

    const TrashReason* reason(const std::string& key) const;
    QString reason_line(const std::string& key) const;
    QString reason_detail(const std::string& key) const;
    const std::map<std::string, TrashReason>& reasons() const { return reasons_; }
    void clear_reasons() {
        reasons_.clear();
        keep_refusals();
    }

    // Asks; on yes, moves `items` as move() does.
    void confirm(Ask question, std::vector<TrashItem> items, Done done, TrashMover mover = {});
    // Clears the page's message and the last reasons and starts the move (false when one runs or
    // there is nothing to move); the records the moved keys leave alone are measured with what
    // stays of them (move_items). When it ends, each key left behind keeps the reason of its first
    // failure, what moved leaves the records, keys that moved whole leave the ticks, the outcome
    // sentence is shown, `done` gets the report, and the page redraws.
    bool move(std::vector<TrashItem> items, Done done, TrashMover mover = {});
    // What move() does with a report; the page's own part is up to it.
    void take(const TrashReport& report);

private:
    void note_refusals();
    void keep_refusals();

    PageView& page_;
    TrashFlow& flow_;
    std::optional<TrashWording> wording_;
    std::function<void()> redraw_;
    std::vector<TrashItem> records_;
    std::set<std::string> ticks_;
    std::map<std::string, TrashReason> reasons_;
    std::map<std::string, std::string> refused_;     // the keys never offered, with why
    std::map<std::string, TrashReason> left_alone_;  // the keys offered in part: what they leave, with why
};

}  // namespace tovel::views::kit
