/*
 * Keeps one process-wide timeout for each bound, lets a scoped override swap it in and put it
 * back, and formats the sentences a job shows for a timeout and for how long it has run.
 */
#include "kit/bounds.hpp"

#include <cstdio>
#include <utility>

#include "tovel/process.hpp"

namespace tovel::views::kit {
namespace {
std::chrono::milliseconds query_timeout = QUERY_TIMEOUT;
std::chrono::milliseconds long_timeout{0};

// Returns a reference, so an override writes the same value that timeout_of reads; any bound other
// than Query maps to the long timeout.
std::chrono::milliseconds& slot(Bound bound) { return bound == Bound::Query ? query_timeout : long_timeout; }
}  // namespace

std::chrono::milliseconds timeout_of(Bound bound) { return slot(bound); }

BoundOverride::BoundOverride(Bound bound, std::chrono::milliseconds timeout)
    : bound_(bound), previous_(std::exchange(slot(bound), timeout)) {}
BoundOverride::~BoundOverride() { slot(bound_) = previous_; }

std::string timed_out_sentence(std::chrono::milliseconds timeout) {
    return "It " + proc::timed_out(timeout) + " without an answer. Try again.";
}

std::string elapsed_text(std::chrono::seconds elapsed) {
    // A negative duration prints as "0 s".
    const long long s = std::max<long long>(0, elapsed.count());
    char buf[48];
    // 185 s gives "3 min 05 s"; 3725 s gives "1 h 02 min", since 3725 / 3600 = 1 and 125 / 60 = 2.
    if (s < 60) std::snprintf(buf, sizeof buf, "%lld s", s);
    else if (s < 3600) std::snprintf(buf, sizeof buf, "%lld min %02lld s", s / 60, s % 60);
    else std::snprintf(buf, sizeof buf, "%lld h %02lld min", s / 3600, (s % 3600) / 60);
    return buf;
}

}  // namespace tovel::views::kit
