#pragma once
// The process listing that the status page and the menu-bar item both read: one reading serves
// both when they ask close together. On Linux it comes from /proc with each process's recent
// processor share; elsewhere from ps, whose figure there is already a recent one.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/proc_cpu.hpp"

namespace tovel::platform {

struct ProcessInfo {
    std::int32_t pid = 0;
    std::string comm;  // ps: the command path, white-space runs joined by one space; /proc: the name
    double cpu = 0;    // percent of one processor, recent
    std::uint64_t rss_kb = 0;
    bool operator==(const ProcessInfo&) const = default;
};

// Figures in the one form ps and top write them; anything else (a plus, leading zeros, a point
// with no digits after it, an exponent, "inf", spaces or units) is none, never a repaired reading.
// A decimal number: "12", "-3.5", "0.5".
std::optional<double> parse_decimal(std::string_view s);
// A signed 32-bit integer: "12", "-3".
std::optional<std::int32_t> parse_int32(std::string_view s);
// An unsigned 64-bit count: "12".
std::optional<std::uint64_t> parse_count(std::string_view s);

// A resident size no process has: the size of a process ps gave twice.
inline constexpr std::uint64_t UNREAD_RSS = std::numeric_limits<std::uint64_t>::max();
// The lines of `ps -axo pid=,ppid=,pcpu=,rss=,comm=`; lines that do not read are skipped. A process
// given twice (alike or not) is listed once with its share not a number and its size UNREAD_RSS;
// a listing cut short (its last line without its line feed) is none.
std::vector<ProcessInfo> parse_ps_listing(std::string_view output);
// Runs that ps; empty when it cannot be started.
std::vector<ProcessInfo> read_ps_listing();

// Readings of /proc, each with the shares since the one before. The first reading takes a
// second one `first_wait` later, so that it too has recent shares.
class ProcListing {
public:
    explicit ProcListing(std::filesystem::path proc = "/proc",
                         std::chrono::milliseconds first_wait = std::chrono::milliseconds(500));
    std::vector<ProcessInfo> read();

private:
    struct Reading {
        std::map<int, ProcStat> stats;
        std::chrono::steady_clock::time_point taken;
    };
    Reading take() const;

    std::filesystem::path proc_;
    std::chrono::milliseconds first_wait_;
    std::optional<Reading> last_;
};

struct ProcessListing {
    std::vector<ProcessInfo> procs;
    std::chrono::steady_clock::time_point taken;
};

// Hands out the newest listing to every reader that can use one of its age, and reads a new one
// otherwise. Safe from any thread; a reader that asks while a reading is under way waits for it
// and shares it.
class ProcessSampler {
public:
    using Clock = std::chrono::steady_clock;
    using Reader = std::function<std::vector<ProcessInfo>()>;

    explicit ProcessSampler(Reader read, std::function<Clock::time_point()> clock = {});

    std::shared_ptr<const ProcessListing> listing(Clock::duration max_age);
    // How many readings were taken.
    std::size_t readings() const;

private:
    Clock::time_point now() const { return clock_ ? clock_() : Clock::now(); }

    Reader read_;
    std::function<Clock::time_point()> clock_;
    mutable std::mutex lock_;  // held through a reading
    std::shared_ptr<const ProcessListing> last_;
    std::size_t readings_ = 0;
};

// /proc when this system has it, else ps.
ProcessSampler::Reader system_process_reader();

// The app's one sampler.
ProcessSampler& shared_processes();

}  // namespace tovel::platform
