#include "platform/desktop.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "tovel/process.hpp"
#include "tovel/tools.hpp"

extern char** environ;

namespace tovel::platform {

std::expected<void, std::string> start_detached(const std::string& exe, const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    // Its own session, so the terminal or viewer outlives a closed app window.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);

    std::vector<std::string> store;
    store.push_back(exe);
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : store) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, exe.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return std::unexpected(proc::reason(rc));
    // Reap it whenever it ends, so no zombie is left behind.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

namespace mac {

std::expected<void, std::string> open_in_terminal(const std::string& script) {
    return start_detached(tools::path(tools::open), {"-a", "Terminal", script});
}

void reveal(const std::string& path) { (void)start_detached(tools::path(tools::open), {"-R", path}); }

void open(const std::string& path_or_url) { (void)start_detached(tools::path(tools::open), {path_or_url}); }

}  // namespace mac

namespace xdg {
namespace {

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
    for (const auto& [name, flag] : terminals)
        if (in_path(name)) return start_detached(name, {flag, script});
    return std::unexpected(std::string("no terminal emulator is installed"));
}

void reveal(const std::string& path) {
    const auto folder = std::filesystem::path(path).parent_path();
    (void)start_detached("xdg-open", {folder.empty() ? path : folder.string()});
}

void open(const std::string& path_or_url) { (void)start_detached("xdg-open", {path_or_url}); }

}  // namespace xdg

#ifdef __APPLE__
namespace impl = mac;
#else
namespace impl = xdg;
#endif

std::expected<void, std::string> open_in_terminal(const std::string& script) { return impl::open_in_terminal(script); }
void reveal(const std::string& path) { impl::reveal(path); }
void open(const std::string& path_or_url) { impl::open(path_or_url); }

}  // namespace tovel::platform
