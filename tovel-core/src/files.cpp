#include "tovel/files.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#ifdef __APPLE__
#include <sys/mount.h>
#include <sys/param.h>
#endif
#ifdef __linux__
#include <linux/fs.h>
#endif
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <unistd.h>

#include "tovel/bound.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/ops/trashes.hpp"
#include "tovel/utf8.hpp"

namespace tovel::files {

std::string display_path(const std::filesystem::path& path) { return utf8::decode_lossy(path.native()); }

std::optional<std::string_view> extension(std::string_view name) {
    if (name == "..") return std::nullopt;
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

bool exists_no_follow(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool is_no_follow(const std::filesystem::path& path, mode_t type, struct stat* st) {
    struct stat mine {};
    struct stat& s = st ? *st : mine;
    return lstat_long(path.c_str(), &s) == 0 && (s.st_mode & S_IFMT) == type;
}

bool through_link(const std::filesystem::path& base, const std::filesystem::path& path) {
    const auto rel = path.lexically_relative(base);
    if (rel.empty() || *rel.begin() == "..") return true;
    std::filesystem::path at = base;
    for (const auto& part : rel) {
        if (part.empty() || part == ".") continue;
        at /= part;
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) return false;  // nothing there, nothing beyond
        if (S_ISLNK(st.st_mode)) return true;
    }
    return false;
}

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

std::mutex FAIL_LOCK;
std::string FAIL_ENTRY;
std::string NEXT_TEMP_NAME;
std::string OTHER_DEVICE;
std::string MOUNT_POINT;
bool MOUNT_TABLE_ONLY = false;
bool MOUNT_TABLE_UNREADABLE = false;
int FAIL_NEXT_WRITE = 0;

std::string take_next_temp_name() {
    std::lock_guard lock(FAIL_LOCK);
    return std::exchange(NEXT_TEMP_NAME, {});
}

int take_write_failure() {
    std::lock_guard lock(FAIL_LOCK);
    return std::exchange(FAIL_NEXT_WRITE, 0);
}

std::error_code last_error() { return {errno, std::generic_category()}; }

// A fresh name beside `path`: hidden, the target's name (cut to leave room in the system's
// limit for one name) and random digits.
std::filesystem::path temp_name(const std::filesystem::path& path, std::random_device& random) {
    std::string name = path.filename().native();
    if (name.size() > 200) name.resize(200);
    char unique[24];
    std::snprintf(unique, sizeof unique, ".%08x%08x.tmp", random(), random());
    return path.parent_path() / ("." + name + unique);
}

// A temporary file of our own beside `path`, opened for writing.
std::expected<std::pair<Fd, std::filesystem::path>, std::error_code> create_temp(const std::filesystem::path& path,
                                                                                mode_t create_mode) {
    std::random_device random;
    std::filesystem::path tmp;
    if (const std::string forced = take_next_temp_name(); !forced.empty()) tmp = path.parent_path() / forced;
    for (int tries = 0; tries < 100; ++tries) {
        if (tmp.empty()) tmp = temp_name(path, random);
        Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, create_mode));
        if (fd) return std::pair{std::move(fd), std::move(tmp)};
        if (errno != EEXIST) return std::unexpected(last_error());
        tmp.clear();
    }
    return std::unexpected(std::make_error_code(std::errc::file_exists));
}

std::expected<void, std::error_code> write_all(int fd, std::string_view bytes) {
    if (const int simulated = take_write_failure(); simulated != 0) {
        if (auto half = write_all(fd, bytes.substr(0, bytes.size() / 2)); !half) return half;
        return std::unexpected(std::error_code(simulated, std::generic_category()));
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

bool simulated_failure(std::string_view name) {
    std::lock_guard lock(FAIL_LOCK);
    return !FAIL_ENTRY.empty() && name == FAIL_ENTRY;
}

// Below every system's PATH_MAX (1,024 on macOS), so that each piece opens.
constexpr std::size_t piece_bytes = 512;

// The folder that holds the last component of a long path, and that component.
Fd open_parent_long(std::string_view path, std::string_view& leaf) {
    const std::size_t slash = path.find_last_of('/');
    leaf = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::string_view folders = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    Fd at(::open(path.starts_with('/') ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    while (at && !folders.empty()) {
        while (folders.starts_with('/')) folders.remove_prefix(1);
        if (folders.empty()) break;
        // As many whole components as fit in one piece (at least one).
        std::size_t cut = folders.size();
        if (cut > piece_bytes) {
            cut = folders.find_last_of('/', piece_bytes);
            if (cut == std::string_view::npos || cut == 0) cut = std::min(folders.find('/'), folders.size());
        }
        const std::string piece(folders.substr(0, cut));
        at = Fd(::openat(at.get(), piece.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        folders.remove_prefix(cut);
    }
    return at;
}

}  // namespace

Fd open_long(const char* path, int flags) {
    Fd fd(::open(path, flags, 0));
    if (fd || errno != ENAMETOOLONG) return fd;
    std::string_view leaf;
    const Fd parent = open_parent_long(path, leaf);
    if (!parent) return {};
    return Fd(::openat(parent.get(), std::string(leaf.empty() ? "." : leaf).c_str(), flags, 0));
}

int lstat_long(const char* path, struct stat* st) {
    if (::lstat(path, st) == 0) return 0;
    if (errno != ENAMETOOLONG) return -1;
    std::string_view leaf;
    const Fd parent = open_parent_long(path, leaf);
    if (!parent) return -1;
    return ::fstatat(parent.get(), std::string(leaf.empty() ? "." : leaf).c_str(), st, AT_SYMLINK_NOFOLLOW);
}

Fd open_regular(const char* path, struct stat* st, int dir) {
    constexpr int open_flags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
    Fd fd = dir == AT_FDCWD ? open_long(path, open_flags) : Fd(::openat(dir, path, open_flags));
    if (!fd) return fd;
    struct stat own {};
    if (::fstat(fd.get(), &own) != 0 || !S_ISREG(own.st_mode)) return Fd();
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return Fd();
    if (st) *st = own;
    return fd;
}

Dir open_folder(const char* path) {
    const int fd = open_long(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC).release();
    if (fd < 0) return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) ::close(fd);
    return Dir(dir);
}

Looked look_inside(const std::filesystem::path& folder, std::stop_token stop,
                   const std::function<Step(const std::filesystem::path& entry, unsigned char type)>& meet,
                   const std::function<void(const std::filesystem::path& folder)>& left) {
    std::vector<std::filesystem::path> stack{folder};
    Looked looked;
    while (!stack.empty()) {
        const std::filesystem::path at = std::move(stack.back());
        stack.pop_back();
        const Dir dir = open_folder(at.c_str());
        if (!dir) {
            looked.whole = looked.whole && (errno == ENOENT || errno == ENOTDIR);
            if (left) left(at);
            continue;
        }
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (entry == nullptr) {
                looked.whole = looked.whole && errno == 0;
                if (left) left(at);
                break;
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (stop.stop_requested()) return {false, false};
            std::filesystem::path child = at / name;
            switch (meet(child, entry->d_type)) {
                case Step::Pass: break;
                case Step::Enter: stack.push_back(std::move(child)); break;
                case Step::Stop: looked.stopped = true; return looked;
                case Step::Unread: looked.whole = false; break;
            }
        }
    }
    return looked;
}

void note_unread(Unreads* unread, const std::filesystem::path& folder, int errnum) {
    if (unread == nullptr || errnum == ENOENT || errnum == ENOTDIR) return;
    unread->push_back({folder, std::generic_category().message(errnum)});
}

std::vector<std::filesystem::path> list_folder(const std::filesystem::path& folder, Unreads* unread) {
    std::vector<std::filesystem::path> out;
    const Dir dir = open_folder(folder.c_str());
    if (!dir) {
        note_unread(unread, folder, errno);
        return out;
    }
    // A damaged entry fails its read and the next read moves on; a folder that keeps failing
    // is given up.
    int last_error = 0;
    int failures_in_a_row = 0;
    while (failures_in_a_row < 64) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            if (errno == 0) break;
            last_error = errno;
            ++failures_in_a_row;
            continue;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (simulated_failure(name)) {
            last_error = EIO;
            ++failures_in_a_row;
            continue;
        }
        failures_in_a_row = 0;
        out.push_back(folder / name);
    }
    if (last_error != 0) note_unread(unread, folder, last_error);
    return out;
}

namespace {
// Each file once with the names of all its entries, sorted by device and inode.
std::vector<LinkedFile> once_each(std::vector<LinkedFile> files) {
    const auto key = [](const LinkedFile& f) { return std::pair(f.device, f.inode); };
    std::ranges::sort(files, {}, key);
    std::vector<LinkedFile> out;
    for (const auto& f : files) {
        if (!out.empty() && key(out.back()) == key(f)) {
            out.back().names = bound::add_sat(out.back().names, f.names);
            out.back().links = std::max(out.back().links, f.links);
        } else {
            out.push_back(f);
        }
    }
    return out;
}
}  // namespace

std::vector<LinkedFile> linked_files(const std::filesystem::path& path) {
    std::vector<LinkedFile> out;
    const auto note = [&out](const struct stat& st) {
        if (!S_ISDIR(st.st_mode) && st.st_nlink > 1)
            out.push_back({std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::uint64_t(st.st_blocks) * 512, 1,
                           std::uint64_t(st.st_nlink)});
    };
    struct stat st {};
    if (lstat_long(path.c_str(), &st) != 0) return out;
    note(st);
    // An explicit stack keeps deep trees off the call stack.
    std::vector<std::filesystem::path> folders;
    if (S_ISDIR(st.st_mode)) folders.push_back(path);
    while (!folders.empty()) {
        const std::filesystem::path folder = std::move(folders.back());
        folders.pop_back();
        for (auto& entry : list_folder(folder)) {
            if (lstat_long(entry.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode))
                folders.push_back(std::move(entry));
            else
                note(st);
        }
    }
    return once_each(std::move(out));
}

std::vector<LinkedFile> merge_linked(const std::vector<const std::vector<LinkedFile>*>& places) {
    std::vector<LinkedFile> out;
    for (const auto* place : places) out.insert(out.end(), place->begin(), place->end());
    return once_each(std::move(out));
}

std::uint64_t repeated_bytes(const std::vector<const std::vector<LinkedFile>*>& places) {
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
    std::uint64_t repeated = 0;
    for (const auto* place : places)
        for (const LinkedFile& file : *place)
            if (!seen.emplace(file.device, file.inode).second) repeated = bound::add_sat(repeated, file.bytes);
    return repeated;
}

std::uint64_t unfreed_bytes(const std::vector<const std::vector<LinkedFile>*>& places) {
    std::uint64_t unfreed = repeated_bytes(places);
    for (const LinkedFile& file : merge_linked(places))
        if (file.links != 0 && file.names < file.links) unfreed = bound::add_sat(unfreed, file.bytes);
    return unfreed;
}

std::expected<std::filesystem::path, std::error_code> link_target(const std::filesystem::path& path) {
    std::filesystem::path p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::error_code ec;
        const std::filesystem::path to = std::filesystem::read_symlink(p, ec);
        if (ec) return std::unexpected(ec);
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return std::unexpected(std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

std::expected<void, std::error_code> write_atomic(const std::filesystem::path& given, std::string_view bytes,
                                                  std::optional<mode_t> mode, AtLink at_link) {
    std::filesystem::path path = given;
    if (at_link == AtLink::write_through) {
        auto target = link_target(given);
        if (!target) return std::unexpected(target.error());
        path = std::move(*target);
    }
    if (!mode) {
        struct stat old {};
        if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) mode = old.st_mode & 07777;
    }
    // Bits chosen here are set exactly, on a file no one else can read meanwhile; a new file
    // without them takes the umask as any other new file would.
    auto temp = create_temp(path, mode ? 0600 : 0666);
    if (!temp) return std::unexpected(temp.error());
    auto& [fd, tmp] = *temp;
    auto done = write_all(fd.get(), bytes);
    if (done && mode && ::fchmod(fd.get(), *mode) != 0) done = std::unexpected(last_error());
    // On disk before the rename, so a crash shows the old file or the new one, never an empty one.
    if (done && ::fsync(fd.get()) != 0) done = std::unexpected(last_error());
    if (::close(fd.release()) != 0 && done) done = std::unexpected(last_error());
    if (done && ::rename(tmp.c_str(), path.c_str()) != 0) done = std::unexpected(last_error());
    if (!done) ::unlink(tmp.c_str());
    return done;
}

std::expected<void, std::error_code> save_file(const std::filesystem::path& path, std::string_view bytes) {
    const auto target = link_target(path);
    if (!target) return std::unexpected(target.error());
    std::error_code ec;
    if (target->has_parent_path()) std::filesystem::create_directories(target->parent_path(), ec);
    if (ec) return std::unexpected(ec);
    return write_atomic(*target, bytes);
}

namespace {

// Folders on the way down are only searched, never listed, so one the user may not list still
// leads on (where the system has a flag for that).
#if defined(O_PATH)
constexpr int SEARCH_ONLY = O_PATH;
#elif defined(O_SEARCH)
constexpr int SEARCH_ONLY = O_SEARCH;
#else
constexpr int SEARCH_ONLY = O_RDONLY;
#endif
thread_local std::size_t MOUNT_TABLE_READS = 0;
// The reading that this thread's mount questions share, while a MountTableScope is open.
thread_local MountTable* THREAD_MOUNTS = nullptr;

// The system's table of mounts, each mount point as its path. None when the table cannot be
// read: a readable one always holds the root's mount.
std::optional<std::set<std::string>> read_mount_table() {
    ++MOUNT_TABLE_READS;
    {
        std::lock_guard lock(FAIL_LOCK);
        if (MOUNT_TABLE_UNREADABLE) return std::nullopt;
    }
    std::set<std::string> out;
#ifdef __APPLE__
    // The reentrant form: getmntinfo's own buffer is shared by every thread.
    struct statfs* mounts = nullptr;
    const int count = ::getmntinfo_r_np(&mounts, MNT_NOWAIT);
    if (count <= 0 || mounts == nullptr) return std::nullopt;
    for (int i = 0; i < count; ++i) out.insert(mounts[i].f_mntonname);
    std::free(mounts);
#else
    std::ifstream in("/proc/self/mountinfo", std::ios::binary);
    if (!in) return std::nullopt;
    for (std::string line; std::getline(in, line);) {
        // ID, parent ID, major:minor, root within its file system, then the mount point.
        std::size_t at = 0;
        for (int field = 0; field < 4 && at != std::string::npos; ++field) {
            at = line.find(' ', at);
            if (at != std::string::npos) ++at;
        }
        if (at == std::string::npos) continue;
        const std::size_t end = line.find(' ', at);
        out.insert(mount_table_path(std::string_view(line).substr(at, end - at)));
    }
#endif
    if (out.empty()) return std::nullopt;
    return out;
}

// The mount points of `table`, read now when it was not yet.
const std::optional<std::set<std::string>>& mounts_of(MountTable& table) {
    if (!table.read) {
        table.mounts = read_mount_table();
        table.read = true;
    }
    return table.mounts;
}

// The reading a question of this thread answers from: the open scope's, else `own`.
MountTable& shared_or(MountTable& own) { return THREAD_MOUNTS ? *THREAD_MOUNTS : own; }

#ifdef __linux__
bool mount_table_only() {
    std::lock_guard lock(FAIL_LOCK);
    return MOUNT_TABLE_ONLY;
}
#endif

// Whether `name` in the open folder `dir` (with an empty name: `dir` itself) is where a file
// system is mounted; `path_of()` gives its full path. A link there is not followed. Nothing there
// is no mount; what neither the system nor the mount table tells is unknown.
template <class PathOf>
Mount mount_root(int dir, const char* name, PathOf path_of, MountTable& table) {
#ifdef __linux__
    if (!mount_table_only()) {
        const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
        struct statx sx {};
        if (::statx(dir, name, flags, STATX_TYPE, &sx) == 0) {
            if (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
                return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0 ? Mount::Yes : Mount::No;
        } else if (errno == ENOENT) {
            return Mount::No;
        }
    }
    // Nothing there, or a link, is no mount point, whatever the table could say.
    if (*name) {
        struct stat st {};
        if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 ? errno == ENOENT : S_ISLNK(st.st_mode)) return Mount::No;
    }
    const auto& mounts = mounts_of(table);
    if (!mounts) return Mount::Unknown;
    return mounts->contains(path_of()) ? Mount::Yes : Mount::No;
#elif defined(__APPLE__)
    (void)table;
    struct stat st {};
    if (*name) {
        if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? Mount::No : Mount::Unknown;
        if (S_ISLNK(st.st_mode)) return Mount::No;
    }
    const std::string path = path_of();
    struct statfs mounted {};
    const int got = *name ? ::statfs(path.c_str(), &mounted) : ::fstatfs(dir, &mounted);
    if (got != 0) return Mount::Unknown;
    return path == mounted.f_mntonname ? Mount::Yes : Mount::No;
#else
    (void)dir, (void)name, (void)path_of, (void)table;
    return Mount::Unknown;
#endif
}

}  // namespace

std::string mount_table_path(std::string_view field) {
    std::string out;
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            out += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

Mount is_mount_point(const std::filesystem::path& path) {
    std::filesystem::path p = path.lexically_normal();
    if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
    if (p == p.root_path()) return p.has_root_directory() ? Mount::Yes : Mount::No;
    const auto resolved = ops::resolved_as_far(p.has_parent_path() ? p.parent_path() : std::filesystem::path("."));
    if (!resolved) return Mount::Unknown;
    const std::filesystem::path& parent = *resolved;
    const Fd folder = open_long(parent.c_str(), SEARCH_ONLY | O_DIRECTORY | O_CLOEXEC);
    // Where nothing is, nothing is mounted; a folder that cannot be opened hides what is.
    if (!folder) return errno == ENOENT || errno == ENOTDIR ? Mount::No : Mount::Unknown;
    MountTable own;
    return mount_root(folder.get(), p.filename().c_str(), [&] { return (parent / p.filename()).native(); },
                      shared_or(own));
}

MountTableScope::MountTableScope() : previous_(THREAD_MOUNTS) {
    if (!previous_) THREAD_MOUNTS = &table_;
}

MountTableScope::~MountTableScope() { THREAD_MOUNTS = previous_; }

FreshMountScope::FreshMountScope() : previous_(THREAD_MOUNTS) { THREAD_MOUNTS = nullptr; }

FreshMountScope::~FreshMountScope() { THREAD_MOUNTS = previous_; }

namespace {

// A path's components as mount points are compared: on a Mac as the volume compares names (the
// data volume's firmlinks and /private folded too), elsewhere byte for byte.
std::vector<std::string> mount_parts(const std::filesystem::path& path) {
#ifdef __APPLE__
    return ops::volume_key(path);
#else
    std::vector<std::string> out;
    for (const auto& part : path.lexically_normal())
        if (!part.empty()) out.push_back(part.native());
    return out;
#endif
}

}  // namespace

MountBelow mount_below(const std::filesystem::path& folder) {
    struct stat st {};
    if (lstat_long(folder.c_str(), &st) != 0) return {errno == ENOENT || errno == ENOTDIR ? Mount::No : Mount::Unknown, {}};
    // A link moves as the link, and a file holds nothing.
    if (!S_ISDIR(st.st_mode)) return {};
    const auto real = ops::real_path(folder);
    if (!real) return {Mount::Unknown, {}};
    MountTable own;
    const auto& table = mounts_of(shared_or(own));
    if (!table) return {Mount::Unknown, {}};
    const auto mine = mount_parts(*real);
    for (const auto& point : *table) {
        const auto theirs = mount_parts(point);
        if (theirs.size() <= mine.size() || !std::equal(mine.begin(), mine.end(), theirs.begin())) continue;
        // Named below the folder as it was given, by the mount point's own last components.
        std::vector<std::filesystem::path> tail;
        for (const auto& part : std::filesystem::path(point).lexically_normal())
            if (!part.empty()) tail.push_back(part);
        std::filesystem::path at = folder;
        for (std::size_t i = tail.size() - std::min(tail.size(), theirs.size() - mine.size()); i < tail.size(); ++i)
            at /= tail[i];
        return {Mount::Yes, std::move(at)};
    }
    return {};
}

std::optional<std::string> mount_refusal(Mount mount) {
    switch (mount) {
        case Mount::No: return std::nullopt;
        case Mount::Yes: return std::string(IS_A_MOUNT);
        case Mount::Unknown: return std::string(MOUNT_UNTOLD);
    }
    return std::string(MOUNT_UNTOLD);
}

Mount is_mount_point_at(int dir, const char* name, const std::filesystem::path& path) {
    MountTable own;
    return mount_root(dir, name, [&] { return path.native(); }, shared_or(own));
}

namespace {

std::function<int(const std::string&)> ON_REMOVE;

constexpr int NO_FOLLOW_DIR = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::error_code errno_code(int e) { return {e, std::generic_category()}; }

bool is_folder(const struct stat& st) { return S_ISDIR(st.st_mode); }

}  // namespace

bool is_entry(const struct stat& st, const EntryId& id) {
    return std::uint64_t(st.st_dev) == id.device && std::uint64_t(st.st_ino) == id.inode &&
           std::uint32_t(st.st_mode & S_IFMT) == id.type;
}

EntryId entry_id(const struct stat& st) {
    return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::uint32_t(st.st_mode & S_IFMT)};
}

namespace {

// The folder at an absolute path, opened one component at a time from the root without following
// a link. ELOOP or ENOTDIR: a component is a link or no folder.
Fd open_anchor(const std::filesystem::path& folder, int& err) {
    Fd at(::open("/", SEARCH_ONLY | O_DIRECTORY | O_CLOEXEC));
    for (const auto& part : folder.relative_path()) {
        if (!at) break;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            err = EINVAL;
            return {};
        }
        at = Fd(::openat(at.get(), part.c_str(), SEARCH_ONLY | NO_FOLLOW_DIR));
    }
    if (!at) err = errno;
    return at;
}

}  // namespace

std::vector<std::string> folder_names(int folder) {
    std::vector<std::string> out;
    const int fd = ::dup(folder);
    if (fd < 0) return out;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return out;
    }
    // The copy shares the folder's read position: each listing starts from the first name.
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view n = e->d_name;
        if (n != "." && n != "..") out.emplace_back(n);
    }
    ::closedir(dir);
    return out;
}

Fd open_folder_no_follow(const std::filesystem::path& folder) {
    int err = 0;
    Fd at = open_anchor(folder, err);
    if (!at) errno = err;
    return at;
}

namespace {

struct Remover {
    std::stop_token stop;
    std::filesystem::path folder;                              // where the removal was asked, in full
    std::uint64_t device = 0;                                  // that folder's file system
    std::set<std::pair<std::uint64_t, std::uint64_t>> trashes;  // the user's Trash folders where they really are
    std::string other_device;
    std::string mount_point;
    MountTable mounts;  // its own reading, whatever a listing read before
    std::error_code first;
    Removed removed;
    std::vector<Kept> kept;
    bool swapped = false;  // a folder was put in the place of one looked at: it stayed
    // Folders opened_up gave u+rwx, each with the mode it had.
    std::map<std::pair<std::uint64_t, std::uint64_t>, mode_t> widened;
    // Files whose other names stayed when one went here, with their space: freed only if the last goes too.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> linked;

    void note(std::error_code ec) {
        if (ec && !first) first = ec;
    }
    // Notes why an entry stays and goes on with the next one.
    bool stays(std::error_code ec) {
        note(ec);
        return true;
    }
    std::error_code stopped() const { return std::make_error_code(std::errc::operation_canceled); }

    std::uint64_t device_of(const std::string& name, const struct stat& st) const {
        const auto dev = std::uint64_t(st.st_dev);
        return !other_device.empty() && name == other_device ? ~dev : dev;
    }

    // Whether `name` (`at_name` in the open folder `at`; an empty one: `at` itself) in the folder
    // `above` stays whatever was asked: a mount point, something on another file system (as
    // `rm --one-file-system` keeps it) or a Trash. Noted in `kept` when it does.
    bool keeps(const std::string& name, const struct stat& st, const std::filesystem::path& above, int at,
               const char* at_name) {
        std::optional<Kept::Why> why;
        const Mount mount = !mount_point.empty() && name == mount_point
                                ? Mount::Yes
                                : mount_root(at, at_name, [&] { return (folder / above / name).native(); }, mounts);
        if (mount == Mount::Yes)
            why = Kept::Why::MountPoint;
        else if (mount == Mount::Unknown)
            why = Kept::Why::MountUntold;
        else if (device_of(name, st) != device)
            why = Kept::Why::OtherFileSystem;
        else if (is_folder(st) &&
                 (ops::volume_trash_name(name) || trashes.contains({std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)})))
            why = Kept::Why::Trash;
        if (!why) return false;
        kept.push_back({above / name, *why});
        return true;
    }

    // Whether the folder open at `fd` was given u+rwx, as a folder the user made read-only (Go's
    // module cache makes every one of its own) needs before an entry in it can go: only a folder of
    // the running user's whose owner lacks write or search, never a locked or immutable one, and
    // each once. `fd` was opened by this removal, relative to its parent and with no link followed.
    bool opened_up(int fd) {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
        if ((st.st_mode & (S_IWUSR | S_IXUSR)) == (S_IWUSR | S_IXUSR)) return false;
        const std::pair id{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
        if (locked(fd, st) || !widened.emplace(id, st.st_mode & 07777).second) return false;
        return ::fchmod(fd, (st.st_mode & 07777) | S_IRWXU) == 0;
    }

    // Gives the folder open at `fd` (`st` as it was opened) its mode back when opened_up widened
    // it: done with its entries, it may stay, and then as the user left it.
    void narrowed(int fd, const struct stat& st) const {
        if (const auto was = widened.find({std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)}); was != widened.end())
            ::fchmod(fd, was->second);
    }

    static bool locked(int fd, const struct stat& st) {
#ifdef __APPLE__
        (void)fd;
        return (st.st_flags & (UF_IMMUTABLE | SF_IMMUTABLE | UF_APPEND | SF_APPEND)) != 0;
#elif defined(__linux__)
        (void)st;
        int flags = 0;
        return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
#else
        (void)fd, (void)st;
        return false;
#endif
    }

    // Runs `step` on an entry of the folder `dir`; when the folder's modes refuse it and this
    // removal opened that folder (`inside`), runs it once more if opened_up(dir). errno is the
    // step's.
    template <class Step>
    bool step_in(int dir, bool inside, Step step) {
        if (step()) return true;
        const int e = errno;
        if (e == EACCES && inside && opened_up(dir)) return step();
        errno = e;
        return false;
    }

    // Removes `name` in the open folder `dir`, whatever it is now; `st` is what it was a moment
    // ago and `above` the folders over it, for what is kept. An entry gone meanwhile is fine.
    // `expect`: for the listed entry, the folder opened must be that one. Returns false when
    // `expect` no longer holds. `inside`: `dir` is a folder this removal opened, below the entry
    // asked or that entry itself.
    bool remove(int dir, const std::string& name, struct stat st, const std::optional<EntryId>& expect,
                const std::filesystem::path& above, bool inside) {
        if (ON_REMOVE)
            if (const int e = ON_REMOVE(name)) return stays(errno_code(e));
        // A few turns at most: each one follows an entry swapped between two steps.
        for (int turn = 0; turn < 4; ++turn) {
            if (stop.stop_requested()) return stays(stopped());
            if (keeps(name, st, above, dir, name.c_str())) return true;
            if (!is_folder(st)) {
                if (step_in(dir, inside, [&] { return ::unlinkat(dir, name.c_str(), 0) == 0; })) {
                    ++removed.files;
                    count_freed(st);
                    return true;
                }
                if (errno == ENOENT) return true;
                const int e = errno;
                // It became a folder (macOS answers EPERM for a folder).
                if ((e != EISDIR && e != EPERM) || !restat(dir, name, st) || !is_folder(st)) return stays(errno_code(e));
                continue;
            }
            Fd sub;
            step_in(dir, inside, [&] {
                sub = Fd(::openat(dir, name.c_str(), O_RDONLY | NO_FOLLOW_DIR));
                return bool(sub);
            });
            if (!sub) {
                const int e = errno;
                if (e == ENOENT) return true;
                if (e == ELOOP || e == ENOTDIR) {  // no longer a folder: a link or file put in its place
                    if (!restat(dir, name, st)) return true;
                    if (expect) return false;
                    continue;
                }
                // Not readable: an empty folder can still go.
                if (step_in(dir, inside, [&] { return ::unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0; })) {
                    count_folder(st);
                    return true;
                }
                return stays(errno_code(e));
            }
            struct stat opened {};
            if (::fstat(sub.get(), &opened) != 0) return stays(errno_code(errno));
            if (expect && !is_entry(opened, *expect)) return false;
            // The folder opened is the one just looked at: one renamed into its place between the
            // two stays, with all it holds, and so do the folders above it.
            if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
                swapped = true;
                return true;
            }
            // What was opened may have been swapped in after the look above.
            if (keeps(name, opened, above, sub.get(), "")) return true;
            const std::size_t kept_before = kept.size();
            const std::filesystem::path here = above / name;
            bool cut = false;
            for (const auto& child : folder_names(sub.get())) {
                if ((cut = stop.stop_requested())) break;
                struct stat cs {};
                if (!step_in(sub.get(), true,
                             [&] { return ::fstatat(sub.get(), child.c_str(), &cs, AT_SYMLINK_NOFOLLOW) == 0; })) {
                    if (errno != ENOENT) note(errno_code(errno));
                    continue;
                }
                remove(sub.get(), child, cs, std::nullopt, here, true);
            }
            // Through the folder still open: removing it needs nothing of its own mode.
            narrowed(sub.get(), opened);
            sub = Fd();
            if (cut) return stays(stopped());
            // What stays keeps the folders above it.
            if (kept.size() != kept_before || swapped) return true;
            if (step_in(dir, inside, [&] { return ::unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0; }))
                count_folder(opened);
            else if (errno != ENOENT)
                note(errno_code(errno));
            return true;
        }
        note(std::make_error_code(std::errc::resource_unavailable_try_again));
        return true;
    }

    // A file's space is freed only with its last name: one seen with other names still there
    // counts as linked, until (within this removal) its last name goes.
    void count_freed(const struct stat& st) {
        const std::pair file{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
        const std::uint64_t blocks = std::uint64_t(st.st_blocks) * 512;
        if (st.st_nlink > 1) {
            if (linked.emplace(file, blocks).second) removed.linked = bound::add_sat(removed.linked, blocks);
            return;
        }
        if (const auto earlier = linked.find(file); earlier != linked.end()) {
            removed.linked -= std::min(removed.linked, earlier->second);
            linked.erase(earlier);
        }
        removed.bytes = bound::add_sat(removed.bytes, blocks);
    }

    // A folder's own blocks leave the disk with it, as du counts them.
    void count_folder(const struct stat& st) {
        removed.bytes = bound::add_sat(removed.bytes, std::uint64_t(st.st_blocks) * 512);
    }

    static bool restat(int dir, const std::string& name, struct stat& st) {
        return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }
};

}  // namespace

std::string kept_reason(const std::vector<Kept>& kept) {
    if (kept.empty()) return {};
    const Kept& k = kept.front();
    const char* why = k.why == Kept::Why::Trash         ? " (a Trash)"
                      : k.why == Kept::Why::MountPoint  ? " (a mount point)"
                      : k.why == Kept::Why::MountUntold ? " (perhaps a mount point: it could not be told)"
                                                        : " (another file system)";
    std::string text = "kept " + display_path(k.path) + why;
    if (kept.size() > 1) text += " and " + std::to_string(kept.size() - 1) + " more";
    return text;
}

std::expected<Removed, RemoveFailure> remove_no_follow(const std::filesystem::path& folder, const std::string& name,
                                                       std::optional<EntryId> expect, std::stop_token stop) {
    if (!folder.is_absolute() || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return std::unexpected(RemoveFailure{false, std::make_error_code(std::errc::invalid_argument)});
    int err = 0;
    const Fd anchor = open_anchor(folder, err);
    if (!anchor) {
        if (err == ELOOP || err == ENOTDIR) return std::unexpected(RemoveFailure{true, {}});
        return std::unexpected(RemoveFailure{false, errno_code(err)});
    }
    return remove_no_follow_at(anchor.get(), folder, name, expect, stop);
}

std::expected<Removed, RemoveFailure> remove_no_follow_at(int dir, const std::filesystem::path& folder,
                                                          const std::string& name, std::optional<EntryId> expect,
                                                          std::stop_token stop) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return std::unexpected(RemoveFailure{false, std::make_error_code(std::errc::invalid_argument)});
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::unexpected(RemoveFailure{false, errno_code(errno)});
    if (expect && !is_entry(st, *expect)) return std::unexpected(RemoveFailure{true, {}});
    // Nothing on another file system than the folder asked goes, the entry itself included.
    struct stat at {};
    if (::fstat(dir, &at) != 0) return std::unexpected(RemoveFailure{false, errno_code(errno)});
    Remover remover{stop, folder.lexically_normal(), std::uint64_t(at.st_dev)};
    {
        std::lock_guard lock(FAIL_LOCK);
        remover.other_device = OTHER_DEVICE;
        remover.mount_point = MOUNT_POINT;
    }
    for (const auto& trash : ops::user_trash_folders())
        if (struct stat ts {}; ::stat(trash.c_str(), &ts) == 0 && S_ISDIR(ts.st_mode))
            remover.trashes.insert({std::uint64_t(ts.st_dev), std::uint64_t(ts.st_ino)});
    if (!remover.remove(dir, name, st, expect, {}, false) || remover.swapped)
        return std::unexpected(RemoveFailure{true, {}, remover.removed, std::move(remover.kept)});
    if (remover.first || !remover.kept.empty())
        return std::unexpected(RemoveFailure{false, remover.first, remover.removed, std::move(remover.kept)});
    return remover.removed;
}

namespace testing {
void fail_entry(std::string name) {
    std::lock_guard lock(FAIL_LOCK);
    FAIL_ENTRY = std::move(name);
}

void next_temp_name(std::string name) {
    std::lock_guard lock(FAIL_LOCK);
    NEXT_TEMP_NAME = std::move(name);
}

void fail_next_write(int errnum) {
    std::lock_guard lock(FAIL_LOCK);
    FAIL_NEXT_WRITE = errnum;
}

void on_remove(std::function<int(const std::string&)> hook) { ON_REMOVE = std::move(hook); }

void other_device(std::string name) {
    std::lock_guard lock(FAIL_LOCK);
    OTHER_DEVICE = std::move(name);
}

void mount_point(std::string name) {
    std::lock_guard lock(FAIL_LOCK);
    MOUNT_POINT = std::move(name);
}

void mount_table_only(bool on) {
    std::lock_guard lock(FAIL_LOCK);
    MOUNT_TABLE_ONLY = on;
}

void mount_table_unreadable(bool on) {
    std::lock_guard lock(FAIL_LOCK);
    MOUNT_TABLE_UNREADABLE = on;
}

std::size_t mount_table_reads() { return MOUNT_TABLE_READS; }
}  // namespace testing

}  // namespace tovel::files
