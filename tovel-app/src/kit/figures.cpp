#include "kit/figures.hpp"

#include <algorithm>
#include <cmath>

namespace tovel::views::kit {

std::optional<double> sane(double value, double lo, double hi) {
    if (!std::isfinite(value) || value < lo || value > hi) return std::nullopt;
    return value + 0.0;  // + 0.0 turns -0.0 into 0.0, which prints without a sign
}

std::optional<double> sane(std::optional<double> value, double lo, double hi) {
    return value ? sane(*value, lo, hi) : std::nullopt;
}

std::optional<double> sane_percent(double value) {
    const auto v = sane(value, -0.5, 100.5);
    if (!v) return v;
    return std::clamp(*v, 0.0, 100.0) + 0.0;
}

bool sane_part(std::uint64_t part, std::uint64_t whole) { return whole != 0 && part <= whole; }

}  // namespace tovel::views::kit
