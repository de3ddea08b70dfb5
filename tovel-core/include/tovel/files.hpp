#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// Small helpers over the file system shared by the scans.
namespace tovel::files {

// The modification time of a stat record, under the field name each system uses.
inline const timespec& modified(const struct stat& st) {
#ifdef __APPLE__
    return st.st_mtimespec;
#else
    return st.st_mtim;
#endif
}

// Whole seconds since the epoch; earlier times count as 0.
inline std::uint64_t modified_seconds(const struct stat& st) {
    const auto seconds = modified(st).tv_sec;
    return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

// Text of a path for people: invalid UTF-8 replaced by U+FFFD.
std::string display_path(const std::filesystem::path& path);

// The part of a file name after its last "."; none for names without one or that only start with one.
std::optional<std::string_view> extension(std::string_view name);

// Whether anything (a symbolic link included, never followed) is at the path.
bool exists_no_follow(const std::filesystem::path& path);
// Whether an entry of the file type `type` (S_IFDIR, S_IFREG, S_IFLNK, …) is at the path, itself
// never followed; `st` (when given) gets what lstat said of it. Paths of any length.
bool is_no_follow(const std::filesystem::path& path, mode_t type, struct stat* st = nullptr);
// Whether a folder is at the path, itself no link.
inline bool is_folder_no_follow(const std::filesystem::path& path, struct stat* st = nullptr) {
    return is_no_follow(path, S_IFDIR, st);
}

// Whether reaching `path` from `base` passes a symbolic link: an entry below `base` on the way,
// `path` itself included, that is one. A path not below `base` counts as passing one.
bool through_link(const std::filesystem::path& base, const std::filesystem::path& path);

// An owned file descriptor, closed when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

// `::open`, and when the path is longer than the system takes whole, a walk down to it from the
// root (or the working folder) in pieces that it does take.
Fd open_long(const char* path, int flags);

// `::lstat` for paths of any length.
int lstat_long(const char* path, struct stat* st);

// A regular file opened for reading, relative to `dir` (or the working folder). A final link is
// not followed and a FIFO or device does not block the open: anything but a regular file gives
// an empty Fd. `st`, when given, receives the open file's metadata.
Fd open_regular(const char* path, struct stat* st = nullptr, int dir = AT_FDCWD);

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

// A folder opened for listing, its descriptor close-on-exec; empty when it cannot be opened.
// Paths of any length.
Dir open_folder(const char* path);

// A look inside a folder, depth first, however many entries it holds: what it does with each entry
// it meets (its path and its type as the listing gives it, DT_UNKNOWN when not told). Unread passes
// the entry over and counts the look as not whole. `stop` ends it between two entries, not whole:
// what it did not reach was not looked through. `left`, when given, is told each folder the look is
// done with (`folder` itself and each one entered, once its listing is read through or could not
// be read), so what a caller keeps for a folder need live no longer than the look's way down.
enum class Step { Pass, Enter, Stop, Unread };
struct Looked {
    bool stopped = false;  // `meet` ended the look
    bool whole = true;     // false when a folder could not be read, or the look was stopped
};
Looked look_inside(const std::filesystem::path& folder, std::stop_token stop,
                   const std::function<Step(const std::filesystem::path& entry, unsigned char type)>& meet,
                   const std::function<void(const std::filesystem::path& folder)>& left = {});
// What is said of a place a look could not finish.
inline constexpr std::string_view LOOK_UNFINISHED = "the look inside it could not finish";

// A place a listing or a measurement could not read, and why: a page says so where its rows
// would be, rather than showing less as if that were all.
struct Unread {
    std::filesystem::path path;
    std::string reason;
    bool operator==(const Unread&) const = default;
};
using Unreads = std::vector<Unread>;

// Notes a folder whose opening or reading failed with `errnum`, unless it is simply not there
// (no such entry, or not a folder); `unread` may be null.
void note_unread(Unreads* unread, const std::filesystem::path& folder, int errnum);

// The entries of a folder as full paths, "." and ".." left out, in listing order. An entry that
// cannot be read is passed over and the listing goes on; a folder that cannot be opened lists
// nothing. Either failure is noted in `unread` when given.
std::vector<std::filesystem::path> list_folder(const std::filesystem::path& folder, Unreads* unread = nullptr);

// A file with more than one hard link, as a measurement met it.
struct LinkedFile {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t bytes = 0;
    std::uint64_t names = 1;  // how many of its names the place measured holds
    std::uint64_t links = 0;  // how many names it has; 0 when not known
    bool operator==(const LinkedFile&) const = default;
};

// The files with more than one hard link at `path` and below it, each once with how many of its
// names lie there, sorted by device and inode, with the space each takes on disk as du counts it
// (its blocks); links are never followed.
// Two places measured apart (each by its own du) both count such a file: these tell by how much.
std::vector<LinkedFile> linked_files(const std::filesystem::path& path);

// The bytes that adding up the sizes of several places counts more than once: each file hard
// linked into several of them, once for every place after the first that holds it. Each list
// holds a file once (as linked_files gives them).
std::uint64_t repeated_bytes(const std::vector<const std::vector<LinkedFile>*>& places);
// The bytes that adding up the sizes of several places counts but removing all of them does not
// free: each repeat (repeated_bytes), and once each file with a name outside them all (fewer of its
// names in them than it has), whose space stays with that name.
std::uint64_t unfreed_bytes(const std::vector<const std::vector<LinkedFile>*>& places);
// The files of several places, each once with the names of all of them, sorted as linked_files
// gives them.
std::vector<LinkedFile> merge_linked(const std::vector<const std::vector<LinkedFile>*>& places);

// Where a write to `path` lands when it goes through links: the file at the end of the chain of
// links starting at `path` (relative links resolved from their own folder), or `path` itself when
// it is no link. ELOOP when the chain does not end.
std::expected<std::filesystem::path, std::error_code> link_target(const std::filesystem::path& path);

// What an atomic write does with a link at the name it writes.
enum class AtLink {
    write_through,  // the file the link points to is replaced and the link stays (a dotfiles folder)
    replace,        // the link itself is replaced; for names in shared folders, where anyone may plant one
};

// The one way the app writes a file: replaces it with `bytes` whole, or leaves it as it was. The
// bytes go to a temporary file beside the file written, created exclusively under a fresh name
// (a link planted there is never followed), flushed to disk and renamed over it; a file another
// user owns in a sticky folder is not replaced (the rename fails). A link at `path` is written
// through to its target (see link_target) unless `at_link` says to replace it.
// `mode`: the new file's permission bits exactly; without it, those of the regular file it
// replaces, or 0666 less the umask for a new file. The folder must exist. The error is the
// system's reason for the step that failed; the temporary file is gone then.
std::expected<void, std::error_code> write_atomic(const std::filesystem::path& path, std::string_view bytes,
                                                  std::optional<mode_t> mode = std::nullopt,
                                                  AtLink at_link = AtLink::write_through);

// write_atomic() for a file of the user's own (lists, preferences, caches): a link at `path` is
// written through, and the folders on the way to where the file lands are made first.
std::expected<void, std::error_code> save_file(const std::filesystem::path& path, std::string_view bytes);

// What a listed entry was, found again by these before it is removed.
struct EntryId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t type = 0;  // the file type bits of its mode: an inode number can come back as another kind
};
// Whether `st` is the entry `id` names.
bool is_entry(const struct stat& st, const EntryId& id);
// The entry `st` describes, to be found again by is_entry.
EntryId entry_id(const struct stat& st);

// Why an entry recorded when it was found is left alone: the place at its path is something else now.
inline constexpr std::string_view CHANGED_SINCE_FOUND = "changed since it was found";

// The folder at an absolute path, opened from the root one component at a time without following
// a link, for use as the folder of the *at calls; empty, with errno set, when it cannot be (ELOOP
// or ENOTDIR: a component on the way is a link or no folder).
Fd open_folder_no_follow(const std::filesystem::path& folder);

// The names in the folder open at `dir` ("." and ".." left out), in listing order.
std::vector<std::string> folder_names(int dir);

// What a removal took away before it ended: files (anything but a folder) and the space it freed.
// A file with several names frees its space only when its last name goes: a name removed while
// another stays (seen with more than one link as it went) counts in `linked`, not in `bytes`.
struct Removed {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    std::uint64_t linked = 0;  // space of files whose other names stay: nothing of it is freed
    bool operator==(const Removed&) const = default;
};

// Whether a file system is mounted at a place. Unknown where neither the system nor its mount
// table can tell: every caller takes that as a mount, so nothing is entered on a guess.
enum class Mount { No, Yes, Unknown };

// Whether a file system is mounted at `path` itself, a bind mount of a folder of the same file
// system included; a link there is not followed. Told by the mount, not by device numbers: on
// Linux statx's mount-root attribute, or the mount table where the system does not give it; on
// macOS the mount that statfs names.
Mount is_mount_point(const std::filesystem::path& path);

// A mount point as the mount table writes it, read as its path: a space, a tab, a line feed and a
// backslash are written "\040" and so on.
std::string mount_table_path(std::string_view field);

// Why an entry is never moved, removed or entered: it is a mount point, or whether it is one could
// not be told (unknown counts as a mount). None for Mount::No.
inline constexpr std::string_view IS_A_MOUNT = "it is a mount point";
inline constexpr std::string_view MOUNT_UNTOLD = "whether it is a mount point could not be told";
std::optional<std::string> mount_refusal(Mount mount);
// The same for the entry `name` of the open folder `dir`, for a walk that holds its folders open
// (paths of any length); `path` is the entry's full path, read only where the mount table tells.
Mount is_mount_point_at(int dir, const char* name, const std::filesystem::path& path);

// A file system mounted below a folder: Yes with where (`at`, below the folder as it was given),
// No, or Unknown where the mount table could not be read or the folder's real place told.
struct MountBelow {
    Mount mount = Mount::No;
    std::filesystem::path at;
};
// Whether a file system is mounted anywhere strictly below the folder `folder`, where it really
// lies (the folders on the way resolved), a bind mount of a folder of the same file system
// included: read from the system's table of mounts (/proc/self/mountinfo, getmntinfo on macOS),
// never by walking the folder. A link or anything but a folder holds none; of several, the one
// whose path sorts first.
MountBelow mount_below(const std::filesystem::path& folder);

// One reading of the system's mount table, taken when first needed: each mount point as its
// path; `mounts` none when the table could not be read.
struct MountTable {
    bool read = false;
    std::optional<std::set<std::string>> mounts;
};

// While one is alive, the mount questions of its thread (is_mount_point, is_mount_point_at,
// mount_below) read the mount table once, when the first needs it, and are answered from that
// reading: a listing judges all its rows by one. Nested, the outermost reading serves. Never open
// around a check just before something moves or goes: a mount made since must count there.
class MountTableScope {
public:
    MountTableScope();
    ~MountTableScope();
    MountTableScope(const MountTableScope&) = delete;
    MountTableScope& operator=(const MountTableScope&) = delete;

private:
    MountTable table_;
    MountTable* previous_;
};

// While one is alive, the mount questions of its thread read the table anew, whatever
// MountTableScope is open: the check just before something moves or goes. A removal always reads
// its own.
class FreshMountScope {
public:
    FreshMountScope();
    ~FreshMountScope();
    FreshMountScope(const FreshMountScope&) = delete;
    FreshMountScope& operator=(const FreshMountScope&) = delete;

private:
    MountTable* previous_;
};

// What a removal met and left in place, with every folder above it.
struct Kept {
    enum class Why { Trash, OtherFileSystem, MountPoint, MountUntold };
    std::filesystem::path path;  // below the removal's folder: the entry's name first
    Why why = Why::Trash;
    bool operator==(const Kept&) const = default;
};

// "kept cache/stick/.Trash-0 (a Trash)" ("(a mount point)", "(another file system)", "(perhaps a
// mount point: it could not be told)"), the first of several named and the rest counted.
std::string kept_reason(const std::vector<Kept>& kept);

// Why a removal did not happen or did not finish.
struct RemoveFailure {
    bool changed = false;   // the entry, or a folder on the way to it, is no longer what was listed
    std::error_code error;  // otherwise the system's reason for the first step that failed
    Removed removed;        // what was gone already: a stop or a failure may leave a folder part-way
    std::vector<Kept> kept;  // a Trash or another file system met on the way, kept whatever else went
};

// Removes the entry `name` of `folder` and, when it is a folder, everything in it, never following
// a symbolic link. `folder` (absolute, as the system resolved it) is reached from the root one
// component at a time, and each folder below is opened relative to its parent, all without
// following links: a link met anywhere, one swapped in meanwhile included, is removed as a link or
// refused, never walked through; a link on the way to `folder` counts as a change. With `expect`
// the entry must still be that one, or nothing is removed. A folder put in the place of one it
// looked at, between the look and its opening, stays with all it holds and the folders above it
// (`changed`, with what went already). A folder inside (the entry itself included) whose owner
// lacks write or search on it, so that nothing in it can go, is given u+rwx on the folder opened
// when it is the running user's own and neither locked nor immutable, and its own mode back,
// through the same descriptor, once its entries are done with: one that stays (something in it
// stayed, or the removal failed or was stopped) is as the user left it. No file's mode and no other owner's
// folder is ever changed, and the folder holding the entry is left as it is. An entry
// inside that cannot be removed does not stop the rest; the first failure is reported. A stop ends it between two entries with
// `operation_canceled`.
// A Trash met at any depth stays, the entry itself included: a folder with a volume's Trash name
// (ops::volume_trash_name) or one of the user's Trash folders (ops::trash_folders of $HOME) by
// device and inode. So does a mount point (is_mount_point, as the system tells it now, the mount
// table read anew; one whose identity cannot be told too), the entry itself included, and
// anything on another file system than `folder`'s. Each is in `kept`, and the folders above it
// stay. Gives what went. Nothing it meets ends it with a throw: an entry it cannot read or remove
// is that entry's failure, and the rest goes on.
std::expected<Removed, RemoveFailure> remove_no_follow(const std::filesystem::path& folder, const std::string& name,
                                                    std::optional<EntryId> expect = std::nullopt,
                                                    std::stop_token stop = {});
// The same for the entry `name` of the folder open at `dir`, as it is whatever lies at its path
// now; `folder` is that folder's full path, used in what is kept and where only the mount table
// can tell a mount.
std::expected<Removed, RemoveFailure> remove_no_follow_at(int dir, const std::filesystem::path& folder,
                                                          const std::string& name,
                                                          std::optional<EntryId> expect = std::nullopt,
                                                          std::stop_token stop = {});

namespace testing {
// Makes listings meet every entry with this name as one they cannot read; empty: none.
void fail_entry(std::string name);
// The next atomic write first tries this temporary name (in the target's folder); empty: none.
void next_temp_name(std::string name);
// The next atomic write fails with this error after writing half its bytes; 0: none.
void fail_next_write(int errnum);
// Called with each entry's name once a removal has read what it is and before it removes it or
// goes down into it; a non-zero answer fails that entry with that error. Empty: none.
void on_remove(std::function<int(const std::string&)> hook);
// Makes a removal read every entry with this name as lying on another file system; empty: none.
void other_device(std::string name);
// Makes a removal read every entry with this name as a mount point; empty: none.
void mount_point(std::string name);
// Makes mount points be told by the mount table alone, as where statx gives no mount-root
// attribute.
void mount_table_only(bool on);
// Makes the mount table unreadable, as where /proc is not mounted.
void mount_table_unreadable(bool on);
// How many times this thread has read the mount table.
std::size_t mount_table_reads();
}  // namespace testing

}  // namespace tovel::files
