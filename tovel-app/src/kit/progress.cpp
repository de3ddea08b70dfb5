/*
 * Holds the counters of one piece of background work where a worker and the UI thread both reach
 * them, and turns a copy into the progress panel's texts and bar: the worker calls begin() and
 * finish_item(), and the UI takes snapshot() and hands it to the panel_ functions.
 */
#include "kit/progress.hpp"

#include <algorithm>
#include <cstdio>

namespace tovel::views::kit {

WorkProgress::WorkProgress(std::uint64_t items_total, std::uint64_t bytes_total)
    : inner_(std::make_shared<WorkInner>()) {
    inner_->items_total = items_total;
    inner_->bytes_total = bytes_total;
}

void WorkProgress::begin(std::string label) const {
    std::lock_guard lock(inner_->current_lock);
    inner_->current = std::move(label);
}

void WorkProgress::finish_item(std::uint64_t bytes_freed) const {
    // Relaxed order suffices here: each counter is summed and read on its own.
    inner_->items_done.fetch_add(1, std::memory_order_relaxed);
    if (bytes_freed) inner_->bytes_done.fetch_add(bytes_freed, std::memory_order_relaxed);
}

WorkSnapshot WorkProgress::snapshot() const {
    WorkSnapshot s;
    s.items_done = inner_->items_done.load(std::memory_order_relaxed);
    s.items_total = inner_->items_total.load(std::memory_order_relaxed);
    s.bytes_done = inner_->bytes_done.load(std::memory_order_relaxed);
    s.bytes_total = inner_->bytes_total.load(std::memory_order_relaxed);
    // The label is not atomic, so it is copied under the same lock that begin() writes it with.
    std::lock_guard lock(inner_->current_lock);
    s.current = inner_->current;
    return s;
}

}  // namespace tovel::views::kit

namespace tovel::views::ui {

std::string format_bytes_short(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " B";
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB", "PB"};
    // Starts at KB and divides until the value is under 1024 or the unit is PB: 1536 gives "1.5
    // KB", and 5 × 1024³ gives "5.0 GB".
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 1;
    while (value >= 1024.0 && unit < 5) {
        value /= 1024.0;
        ++unit;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, value < 100.0 ? "%.1f %s" : "%.0f %s", value, units[unit]);
    return buf;
}

std::string panel_title(const std::string& title, const kit::WorkSnapshot& s) {
    if (s.items_total <= 1) return title + "\u2026";
    // The item in progress is counted: 2 done of 5 reads "3 of 5", and 5 done stays "5 of 5".
    const auto shown = std::min(s.items_done + 1, s.items_total);
    return title + " \u00b7 " + std::to_string(shown) + " of " + std::to_string(s.items_total);
}

std::string panel_count(const kit::WorkSnapshot& s) {
    if (s.bytes_total > 0) return format_bytes_short(s.bytes_done) + " of " + format_bytes_short(s.bytes_total);
    return std::to_string(s.items_done) + " done";
}

float panel_fraction(const kit::WorkSnapshot& s) {
    if (s.items_total == 0) return 0;
    // An unfinished item counts a third ahead, so the bar moves as soon as work starts: 1 of 4
    // done gives 1.33 / 4 = 0.3325.
    const float ahead = s.items_done < s.items_total ? 0.33f : 0.0f;
    return std::min((static_cast<float>(s.items_done) + ahead) / static_cast<float>(s.items_total), 1.0f);
}

std::string panel_item_line(const kit::WorkSnapshot& s) { return s.current.empty() ? "Starting\u2026" : s.current; }

}  // namespace tovel::views::ui
