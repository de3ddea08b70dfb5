#include "kit/trash_pick.hpp"

#include <algorithm>
#include <utility>

#include "kit/tasks.hpp"
#include "tovel/bound.hpp"
#include "tovel/ops/paths.hpp"

namespace tovel::views::kit {

QString trash_label(std::uint64_t bytes, bool partial) {
    return to_qstring("Move " + format_bytes(bytes, partial) + " to Trash");
}

void TrashPick::record(std::vector<TrashItem> items) { records_ = std::move(items); }

void TrashPick::record_more(std::vector<TrashItem> items) {
    std::set<std::string> keys;
    for (const auto& i : items) keys.insert(i.key);
    std::erase_if(records_, [&](const TrashItem& r) { return keys.contains(r.key); });
    for (const auto& key : keys) reasons_.erase(key);
    for (auto& i : items) records_.push_back(std::move(i));
}

void TrashPick::add(TrashItem item) {
    std::erase_if(records_, [&](const TrashItem& r) { return r.key == item.key; });
    records_.push_back(std::move(item));
}

const TrashItem* TrashPick::record_of(const std::string& key) const {
    const auto it = std::ranges::find(records_, key, &TrashItem::key);
    return it == records_.end() ? nullptr : &*it;
}

void TrashPick::toggle(const std::string& key) {
    if (!ticks_.erase(key)) ticks_.insert(key);
}

void TrashPick::tick(const std::string& key, bool on) {
    if (on)
        ticks_.insert(key);
    else
        ticks_.erase(key);
}

std::vector<TrashItem> TrashPick::items() const {
    std::vector<TrashItem> out;
    for (const auto& r : records_)
        if (ticks_.contains(r.key)) out.push_back(r);
    return out;
}

std::uint64_t TrashPick::bytes() const {
    std::uint64_t total = 0;
    for (const auto& r : records_)
        if (ticks_.contains(r.key)) total = bound::add_sat(total, r.bytes);
    return total;
}

bool TrashPick::can_move() const {
    return !moving() && std::ranges::any_of(records_, [&](const TrashItem& r) { return ticks_.contains(r.key); });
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
    reasons_.clear();
    const bool started = flow_.move(
        std::move(items),
        [this, done = std::move(done)](TrashReport report) {
            take(report);
            if (done) done(report);
            if (redraw_) redraw_();
        },
        std::move(mover));
    if (started && redraw_) redraw_();
    return started;
}

void TrashPick::take(const TrashReport& report) {
    for (const auto& r : report.items)
        if (!r.moved && !reasons_.contains(r.key)) reasons_[r.key] = {r.reason, r.detail};
    std::set<std::pair<std::string, std::string>> moved;
    for (const auto& r : report.items)
        if (r.moved) moved.emplace(r.key, ops::path_key(r.path));
    std::erase_if(records_, [&](const TrashItem& item) { return moved.contains({item.key, ops::path_key(item.path)}); });
    // What is left in place, as measured, is what the next move frees.
    for (auto& item : records_)
        if (const TrashResult* r = report.result_at(item.path); r && r->key == item.key && !r->moved && r->left)
            item.bytes = *r->left;
    for (const auto& key : report.moved_keys()) ticks_.erase(key);
    if (wording_) page_.set_message(outcome_sentence(report, *wording_));
}

}  // namespace tovel::views::kit
