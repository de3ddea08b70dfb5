#pragma once
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/trash_flow.hpp"

class QObject;

// The one hand-off that needs an administrator: entries the system would not move to the Trash
// for lack of permission, handed to Terminal as a script that moves exactly those entries, each
// checked to still be what was found, to the user's Trash with an administrator's password, and
// nothing else. No tool runs there: nothing it could list again goes with them.
namespace tovel::views::kit {

// One entry an administrator moves: the path's bytes and what it was when it was found.
struct AdminMove {
    std::filesystem::path path;
    Identity found;
    bool operator==(const AdminMove&) const = default;
};

// How a Trash folder holds what goes into it: on macOS by name in the folder (~/.Trash/NAME); on
// the desktop in files/ with its record in info/ (files/NAME, info/NAME.trashinfo).
enum class TrashLayout { Mac, Desktop };

// The script that moves `moves` to the Trash at `trash`. Each path is written as its bytes,
// quoted for the shell and passed as an argument to one fixed command, never read as a command;
// run as the administrator, that command moves the entry only while its device and inode are
// the ones found, its kind unchanged and on the Trash's own volume, under a name the Trash does
// not hold yet, and says what it did. The Trash and its folders are made first, by the user who
// runs the script, never by the administrator; into a Trash that is not a folder of that user's
// own (a link, another's), nothing is moved. The Terminal shows each path with its control
// characters made visible. The error says why no script is made: a path that is not a full path,
// or an entry that is neither a folder nor a link.
std::expected<std::string, std::string> admin_trash_script(const std::vector<AdminMove>& moves,
                                                          const std::filesystem::path& trash, TrashLayout layout);

// The platform's Trash and layout for the user running the app.
std::filesystem::path admin_trash_folder();
TrashLayout admin_trash_layout();

// Writes the script as "tidyvane-uninstall.command" in the temporary folder and opens it in
// Terminal, off the UI thread; `done` gets, on the UI thread, nothing or the sentence saying what
// failed. A step of a run the user stopped opens nothing.
void hand_to_admin(QObject& owner, const std::vector<AdminMove>& moves,
                   std::function<void(std::expected<void, std::string>)> done);

}  // namespace tovel::views::kit
