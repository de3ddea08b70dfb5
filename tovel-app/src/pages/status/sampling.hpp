#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pages/status/readers.hpp"
#include "tovel/model/records.hpp"

namespace tovel::views::status {

// One row of the process table: an application with all its processes, or one process that
// belongs to no application bundle.
struct ProcRow {
    std::string name;
    std::vector<std::int32_t> pids;  // in listing order
    // The command of each id in `pids`, so that a quit signals only processes still running it.
    std::vector<std::string> commands;
    std::optional<std::string> bundle;
    std::optional<double> power;
    std::uint64_t memory = 0;  // of the processes whose size could be read
    double cpu = 0;            // the same
    std::int32_t pid = 0;      // the lowest id
    // A process of the row gave a size or share no process has: the row shows "--" for it.
    bool memory_unread = false;
    bool cpu_unread = false;

    // The row's identity across listings.
    std::string key() const;
    bool operator==(const ProcRow&) const = default;
};

inline constexpr std::size_t HISTORY_POINTS = 48;
// More of the processors than one process can use: a hundred percent of each of the most a Mac has.
inline constexpr double MAX_PROCESS_CPU = 100.0 * 4096;

// What one sample may make the page draw or add up; a Mac reports far fewer.
inline constexpr std::size_t MAX_CORE_BARS = 512;
inline constexpr std::size_t MAX_DISKS = 64;
inline constexpr std::size_t MAX_INTERFACES = 64;
inline constexpr std::size_t MAX_BATTERIES = 8;
inline constexpr std::size_t MAX_TOP_PROCESSES = 64;
// Keeps the first of each list of the sample up to its bound.
void cap_lists(model::StatusSnapshot& s);

// Where the record reader refuses a sample, as "batteries[0].percent": the first member it refuses
// on its own, narrowed down to the innermost value. Empty when no one member is to blame.
std::string refused_member(const model::Json& sample);

// Appends a point, dropping the oldest past 48.
void push_history(std::deque<float>& history, float value);

// One row per application bundle (helpers included) or per process without one, largest memory
// first; rows of 0 bytes are left out. Sizes and shares pass the one bound; one that does not is
// left out of the row's figure, which then shows "--". The row started by `own_pid` is named "Tidyvane".
std::vector<ProcRow> group_processes(const std::vector<RawProc>& procs, const TopData& top, std::int32_t own_pid);

// A rate in MB/s as number and unit: "<1" KB/s, whole KB/s below 1024 KB/s, else MB/s with one decimal.
std::pair<std::string, std::string> rate_split(double mb_per_s);
std::string rate_mb(double mb_per_s);

}  // namespace tovel::views::status
