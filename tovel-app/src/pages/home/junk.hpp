#pragma once
#include <cstdint>

// The reclaimable bytes found by the last clean scan: the clean page writes it, the home page
// reads it.
namespace tovel::views::home {

std::uint64_t junk();
void set_junk(std::uint64_t bytes);

}  // namespace tovel::views::home
