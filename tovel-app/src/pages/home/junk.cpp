#include "pages/home/junk.hpp"

namespace tovel::views::home {
namespace {
// Read and written on the UI thread only.
std::optional<std::uint64_t> JUNK;
}  // namespace

std::optional<std::uint64_t> junk() { return JUNK; }
void set_junk(std::uint64_t bytes) { JUNK = bytes; }
void clear_junk() { JUNK.reset(); }

}  // namespace tovel::views::home
