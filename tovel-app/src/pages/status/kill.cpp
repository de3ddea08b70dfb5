/*
 * Picks which of a row's process ids still belong to the same programs, builds kill's arguments
 * for them and turns a failed run into a message naming the row. signal_row chains these: the
 * fresh listing filters ids through still_running, kill_arguments adds the signal, and kill's
 * error output or exit status becomes the reason.
 */
#include "pages/status/kill.hpp"

#include <map>

#include "tovel/text.hpp"
#include "tovel/tools.hpp"

namespace tovel::views::status {

std::vector<std::int32_t> still_running(const ProcRow& row, const std::vector<RawProc>& listing) {
    std::map<std::int32_t, const std::string*> now;
    // Each listed id maps to its command; an id listed twice keeps its last line.
    for (const RawProc& p : listing) now[p.pid] = &p.comm;
    std::vector<std::int32_t> out;
    // Ids and commands are paired by position, stopping at the shorter list.
    for (std::size_t i = 0; i < row.pids.size() && i < row.commands.size(); ++i) {
        const std::int32_t pid = row.pids[i];
        auto it = now.find(pid);
        // An id is kept only when positive and the listing shows the exact command text it had in
        // the row.
        if (pid > 0 && it != now.end() && *it->second == row.commands[i]) out.push_back(pid);
    }
    return out;
}

std::vector<std::string> kill_arguments(const std::vector<std::int32_t>& pids, bool force) {
    std::vector<std::string> args{force ? "-KILL" : "-TERM"};
    for (std::int32_t pid : pids) args.push_back(std::to_string(pid));
    return args;
}

std::string row_label(const ProcRow& row) {
    std::string label = row.name + " (PID " + std::to_string(row.pid);
    if (row.pids.size() == 2) label += " and 1 other";
    if (row.pids.size() > 2) label += " and " + std::to_string(row.pids.size() - 1) + " others";
    return label + ")";
}

std::optional<std::string> signal_row(const ProcRow& row, bool force, const std::vector<RawProc>& listing) {
    const auto pids = still_running(row, listing);
    if (pids.empty()) return std::nullopt;
    const tools::Run run = tools::run(tools::kill, kill_arguments(pids, force));
    if (run.ok()) return std::nullopt;
    std::string reason;
    // The reason is the last non-blank line of kill's error output, trimmed.
    for (std::string_view line : text::lines(run.err))
        if (!text::trim(line).empty()) reason = std::string(text::trim(line));
    // With no such line: the exit code when kill started ("kill ended with status 1"), else that
    // it could not start.
    if (reason.empty()) reason = run.started ? "kill ended with status " + std::to_string(run.code) : "kill could not start";
    return "Couldn't " + std::string(force ? "force quit " : "quit ") + row_label(row) + ": " + reason;
}

}  // namespace tovel::views::status
