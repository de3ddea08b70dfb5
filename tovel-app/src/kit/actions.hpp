#pragma once
#include <QColor>
#include <QString>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/files.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/ops/replies.hpp"
#include "kit/progress.hpp"
#include "kit/tasks.hpp"

class QClipboard;
class QObject;

namespace tovel::views {
class PageView;
}

namespace tovel::views::kit {

// Hands a Tovel command to Terminal through "<script_name>.command" in the temporary folder and
// puts the command on the clipboard. The sentence for the page: "Opened Terminal running …", or
// as the error, what failed. Waits the launch bound: call it from a worker.
std::expected<std::string, std::string> try_run_in_terminal(const std::string& script_name,
                                                            const std::vector<std::string>& args,
                                                            QClipboard& clipboard);
// The same, either sentence as it stands.
std::string run_in_terminal(const std::string& script_name, const std::vector<std::string>& args,
                            QClipboard& clipboard);
// The same off the UI thread: the clipboard is filled at once, `done` gets the sentence on the UI
// thread once the terminal has started or failed, unless `owner` is gone by then.
void run_in_terminal(QObject& owner, const std::string& script_name, const std::vector<std::string>& args,
                     QClipboard& clipboard, std::function<void(std::expected<std::string, std::string>)> done);

// What a launch answers: nothing, or why the program could not start or failed within its bound.
using Launched = std::expected<void, std::string>;
// Runs `start` (a launch that waits its short bound for the launcher's exit status) on a worker
// owned by `owner` and hands its outcome to `done` on the UI thread, unless `owner` is gone by then.
// A step of a run the user stopped launches nothing: `done` gets RUN_STOPPED at once.
void after_launch(QObject& owner, std::function<Launched()> start, std::function<void(Launched)> done);

// The texts run_in_terminal writes, for the given executable.
std::string terminal_display_command(const std::vector<std::string>& args);
std::string terminal_script(const std::string& executable, const std::vector<std::string>& args);

// Writes an executable (0755) script to `path` so that no one else can swap or pre-plant it.
// The error is the system's reason.
std::expected<void, std::string> write_script_file(const std::string& path, const std::string& text);

// Why a script did not reach Terminal: the step that failed, the script's path and the reason.
struct TerminalFailure {
    enum Step { Write, Open } step;
    std::string file;
    std::string reason;
};
// Writes `script` afresh as "<name>.command" in the temporary folder and opens it in Terminal;
// a script that could not be written is never opened. Waits the launch bound: call it from a worker.
std::expected<void, TerminalFailure> open_script_in_terminal(std::string_view name, const std::string& script);
// The same off the UI thread; `done` gets the outcome on the UI thread unless `owner` is gone.
void open_script_in_terminal(QObject& owner, std::string_view name, const std::string& script,
                             std::function<void(std::expected<void, TerminalFailure>)> done);
// "Could not write FILE: REASON." or "Could not open Terminal (REASON)."
std::string terminal_failure_sentence(const TerminalFailure& failure);

// What a page says where rows are missing because their place could not be read: "Could not
// read ~/Library/LaunchAgents (Permission denied)."; several are counted and the first named.
// Empty for none. The detail names every one, a line each. A path below the home that a reason
// quotes reads from "~" too.
std::string unread_line(const files::Unreads& unread);
std::string unread_detail(const files::Unreads& unread);
// A row's reason line: the last move's reason, else why its size is only a lower bound.
QString reason_or_unread(const QString& reason, const std::optional<std::string>& unread);

// The platform's temporary folder: TMPDIR, else "/tmp".
std::string temp_folder();

// The label a worker shows for a path: its last component, else the whole path.
std::string item_label(const std::string& path);
// HOME, or "/" when it is missing or empty.
std::string home_or_root();

// Show an item in the file manager, open a file, folder or address, or open the Full Disk Access
// settings, off the UI thread; a launcher that fails says so on the page's error line, or hands
// `failed` its sentence ("Could not show NAME (why).").
using LaunchFailed = std::function<void(const std::string& sentence)>;
void reveal_in_finder(QObject& owner, const std::string& path, LaunchFailed failed);
void reveal_in_finder(PageView& page, const std::string& path);
void open_path(PageView& page, const std::string& path);
bool has_full_disk_access();
void open_full_disk_access_settings(PageView& page);

// An age in words: "today", "1 day", "5 days", "3 weeks", "7 months", "2 years".
std::string format_age(std::uint64_t seconds);

// The theme's three status colours: green, amber and red.
struct StatusColors {
    QColor success;
    QColor warning;
    QColor danger;
    // Read from the application's theme now.
    static StatusColors from_theme();
};

struct StatusStyle {
    QString icon;
    QColor color;
};

// Icon and colour of an optimisation report line by its status glyph; no value for a line that
// starts with none. The theme's colours are read at each call unless given.
StatusStyle status_style(std::optional<ops::LineStatus> status);
StatusStyle status_style(std::optional<ops::LineStatus> status, const StatusColors& colors);


}  // namespace tovel::views::kit
