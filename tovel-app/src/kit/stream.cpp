/*
 * Sleeps until how_long passes or stop is requested; the predicate never holds, so only those two
 * end it.
 */
#include "kit/stream.hpp"

namespace tovel::views::kit {

bool rest(std::stop_token stop, std::chrono::milliseconds how_long) {
    std::mutex m;
    std::condition_variable_any wake;
    std::unique_lock lock(m);
    wake.wait_for(lock, stop, how_long, [] { return false; });
    return !stop.stop_requested();
}

}  // namespace tovel::views::kit
