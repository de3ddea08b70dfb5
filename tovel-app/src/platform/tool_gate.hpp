#pragma once
// System tools that are missing are looked for once and then left alone for a long while: a
// reader that runs every few seconds would otherwise try to start a tool that is not there on
// every sample (top, pmset and ioreg are macOS tools). A run ended by its byte or time bound ends
// that answer only: the tool is asked again at the next sample, after a short rest when it hung.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/tools.hpp"

namespace tovel::platform {

class ToolGate {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration RECHECK = std::chrono::minutes(10);

    explicit ToolGate(Clock::duration recheck = RECHECK, std::function<Clock::time_point()> clock = {});

    // Runs the tool unless it was found missing less than `recheck` ago; a tool that is missing
    // gives a run that did not start. Missing is: not an executable file, cannot be started, or
    // fails without a word on standard output SILENT_RUNS times in a row (a program of that name
    // that is another tool, as Linux's `top` and `sysctl` are). A tool that succeeds has answered,
    // with an empty reply too (pmset's empty reply is a state of its own). A tool that is there
    // and fails once is run again next time, and one that has answered once is there: however
    // often it fails after, it is run again. One judged missing by its silence alone may be a
    // tool failing for a while: it is looked at again after SILENT_RECHECK (or `recheck`, when
    // shorter).
    static constexpr int SILENT_RUNS = 3;
    static constexpr Clock::duration SILENT_RECHECK = std::chrono::minutes(1);
    // How long a tool that ran past its time bound rests before it is asked again, so that one
    // that hangs does not hold a reader's worker on every sample.
    static constexpr Clock::duration HUNG_REST = std::chrono::seconds(30);
    tools::Run run(std::string_view tool, const std::vector<std::string>& args, const proc::Options& options = {});

    // Whether the tool counts as missing now, without looking again.
    bool known_missing(std::string_view tool) const;
    // Whether the tool rests now after a run that hung.
    bool resting(std::string_view tool) const;

private:
    Clock::time_point now() const { return clock_ ? clock_() : Clock::now(); }

    Clock::duration recheck_;
    std::function<Clock::time_point()> clock_;
    mutable std::mutex lock_;
    std::map<std::string, Clock::time_point> missing_until_;  // by the path that runs
    struct Rest {
        Clock::time_point until;
        std::string why;  // how the run that hung ended
    };
    std::map<std::string, Rest> resting_;  // by the path that runs
    std::map<std::string, int> silent_runs_;                  // in a row, by the path that runs
    std::set<std::string> answered_;                          // paths that gave output once
};

// The app's one gate, shared by every reader.
ToolGate& tool_gate();

}  // namespace tovel::platform
