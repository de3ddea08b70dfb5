#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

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

}  // namespace tovel::views::kit
