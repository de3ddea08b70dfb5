#include "tovel/ops/installers.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "tovel/files.hpp"
#include "tovel/time.hpp"
#include "tovel/process.hpp"
#include "tovel/parse.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"
#include "tovel/utf8.hpp"

namespace tovel::ops {
namespace fs = std::filesystem;

namespace {

// A ZIP counts when it holds an application, package or disk image at its top or one folder down.
// A ZIP zipinfo could not list is noted in `unread`: whether it holds one is not known.
bool zip_holds_installer(const fs::path& file, files::Unreads* unread) {
    const auto run = proc::run_text(tools::path(tools::zipinfo), {"-1", file.string()}, {.max_bytes = proc::LISTING_BYTES});
    if (!run) return false;
    if (run->code != 0) {
        if (unread) unread->push_back({file, tools::failure(tools::zipinfo, run->code, run->err)});
        return false;
    }
    for (auto [line, ended] : parse::reply_lines(run->out)) {
        // A name the listing stopped inside may be the start of any other.
        if (!ended) continue;
        while (!line.empty() && line.back() == '/') line.remove_suffix(1);
        const std::string name = text::ascii_lower(line);
        if (std::count(name.begin(), name.end(), '/') >= 2 || name.size() <= 3) continue;
        for (std::string_view suffix : {".app", ".pkg", ".mpkg", ".dmg"})
            if (name.ends_with(suffix)) return true;
    }
    return false;
}

bool is_installer(const fs::path& path, std::string_view name, files::Unreads* unread) {
    const auto ext = files::extension(name);
    if (!ext || !utf8::is_valid(*ext)) return false;
    const std::string lower = text::ascii_lower(*ext);
    for (std::string_view kind : {"dmg", "pkg", "mpkg", "iso", "xip"})
        if (lower == kind) return true;
    return lower == "zip" && zip_holds_installer(path, unread);
}

bool is_bundle(std::string_view name) {
    const auto ext = files::extension(name);
    if (!ext) return false;
    for (std::string_view kind : {"app", "bundle", "framework", "photoslibrary"})
        if (*ext == kind) return true;
    return false;
}

// Whether a folder may be searched: never a mount point, nor one whose mount identity cannot be
// told; such a folder is noted with why, and nothing in it is looked at.
bool searchable(files::Mount mount, const fs::path& folder, files::Unreads* unread) {
    const auto why = files::mount_refusal(mount);
    if (!why) return true;
    if (unread) unread->push_back({folder, *why + ", so it was not searched"});
    return false;
}

std::optional<std::uint64_t> age_of(const struct stat& st, std::chrono::system_clock::time_point started) {
    return time::age_secs(files::modified(st), started);
}

}  // namespace

std::vector<std::pair<fs::path, std::string>> installer_roots(const fs::path& home) {
    return {
        {home / "Downloads", "Downloads"},
        {home / "Desktop", "Desktop"},
        {home / "Documents", "Documents"},
        {home / "Library/Downloads", "Library"},
        {"/Users/Shared/Downloads", "Shared"},
        {home / "Library/Mobile Documents/com~apple~CloudDocs/Downloads", "iCloud"},
        {home / "Library/Containers/com.apple.mail/Data/Library/Mail Downloads", "Mail"},
        {home / "Library/Application Support/Telegram Desktop", "Telegram"},
    };
}

std::vector<InstallerFile> scan_installers(const fs::path& home, unsigned limit, files::Unreads* unread) {
    std::vector<InstallerFile> found;
    WalkContext context{found, std::chrono::system_clock::now(), {}, unread};
    // Every folder met told by one reading of the mount table, where the system does not tell.
    const files::MountTableScope mounts;
    for (auto& [folder, label] : installer_roots(home)) {
        context.label = label;
        if (searchable(files::is_mount_point(folder), folder, unread)) walk(folder, 0, limit, context);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const InstallerFile& a, const InstallerFile& b) { return a.size > b.size; });
    return found;
}

void walk(const fs::path& folder, unsigned depth, unsigned limit, WalkContext& context) {
    const files::Dir dir = files::open_folder(folder.c_str());
    if (!dir) {
        files::note_unread(context.unread, folder, errno);
        return;
    }
    const int dfd = ::dirfd(dir.get());
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) files::note_unread(context.unread, folder, errno);
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (::fstatat(dfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth + 1 < limit && !is_bundle(name) &&
                searchable(files::is_mount_point_at(dfd, entry->d_name, folder / name), folder / name, context.unread))
                walk(folder / name, depth + 1, limit, context);
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        const fs::path path = folder / name;
        if (!is_installer(path, name, context.unread)) continue;
        const bool listed = std::any_of(context.found.begin(), context.found.end(),
                                        [&](const InstallerFile& f) { return f.path == path; });
        if (listed) continue;
        context.found.push_back(
            InstallerFile{path, static_cast<std::uint64_t>(st.st_size), age_of(st, context.started), context.label});
    }
}

}  // namespace tovel::ops
