#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace tovel::views::kit {

// Shared by one worker (writes) and the UI thread (reads on each redraw).
struct WorkInner {
    std::atomic<std::uint64_t> items_total{0};
    std::atomic<std::uint64_t> items_done{0};
    std::atomic<std::uint64_t> bytes_total{0};
    std::atomic<std::uint64_t> bytes_done{0};
    std::mutex current_lock;
    std::string current;
};

// A plain copy for drawing; the counters are read one after another, not at one instant.
struct WorkSnapshot {
    std::string current;
    std::uint64_t items_done = 0;
    std::uint64_t items_total = 0;
    std::uint64_t bytes_done = 0;
    std::uint64_t bytes_total = 0;
    bool operator==(const WorkSnapshot&) const = default;
};

// Copies share one record; it lives as long as the last holder.
class WorkProgress {
public:
    WorkProgress(std::uint64_t items_total, std::uint64_t bytes_total);

    // Names the item being worked on.
    void begin(std::string label) const;
    // One more item finished; bytes_freed is 0 when the item was not removed.
    void finish_item(std::uint64_t bytes_freed) const;
    WorkSnapshot snapshot() const;

    WorkInner& inner() const { return *inner_; }

private:
    std::shared_ptr<WorkInner> inner_;
};

}  // namespace tovel::views::kit

namespace tovel::views::ui {

// Byte count in base 1024 units, one decimal below 100: "1.5 KB", "100 KB", "1023 B".
std::string format_bytes_short(std::uint64_t bytes);

// The progress panel's texts and bar.
std::string panel_title(const std::string& title, const kit::WorkSnapshot& s);
std::string panel_count(const kit::WorkSnapshot& s);
float panel_fraction(const kit::WorkSnapshot& s);
std::string panel_item_line(const kit::WorkSnapshot& s);

}  // namespace tovel::views::ui
