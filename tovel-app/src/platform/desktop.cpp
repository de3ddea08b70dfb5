/*
 * Hands terminal, reveal and open requests to the macOS open tool or to freedesktop tools, chosen
 * at build time through the impl alias. Every path ends in proc::start_detached, and its result is
 * returned unchanged. On freedesktop systems the terminal is the first emulator from a fixed list
 * that PATH holds.
 */
#include "platform/desktop.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tovel/process.hpp"
#include "tovel/tools.hpp"

namespace tovel::platform {

namespace mac {

std::expected<void, std::string> open_in_terminal(const std::string& script) {
    // The script is passed as the document for Terminal to open.
    return proc::start_detached(tools::path(tools::open), {"-a", "Terminal", script});
}

std::expected<void, std::string> reveal(const std::string& path) {
    // -R selects the item in the file manager instead of opening it.
    return proc::start_detached(tools::path(tools::open), {"-R", path});
}

std::expected<void, std::string> open(const std::string& path_or_url) {
    return proc::start_detached(tools::path(tools::open), {path_or_url});
}

}  // namespace mac

namespace xdg {
namespace {

// Tries each PATH entry joined with `name` for execute permission; empty entries are skipped
// rather than read as the current directory.
bool in_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        if (::access((std::filesystem::path(dir) / name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

}  // namespace

std::expected<void, std::string> open_in_terminal(const std::string& script) {
    // The Debian alternative first, then common emulators with the flag each takes for a command.
    static const std::pair<const char*, const char*> terminals[] = {
        {"x-terminal-emulator", "-e"}, {"gnome-terminal", "--"}, {"konsole", "-e"},
        {"xfce4-terminal", "-x"},      {"xterm", "-e"},
    };
    // The first name found wins, so list order is preference order; the flag and the script go as
    // two separate arguments.
    for (const auto& [name, flag] : terminals)
        if (in_path(name)) return proc::start_detached(name, {flag, script});
    // Reached only when none of the five names is on PATH.
    return std::unexpected(std::string("no terminal emulator is installed"));
}

std::expected<void, std::string> reveal(const std::string& path) {
    const auto folder = std::filesystem::path(path).parent_path();
    // Opens the containing folder: "/home/a/b.txt" opens "/home/a", while a bare "b.txt" has no
    // parent and is opened itself.
    return proc::start_detached("xdg-open", {folder.empty() ? path : folder.string()});
}

std::expected<void, std::string> open(const std::string& path_or_url) {
    return proc::start_detached("xdg-open", {path_or_url});
}

}  // namespace xdg

#ifdef __APPLE__
namespace impl = mac;
#else
namespace impl = xdg;
#endif

// Each public call only forwards to the implementation picked for this build.
std::expected<void, std::string> open_in_terminal(const std::string& script) { return impl::open_in_terminal(script); }
std::expected<void, std::string> reveal(const std::string& path) { return impl::reveal(path); }
std::expected<void, std::string> open(const std::string& path_or_url) { return impl::open(path_or_url); }

}  // namespace tovel::platform
