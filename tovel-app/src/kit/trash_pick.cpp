/*
 * Keeps a page's Trash choice: the records of found items, ticks by key, and the reason shown per
 * key. Each way records arrive (record, record_more, add) ends in note_refusals, which sorts keys
 * into refused_ (every record refused) and left_alone_ (some refused), then keep_refusals, which
 * unticks refused keys and puts both kinds of note into reasons_. items, sum and can_move read
 * only ticked records that are not refused. move hands those items, plus the ticked keys' refused
 * records as left_out, to the flow; its callback runs take, which drops moved records, sets
 * measured bytes on what stayed, unticks keys that went whole and sorts refusals again.
 */
#include "kit/trash_pick.hpp"

#include <algorithm>
#include <utility>

#include "kit/actions.hpp"
#include "kit/tasks.hpp"
#include "tovel/bound.hpp"
#include "tovel/ops/paths.hpp"

namespace tovel::views::kit {
namespace fs = std::filesystem;

// `partial` goes straight to format_bytes, which words the size as a floor when set.
QString trash_label(std::uint64_t bytes, bool partial) {
    return to_qstring("Move " + format_bytes(bytes, partial) + " to Trash");
}

void TrashPick::record(std::vector<TrashItem> items) {
    records_ = std::move(items);
    note_refusals();
}

void TrashPick::record_more(std::vector<TrashItem> items) {
    // Keys are gathered first, so a key with several new items loses all its old records once,
    // rather than each new item erasing the one pushed before it.
    std::set<std::string> keys;
    for (const auto& i : items) keys.insert(i.key);
    std::erase_if(records_, [&](const TrashItem& r) { return keys.contains(r.key); });
    for (const auto& key : keys) reasons_.erase(key);
    for (auto& i : items) records_.push_back(std::move(i));
    note_refusals();
}

// The one-item form of record_more: the key's old records and reason go before the item is added.
void TrashPick::add(TrashItem item) {
    std::erase_if(records_, [&](const TrashItem& r) { return r.key == item.key; });
    reasons_.erase(item.key);
    records_.push_back(std::move(item));
    note_refusals();
}

// A key whose every record may never go shows why, and is never ticked; one with others says
// what it leaves alone and offers the rest.
void TrashPick::note_refusals() {
    // Pointers into records_ stay valid because nothing here changes records_.
    struct Seen {
        std::vector<const TrashItem*> refused;
        bool offered = false;
    };
    std::map<std::string, Seen> keys;
    for (const auto& r : records_) {
        Seen& seen = keys[r.key];
        if (r.refused)
            seen.refused.push_back(&r);
        else
            seen.offered = true;
    }
    for (const auto& [key, seen] : keys) {
        if (seen.refused.empty()) {
            refused_.erase(key);
            left_alone_.erase(key);
        } else if (!seen.offered) {
            left_alone_.erase(key);
            // What was found now says why, not what an earlier finding said.
            const std::string& why = *seen.refused.front()->refused;
            // An unchanged refusal keeps whatever reason the key has; only new wording drops it,
            // so keep_refusals puts in the new one.
            if (const auto [at, fresh] = refused_.try_emplace(key, why); !fresh && at->second != why) {
                at->second = why;
                reasons_.erase(key);
            }
        } else {
            refused_.erase(key);
            const fs::path home = home_or_root();
            std::string line, detail;
            for (const TrashItem* r : seen.refused)
                detail += (detail.empty() ? "" : "\n") + ops::tilde_path(r->path, home) + " (" + *r->refused + ")";
            // Two refused records give, e.g., "Left alone: ~/a (reason) and 1 more", with both
            // paths in the detail.
            line = "Left alone: " + ops::tilde_path(seen.refused.front()->path, home) + " (" +
                   one_line(*seen.refused.front()->refused) + ")";
            if (seen.refused.size() > 1) line += " and " + std::to_string(seen.refused.size() - 1) + " more";
            auto& left = left_alone_[key];
            // The reason is dropped only when the note's text changed, so a reason set by the last
            // move survives an unchanged note.
            if (left.line != line || left.detail != "Left alone:\n" + detail) reasons_.erase(key);
            left = {std::move(line), "Left alone:\n" + detail};
        }
    }
    // Keys that no longer have any record lose their notes.
    std::erase_if(refused_, [&](const auto& e) { return !keys.contains(e.first); });
    std::erase_if(left_alone_, [&](const auto& e) { return !keys.contains(e.first); });
    keep_refusals();
}

// try_emplace lets a reason already held, such as a failure from the last move, win over the note.
void TrashPick::keep_refusals() {
    for (const auto& [key, why] : refused_) {
        ticks_.erase(key);
        reasons_.try_emplace(key, TrashReason{one_line(why), why});
    }
    for (const auto& [key, why] : left_alone_) reasons_.try_emplace(key, why);
}

const TrashItem* TrashPick::record_of(const std::string& key) const {
    const auto it = std::ranges::find(records_, key, &TrashItem::key);
    return it == records_.end() ? nullptr : &*it;
}

void TrashPick::toggle(const std::string& key) {
    // erase returns 1 when the key was ticked, which unticks it; otherwise it is ticked unless
    // refused.
    if (!ticks_.erase(key) && !refused(key)) ticks_.insert(key);
}

void TrashPick::tick(const std::string& key, bool on) {
    if (on && !refused(key))
        ticks_.insert(key);
    else
        ticks_.erase(key);
}

std::vector<TrashItem> TrashPick::items() const {
    std::vector<TrashItem> out;
    for (const auto& r : records_)
        if (ticks_.contains(r.key) && !r.refused) out.push_back(r);
    return out;
}

namespace {

// The records `take` keeps: what moving them frees once the Trash is emptied.
template <class Take> SizeSum freed_by(const std::vector<TrashItem>& records, Take take) {
    // LinkedSizes counts a hard-linked file once across all taken records.
    LinkedSizes sizes;
    for (const auto& r : records)
        if (take(r)) sizes.add(r.bytes, r.floor, r.linked);
    return sizes.freed();
}

}  // namespace

SizeSum TrashPick::sum() const {
    return freed_by(records_, [&](const TrashItem& r) { return ticks_.contains(r.key) && !r.refused; });
}

std::uint64_t TrashPick::bytes() const { return sum().bytes; }

SizeSum TrashPick::key_sum(const std::string& key) const {
    // When every record is refused, all are counted, so the row still shows a size.
    const bool all = refused(key);
    return freed_by(records_, [&](const TrashItem& r) { return r.key == key && (all || !r.refused); });
}

bool TrashPick::can_move() const {
    return !moving() &&
           std::ranges::any_of(records_, [&](const TrashItem& r) { return ticks_.contains(r.key) && !r.refused; });
}

const TrashReason* TrashPick::reason(const std::string& key) const {
    const auto it = reasons_.find(key);
    return it == reasons_.end() ? nullptr : &it->second;
}

QString TrashPick::reason_line(const std::string& key) const {
    const auto* r = reason(key);
    return r ? to_qstring(r->line) : QString();
}

QString TrashPick::reason_detail(const std::string& key) const {
    const auto* r = reason(key);
    return r ? to_qstring(r->detail) : QString();
}

void TrashPick::confirm(Ask question, std::vector<TrashItem> items, Done done, TrashMover mover) {
    page_.ask(std::move(question), [this, items = std::move(items), done = std::move(done),
                                    mover = std::move(mover)]() mutable {
        move(std::move(items), std::move(done), std::move(mover));
    });
}

bool TrashPick::move(std::vector<TrashItem> items, Done done, TrashMover mover) {
    if (moving() || items.empty()) return false;
    page_.clear_message();
    // Clearing then keep_refusals leaves only the refusal notes, so the last move's failures go
    // away.
    reasons_.clear();
    keep_refusals();
    // What a ticked key leaves alone stays with it: measured with the rest of what stays of it.
    std::set<std::string> keys;
    for (const auto& i : items) keys.insert(i.key);
    std::vector<TrashItem> left_out;
    // With key "k" ticked and its record "/b" refused, "/b" goes as left_out and is measured only
    // if some of "k" went.
    for (const auto& r : records_)
        if (r.refused && keys.contains(r.key)) left_out.push_back(r);
    const bool started = flow_.move(
        std::move(items),
        [this, done = std::move(done)](TrashReport report) {
            take(report);
            if (done) done(report);
            if (redraw_) redraw_();
        },
        std::move(mover), std::move(left_out));
    // The completion callback redraws again when the move ends.
    if (started && redraw_) redraw_();
    return started;
}

void TrashPick::take(const TrashReport& report) {
    for (const auto& r : report.items)
        if (!r.moved && !reasons_.contains(r.key)) reasons_[r.key] = {r.reason, r.detail};
    std::set<std::pair<std::string, std::string>> moved;
    for (const auto& r : report.items)
        if (r.moved) moved.emplace(r.key, ops::path_key(r.path));
    // Matching on key and path means the same path recorded under another key stays.
    std::erase_if(records_, [&](const TrashItem& item) { return moved.contains({item.key, ops::path_key(item.path)}); });
    // What is left in place, as measured, is what the next move frees.
    for (auto& item : records_)
        if (const TrashResult* r = report.result_at(item.path); r && r->key == item.key && !r->moved && r->left)
            item.bytes = *r->left;
    // moved_keys holds only keys whose every item moved; partly moved keys stay ticked.
    for (const auto& key : report.moved_keys()) ticks_.erase(key);
    note_refusals();
    if (wording_) page_.set_message(outcome_sentence(report, *wording_));
}

}  // namespace tovel::views::kit
