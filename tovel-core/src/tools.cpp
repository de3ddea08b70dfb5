/*
 * Keeps a process-wide table, guarded by one mutex, that maps a tool's fixed path to a
 * replacement. path consults that table, and run launches the resolved path and sorts any failure
 * into a Cut kind.
 */
#include "tovel/tools.hpp"

#include "tovel/text.hpp"

#include <map>
#include <mutex>

namespace tovel::tools {
namespace {

std::mutex LOCK;
// std::less<> lets find take a string_view directly, without building a key string.
std::map<std::string, std::string, std::less<>>& overrides() {
    static std::map<std::string, std::string, std::less<>> table;
    return table;
}

}  // namespace

// Returns a copy, so no caller holds a reference into the table while another thread changes it.
std::string path(std::string_view fixed) {
    std::lock_guard lock(LOCK);
    const auto& table = overrides();
    if (auto it = table.find(fixed); it != table.end()) return it->second;
    return std::string(fixed);
}

void set_override(std::string_view fixed, std::string replacement) {
    std::lock_guard lock(LOCK);
    overrides().insert_or_assign(std::string(fixed), std::move(replacement));
}

void clear_override(std::string_view fixed) {
    std::lock_guard lock(LOCK);
    auto& table = overrides();
    if (auto it = table.find(fixed); it != table.end()) table.erase(it);
}

void clear_overrides() {
    std::lock_guard lock(LOCK);
    overrides().clear();
}

// Prefers the first non-blank stderr line, trimmed. Otherwise it names the tool by its last path
// part: "/usr/bin/du" with code 2 gives "du exited with status 2".
std::string failure(std::string_view tool, int code, std::string_view err) {
    for (const auto line : text::lines(err)) {
        const auto said = text::trim(line);
        if (!said.empty()) return std::string(said);
    }
    const auto slash = tool.rfind('/');
    const std::string name(slash == std::string_view::npos ? tool : tool.substr(slash + 1));
    if (code == -1) return name + " was ended by a signal";
    return name + " exited with status " + std::to_string(code);
}

Run run(std::string_view tool, const std::vector<std::string>& args, const proc::Options& options) {
    auto out = proc::run_text(path(tool), args, options);
    if (!out) {
        std::string& why = out.error();
        const Cut cut = why == proc::STOPPED      ? Cut::Stopped
                        : proc::is_timed_out(why) ? Cut::TimedOut
                        : proc::is_too_much(why)  ? Cut::TooMuch
                                                  : Cut::None;
        return {.err = std::move(why), .cut = cut};
    }
    // The tool's exit status is returned as it is, not turned into an error here.
    return {true, out->code, std::move(out->out), std::move(out->err)};
}

}  // namespace tovel::tools
