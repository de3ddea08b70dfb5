#pragma once
#include <chrono>
#include <cstdint>

namespace tovel::time {

// Whole seconds since 1970-01-01 00:00:00 UTC by the wall clock; 0 when the clock reads earlier.
std::uint64_t now_secs();

// The same for a given instant.
std::uint64_t secs_since_epoch(std::chrono::system_clock::time_point when);

}  // namespace tovel::time
