#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pages/status/readers.hpp"
#include "pages/status/sampling.hpp"

namespace tovel::views::status {

// The row's ids that a fresh listing still shows running the command they ran when the row was
// made; an id that went to another program meanwhile is left alone.
std::vector<std::int32_t> still_running(const ProcRow& row, const std::vector<RawProc>& listing);

// "/bin/kill" with "-TERM" (or "-KILL" when forced) and the ids, as they are passed.
std::vector<std::string> kill_arguments(const std::vector<std::int32_t>& pids, bool force);

// Lists the processes again and signals the row's ids that are still the same processes. Blocks;
// runs on a worker. Failures are not reported: an ended process disappears from the next listing.
void signal_row(const ProcRow& row, bool force);

}  // namespace tovel::views::status
