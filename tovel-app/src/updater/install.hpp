#pragma once
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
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
// happens after the app has quit. The work runs on a kit job; stopping it ends the tool it waits on.
namespace tovel::updater {

using Paths = std::pair<std::filesystem::path, std::filesystem::path>;  // target, staged copy

struct InstallState {
    std::string stage;
    std::uint64_t downloaded = 0;
    std::uint64_t total = 0;
    std::optional<Paths> ready;
    std::optional<std::string> error;
};

// How long each step's tool may run before it is ended. The download's is a backstop behind
// curl's own limit; mounting and verifying answer in seconds.
struct Deadlines {
    std::chrono::milliseconds download{std::chrono::minutes(31)};
    std::chrono::milliseconds checksum{std::chrono::minutes(2)};
    std::chrono::milliseconds mount{std::chrono::seconds(60)};
    std::chrono::milliseconds verify{std::chrono::seconds(60)};
    std::chrono::milliseconds copy{std::chrono::minutes(10)};
};

// One installation's progress record, shared by its worker and whoever shows it.
class Install {
public:
    Install();

    InstallState get() const;
    void set(const std::function<void(InstallState&)>& change) const;
    // The worker's last act: records the staged copy as ready, unless the installation was
    // abandoned first (then the worker removes the copy).
    bool offer(const Paths& paths) const;
    // The dialog's Cancel: no copy is taken after this; one already offered is handed back for
    // removal.
    std::optional<Paths> abandon() const;

private:
    struct Shared {
        mutable std::mutex lock;
        InstallState state;
        bool abandoned = false;
    };
    std::shared_ptr<Shared> shared_;
};

// The running app's bundle, or why this copy cannot update itself.
std::expected<std::filesystem::path, std::string> running_bundle();
// The same for a given executable path.
std::expected<std::filesystem::path, std::string> bundle_of(const std::filesystem::path& executable);
// Tests give the executable path; none: the real one.
void set_executable_path(std::optional<std::filesystem::path> path);

// The installation's work, for a job's worker: finds the running bundle, then stages and offers
// the copy to `progress`. A copy that is stopped or abandoned meanwhile is removed.
std::expected<Paths, std::string> install(const Release& release, const Install& progress);
// Removes a staged copy that will not be swapped in.
void discard_staged(const std::filesystem::path& staged);
std::expected<Paths, std::string> stage(const Release& release, const std::filesystem::path& target,
                                        const Install& install, const Deadlines& deadlines = {});
std::expected<void, std::string> verify_app(const std::filesystem::path& app, const Release& release,
                                            const std::filesystem::path& running,
                                            std::chrono::milliseconds bound = Deadlines{}.verify);
// A key of the bundle's Info.plist; empty when it cannot be read.
std::string plist(const std::filesystem::path& bundle, std::string_view key);
std::optional<std::string> team_id(const std::filesystem::path& bundle);

// Starts the script that waits for the process to end, swaps the staged copy in, checks it in place
// (or puts the old app back) and reopens the app. A script that cannot start removes the staged copy.
// Waits the launch bound: call it from a worker.
std::expected<void, std::string> swap_and_relaunch(const std::filesystem::path& target,
                                                   const std::filesystem::path& staged, pid_t pid = ::getpid());
// Why the last swap did not put the new version in place, once: the note is removed as it is read.
std::optional<std::string> take_swap_failure();

}  // namespace tovel::updater
