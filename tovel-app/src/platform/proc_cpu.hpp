#pragma once
// Recent processor share of each process on Linux, from two readings of /proc/PID/stat. The
// kernel's own figure (and ps's) is a lifetime average, which keeps a long-finished burst on top
// and hides a process that just became busy.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::platform {

// The fields of one /proc/PID/stat text that the share needs.
struct ProcStat {
    int pid = 0;
    std::string name;               // between the first "(" and the last ")"; may hold both
    std::uint64_t cpu_ticks = 0;    // user and system time (fields 14 and 15), in clock ticks
    std::uint64_t start_ticks = 0;  // start after boot (field 22): tells a reused pid apart
    std::uint64_t rss_pages = 0;    // resident size (field 24), in pages
    bool operator==(const ProcStat&) const = default;
};

// Nothing when the text does not read as a stat line.
std::optional<ProcStat> parse_proc_stat(std::string_view text);

// The ticks `now` spent since `before`: all of them when there is no `before` or it was another
// process under the same pid; never below 0.
std::uint64_t ticks_since(const ProcStat* before, const ProcStat& now);

// 100 × the share of one processor that one tick over the interval is; 0 without time.
double percent_per_tick(long ticks_per_second, double elapsed_seconds);

struct CpuShare {
    int pid = 0;
    double percent = 0;  // 100 is one processor busy for the whole interval
    bool operator==(const CpuShare&) const = default;
};

// The share of each process of `now` over the `elapsed_seconds` between the two readings: its
// ticks since `before`, or all its ticks when it started in between (absent from `before`, or
// its pid now names a process with another start). Processes gone by `now` are left out, and so
// are texts that do not read. In the order of `now`; every share is 0 when no time elapsed.
std::vector<CpuShare> recent_cpu(const std::vector<std::string>& before, const std::vector<std::string>& now,
                                 long ticks_per_second, double elapsed_seconds);

// The stat texts of every process under `proc`, and when they were read.
struct ProcStatReading {
    std::vector<std::string> texts;
    std::chrono::steady_clock::time_point taken;
};
ProcStatReading read_proc_stats(const std::filesystem::path& proc = "/proc");

// The kernel's clock ticks a second (`sysconf(_SC_CLK_TCK)`), 100 when it does not say.
long clock_ticks_per_second();

// Keeps the last reading: each `sample` gives the shares since the one before (none the first time).
class ProcCpuSampler {
public:
    explicit ProcCpuSampler(std::filesystem::path proc = "/proc") : proc_(std::move(proc)) {}
    std::vector<CpuShare> sample();

private:
    std::filesystem::path proc_;
    std::optional<ProcStatReading> last_;
};

}  // namespace tovel::platform
