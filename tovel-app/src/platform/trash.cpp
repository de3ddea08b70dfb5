#include "platform/trash.hpp"

#include <algorithm>
#include <cstdlib>

#include "platform/access.hpp"
#include "tovel/ops/du.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/ops/trashes.hpp"
#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"

namespace tovel::platform {

std::filesystem::path trash_folder(const std::filesystem::path& home) {
    if (system() == System::Mac) return home / ".Trash";
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && std::filesystem::path(data).is_absolute()) return std::filesystem::path(data) / "Trash";
    return home / ".local/share/Trash";
}

ops::TrashEmptied empty_trash(const std::filesystem::path& folder, const std::filesystem::path& home,
                              const std::optional<ops::TrashFound>& expect, std::stop_token stop) {
    // Asked just before anything goes, whichever way the Trash is emptied: a mounted Trash would
    // empty what is mounted there.
    if (auto mounted = ops::mounted_trash(folder)) {
        ops::TrashEmptied out;
        out.reason = std::move(mounted);
        return out;
    }
    if (system() == System::Mac && ops::path_key(folder) == ops::path_key(home / ".Trash")) {
        ops::TrashEmptied out;
        out.counted = false;
        // The Finder empties whatever is at the Trash's place: it must still be the Trash found.
        if (auto unfit = ops::trash_unfit(folder, expect, &out.changed)) {
            out.reason = std::move(unfit);
            return out;
        }
        const auto before = ops::du(folder);
        const auto found = ops::find_trash(folder);
        const auto r = tools::run(tools::osascript, {"-e", "tell application \"Finder\" to empty trash"});
        if (!r.started) {
            out.stopped = r.err == proc::STOPPED;
            out.reason = r.err;
            return out;
        }
        if (r.code != 0) {
            std::string why(text::trim(r.err));
            out.reason = why.empty() ? "the Finder did not empty the Trash (exit status " + std::to_string(r.code) + ")" : why;
            return out;
        }
        if (const auto after = ops::du(folder);
            before && after && before->bytes && after->bytes && !before->partial() && !after->partial()) {
            // What went is what the Trash holds less, as du counts both.
            out.removed.bytes = *before->bytes - std::min(*before->bytes, *after->bytes);
            out.counted = true;
        }
        // What the Trash holds now is what stayed, whatever the Finder answered; the Finder's own
        // view settings of the folder are no trashed item.
        auto now = ops::find_trash(folder);
        if (now) now->entries.erase(".DS_Store");
        if (now && !now->entries.empty()) {
            if (found)
                for (const auto& [name, id] : found->entries) out.entries += name != ".DS_Store" && !now->entries.contains(name);
            out.reason = ops::stayed_in_trash(now->entries.size(), now->entries.begin()->first, "the Finder left it there");
        }
        return out;
    }
    return ops::empty_trash_folder(folder, expect, stop);
}

}  // namespace tovel::platform
