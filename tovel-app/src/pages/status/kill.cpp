#include "pages/status/kill.hpp"

#include <map>

#include "tovel/process.hpp"
#include "tovel/tools.hpp"

namespace tovel::views::status {

std::vector<std::int32_t> still_running(const ProcRow& row, const std::vector<RawProc>& listing) {
    std::map<std::int32_t, const std::string*> now;
    for (const RawProc& p : listing) now[p.pid] = &p.comm;
    std::vector<std::int32_t> out;
    for (std::size_t i = 0; i < row.pids.size() && i < row.commands.size(); ++i) {
        const std::int32_t pid = row.pids[i];
        auto it = now.find(pid);
        if (pid > 0 && it != now.end() && *it->second == row.commands[i]) out.push_back(pid);
    }
    return out;
}

std::vector<std::string> kill_arguments(const std::vector<std::int32_t>& pids, bool force) {
    std::vector<std::string> args{force ? "-KILL" : "-TERM"};
    for (std::int32_t pid : pids) args.push_back(std::to_string(pid));
    return args;
}

void signal_row(const ProcRow& row, bool force) {
    const auto pids = still_running(row, read_ps());
    if (pids.empty()) return;
    (void)proc::run(tools::path(tools::kill), kill_arguments(pids, force));
}

}  // namespace tovel::views::status
