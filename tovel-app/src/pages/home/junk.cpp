#include "pages/home/junk.hpp"

#include <atomic>

namespace tovel::views::home {
namespace {
std::atomic<std::uint64_t> JUNK{0};
}

std::uint64_t junk() { return JUNK.load(); }
void set_junk(std::uint64_t bytes) { JUNK.store(bytes); }

}  // namespace tovel::views::home
