#include "updater/install.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <stop_token>
#include <vector>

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

// The steps whose tool can run past its bound, as a sentence begins.
constexpr std::string_view DOWNLOADING = "The download";
constexpr std::string_view CHECKING = "Checking the download";
constexpr std::string_view MOUNTING = "Opening the update disk image";
constexpr std::string_view VERIFYING = "Verifying the new version";
constexpr std::string_view COPYING = "Copying the new version";

constexpr std::string_view MISMATCH =
    "The download didn't match its published checksum, so it wasn't installed. Try again later.";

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

fs::path update_cache() { return fs::path(views::kit::home_or_root()) / "Library/Caches/Tidyvane/updates"; }

// Where the swap script leaves why it put the old version back, for the next start to say.
fs::path swap_note() { return update_cache() / "swap-failed.txt"; }

// Starts a step's tool; its whole process group is ended once it runs past `bound`.
std::expected<proc::Child, std::string> start_tool(std::string_view tool, const std::vector<std::string>& args,
                                                   std::chrono::milliseconds bound,
                                                   std::size_t max_bytes = proc::REPLY_BYTES) {
    return proc::spawn(tools::path(tool), args,
                       {.input = proc::Input::Null, .new_group = true, .timeout = bound, .max_bytes = max_bytes});
}

// Waits for a started tool. Past its bound it is ended, and the error says which step timed out.
std::expected<proc::RawOutput, std::string> finish_tool(proc::Child& child, std::string_view step,
                                                        const proc::OutSink& on_out = {}) {
    auto out = proc::collect(child, on_out);
    if (!out && out.error() == proc::timed_out(child.timeout()))
        return std::unexpected(std::string(step) + " " + out.error() + ". Try again later.");
    return out;
}

std::expected<proc::RawOutput, std::string> run_tool(std::string_view step, std::string_view tool,
                                                     const std::vector<std::string>& args,
                                                     std::chrono::milliseconds bound) {
    auto child = start_tool(tool, args, bound);
    if (!child) return std::unexpected(child.error());
    return finish_tool(*child, step);
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

// curl writes the image to us and each piece is counted as it arrives, so the progress record is
// current without sampling the file. A download that runs past the size the manifest gave is not
// the published image: it is cut there (curl is ended) and fails as a wrong checksum does, and the
// progress never shows more than the whole.
std::expected<void, std::string> download(const Release& release, const fs::path& image, const Install& install,
                                          std::chrono::milliseconds bound) {
    files::Fd file(::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!file) return std::unexpected("couldn't start the download: " + proc::reason(errno));
    // The image goes to its file, not to memory, and is held to its size below.
    auto child = start_tool(tools::curl, {"-fsSL", "--max-time", "1800", release.url}, bound, 0);
    if (!child) return std::unexpected("couldn't start the download: " + child.error());
    struct PastSize {};  // ends curl from inside the sink
    const std::uint64_t size = release.size;  // 0: none given, nothing to hold it to
    std::uint64_t saved = 0;
    int write_error = 0;
    std::expected<proc::RawOutput, std::string> out;
    try {
        out = finish_tool(*child, DOWNLOADING, [&](std::string_view bytes) {
            const bool past = size > 0 && bytes.size() > size - saved;
            if (past) bytes = bytes.substr(0, size - saved);
            if (!write_all(file.get(), bytes)) {
                write_error = errno;
                return false;
            }
            saved += bytes.size();
            install.set([saved](InstallState& s) { s.downloaded = saved; });
            if (past) throw PastSize{};
            return true;
        });
    } catch (const PastSize&) {
        return std::unexpected(std::string(MISMATCH));
    }
    if (write_error != 0) return std::unexpected("Couldn't save the download: " + proc::reason(write_error));
    if (!out) return std::unexpected(out.error());
    if (out->code != 0) {
        std::string message = friendly_curl_error(curl_failure(out->err, out->code, out->signal));
        replace_all(message, "check for updates", "download the update");
        return std::unexpected(message);
    }
    return {};
}

// A key of the bundle's Info.plist, empty when it cannot be read; an error only when the tool was
// ended (past its bound, or stopped).
std::expected<std::string, std::string> read_key(const fs::path& bundle, std::string_view key,
                                                 std::chrono::milliseconds bound) {
    auto child = start_tool(tools::plistbuddy,
                            {"-c", "Print :" + std::string(key), (bundle / "Contents/Info.plist").string()}, bound);
    if (!child) return std::string();
    auto out = finish_tool(*child, VERIFYING);
    if (!out) return std::unexpected(out.error());
    return trimmed(out->out);
}

// The signing Team ID, or none; an error only when codesign was ended.
std::expected<std::optional<std::string>, std::string> read_team(const fs::path& bundle,
                                                                 std::chrono::milliseconds bound) {
    auto child = start_tool(tools::codesign, {"-dv", bundle.string()}, bound);
    if (!child) return std::nullopt;
    auto out = finish_tool(*child, VERIFYING);
    if (!out) return std::unexpected(out.error());
    const std::string err = utf8::decode_lossy(out->err);
    for (std::string_view line : text::lines(err)) {
        if (!line.starts_with("TeamIdentifier=")) continue;
        const std::string_view id = text::trim(line.substr(15));
        if (id.empty() || id == "not set") return std::nullopt;
        return std::string(id);
    }
    return std::nullopt;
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

// Why an app was not accepted: something about the app itself, or a tool that could not answer.
struct Refusal {
    std::string message;
    bool about_app = true;
};

Refusal tool_failed(std::string message) { return {std::move(message), false}; }

// The executable the bundle names is there, a plain file its owner may run.
bool has_executable(const fs::path& app, std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return false;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(app / "Contents/MacOS" / std::string(name), ec);
    return !ec && st.type() == fs::file_type::regular && (st.permissions() & fs::perms::owner_exec) != fs::perms::none;
}

std::expected<void, Refusal> check_app(const fs::path& app, const Release& release, const fs::path& running,
                                       std::chrono::milliseconds bound) {
    auto id = read_key(app, "CFBundleIdentifier", bound);
    if (!id) return std::unexpected(tool_failed(id.error()));
    if (*id != BUNDLE_ID) return std::unexpected(Refusal{"The downloaded app isn't Tidyvane."});
    auto version = read_key(app, "CFBundleShortVersionString", bound);
    if (!version) return std::unexpected(tool_failed(version.error()));
    if (*version != release.version)
        return std::unexpected(
            Refusal{"The downloaded app is version " + *version + ", expected " + release.version + "."});
    auto executable = read_key(app, "CFBundleExecutable", bound);
    if (!executable) return std::unexpected(tool_failed(executable.error()));
    if (!has_executable(app, *executable))
        return std::unexpected(Refusal{"The downloaded app is incomplete, so it wasn't installed."});
    // The signature is checked before anything from the image is copied next to the app.
    auto verified = run_tool(VERIFYING, tools::codesign, {"--verify", "--deep", "--strict", app.string()}, bound);
    if (!verified) return std::unexpected(tool_failed(verified.error()));
    if (verified->code != 0)
        return std::unexpected(Refusal{"The downloaded app's signature is invalid, so it wasn't installed."});
    auto ours = read_team(running, bound);
    if (!ours) return std::unexpected(tool_failed(ours.error()));
    if (*ours) {
        auto theirs = read_team(app, bound);
        if (!theirs) return std::unexpected(tool_failed(theirs.error()));
        if (*theirs != *ours)
            return std::unexpected(
                Refusal{"The downloaded app is signed by a different developer, so it wasn't installed."});
    }
    return {};
}

// What a bundle holds, entry by entry under its own names: the kind of each, a file's size and
// whether its owner may run it, a link's target. None when any part of it cannot be read.
struct Entry {
    fs::file_type type;
    std::uintmax_t size = 0;
    bool runnable = false;
    fs::path link;
    bool operator==(const Entry&) const = default;
};

std::optional<std::map<fs::path, Entry>> contents(const fs::path& root) {
    std::error_code ec;
    if (fs::symlink_status(root, ec).type() != fs::file_type::directory || ec) return std::nullopt;
    std::map<fs::path, Entry> out;
    fs::recursive_directory_iterator it(root, ec);
    if (ec) return std::nullopt;
    for (const fs::recursive_directory_iterator end; it != end;) {
        const fs::file_status st = it->symlink_status(ec);
        if (ec) return std::nullopt;
        Entry entry{st.type()};
        if (st.type() == fs::file_type::regular) {
            entry.size = it->file_size(ec);
            entry.runnable = (st.permissions() & fs::perms::owner_exec) != fs::perms::none;
        } else if (st.type() == fs::file_type::symlink) {
            entry.link = fs::read_symlink(it->path(), ec);
        }
        if (ec) return std::nullopt;
        out.emplace(it->path().lexically_relative(root), std::move(entry));
        it.increment(ec);
        if (ec) return std::nullopt;
    }
    return out;
}

// Step 12: with the image mounted. A copy that did not finish is removed again, so that nothing
// half-made stays beside the app.
std::expected<fs::path, std::string> stage_from_mount(const Release& release, const fs::path& mount,
                                                      const fs::path& target, const fs::path& staged,
                                                      const Install& install, const Deadlines& deadlines) {
    std::string list_error;
    const auto app = first_app(mount, list_error);
    if (!list_error.empty()) return std::unexpected(list_error);
    if (!app) return std::unexpected(std::string("The update disk image has no app inside."));
    install.set([](InstallState& s) { s.stage = VERIFYING; });
    if (auto ok = check_app(*app, release, target, deadlines.verify); !ok) return std::unexpected(ok.error().message);
    std::error_code ec;
    fs::remove_all(staged, ec);
    install.set([](InstallState& s) { s.stage = "Preparing to restart"; });
    auto copy = run_tool(COPYING, tools::ditto, {app->string(), staged.string()}, deadlines.copy);
    if (!copy || copy->code != 0) {
        fs::remove_all(staged, ec);
        if (!copy) return std::unexpected(copy.error());
        return std::unexpected("Couldn't copy the new version: " + trimmed(copy->err));
    }
    // The copy's exit status is not enough: before the app quits for the swap, what was staged must
    // hold everything the image's app holds and pass the same checks.
    const auto source = contents(*app);
    const auto copied = contents(staged);
    std::expected<void, Refusal> whole;
    if (!source || !copied || *source != *copied)
        whole = std::unexpected(Refusal{});
    else
        whole = check_app(staged, release, target, deadlines.verify);
    if (!whole) {
        fs::remove_all(staged, ec);
        if (!whole.error().about_app) return std::unexpected(whole.error().message);
        return std::unexpected(std::string("Couldn't copy the new version: the copy is missing or incomplete."));
    }
    return staged;
}

// Runs even after a stop, so that a stopped installation leaves no image mounted.
void detach(const fs::path& mount, std::chrono::milliseconds bound) {
    proc::StopScope unstoppable{std::stop_token{}};
    (void)run_tool(MOUNTING, tools::hdiutil, {"detach", "-quiet", "-force", mount.string()}, bound);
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

bool Install::offer(const Paths& paths) const {
    std::lock_guard g(shared_->lock);
    if (shared_->abandoned) return false;
    shared_->state.ready = paths;
    return true;
}

std::optional<Paths> Install::abandon() const {
    std::lock_guard g(shared_->lock);
    shared_->abandoned = true;
    return std::exchange(shared_->state.ready, std::nullopt);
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

std::expected<Paths, std::string> install(const Release& release, const Install& progress) {
    auto target = running_bundle();
    if (!target) return std::unexpected(target.error());
    auto staged = stage(release, *target, progress);
    if (!staged) return staged;
    // Stopped meanwhile (Cancel, a closed window): nothing will swap the copy in.
    if (proc::current_stop().stop_requested() || !progress.offer(*staged)) {
        discard_staged(staged->second);
        return std::unexpected(std::string(proc::STOPPED));
    }
    return staged;
}

void discard_staged(const fs::path& staged) {
    std::error_code ec;
    fs::remove_all(staged, ec);
}

std::expected<Paths, std::string> stage(const Release& release, const fs::path& target, const Install& install,
                                        const Deadlines& deadlines) {
    const fs::path parent = target.parent_path();
    if (parent.empty()) return std::unexpected(std::string("app has no parent folder"));
    const fs::path probe = parent / ".tidyvane-write-test";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return std::unexpected("Tidyvane can't write to " + files::display_path(parent) +
                               ". Ask an administrator, or install the update from the DMG.");
    ::close(fd);
    ::unlink(probe.c_str());

    const fs::path cache = update_cache();
    std::error_code ec;
    fs::create_directories(cache, ec);
    if (ec) return std::unexpected(ec.message());
    const fs::path image = cache / image_name(release.url);
    fs::remove(image, ec);
    // However staging ends (staged, failed or stopped), the image has served its turn: a retry
    // downloads it afresh, so none is left in the cache.
    const struct Discard {
        const fs::path& image;
        ~Discard() {
            std::error_code ignored;
            fs::remove(image, ignored);
        }
    } discard{image};

    install.set([&](InstallState& s) {
        s.stage = "Downloading Tidyvane " + release.version;
        s.total = release.size;
    });
    if (auto ok = download(release, image, install, deadlines.download); !ok) return std::unexpected(ok.error());
    const std::uint64_t final_size = file_size_or_0(image);
    install.set([&](InstallState& s) { s.downloaded = final_size; });
    install.set([](InstallState& s) { s.stage = CHECKING; });

    auto sum = run_tool(CHECKING, tools::shasum, {"-a", "256", image.string()}, deadlines.checksum);
    if (!sum) return std::unexpected(sum.error());
    std::string_view words = text::trim(sum->out);
    if (text::ascii_lower(words.substr(0, words.find_first_of(" \t\r\n"))) != release.sha256)
        return std::unexpected(std::string(MISMATCH));

    const fs::path mount = cache / "mount";
    detach(mount, deadlines.mount);  // a mount left by an earlier attempt
    fs::create_directories(mount, ec);
    if (ec) return std::unexpected(ec.message());
    auto attach = run_tool(MOUNTING, tools::hdiutil,
                           {"attach", "-nobrowse", "-readonly", "-noautoopen", "-quiet", "-mountpoint", mount.string(),
                            image.string()},
                           deadlines.mount);
    if (!attach) {
        detach(mount, deadlines.mount);  // it may have mounted before it was ended
        return std::unexpected(attach.error());
    }
    if (attach->code != 0) return std::unexpected("Couldn't open the update disk image: " + trimmed(attach->err));

    const fs::path staged = parent / (".Tidyvane-" + release.version + ".app");
    auto result = stage_from_mount(release, mount, target, staged, install, deadlines);
    detach(mount, deadlines.mount);
    if (!result) return std::unexpected(result.error());
    return Paths{target, *result};
}

std::expected<void, std::string> verify_app(const fs::path& app, const Release& release, const fs::path& running,
                                            std::chrono::milliseconds bound) {
    if (auto ok = check_app(app, release, running, bound); !ok) return std::unexpected(ok.error().message);
    return {};
}

std::string plist(const fs::path& bundle, std::string_view key) {
    return read_key(bundle, key, Deadlines{}.verify).value_or(std::string());
}

std::optional<std::string> team_id(const fs::path& bundle) {
    return read_team(bundle, Deadlines{}.verify).value_or(std::nullopt);
}

std::expected<void, std::string> swap_and_relaunch(const fs::path& target, const fs::path& staged, pid_t pid) {
    // The old version stays as ".previous" until the new one stands in its place whole: its
    // executable there and its signature sound. Otherwise the old one goes back, the staged copy
    // goes, and a note says why, read by the app in place at its next start. mv moves into a folder
    // that stands at its destination, so every move here goes only to a name that is free; what a
    // failed move or a refused copy left at the target is the script's own, and goes before the old
    // one is put back.
    static constexpr const char* SCRIPT = R"(
pid="$1"; target="$2"; staged="$3"; note="$5"; codesign="$6"; plistbuddy="$7"; old="$target.previous"
say() { printf '%s\n' "$1" > "$note.tmp" && mv -f "$note.tmp" "$note"; }  # whole or not at all
absent() { [ ! -e "$1" ] && [ ! -L "$1" ]; }
move() { absent "$2" && mv "$1" "$2"; }
whole() {
  exe=$("$plistbuddy" -c "Print :CFBundleExecutable" "$1/Contents/Info.plist" 2>/dev/null) || return 1
  case "$exe" in ""|.|..|*/*) return 1;; esac
  [ -f "$1/Contents/MacOS/$exe" ] && [ ! -L "$1/Contents/MacOS/$exe" ] && [ -x "$1/Contents/MacOS/$exe" ] &&
    "$codesign" --verify --deep --strict "$1" >/dev/null 2>&1
}
clear_target() {
  rm -rf "$target"
  absent "$target" && return
  aside=$(mktemp -d "${target%/*}/.tidyvane-failed.XXXXXX") && move "$target" "$aside/app"
}
back() {
  if clear_target && move "$old" "$target"; then say "$1, so the old one was kept."
  else say "$1, and the old one could not be put back. It is at $old"; fi
}
i=0; while kill -0 "$pid" 2>/dev/null && [ "$i" -lt 300 ]; do sleep 0.1; i=$((i+1)); done
rm -f "$note"
rm -rf "$old"
if [ ! -d "$staged" ] || [ -L "$staged" ]; then
  say "The new version was not found where it was staged."
elif ! absent "$old"; then
  say "An earlier copy at $old could not be removed, so the old version was kept."
elif ! move "$target" "$old"; then
  if absent "$target"; then move "$old" "$target"; else rm -rf "$old"; fi
  say "The old version could not be moved aside, so it was kept."
elif ! move "$staged" "$target"; then
  back "The new version could not be put in place"
elif ! whole "$target"; then
  back "The new version was incomplete once in place"
else
  rm -rf "$old"
fi
rm -rf "$staged"
if [ "$4" = 1 ]; then open "$target"; fi
)";
    std::error_code ec;
    fs::create_directories(swap_note().parent_path(), ec);
    auto started = proc::start_detached(
        tools::path(tools::sh), {"-c", SCRIPT, "tidyvane-update", std::to_string(pid), target.string(),
                                 staged.string(), "1", swap_note().string(), tools::path(tools::codesign),
                                 tools::path(tools::plistbuddy)});
    if (!started) {
        // Nothing will swap it in: the hidden copy does not stay beside the app.
        discard_staged(staged);
        return std::unexpected("couldn't start the installer: " + started.error());
    }
    return {};
}

std::optional<std::string> take_swap_failure() {
    const fs::path note = swap_note();
    std::ifstream in(note, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(std::istreambuf_iterator<char>(in), {});
    in.close();
    std::error_code ec;
    fs::remove(note, ec);
    // One sentence, which may end in a path: only the script's own line break goes.
    if (text.ends_with('\n')) text.pop_back();
    if (text::trim(text).empty()) return std::string("The new version could not be put in place.");
    return text::visible(text);
}

}  // namespace tovel::updater
