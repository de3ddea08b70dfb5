#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// How long a job's work may take. A short query (a version, history, a check, a reader, a list)
// is ended past its timeout and answers with a failure sentence; long work (a scan, a move, a
// clean, a brew action) has no timeout but shows how long it has run and can be stopped.
namespace tovel::views::kit {

enum class Bound : std::uint8_t { Query, Long };
inline constexpr Bound QUERY_BOUND = Bound::Query;
inline constexpr Bound LONG_WORK = Bound::Long;

inline constexpr std::chrono::milliseconds QUERY_TIMEOUT{20000};

// The timeout of a bound now; zero: none.
std::chrono::milliseconds timeout_of(Bound bound);

// While alive, a bound has this timeout (zero: none): tests shorten the wait for a tool that
// never answers. Read when a job starts, on the UI thread.
class BoundOverride {
public:
    BoundOverride(Bound bound, std::chrono::milliseconds timeout);
    ~BoundOverride();
    BoundOverride(const BoundOverride&) = delete;
    BoundOverride& operator=(const BoundOverride&) = delete;

private:
    Bound bound_;
    std::chrono::milliseconds previous_;
};

// "It timed out after 20 s without an answer. Try again."
std::string timed_out_sentence(std::chrono::milliseconds timeout);
// What stopped work answers when the user stops it.
inline constexpr std::string_view STOPPED_BY_USER = "Stopped before it finished.";
// Why a hand-off a stopped run would have made never started.
inline constexpr std::string_view RUN_STOPPED = "the run was stopped";
// "12 s", "3 min 05 s", "1 h 02 min": how long work has been running.
std::string elapsed_text(std::chrono::seconds elapsed);

}  // namespace tovel::views::kit
