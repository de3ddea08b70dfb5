#pragma once
#include <cstdint>
#include <optional>

// The one bound every size, count and rate read from outside the app passes. A program that
// failed or misbehaved may print anything; a figure no Mac can give is unknown, shown as "--",
// never summed, compared or preselected. Arithmetic on figures saturates instead of wrapping, so
// a wrapped product never passes for a believable one.
namespace tovel::bound {

// More than any disk, volume or folder a Mac can hold (8 PiB; exact as a double).
inline constexpr std::uint64_t MAX_BYTES = std::uint64_t{1} << 53;
// More items, files, processes or cores than a Mac can have.
inline constexpr std::uint64_t MAX_COUNT = std::uint64_t{1} << 40;
// More bytes a second than any link or disk a Mac has moves (1 PiB/s).
inline constexpr std::uint64_t MAX_RATE = std::uint64_t{1} << 50;

std::uint64_t add_sat(std::uint64_t a, std::uint64_t b);
std::uint64_t mul_sat(std::uint64_t a, std::uint64_t b);

// A size in bytes; none beyond MAX_BYTES.
std::optional<std::uint64_t> bytes(std::uint64_t value);
std::optional<std::uint64_t> bytes(std::optional<std::uint64_t> value);
// A size given as a number of units of `unit` bytes (du's and df's KiB): saturating, then bounded.
std::optional<std::uint64_t> bytes(std::uint64_t units, std::uint64_t unit);
// A size read as a floating number (a JSON sample, "1.5 GB"): finite, not negative, within
// MAX_BYTES; whole bytes, rounded down.
std::optional<std::uint64_t> bytes_of(double value);

// A count; none beyond MAX_COUNT.
std::optional<std::uint64_t> count(std::uint64_t value);
// A rate in bytes a second read as a floating number; none when not finite, negative or beyond
// MAX_RATE.
std::optional<double> rate(double value);

// The sum of known sizes; none as soon as one is unknown or the sum passes MAX_BYTES.
std::optional<std::uint64_t> sum(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b);

}  // namespace tovel::bound
