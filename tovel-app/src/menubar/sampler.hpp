#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/processes.hpp"
#include "platform/tool_gate.hpp"

// One sample of the Mac for the menu-bar item, read from sysctl, the process listing, vm_stat and df.
namespace tovel::menubar {

struct Stats {
    std::uint64_t memory_used = 0;   // bytes
    std::uint64_t memory_total = 0;  // 0: not read
    std::uint64_t disk_free = 0;     // 0: not read
    std::uint64_t disk_total = 0;    // 0: not read
    std::optional<float> cpu;        // percent, 0 to 100; none without a count of processors
};

// A listing no older than this serves the item: the status page's, when it samples too.
inline constexpr std::chrono::seconds LISTING_AGE{5};

// Reads the figures; a value that cannot be read, or whose tool exited non-zero or was ended by a
// signal, takes its fallback. Blocks. The processor use
// is the sum of the shared process listing's shares; a tool found missing is not looked for
// again on every sample.
Stats sample(platform::ProcessSampler& procs, platform::ToolGate& gate);
Stats sample();
// A program's standard output (invalid UTF-8 replaced); empty when it cannot be started.
std::string run(const std::string& program, const std::vector<std::string>& args = {});

// The readers of each command's output; the disk's is ops::df_reply. A figure given twice (two
// lines, alike or not), or on a line the reply cut short, is no figure.
// A whole count from 1 to the most a Mac has; none otherwise.
std::optional<float> cpu_count(std::string_view sysctl_out);
// 0 to 100; none without a count, and none when a share is no share of this machine (text, not
// finite, negative, more than all its processors).
std::optional<float> cpu_percent(std::string_view ps_out, std::optional<float> cpus);
// None for an empty listing too: the listing could not be read.
std::optional<float> cpu_percent(const std::vector<platform::ProcessInfo>& procs, std::optional<float> cpus);
// Sizes no Mac has are 0, as unreadable ones are.
std::uint64_t memory_total(std::string_view sysctl_out);
// The page size times the active, wired-down and compressor pages; 0 (unknown) unless the page
// size header and each of the three counts is given once, in vm_stat's own form, on a whole line.
std::uint64_t memory_used(std::string_view vm_stat_out);

// Decimal sizes: "245 GB", "12.3 GB", "512 MB".
std::string size_text(std::uint64_t bytes);

}  // namespace tovel::menubar
