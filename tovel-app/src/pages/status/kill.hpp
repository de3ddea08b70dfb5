#pragma once
#include <cstdint>
#include <optional>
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

// The row's name with its process id for a question: "sleep (PID 4242)", "Safari (PID 410 and 3 others)".
std::string row_label(const ProcRow& row);

// Signals the row's ids that `listing` (a fresh one) shows still being the same processes. Blocks;
// runs on a worker. The reason when the signal could not be sent; a process that ended meanwhile
// is no failure (it disappears from the next listing).
std::optional<std::string> signal_row(const ProcRow& row, bool force, const std::vector<RawProc>& listing);

}  // namespace tovel::views::status
