/*
 * Screens live readings and sizes read from outside before pages show or sum them. A value out of
 * its range becomes none. A sum keeps the known bytes and counts the unknown ones. LinkedSizes
 * takes away the bytes that hard-linked files repeat across items, or that removing them would not
 * free, and files::repeated_bytes and files::unfreed_bytes work those amounts out.
 */
#include "kit/figures.hpp"

#include <algorithm>
#include <cmath>

#include "kit/tasks.hpp"
#include "tovel/bound.hpp"

namespace tovel::views::kit {

std::optional<double> sane(double value, double lo, double hi) {
    if (!std::isfinite(value) || value < lo || value > hi) return std::nullopt;
    return value + 0.0;  // + 0.0 turns -0.0 into 0.0, which prints without a sign
}

std::optional<double> sane(std::optional<double> value, double lo, double hi) {
    return value ? sane(*value, lo, hi) : std::nullopt;
}

std::optional<double> sane_percent(double value) {
    // The half-point slack lets rounding noise through: 100.3 passes and is clamped to 100, while
    // 101 is rejected.
    const auto v = sane(value, -0.5, 100.5);
    if (!v) return v;
    return std::clamp(*v, 0.0, 100.0) + 0.0;
}

bool sane_part(std::uint64_t part, std::uint64_t whole) { return whole != 0 && part <= whole; }

std::optional<std::uint64_t> known_size(std::optional<std::uint64_t> bytes) { return bound::bytes(bytes); }

SizeSum LinkedSizes::counted_once() const {
    SizeSum sum = total_;
    // std::min keeps the subtraction from wrapping below zero when the linked bytes exceed the
    // known total.
    sum.bytes -= std::min(sum.bytes, files::repeated_bytes(linked_));
    return sum;
}

SizeSum LinkedSizes::freed() const {
    SizeSum sum = total_;
    sum.bytes -= std::min(sum.bytes, files::unfreed_bytes(linked_));
    return sum;
}

std::string size_text(std::optional<std::uint64_t> bytes, bool partial) {
    const auto known = known_size(bytes);
    return known ? format_bytes(*known, partial) : std::string(NO_FIGURE);
}

SizeSum& SizeSum::add(std::optional<std::uint64_t> size, bool lower_bound) {
    const auto known = known_size(size);
    if (!known) {
        ++unknown;
        return *this;
    }
    // The sum saturates in add_sat and is then held to MAX_BYTES, so it never passes what a disk
    // can hold.
    bytes = std::min(bound::add_sat(bytes, *known), bound::MAX_BYTES);
    partial = partial || lower_bound;
    return *this;
}

std::string SizeSum::text() const { return format_bytes(bytes, at_least()); }

std::optional<std::string> SizeSum::about() const {
    // When the sum is only a floor and nothing of it is known, no sentence is made, because "At
    // least 0 bytes" tells the user nothing.
    if (at_least() && bytes == 0) return std::nullopt;
    return (at_least() ? "At least " : "About ") + format_bytes(bytes);
}

}  // namespace tovel::views::kit
