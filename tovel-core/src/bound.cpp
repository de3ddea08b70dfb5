/*
 * Saturating arithmetic and range checks for quantities: add_sat and mul_sat clamp at the 64-bit
 * maximum instead of wrapping, and bytes, count and rate turn values past MAX_BYTES, MAX_COUNT or
 * MAX_RATE into no value. The product form of bytes and sum go through the saturating helpers, so
 * an overflow reaches the check as the maximum, not as a small wrapped number.
 */
#include "tovel/bound.hpp"

#include <cmath>
#include <limits>

namespace tovel::bound {

namespace {
constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
}

// Tests against MAX - b so a + b is never computed when it would wrap; a = MAX - 1, b = 2 gives
// MAX.
std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) { return a > MAX - b ? MAX : a + b; }

std::uint64_t mul_sat(std::uint64_t a, std::uint64_t b) {
    // Needed before the division below, which would divide by zero when b is 0.
    if (a == 0 || b == 0) return 0;
    return a > MAX / b ? MAX : a * b;
}

std::optional<std::uint64_t> bytes(std::uint64_t value) {
    if (value > MAX_BYTES) return std::nullopt;
    return value;
}

std::optional<std::uint64_t> bytes(std::optional<std::uint64_t> value) {
    return value ? bytes(*value) : std::nullopt;
}

std::optional<std::uint64_t> bytes(std::uint64_t units, std::uint64_t unit) { return bytes(mul_sat(units, unit)); }

std::optional<std::uint64_t> bytes_of(double value) {
    if (!std::isfinite(value) || value < 0 || value > static_cast<double>(MAX_BYTES)) return std::nullopt;
    // The cast drops any fraction: 2.9 gives 2.
    return static_cast<std::uint64_t>(value);
}

std::optional<std::uint64_t> count(std::uint64_t value) {
    if (value > MAX_COUNT) return std::nullopt;
    return value;
}

std::optional<double> rate(double value) {
    if (!std::isfinite(value) || value < 0 || value > static_cast<double>(MAX_RATE)) return std::nullopt;
    // Adding 0.0 turns a negative zero, which passes the check, into positive zero.
    return value + 0.0;
}

std::optional<std::uint64_t> sum(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b) {
    if (!a || !b) return std::nullopt;
    return bytes(add_sat(*a, *b));
}

}  // namespace tovel::bound
