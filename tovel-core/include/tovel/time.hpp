#pragma once
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>

namespace tovel::time {

// Whole seconds since 1970-01-01 00:00:00 UTC by the wall clock; 0 when the clock reads earlier.
std::uint64_t now_secs();

// The same for a given instant.
std::uint64_t secs_since_epoch(std::chrono::system_clock::time_point when);

// Whether a file time is later than `when`. Any value of the time fields, to the ends of their range.
bool is_after(const timespec& t, std::chrono::system_clock::time_point when);

// Whole seconds from a file time to `now`; none when the time is later than `now` (a time in the
// future has no age). Never overflows.
std::optional<std::uint64_t> age_secs(const timespec& t, std::chrono::system_clock::time_point now);

}  // namespace tovel::time
