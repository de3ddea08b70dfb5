#pragma once
#include <cstdint>
#include <optional>

// The reclaimable bytes found by the last clean scan: the clean page writes it, the home page
// reads it. Absent until a clean scan has finished.
namespace tovel::views::home {

std::optional<std::uint64_t> junk();
void set_junk(std::uint64_t bytes);
// Back to "no scan yet" (for tests).
void clear_junk();

}  // namespace tovel::views::home
