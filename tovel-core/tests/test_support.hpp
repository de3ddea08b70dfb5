#pragma once
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
// Small helpers shared by the core tests: temporary folders, fake tool scripts, scoped variables.
#include <dirent.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tovel/ops/scope.hpp"
#include "tovel/tools.hpp"

namespace tovel::test {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tovel-test-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A chain of folders deeper than the system takes as one path, built and removed folder by
// folder from an open parent. `bottom` is the deepest folder's full path.
class DeepFolders {
public:
    DeepFolders(const std::filesystem::path& top, int levels, const std::string& name = "deep-folder-level")
        : top_(top), levels_(levels), name_(name) {
        std::filesystem::create_directories(top);
        int at = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        bottom_ = top.native();
        for (int i = 0; i < levels && at >= 0; ++i) {
            ::mkdirat(at, name.c_str(), 0755);
            const int next = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(at);
            at = next;
            bottom_ += "/" + name;
        }
        bottom_fd_ = at;
    }
    ~DeepFolders() {
        if (bottom_fd_ >= 0) ::close(bottom_fd_);
        const int at = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (at >= 0) remove_at(at, name_, levels_);
        if (at >= 0) ::close(at);
    }
    DeepFolders(const DeepFolders&) = delete;
    DeepFolders& operator=(const DeepFolders&) = delete;

    const std::string& bottom() const { return bottom_; }
    // Writes a file into the deepest folder.
    void write(const std::string& file, const std::string& text) const {
        const int fd = ::openat(bottom_fd_, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return;
        (void)!::write(fd, text.data(), text.size());
        ::close(fd);
    }

private:
    // Empties and removes `name` inside `at`, `levels` folders deep.
    static void remove_at(int at, const std::string& name, int levels) {
        const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        if (levels > 1) remove_at(fd, name, levels - 1);
        if (DIR* dir = ::fdopendir(::dup(fd))) {
            while (const dirent* e = ::readdir(dir)) {
                const std::string n = e->d_name;
                if (n != "." && n != ".." && n != name) ::unlinkat(fd, n.c_str(), 0);
            }
            ::closedir(dir);
        }
        ::close(fd);
        ::unlinkat(at, name.c_str(), AT_REMOVEDIR);
    }

    std::filesystem::path top_;
    int levels_;
    std::string name_;
    std::string bottom_;
    int bottom_fd_ = -1;
};

// n bytes of reproducible noise, each from `lo` to `hi`; different seeds give different bytes.
inline std::string noise(std::size_t n, unsigned seed, unsigned char lo = 0, unsigned char hi = 255) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(lo + rng() % (unsigned(hi - lo) + 1));
    return s;
}

// Sets a path's access and modification times to whole seconds (a link itself, not its target).
inline void set_mtime(const std::filesystem::path& p, time_t secs) {
    const timespec times[2] = {{secs, 0}, {secs, 0}};
    ::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Every entry below `root`, links not followed: a file with what it holds, a link with where it
// points, a folder with nothing. Two of these compared show whether anything changed.
inline std::map<std::filesystem::path, std::string> tree(const std::filesystem::path& root) {
    std::map<std::filesystem::path, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        std::error_code ec;
        if (e.is_symlink())
            out[e.path()] = "-> " + std::filesystem::read_symlink(e.path(), ec).string();
        else
            out[e.path()] = e.is_regular_file() ? read_file(e.path()) : std::string();
    }
    return out;
}

// The body of a fake plutil for property lists written as "key=value" lines: prints the value of
// `-extract <key> raw -o - <file>`, or fails as plutil does when the file or the key is not there.
inline constexpr const char* PLUTIL_KEY_VALUES = R"(
[ -f "$6" ] || { echo "$6: file does not exist or is not readable or is not a regular file" >&2; exit 1; }
v=$(grep -m1 "^$2=" "$6")
case $? in
0) printf '%s\n' "${v#*=}" ;;
1) echo "$6: Could not extract value, error: No value at that key path or invalid key path: $2" >&2; exit 1 ;;
*) exit 1 ;;
esac
)";

// Writes an executable shell script (the body follows the "#!/bin/sh" line).
inline std::filesystem::path write_script(const std::filesystem::path& p, const std::string& body) {
    write_file(p, "#!/bin/sh\n" + body);
    ::chmod(p.c_str(), 0755);
    return p;
}

// A process that is neither gone nor a zombie waiting to be reaped (Linux: reads /proc).
inline bool running(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return false;
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Polls the predicate for up to a minute, however busy the machine is; whether it came true. A
// wait for a state, with a bound only as a failsafe.
template <class Pred> bool until(Pred pred) {
    for (int i = 0; i < 12000 && !pred(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return pred();
}

// Whether the process stops running (gone, or a zombie) before the failsafe bound; one that does
// not is killed then, so that a failing test leaves nothing behind.
inline bool ends(pid_t pid) {
    const bool ended = until([&] { return !running(pid); });
    if (!ended) ::kill(pid, SIGKILL);
    return ended;
}

// What another process writes to `file` once it has ended its line (bounded only as a failsafe).
inline std::string whole_line(const std::filesystem::path& file) {
    (void)until([&] { return read_file(file).ends_with('\n'); });
    return read_file(file);
}

// The process ids a fake wrote to `file`, one a line ("echo $! >> file").
inline std::vector<pid_t> pids_in(const std::filesystem::path& file) {
    std::vector<pid_t> pids;
    std::ifstream in(file);
    for (pid_t pid; in >> pid;) pids.push_back(pid);
    return pids;
}

// Shell for a fake that waits until `file` is there (`until_there`) or gone, polling within a bound
// of a few minutes: a fake whose test ended without letting it go (its folder removed first, a
// failed check) still ends on its own. No line end, so it fits inside a line of shell.
inline std::string wait_for_file(const std::filesystem::path& file, bool until_there = true) {
    return std::string("i=0; while [ ") + (until_there ? "! " : "") + "-e '" + file.string() +
           "' ] && [ $i -lt 6000 ]; do sleep 0.05; i=$((i+1)); done";
}

// A line of shell that appends the script's arguments to `log` as "[a][b]...", then a line feed.
inline std::string log_args(const std::filesystem::path& log) {
    return "printf '[%s]' \"$@\" >> '" + log.string() + "'; echo >> '" + log.string() + "'\n";
}

// The user database naming these homes alone for one scope, the system's again after it.
class ScopedUsers {
public:
    explicit ScopedUsers(std::vector<std::filesystem::path> homes) { ops::testing::users_homes(std::move(homes)); }
    ~ScopedUsers() { ops::testing::users_homes(std::nullopt); }
    ScopedUsers(const ScopedUsers&) = delete;
    ScopedUsers& operator=(const ScopedUsers&) = delete;
};

// Clears every tool override when the scope ends.
struct ToolsReset {
    ~ToolsReset() { tools::clear_overrides(); }
};

// Sets (or unsets) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Makes folder modes hold for root too: while it lives, this thread and the threads it starts
// lose the two capabilities that read and search past a mode. Inactive where they cannot be
// dropped; a process that is not root needs nothing dropped.
class ModesHold {
public:
    ModesHold() {
        if (::geteuid() != 0) {
            active_ = true;
            return;
        }
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
        dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped_ = active_ = ::syscall(SYS_capset, &header_, dropped) == 0;
    }
    ~ModesHold() {
        if (dropped_) ::syscall(SYS_capset, &header_, saved_);
    }
    ModesHold(const ModesHold&) = delete;
    ModesHold& operator=(const ModesHold&) = delete;
    bool active() const { return active_; }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
    bool dropped_ = false;
};

// A mount for one scope: a tmpfs, or a bind mount of another folder (or file). Making one needs
// root; `made()` says whether the system allowed it, and a test skips when it did not. Detached
// when the scope ends, whatever happened: declare it after the folders it lies in, so it goes
// first and their removal never reaches through it.
class ScopedMount {
public:
    static ScopedMount tmpfs(const std::filesystem::path& at) { return ScopedMount(at, "none", "tmpfs", 0); }
    static ScopedMount bind(const std::filesystem::path& from, const std::filesystem::path& at) {
        return ScopedMount(at, from.c_str(), nullptr, MS_BIND);
    }
    ScopedMount(ScopedMount&& other) noexcept : at_(std::move(other.at_)), made_(other.made_) { other.made_ = false; }
    ScopedMount& operator=(ScopedMount&&) = delete;
    ~ScopedMount() {
        if (made_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool made() const { return made_; }

private:
    ScopedMount(const std::filesystem::path& at, const char* source, const char* type, unsigned long flags) : at_(at) {
        made_ = ::mount(source, at.c_str(), type, flags, nullptr) == 0;
    }
    std::filesystem::path at_;
    bool made_ = false;
};

// What `path` takes on its disk as du counts it: it and everything below it, links not followed.
inline std::uint64_t disk_bytes(const std::filesystem::path& path) {
    const auto blocks = [](const std::filesystem::path& p) {
        struct stat st {};
        return ::lstat(p.c_str(), &st) == 0 ? std::uint64_t(st.st_blocks) * 512 : 0;
    };
    std::uint64_t bytes = blocks(path);
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path)))
        for (const auto& e : std::filesystem::recursive_directory_iterator(path)) bytes += blocks(e.path());
    return bytes;
}

// Whether this system lets a test mount (root, with the right to, where the container allows it):
// asked once, by mounting a tmpfs on a folder of its own. A test that needs a mount asks first and
// ends as skipped, before any check, where it cannot.
inline bool can_mount() {
    static const bool can = [] {
        const TempDir dir;
        return ScopedMount::tmpfs(dir.path()).made();
    }();
    return can;
}

// A module as Go extracts it into its module cache, made read-only as Go makes it: its files 0444,
// its folders 0555.
inline void go_module(const std::filesystem::path& at) {
    for (const char* f : {"go.mod", "util.go", "internal/parse/parse.go"}) {
        write_file(at / f, std::string("// Code of ") + f + "\n");
        ::chmod((at / f).c_str(), 0444);
    }
    for (const auto& d : {at / "internal/parse", at / "internal", at}) ::chmod(d.c_str(), 0555);
}

// Moves this test's process into a mount namespace of its own, with private propagation, as
// `unshare --mount --propagation private` does: what the test mounts there is seen by it alone and
// goes when the process ends, whatever happened. None once it is there; else why the system
// refused (not root, a container without the right, threads already running), and the test skips
// saying so.
inline std::optional<std::string> private_mounts() {
    static const std::optional<std::string> refused = []() -> std::optional<std::string> {
        if (::unshare(CLONE_NEWNS) != 0) return "unshare of the mount namespace: " + std::generic_category().message(errno);
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "private propagation: " + std::generic_category().message(errno);
        return std::nullopt;
    }();
    return refused;
}

// Changes the working folder for one scope.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::filesystem::path& p) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(p);
    }
    ~ScopedCwd() { std::filesystem::current_path(old_); }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    std::filesystem::path old_;
};

}  // namespace tovel::test
