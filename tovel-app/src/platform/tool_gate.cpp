#include "platform/tool_gate.hpp"

#include <unistd.h>

#include <algorithm>

namespace tovel::platform {

ToolGate::ToolGate(Clock::duration recheck, std::function<Clock::time_point()> clock)
    : recheck_(recheck), clock_(std::move(clock)) {}

bool ToolGate::known_missing(std::string_view tool) const {
    const std::string path = tools::path(tool);
    std::lock_guard g(lock_);
    const auto it = missing_until_.find(path);
    return it != missing_until_.end() && now() < it->second;
}

bool ToolGate::resting(std::string_view tool) const {
    const std::string path = tools::path(tool);
    std::lock_guard g(lock_);
    const auto it = resting_.find(path);
    return it != resting_.end() && now() < it->second.until;
}

tools::Run ToolGate::run(std::string_view tool, const std::vector<std::string>& args, const proc::Options& options) {
    const std::string path = tools::path(tool);
    {
        std::lock_guard g(lock_);
        const auto it = missing_until_.find(path);
        if (it != missing_until_.end()) {
            if (now() < it->second) return {.err = path + ": missing"};
            missing_until_.erase(it);
        }
        const auto rest = resting_.find(path);
        if (rest != resting_.end()) {
            if (now() < rest->second.until) return {.err = path + ": " + rest->second.why, .cut = tools::Cut::TimedOut};
            resting_.erase(rest);
        }
    }
    // A fixed path that is no executable is known without starting a process.
    const bool absolute = path.starts_with('/');
    tools::Run run;
    if (absolute && ::access(path.c_str(), X_OK) != 0)
        run.err = path + ": missing";
    else
        run = tools::run(tool, args, options);
    std::lock_guard g(lock_);
    // A bound ends this answer, never the tool: it was there to run.
    if (run.cut != tools::Cut::None) {
        if (run.cut == tools::Cut::TimedOut) resting_[path] = {now() + std::min(recheck_, HUNG_REST), run.err};
        return run;
    }
    // A run that succeeded is the tool answering, with an empty reply or not: only failures
    // without a word count towards missing.
    if (!run.out.empty() || run.ok()) answered_.insert(path);
    int& silent = silent_runs_[path];
    silent = run.out.empty() && !answered_.contains(path) ? silent + 1 : 0;
    if (!run.started || silent >= SILENT_RUNS) {
        missing_until_[path] = now() + (run.started ? std::min(recheck_, SILENT_RECHECK) : recheck_);
        silent = 0;
    }
    return run;
}

ToolGate& tool_gate() {
    static ToolGate gate;
    return gate;
}

}  // namespace tovel::platform
