#include "kit/admin_trash.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <set>

#include "kit/actions.hpp"
#include "kit/bounds.hpp"
#include "kit/job.hpp"
#include "platform/access.hpp"
#include "platform/trash.hpp"
#include "tovel/files.hpp"
#include "tovel/shell_quote.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"

namespace fs = std::filesystem;

namespace tovel::views::kit {
namespace {

// Run by the administrator for one entry, its data given only as arguments: the path, its device
// and inode as found ("D:I"), its kind ("d" a folder, "l" a link), the folder it goes into and the
// name it gets there. Nothing in it is built from a path.
std::string move_command(TrashLayout layout) {
    // The stat forms of macOS and of GNU: the entry itself (a link not followed), the Trash followed.
    const std::string stat = shell_quote(tools::path(tools::stat));
    const std::string id = layout == TrashLayout::Mac ? stat + " -f %d:%i --" : stat + " -c %d:%i --";
    const std::string dev = layout == TrashLayout::Mac ? stat + " -L -f %d --" : stat + " -L -c %d --";
    return "b=$1 want=$2 kind=$3 into=$4 dest=$5\n"
           "case $kind in d) [ -d \"$b\" ] && [ ! -L \"$b\" ] ;; l) [ -L \"$b\" ] ;; *) false ;; esac &&\n"
           "got=$(" + id + " \"$b\" 2>/dev/null) && [ \"$got\" = \"$want\" ] || {\n"
           "  echo '  It is not what Tidyvane found any more, so it was not moved.'; exit 1; }\n"
           "here=$(" + dev + " \"$into\" 2>/dev/null) && [ \"${got%%:*}\" = \"$here\" ] || {\n"
           "  echo '  It lies on another volume than your Trash, so it was not moved.'; exit 1; }\n"
           "if [ -e \"$dest\" ] || [ -L \"$dest\" ]; then\n"
           "  echo '  Something of that name is in the Trash already, so it was not moved.'; exit 1; fi\n" +
           shell_quote(tools::path(tools::mv)) + " -n -- \"$b\" \"$dest\" 2>/dev/null\n"
           "if [ -e \"$b\" ] || [ -L \"$b\" ]; then echo '  It could not be moved, so it stays where it is.'; exit 1; fi\n"
           "echo '  Moved to the Trash.'\n";
}

bool taken(const fs::path& path) {
    struct stat st {};
    return files::lstat_long(path.c_str(), &st) == 0 || errno != ENOENT;
}

// A name the Trash does not hold yet: the entry's own, else with " 2", " 3"… before its extension.
std::expected<std::string, std::string> free_name(const fs::path& entry, const fs::path& trash, TrashLayout layout,
                                                  std::set<std::string>& used) {
    const std::string name = entry.filename().native();
    const std::string stem = entry.stem().native(), ext = entry.extension().native();
    for (int n = 1; n <= 1000; ++n) {
        const std::string candidate = n == 1 ? name : stem + " " + std::to_string(n) + ext;
        const bool free = layout == TrashLayout::Mac
                              ? !taken(trash / candidate)
                              : !taken(trash / "files" / candidate) && !taken(trash / "info" / (candidate + ".trashinfo"));
        if (free && used.insert(candidate).second) return candidate;
    }
    return std::unexpected("no free name for " + text::visible(name) + " in the Trash");
}

// A path as a trash record writes it: every byte but letters, digits, "/" and "-_.~" escaped.
std::string url_path(const std::string& path) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '/' || b == '-' ||
            b == '_' || b == '.' || b == '~') {
            out += c;
        } else {
            out += '%';
            out += HEX[b >> 4];
            out += HEX[b & 15];
        }
    }
    return out;
}

}  // namespace

std::expected<std::string, std::string> admin_trash_script(const std::vector<AdminMove>& moves, const fs::path& trash,
                                                          TrashLayout layout) {
    if (!trash.is_absolute()) return std::unexpected(std::string("the Trash folder is not known"));
    std::string shown, steps;
    std::set<std::string> used;
    const fs::path into = layout == TrashLayout::Mac ? trash : trash / "files";
    for (const auto& m : moves) {
        const fs::path& p = m.path;
        if (!p.is_absolute() || !p.has_filename() || p.filename() == "." || p.filename() == "..")
            return std::unexpected("not a full path: " + text::visible(p.native()));
        const char* kind = S_ISDIR(m.found.type) ? "d" : S_ISLNK(m.found.type) ? "l" : nullptr;
        if (!kind) return std::unexpected("neither a folder nor a link: " + text::visible(p.native()));
        auto name = free_name(p, trash, layout, used);
        if (!name) return std::unexpected(name.error());
        const std::string shown_path = shell_quote(text::visible(p.native()));
        shown += "printf '  %s\\n' " + shown_path + "\n";
        const std::string run = shell_quote(tools::path(tools::sudo)) + " -- " + shell_quote(tools::path(tools::sh)) +
                                " -c \"$move\" tidyvane " + shell_quote(p.native()) + " " +
                                shell_quote(std::to_string(m.found.device) + ":" + std::to_string(m.found.inode)) + " " +
                                kind + " " + shell_quote(into.native()) + " " + shell_quote((into / *name).native());
        steps += "echo\nprintf '%s\\n' " + shown_path + "\n";
        if (layout == TrashLayout::Mac) {
            steps += run + " || status=1\n";
            continue;
        }
        // The desktop's record first, made only where none is: it names the place the entry left.
        steps += "info=" + shell_quote((trash / "info" / (*name + ".trashinfo")).native()) + "\n" +
                 "if (set -C; printf '[Trash Info]\\nPath=%s\\nDeletionDate=%s\\n' " + shell_quote(url_path(p.native())) +
                 " \"$(" + shell_quote(tools::path(tools::date)) + " +%Y-%m-%dT%H:%M:%S)\" > \"$info\") 2>/dev/null; then\n  " +
                 run + " || { " + shell_quote(tools::path(tools::rm)) + " -f -- \"$info\"; status=1; }\n" +
                 "else\n  echo '  Something of that name is in the Trash already, so it was not moved.'; status=1\nfi\n";
    }
    std::string script =
        "#!/bin/sh\n"
        "# Written by Tidyvane. It moves the entries below to your Trash with an administrator's password,\n"
        "# each only while it is still what Tidyvane found, and nothing else.\n"
        "clear\n"
        "echo 'Tidyvane needs an administrator'\"'\"'s password to move these to your Trash:'\n" +
        shown +
        "echo 'Nothing else is moved or removed. Enter your password when asked.'\n"
        "status=0\n"
        "move=" + shell_quote(move_command(layout)) + "\n";
    // The Trash and its folders are made here, as the user, before anything runs as the
    // administrator: one the administrator made would be the administrator's, and the user's own
    // moves to the Trash would fail afterwards. Into a Trash that is not a folder of the user's own
    // (a link, another's), nothing is moved.
    std::string folders = shell_quote(trash.native());
    if (layout == TrashLayout::Desktop)
        folders += " " + shell_quote((trash / "files").native()) + " " + shell_quote((trash / "info").native());
    // Each is made and judged before the next, so nothing is made through a Trash that is a link.
    script += "for d in " + folders + "; do\n"
              "  [ -e \"$d\" ] || [ -L \"$d\" ] || " + shell_quote(tools::path(tools::mkdir)) + " -p -m 700 -- \"$d\" 2>/dev/null\n"
              "  if [ ! -d \"$d\" ] || [ -L \"$d\" ] || [ ! -O \"$d\" ]; then status=1; break; fi\n"
              "done\n"
              "if [ \"$status\" = 0 ]; then\n" +
              steps +
              "else\n"
              "  echo\n"
              "  echo 'Your Trash is not a folder of your own, so nothing was moved.'\n"
              "fi\n"
              "echo\n"
              "echo \"[Tidyvane] finished with status $status \u2014 you can close this window.\"\n"
              "exit \"$status\"\n";
    return script;
}

fs::path admin_trash_folder() { return platform::trash_folder(home_or_root()); }

TrashLayout admin_trash_layout() {
    return platform::system() == platform::System::Mac ? TrashLayout::Mac : TrashLayout::Desktop;
}

void hand_to_admin(QObject& owner, const std::vector<AdminMove>& moves,
                   std::function<void(std::expected<void, std::string>)> done) {
    if (run_stopped())
        return done(std::unexpected(terminal_failure_sentence({TerminalFailure::Open, {}, std::string(RUN_STOPPED)})));
    auto script = admin_trash_script(moves, admin_trash_folder(), admin_trash_layout());
    if (!script) return done(std::unexpected("Could not write the script that moves it: " + script.error() + "."));
    open_script_in_terminal(owner, "tidyvane-uninstall", *script,
                            [done = std::move(done)](std::expected<void, TerminalFailure> opened) {
                                if (opened)
                                    done({});
                                else
                                    done(std::unexpected(terminal_failure_sentence(opened.error())));
                            });
}

}  // namespace tovel::views::kit
