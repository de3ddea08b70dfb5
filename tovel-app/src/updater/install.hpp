#pragma once
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "updater/check.hpp"

// Installing a release beside the running app: download, checksum, mount, verify, copy; the swap
// happens after the app has quit.
namespace tovel::updater {

using Paths = std::pair<std::filesystem::path, std::filesystem::path>;  // target, staged copy

struct InstallState {
    std::string stage;
    std::uint64_t downloaded = 0;
    std::uint64_t total = 0;
    std::optional<Paths> ready;
    std::optional<std::string> error;
};

// One installation, shared by its thread and whoever shows it.
class Install {
public:
    // Starts the installer thread; an installation still running is handed back instead.
    static Install start(const Release& release);
    // Without a thread, for staging on the caller's thread.
    Install();

    InstallState get() const;
    void set(const std::function<void(InstallState&)>& change) const;

private:
    struct Shared {
        mutable std::mutex lock;
        InstallState state;
    };
    std::shared_ptr<Shared> shared_;
};

// The running app's bundle, or why this copy cannot update itself.
std::expected<std::filesystem::path, std::string> running_bundle();
// The same for a given executable path.
std::expected<std::filesystem::path, std::string> bundle_of(const std::filesystem::path& executable);
// Tests give the executable path; none: the real one.
void set_executable_path(std::optional<std::filesystem::path> path);

std::expected<Paths, std::string> stage(const Release& release, const std::filesystem::path& target,
                                        const Install& install);
std::expected<void, std::string> verify_app(const std::filesystem::path& app, const Release& release,
                                            const std::filesystem::path& running);
// A key of the bundle's Info.plist; empty when it cannot be read.
std::string plist(const std::filesystem::path& bundle, std::string_view key);
std::optional<std::string> team_id(const std::filesystem::path& bundle);

// Starts the script that waits for the process to end, swaps the staged copy in and reopens it.
std::expected<void, std::string> swap_and_relaunch(const std::filesystem::path& target,
                                                   const std::filesystem::path& staged, pid_t pid = ::getpid());

}  // namespace tovel::updater
