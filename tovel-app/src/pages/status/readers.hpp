#pragma once
#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/processes.hpp"
#include "platform/tool_gate.hpp"

// The status page's own system readers: the process listing, per-process memory and energy from
// `top`, the thermal state and the GPU load. The parsers are pure; the readers run the tool, block
// until it exits and never fail (an empty or neutral result instead), so they run on workers only.
namespace tovel::views::status {

// One line of the process listing.
struct RawProc {
    std::string comm;                   // white-space runs joined by one space
    std::optional<std::string> bundle;  // the ".app" holding the command
    std::int32_t pid = 0;
    double cpu = 0;
    std::uint64_t rss_kb = 0;

    bool operator==(const RawProc&) const = default;
};

// One `top` run: both maps by process id.
struct TopData {
    std::map<std::int32_t, double> power;          // energy impact, only values above 0
    std::map<std::int32_t, std::uint64_t> memory;  // bytes
    // Processes top gave twice, or on a line it cut short: their memory is not known, not even
    // as the listing's resident size.
    std::set<std::int32_t> unread;

    bool operator==(const TopData&) const = default;
};

inline constexpr std::string_view THERMAL_NORMAL = "Normal";
inline constexpr std::string_view THERMAL_WARM = "Warm";
inline constexpr std::string_view THERMAL_THROTTLED = "Throttled";

// The GPU load ioreg could not give: it is missing or failed, or wrote the load in another form
// than a percent. It is no percent, so every reader of the load shows "--" and names it.
inline constexpr double GPU_UNREAD = std::numeric_limits<double>::quiet_NaN();
// A load that is given and is no percent.
bool gpu_unread(std::optional<double> gpu);

// More energy impact than one process can have: as much as a hundred percent of each of the most
// processors a Mac has.
inline constexpr double MAX_ENERGY_IMPACT = 100.0 * 4096;

std::vector<RawProc> parse_ps(std::string_view output);
TopData parse_top(std::string_view output);
std::string parse_thermal(std::string_view output);
std::optional<double> parse_gpu(std::string_view output);

// A `top` memory field ("12M+", "830B") in bytes; none without a number and an upper-case unit,
// or for a size no process has (the one bound).
std::optional<std::uint64_t> top_memory(std::string_view field);

// The listing's processes with the application bundle of each.
std::vector<RawProc> raw_procs(const std::vector<platform::ProcessInfo>& listing);

// `ps` itself (the listing where there is no /proc).
std::vector<RawProc> read_ps();
// The app's shared listing, no older than `max_age`: on Linux from /proc with recent shares.
std::vector<RawProc> read_processes(std::chrono::steady_clock::duration max_age,
                                    platform::ProcessSampler& sampler = platform::shared_processes());
// A tool that is missing is not looked for again on every sample (see ToolGate).
TopData top_by_pid(platform::ToolGate& gate = platform::tool_gate());
// One of the three states, or "--" (kit::NO_FIGURE) when pmset is missing, failed or wrote none of
// its own lines in their own form. An empty reply is "Normal".
std::string thermal_state(platform::ToolGate& gate = platform::tool_gate());
// None when ioreg answers without a load; GPU_UNREAD when the load cannot be read.
std::optional<double> gpu_utilization(platform::ToolGate& gate = platform::tool_gate());

}  // namespace tovel::views::status
