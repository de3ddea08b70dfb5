#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/files.hpp"

// A live figure (a sample of the status helper, a ping, a tool's output) may be anything when
// the tool failed or misbehaved. Every page lets it through only when it is a reading a Mac can
// give, and shows NO_FIGURE otherwise, so a failed reading never passes for a real one.
namespace tovel::views::kit {

inline constexpr std::string_view NO_FIGURE = "--";

// The value when it is a finite number from `lo` to `hi`; none otherwise.
std::optional<double> sane(double value, double lo, double hi);
std::optional<double> sane(std::optional<double> value, double lo, double hi);
// A percentage: 0 to 100 with rounding noise allowed (held to the range); none otherwise.
std::optional<double> sane_percent(double value);
// A part of a whole (a volume's free space, the memory in use): the whole was read and the part
// lies within it.
bool sane_part(std::uint64_t part, std::uint64_t whole);

// A size read from outside (a tool's reply, du, a listing) when a disk can hold it; none when it
// is unknown or impossible. Such a size is shown as NO_FIGURE, left out of every sum and never
// ticked for the user.
std::optional<std::uint64_t> known_size(std::optional<std::uint64_t> bytes);
// format_bytes of a known size ("at least …" when partial); NO_FIGURE otherwise.
std::string size_text(std::optional<std::uint64_t> bytes, bool partial = false);

// A page's total of sizes read from outside: each known one added (saturating at what a disk can
// hold), each unknown one left out and counted.
struct SizeSum {
    std::uint64_t bytes = 0;
    bool partial = false;     // some size added was itself only a lower bound
    std::size_t unknown = 0;  // sizes left out
    SizeSum& add(std::optional<std::uint64_t> size, bool lower_bound = false);
    // "12 MB"; "at least 12 MB" when part of it is a lower bound or left out.
    std::string text() const;
    // A sentence's start that says what a move gives: "About 12 MB", or "At least 12 MB" when part
    // of it is a lower bound or left out; none when nothing of it is known.
    std::optional<std::string> about() const;
    // Whether the bytes are only a floor: part of them is a lower bound or left out.
    bool at_least() const { return partial || unknown != 0; }
};

// Sizes of what goes, beside each one's files with more than one hard link.
class LinkedSizes {
public:
    void add(std::optional<std::uint64_t> bytes, bool lower_bound, const std::vector<files::LinkedFile>& linked) {
        total_.add(bytes, lower_bound);
        if (known_size(bytes)) linked_.push_back(&linked);
    }
    // Their sum, a file linked into several of them counted once.
    SizeSum counted_once() const;
    // What removing them frees: a file linked into several counts once, and one that keeps a
    // name elsewhere frees nothing.
    SizeSum freed() const;

private:
    SizeSum total_;
    std::vector<const std::vector<files::LinkedFile>*> linked_;
};

// The sum of items that carry `bytes`, `unread` (set when the bytes are only a lower bound) and
// `linked` (their files with more than one hard link): a file linked into several counts once.
template <class Item, class Items> SizeSum linked_sum(const Items& items) {
    LinkedSizes sizes;
    for (const Item& i : items) sizes.add(i.bytes, i.unread.has_value(), i.linked);
    return sizes.counted_once();
}

}  // namespace tovel::views::kit
