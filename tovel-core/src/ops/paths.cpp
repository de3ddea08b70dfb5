#include "tovel/ops/paths.hpp"

#include <dirent.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "tovel/text.hpp"
#include "tovel/cli.hpp"
#include "tovel/files.hpp"
#include "tovel/process.hpp"
#include "tovel/shell_quote.hpp"
#include "tovel/tools.hpp"
#include "tovel/names.hpp"
#include "tovel/ops/listed.hpp"
#include "tovel/unicode_case.hpp"
#include "tovel/utf8.hpp"

namespace fs = std::filesystem;

namespace tovel::ops {
namespace {

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
}


// The components that make two spellings of one path equal: repeated and trailing separators
// and "." references are not components.
std::vector<std::string> components(const fs::path& p) {
    std::vector<std::string> out;
    for (const auto& part : p) {
        const std::string& s = part.native();
        if (s.empty() || (s == "." && !out.empty())) continue;
        // The library hands a path made only of separators over as one element.
        out.push_back(s.find_first_not_of('/') == std::string::npos ? "/" : s);
    }
    return out;
}

bool exists_following(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

std::string finder_delete_script(const fs::path& path) {
    return "tell application \"Finder\" to delete POSIX file " + applescript_string(cli::display_path(path));
}

std::string signal_text(int sig) {
    static const std::pair<int, const char*> names[] = {
        {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
        {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
        {SIGKILL, "SIGKILL"}, {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
        {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"},
    };
    std::string text = "signal: " + std::to_string(sig);
    for (const auto& [n, name] : names)
        if (n == sig) text += std::string(" (") + name + ")";
    return text;
}

// The system's top folders, and the folder of everyone's homes: /Users, and /home where Linux
// keeps them.
constexpr const char* REFUSED[] = {"/",    "/System", "/Library", "/Applications", "/Users",  "/home",
                                   "/usr", "/bin",    "/sbin",    "/etc",          "/private",
                                   "/var", "/opt",    "/Volumes"};

using Key = std::vector<std::string>;

// Every spelling under which a path names one folder on a Mac volume: names compared as the
// volume compares them (case and Unicode form aside, broken bytes as bytes), the data volume
// under /System/Volumes/Data, and /var, /etc and /tmp under /private.
void add_keys(std::vector<Key>& keys, const fs::path& p) { keys.push_back(volume_key(p)); }

std::vector<Key> spellings(const fs::path& p) {
    std::vector<Key> keys;
    add_keys(keys, p);
    if (auto real = real_path(p)) add_keys(keys, *real);
    if (auto real = real_parents(p)) add_keys(keys, *real);
    return keys;
}

// Whether the moved entry (`mine`, or its spellings) is `folder` or a link standing for it. Where
// both are there, the file system says (device and inode); otherwise their spellings are compared.
bool names_folder(const std::optional<FileId>& mine, const std::vector<Key>& my_keys, const fs::path& folder) {
    if (mine) {
        const auto reached = file_id(folder), own = file_id(folder, false);
        if (reached || own) return mine == reached || mine == own;
    }
    const auto theirs = spellings(folder);
    return std::ranges::any_of(my_keys, [&](const Key& k) { return std::ranges::find(theirs, k) != theirs.end(); });
}

// The path, judged as the entry the move acts on, against every refused folder and the home folder.
bool is_refused(const fs::path& path, const fs::path& home) {
    // A path with ".." is refused by the next test; here it is judged by its spelling alone.
    const auto parts = components(path);
    const bool dotdot = std::ranges::find(parts, "..") != parts.end();
    const auto mine = dotdot ? std::nullopt : file_id(path, false);
    std::vector<Key> my_keys;
    add_keys(my_keys, path);
    if (auto real = real_parents(path)) add_keys(my_keys, *real);
    for (const char* folder : REFUSED)
        if (names_folder(mine, my_keys, folder)) return true;
    return !home.empty() && names_folder(mine, my_keys, home);
}

}  // namespace

std::string path_key(const fs::path& path) {
    std::string key;
    for (const auto& part : components(path)) {
        if (!key.empty() && key != "/") key += '/';
        key += part;
    }
    return key;
}

std::vector<std::string> volume_key(const fs::path& path) { return volume_key_of(names::fold_parts(path)); }

std::vector<std::string> volume_key_of(std::vector<std::string> key) {
    const std::vector<std::string> data = {"/", "system", "volumes", "data"};
    if (parts_start_with(key, data)) key.erase(key.begin() + 1, key.begin() + static_cast<std::ptrdiff_t>(data.size()));
    if (key.size() >= 3 && key[1] == "private" && (key[2] == "var" || key[2] == "etc" || key[2] == "tmp"))
        key.erase(key.begin() + 1);
    return key;
}

std::vector<fs::path> path_and_above(const fs::path& path) {
    std::vector<fs::path> out;
    for (fs::path p(path_key(path)); !p.empty(); p = p.parent_path()) {
        out.push_back(p);
        if (p == p.parent_path()) break;
    }
    return out;
}

bool parts_start_with(const std::vector<std::string>& parts, const std::vector<std::string>& prefix) {
    return prefix.size() <= parts.size() && std::equal(prefix.begin(), prefix.end(), parts.begin());
}

std::size_t common_parts(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

std::size_t names_from(const std::vector<std::string>& key, const std::vector<std::vector<std::string>>& homes) {
    std::size_t from = 1;
    for (const auto& home : homes) {
        if (parts_start_with(key, home)) return home.size();
        from = std::max(from, common_parts(key, home));
    }
    return from;
}

std::vector<std::vector<std::string>> homes_of(const fs::path& home) {
    std::vector<std::vector<std::string>> homes;
    if (home.empty()) return homes;
    homes.push_back(volume_key(home));
    if (const auto real = real_path(home)) homes.push_back(volume_key(*real));
    return homes;
}

std::optional<fs::path> real_path(const fs::path& p) {
    char buf[PATH_MAX];
    if (::realpath(p.c_str(), buf) == nullptr) return std::nullopt;
    return fs::path(buf);
}

std::optional<fs::path> resolved_as_far(const fs::path& p) {
    if (auto real = real_path(p)) return real;
    fs::path rest;
    for (fs::path at = p; at.has_relative_path();) {
        rest = rest.empty() ? at.filename() : at.filename() / rest;
        at = at.parent_path();
        if (auto real = real_path(at.empty() ? fs::path(".") : at)) return (*real / rest).lexically_normal();
    }
    return std::nullopt;
}

fs::path real_location(const fs::path& p) { return resolved_as_far(p).value_or(p); }

std::optional<fs::path> real_parents(const fs::path& p) {
    auto parts = components(p);
    if (parts.size() < 2) return std::nullopt;
    fs::path parent;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) parent /= parts[i];
    auto real = real_path(parent);
    if (!real) return std::nullopt;
    return *real / parts.back();
}

std::string tilde_path(const fs::path& path, const fs::path& home) {
    auto p = path.begin();
    for (auto h = home.begin(); h != home.end(); ++h, ++p) {
        if (h->empty() && std::next(h) == home.end()) break;  // home given with a trailing separator
        if (p == path.end() || *p != *h) return cli::display_path(path);
    }
    fs::path rest;
    for (; p != path.end(); ++p) rest /= *p;
    if (rest.empty()) return "~";
    return "~/" + cli::display_path(rest);
}

std::optional<FileId> file_id(const fs::path& path, bool follow_link) {
    struct stat st {};
    if ((follow_link ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return std::nullopt;
    return FileId{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

void Places::insert(const fs::path& path) {
    std::string spelled = names::fold_path(path);
    if (const auto at = file_id(path))
        reached_.insert(*at);
    else
        unreached_.insert(spelled);
    spellings_.insert(std::move(spelled));
}

bool Places::contains(const fs::path& path) const {
    // Two entries that are both there are told apart by the file system, however alike they are
    // spelled: on a volume that tells case, "Foo" and "foo" are two.
    if (const auto at = file_id(path)) return reached_.contains(*at) || unreached_.contains(names::fold_path(path));
    return spellings_.contains(names::fold_path(path));
}

fs::path expand_home(std::string_view text, const fs::path& home) {
    std::string s(text::trim(text));
    // The home folder's own bytes: the path must reach the folder, not a look-alike.
    const std::string& home_text = home.native();
    replace_all(s, "${HOME}", home_text);
    replace_all(s, "$HOME", home_text);
    return join_home(s, home);
}

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// A name with each run of replacement characters as one: a producer may put one for every byte
// it could not print, or one for a run of them.
std::string replaced_key(std::string_view name) {
    const std::string text = utf8::decode_lossy(name);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, REPLACEMENT.size(), REPLACEMENT) == 0) {
            out += REPLACEMENT;
            while (text.compare(i, REPLACEMENT.size(), REPLACEMENT) == 0) i += REPLACEMENT.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> unsure_bytes(const fs::path& path) {
    if (path.native().find(REPLACEMENT) == std::string::npos) return std::nullopt;
    fs::path folder;
    for (const auto& part : path) {
        const std::string& name = part.native();
        if (name.find(REPLACEMENT) != std::string::npos) {
            DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
            if (!dir) {
                // A folder that is not there holds nothing the name could mean.
                if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
                return std::string(UNSURE_BYTES);
            }
            const std::string key = replaced_key(name);
            bool other = false;
            while (const dirent* entry = ::readdir(dir)) {
                const std::string_view seen(entry->d_name);
                if (seen != name && replaced_key(seen) == key) {
                    other = true;
                    break;
                }
            }
            ::closedir(dir);
            if (other) return std::string(UNSURE_BYTES);
        }
        folder /= part;
    }
    return std::nullopt;
}

std::optional<std::string> refused_listing(const fs::path& path) {
    if (holds_control(path.native())) return std::string(HOLDS_CONTROL);
    for (const auto& part : components(path))
        if (part == "..") return std::string("path contains `..`");
    return unsure_bytes(path);
}

std::expected<void, std::string> guard_path(const fs::path& path, const fs::path& home) {
    if (!path.is_absolute()) return std::unexpected("path is not absolute");
    if (is_refused(path, home)) return std::unexpected("refusing to remove a top-level system or home directory");
    for (const auto& part : components(path))
        if (part == "..") return std::unexpected("path contains `..`");
    struct stat st {};
    if (files::lstat_long(path.c_str(), &st) != 0) return std::unexpected("no longer exists");
    return {};
}

bool refused_for_permission(std::string_view reason) {
    // The system's words for it (EACCES, EPERM), the Finder's, and its error numbers for it.
    static constexpr std::string_view SAYS[] = {"permission denied", "operation not permitted", "don't have permission",
                                                "don\u2019t have permission", "privilege", "access denied",
                                                "(-5000)", "(-10004)"};
    const std::string lower = unicode::lower(reason);
    return std::ranges::any_of(SAYS, [&](std::string_view says) { return lower.find(says) != std::string::npos; });
}

std::optional<std::string> mount_goes_with(const fs::path& path, const fs::path& home) {
    if (auto is = files::mount_refusal(files::is_mount_point(path))) return is;
    const files::MountBelow below = files::mount_below(path);
    switch (below.mount) {
        case files::Mount::No: return std::nullopt;
        case files::Mount::Yes:
            return "it holds a mounted volume at " + tilde_path(below.at, home) + ", which would go with it";
        case files::Mount::Unknown: return std::string(MOUNT_BELOW_UNTOLD);
    }
    return std::string(MOUNT_BELOW_UNTOLD);
}

namespace {

// Whether nothing is at the path any more. One that cannot be read now (a folder above it closed,
// a name too long for the system) is not gone.
bool gone(const fs::path& path) {
    struct stat st {};
    return files::lstat_long(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// One path to the Trash: the failure's reason, or none when it went.
std::optional<std::string> move_one(const fs::path& path, const fs::path& home) {
    if (auto ok = guard_path(path, home); !ok) return ok.error();
    // The command would take what is mounted there along, and emptying the Trash would delete it.
    // Asked of the mounts as they are now, whatever a listing read.
    const files::FreshMountScope fresh;
    if (auto mounted = mount_goes_with(path, home)) return mounted;
    std::string exe = tools::path(tools::trash);
    std::vector<std::string> args{path.native()};
    if (!exists_following(exe)) {
        // The Finder's script holds the path as text: bytes that are not UTF-8 would become
        // U+FFFD there and could name another file.
        if (!utf8::is_valid(path.native())) return std::string(FINDER_NEEDS_UTF8);
        exe = tools::path(tools::osascript);
        args = {"-e", finder_delete_script(path)};
    }
    proc::Options options;
    options.input = proc::Input::Null;
    auto run = proc::run(exe, args, options);
    // What is on disk afterwards decides, not the command's word: a path that is gone went,
    // even when the command failed after moving it or was stopped once it had.
    if (gone(path)) return std::nullopt;
    if (!run) return run.error();
    std::string reason(text::trim(utf8::decode_lossy(run->err)));
    if (reason.empty() && run->code == 0 && !run->signal) return std::string(STILL_THERE);
    if (reason.empty())
        return "trash exited with " + (run->signal ? signal_text(run->signal) : "exit status: " + std::to_string(run->code));
    return reason;
}

}  // namespace

TrashOutcome move_to_trash(const std::vector<fs::path>& paths, const fs::path& home) {
    TrashOutcome outcome;
    const std::stop_token stop = proc::current_stop();
    for (const auto& path : paths) {
        // After a stop nothing more is moved.
        if (stop.stop_requested()) {
            outcome.failed.emplace_back(path, std::string(proc::STOPPED));
            continue;
        }
        // Whatever one path meets is its own failure; the rest are still tried.
        std::optional<std::string> failed;
        try {
            failed = move_one(path, home);
        } catch (const std::exception& e) {
            failed = e.what();
        }
        if (failed)
            outcome.failed.emplace_back(path, std::move(*failed));
        else
            outcome.trashed.push_back(path);
    }
    return outcome;
}

}  // namespace tovel::ops
