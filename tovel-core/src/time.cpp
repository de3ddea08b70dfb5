#include "tovel/time.hpp"

#include <utility>

namespace tovel::time {

std::uint64_t secs_since_epoch(std::chrono::system_clock::time_point when) {
    const auto since = when.time_since_epoch();
    if (since.count() < 0) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

namespace {

// An instant as whole seconds (rounded down) and the nanoseconds past them.
std::pair<std::int64_t, std::int64_t> split(std::chrono::system_clock::time_point when) {
    const auto since = when.time_since_epoch();
    const auto secs = std::chrono::floor<std::chrono::seconds>(since);
    return {secs.count(), std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs).count()};
}

}  // namespace

bool is_after(const timespec& t, std::chrono::system_clock::time_point when) {
    const auto [secs, nanos] = split(when);
    const auto t_secs = static_cast<std::int64_t>(t.tv_sec);
    return t_secs > secs || (t_secs == secs && t.tv_nsec > nanos);
}

std::optional<std::uint64_t> age_secs(const timespec& t, std::chrono::system_clock::time_point now) {
    if (is_after(t, now)) return std::nullopt;
    const auto [secs, nanos] = split(now);
    // The difference fits 64 unsigned bits even from the earliest time the field can hold.
    std::uint64_t age = static_cast<std::uint64_t>(secs) - static_cast<std::uint64_t>(static_cast<std::int64_t>(t.tv_sec));
    if (t.tv_nsec > nanos) --age;
    return age;
}

std::uint64_t now_secs() { return secs_since_epoch(std::chrono::system_clock::now()); }

}  // namespace tovel::time
