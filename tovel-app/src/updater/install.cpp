#include "updater/install.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tovel/files.hpp"
#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"
#include "kit/actions.hpp"
#include "tovel/utf8.hpp"
#include "updater/identity.hpp"

namespace tovel::updater {
namespace fs = std::filesystem;

namespace {

std::mutex EXE_LOCK;
std::optional<fs::path> EXE_OVERRIDE;

std::mutex RUNNING_LOCK;
std::optional<Install> RUNNING;


std::expected<fs::path, std::string> executable_path() {
    {
        std::lock_guard g(EXE_LOCK);
        if (EXE_OVERRIDE) return *EXE_OVERRIDE;
    }
#ifdef __APPLE__
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string buf(size, '\0');
    if (_NSGetExecutablePath(buf.data(), &size) != 0) return std::unexpected(proc::reason(ENOENT));
    return fs::path(buf.c_str());
#else
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::unexpected(ec.message());
    return p;
#endif
}

std::uint64_t file_size_or_0(const fs::path& p) {
    std::error_code ec;
    const auto n = fs::file_size(p, ec);
    return ec ? 0 : n;
}

std::string image_name(std::string_view url) {
    const std::string_view last = url.substr(url.rfind('/') + 1);
    return last.ends_with(".dmg") ? std::string(last) : std::string("Tidyvane-update.dmg");
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

std::string trimmed(std::string_view s) { return std::string(text::trim(utf8::decode_lossy(s))); }

// Runs curl to the image, sampling the file's size while it runs.
std::expected<void, std::string> download(const Release& release, const fs::path& image, const Install& install) {
    auto child = proc::spawn(tools::path(tools::curl),
                             {"-fsSL", "--max-time", "1800", "-o", image.string(), release.url},
                             {.input = proc::Input::Null});
    if (!child) return std::unexpected("couldn't start the download: " + child.error());
    child->close_out();
    int status = 0;
    while (true) {
        const pid_t done = ::waitpid(child->pid(), &status, WNOHANG);
        if (done == child->pid()) break;
        if (done < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(proc::reason(errno));
        }
        const std::uint64_t now = file_size_or_0(image);
        install.set([now](InstallState& s) { s.downloaded = now; });
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const auto err = proc::read_to_end(child->err_fd());
        std::string message = friendly_curl_error(utf8::decode_lossy(err.value_or("")));
        replace_all(message, "check for updates", "download the update");
        return std::unexpected(message);
    }
    return {};
}

std::optional<fs::path> first_app(const fs::path& folder, std::string& error) {
    files::Dir dir = files::open_folder(folder.c_str());
    if (!dir) {
        error = proc::reason(errno);
        return std::nullopt;
    }
    while (dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (files::extension(name) == std::optional<std::string_view>("app")) return folder / std::string(name);
    }
    return std::nullopt;
}

// Step 12: with the image mounted.
std::expected<fs::path, std::string> stage_from_mount(const Release& release, const fs::path& mount,
                                                      const fs::path& target, const fs::path& staged,
                                                      const Install& install) {
    std::string list_error;
    const auto app = first_app(mount, list_error);
    if (!list_error.empty()) return std::unexpected(list_error);
    if (!app) return std::unexpected(std::string("The update disk image has no app inside."));
    install.set([](InstallState& s) { s.stage = "Verifying the new version"; });
    if (auto ok = verify_app(*app, release, target); !ok) return std::unexpected(ok.error());
    std::error_code ec;
    fs::remove_all(staged, ec);
    install.set([](InstallState& s) { s.stage = "Preparing to restart"; });
    auto copy = proc::run(tools::path(tools::ditto), {app->string(), staged.string()}, {.input = proc::Input::Null});
    if (!copy) return std::unexpected(copy.error());
    if (copy->code != 0) return std::unexpected("Couldn't copy the new version: " + trimmed(copy->err));
    return staged;
}

void detach(const fs::path& mount) {
    (void)proc::run(tools::path(tools::hdiutil), {"detach", "-quiet", "-force", mount.string()},
                    {.input = proc::Input::Null});
}

}  // namespace

Install::Install() : shared_(std::make_shared<Shared>()) {}

InstallState Install::get() const {
    std::lock_guard g(shared_->lock);
    return shared_->state;
}

void Install::set(const std::function<void(InstallState&)>& change) const {
    std::lock_guard g(shared_->lock);
    change(shared_->state);
}

Install Install::start(const Release& release) {
    std::lock_guard g(RUNNING_LOCK);
    if (RUNNING) {
        const InstallState s = RUNNING->get();
        if (!s.ready && !s.error) return *RUNNING;
    }
    Install install;
    RUNNING = install;
    try {
        std::thread([install, release] {
            std::expected<Paths, std::string> result = std::unexpected(std::string());
            try {
                auto target = running_bundle();
                result = target ? stage(release, *target, install) : std::unexpected(target.error());
            } catch (const std::exception& e) {
                result = std::unexpected(std::string(e.what()));
            } catch (...) {
                result = std::unexpected(std::string("the installer stopped unexpectedly"));
            }
            install.set([&](InstallState& s) {
                if (result) s.ready = *result;
                else s.error = result.error();
            });
        }).detach();
    } catch (const std::system_error& e) {
        install.set([&](InstallState& s) { s.error = e.what(); });
    }
    return install;
}

void set_executable_path(std::optional<fs::path> path) {
    std::lock_guard g(EXE_LOCK);
    EXE_OVERRIDE = std::move(path);
}

std::expected<fs::path, std::string> bundle_of(const fs::path& executable) {
    for (fs::path p = executable;; p = p.parent_path()) {
        if (p.extension() == ".app") {
            if (files::display_path(p).find("/AppTranslocation/") != std::string::npos)
                return std::unexpected(std::string(
                    "macOS is running Tidyvane from a temporary location. Move Tidyvane to your Applications folder, "
                    "open it from there, and check again."));
            return p;
        }
        if (p == p.parent_path() || p.empty()) break;
    }
    return std::unexpected("This is a development build, not an installed app. Download the new version from " +
                           std::string(WEB_ADDRESS) + ".");
}

std::expected<fs::path, std::string> running_bundle() {
    auto exe = executable_path();
    if (!exe) return std::unexpected(exe.error());
    return bundle_of(*exe);
}

std::expected<Paths, std::string> stage(const Release& release, const fs::path& target, const Install& install) {
    const fs::path parent = target.parent_path();
    if (parent.empty()) return std::unexpected(std::string("app has no parent folder"));
    const fs::path probe = parent / ".tidyvane-write-test";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return std::unexpected("Tidyvane can't write to " + files::display_path(parent) +
                               ". Ask an administrator, or install the update from the DMG.");
    ::close(fd);
    ::unlink(probe.c_str());

    const fs::path cache = fs::path(views::kit::home_or_root()) / "Library/Caches/Tidyvane/updates";
    std::error_code ec;
    fs::create_directories(cache, ec);
    if (ec) return std::unexpected(ec.message());
    const fs::path image = cache / image_name(release.url);
    fs::remove(image, ec);

    install.set([&](InstallState& s) {
        s.stage = "Downloading Tidyvane " + release.version;
        s.total = release.size;
    });
    if (auto ok = download(release, image, install); !ok) return std::unexpected(ok.error());
    const std::uint64_t final_size = file_size_or_0(image);
    install.set([&](InstallState& s) { s.downloaded = final_size; });
    install.set([](InstallState& s) { s.stage = "Checking the download"; });

    auto sum = proc::run(tools::path(tools::shasum), {"-a", "256", image.string()}, {.input = proc::Input::Null});
    if (!sum) return std::unexpected(sum.error());
    std::string_view words = text::trim(sum->out);
    if (text::ascii_lower(words.substr(0, words.find_first_of(" \t\r\n"))) != release.sha256) {
        fs::remove(image, ec);
        return std::unexpected(std::string(
            "The download didn't match its published checksum, so it wasn't installed. Try again later."));
    }

    const fs::path mount = cache / "mount";
    detach(mount);  // a mount left by an earlier attempt
    fs::create_directories(mount, ec);
    if (ec) return std::unexpected(ec.message());
    auto attach = proc::run(tools::path(tools::hdiutil),
                            {"attach", "-nobrowse", "-readonly", "-noautoopen", "-quiet", "-mountpoint", mount.string(),
                             image.string()},
                            {.input = proc::Input::Null});
    if (!attach) return std::unexpected(attach.error());
    if (attach->code != 0) return std::unexpected("Couldn't open the update disk image: " + trimmed(attach->err));

    const fs::path staged = parent / (".Tidyvane-" + release.version + ".app");
    auto result = stage_from_mount(release, mount, target, staged, install);
    detach(mount);
    if (!result) return std::unexpected(result.error());
    fs::remove(image, ec);
    return Paths{target, *result};
}

std::expected<void, std::string> verify_app(const fs::path& app, const Release& release, const fs::path& running) {
    if (plist(app, "CFBundleIdentifier") != BUNDLE_ID)
        return std::unexpected(std::string("The downloaded app isn't Tidyvane."));
    if (const std::string v = plist(app, "CFBundleShortVersionString"); v != release.version)
        return std::unexpected("The downloaded app is version " + v + ", expected " + release.version + ".");
    auto verified = proc::run(tools::path(tools::codesign), {"--verify", "--deep", "--strict", app.string()},
                              {.input = proc::Input::Null});
    if (!verified) return std::unexpected(verified.error());
    if (verified->code != 0)
        return std::unexpected(std::string("The downloaded app's signature is invalid, so it wasn't installed."));
    if (const auto ours = team_id(running); ours && team_id(app) != ours)
        return std::unexpected(
            std::string("The downloaded app is signed by a different developer, so it wasn't installed."));
    return {};
}

std::string plist(const fs::path& bundle, std::string_view key) {
    auto out = proc::run(tools::path(tools::plistbuddy),
                         {"-c", "Print :" + std::string(key), (bundle / "Contents/Info.plist").string()},
                         {.input = proc::Input::Null});
    return out ? trimmed(out->out) : std::string();
}

std::optional<std::string> team_id(const fs::path& bundle) {
    auto out = proc::run(tools::path(tools::codesign), {"-dv", bundle.string()}, {.input = proc::Input::Null});
    if (!out) return std::nullopt;
    const std::string err = utf8::decode_lossy(out->err);
    for (std::string_view line : text::lines(err)) {
        if (!line.starts_with("TeamIdentifier=")) continue;
        const std::string_view id = text::trim(line.substr(15));
        if (id.empty() || id == "not set") return std::nullopt;
        return std::string(id);
    }
    return std::nullopt;
}

std::expected<void, std::string> swap_and_relaunch(const fs::path& target, const fs::path& staged, pid_t pid) {
    static constexpr const char* SCRIPT = R"(
pid="$1"; target="$2"; staged="$3"; old="$target.previous"
i=0; while kill -0 "$pid" 2>/dev/null && [ "$i" -lt 300 ]; do sleep 0.1; i=$((i+1)); done
rm -rf "$old"
if mv "$target" "$old"; then
  if mv "$staged" "$target"; then rm -rf "$old"; else mv "$old" "$target"; fi
fi
if [ "$4" = 1 ]; then open "$target"; fi
)";
    auto started = proc::start_detached(tools::path(tools::sh), {"-c", SCRIPT, "tidyvane-update", std::to_string(pid),
                                                                 target.string(), staged.string(), "1"});
    if (!started) return std::unexpected("couldn't start the installer: " + started.error());
    return {};
}

}  // namespace tovel::updater
