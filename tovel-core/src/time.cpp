#include "tovel/time.hpp"

namespace tovel::time {

std::uint64_t secs_since_epoch(std::chrono::system_clock::time_point when) {
    const auto since = when.time_since_epoch();
    if (since.count() < 0) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

std::uint64_t now_secs() { return secs_since_epoch(std::chrono::system_clock::now()); }

}  // namespace tovel::time
