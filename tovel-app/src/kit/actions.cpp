#include "kit/actions.hpp"

#include <QClipboard>
#include <cstdlib>
#include <filesystem>

#include "platform/access.hpp"
#include "platform/desktop.hpp"
#include "kit/theme.hpp"
#include "tovel/cli.hpp"
#include "tovel/files.hpp"
#include "tovel/process.hpp"
#include "tovel/shell_quote.hpp"
#include "tovel/text.hpp"
#include "tovel/utf8.hpp"
#include "kit/job.hpp"
#include "kit/page_view.hpp"

namespace fs = std::filesystem;

namespace tovel::views::kit {
namespace {

std::string join_quoted(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& q : shell_quote_all(words)) {
        if (!out.empty()) out += ' ';
        out += q;
    }
    return out;
}

}  // namespace

// 0755 whatever the umask. The script lives in a shared temporary folder, so a link found at its
// name is replaced, never written through; the atomic write never follows a link planted at its
// temporary name, and its rename cannot replace another user's file in a sticky folder, so that
// fails instead of running what someone else put there.
std::expected<void, std::string> write_script_file(const std::string& path, const std::string& text) {
    if (auto written = files::write_atomic(path, text, 0755, files::AtLink::replace); !written) return std::unexpected(written.error().message());
    return {};
}

std::expected<void, TerminalFailure> open_script_in_terminal(std::string_view name, const std::string& script) {
    const std::string file = (fs::path(temp_folder()) / (std::string(name) + ".command")).string();
    // A script that could not be written whole is never opened.
    if (auto written = write_script_file(file, script); !written)
        return std::unexpected(TerminalFailure{TerminalFailure::Write, file, written.error()});
    if (auto opened = platform::open_in_terminal(file); !opened)
        return std::unexpected(TerminalFailure{TerminalFailure::Open, file, opened.error()});
    return {};
}

namespace {

// A byte that may stand inside a path's name: a quoted path starts and ends where none is.
bool in_name(char c) {
    return c == '/' || c == '.' || c == '-' || c == '_' || c == '~' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
}

// A tool's words with each whole path below the home read from "~", as every path shown is:
// zipinfo's first line is the archive's full path, du's and df's name the place.
std::string tilde_quoted(std::string_view said, std::string_view home) {
    while (home.ends_with('/')) home.remove_suffix(1);
    if (home.empty()) return std::string(said);
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = said.find(home); at != std::string_view::npos; at = said.find(home, at + 1)) {
        const std::size_t end = at + home.size();
        const bool starts = at == 0 || !in_name(said[at - 1]);
        const bool whole = end == said.size() || said[end] == '/' || !in_name(said[end]);
        if (at < from || !starts || !whole) continue;
        out.append(said.substr(from, at - from)).append("~");
        from = end;
    }
    return out.append(said.substr(from));
}

// A place by its path from the home folder; a tool that failed is named as it was run. The reason
// may quote the place (du's and df's error lines do), so it is shown as any name is.
std::string unread_text(const files::Unread& u) {
    const std::string home = home_or_root();
    return text::visible(u.path.is_absolute() ? ops::tilde_path(u.path, home) : u.path.native()) + " (" +
           text::visible(tilde_quoted(u.reason, home)) + ")";
}

}  // namespace

std::string unread_line(const files::Unreads& unread) {
    if (unread.empty()) return {};
    if (unread.size() == 1) return "Could not read " + unread_text(unread.front()) + ".";
    return "Could not read " + std::to_string(unread.size()) + " places, among them " + unread_text(unread.front()) + ".";
}

std::string unread_detail(const files::Unreads& unread) {
    std::string out;
    for (const auto& u : unread) out += (out.empty() ? "" : "\n") + unread_text(u);
    return out;
}

QString reason_or_unread(const QString& reason, const std::optional<std::string>& unread) {
    if (!reason.isEmpty() || !unread) return reason;
    return QString::fromStdString("Not all of it could be read: " + text::visible(*unread));
}

std::string temp_folder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? std::string(tmp) : std::string("/tmp");
}

std::string terminal_display_command(const std::vector<std::string>& args) { return "tov " + join_quoted(args); }

std::string terminal_script(const std::string& executable, const std::vector<std::string>& args) {
    return "#!/bin/sh\n# Written by Tidyvane.\nclear\n" + shell_quote(executable) + " " + join_quoted(args) +
           "\nstatus=$?\necho\necho \"[Tidyvane] finished with status $status \u2014 you can close this "
           "window.\"\nexit \"$status\"\n";
}

std::string terminal_failure_sentence(const TerminalFailure& failure) {
    if (failure.step == TerminalFailure::Write) return "Could not write " + failure.file + ": " + failure.reason + ".";
    return "Could not open Terminal (" + failure.reason + ").";
}

namespace {

// The command a Terminal hand-off runs: its script and how the page shows it.
struct TerminalRun {
    std::string script;
    std::string display;
};

std::expected<TerminalRun, std::string> terminal_run(const std::vector<std::string>& args) {
    auto cli = cli::TovelCli::discover();
    if (!cli) return std::unexpected("Cannot locate the Tovel CLI: " + views::kit::report_tovel_error(cli.error()));
    const std::string exe = cli->executable().native();
    if (!utf8::is_valid(exe)) return std::unexpected(std::string("Cannot locate the Tovel CLI: the CLI path is not valid UTF-8"));
    return TerminalRun{terminal_script(exe, args), terminal_display_command(args)};
}

std::expected<std::string, std::string> terminal_sentence(const std::string& display,
                                                          const std::expected<void, TerminalFailure>& opened) {
    if (!opened) return std::unexpected(terminal_failure_sentence(opened.error()) + " `" + display + "` is on your clipboard.");
    return "Opened Terminal running `" + display + "` (also on your clipboard).";
}

}  // namespace

std::expected<std::string, std::string> try_run_in_terminal(const std::string& script_name,
                                                            const std::vector<std::string>& args,
                                                            QClipboard& clipboard) {
    auto run = terminal_run(args);
    if (!run) return std::unexpected(run.error());
    const auto opened = open_script_in_terminal(script_name, run->script);
    clipboard.setText(QString::fromStdString(run->display));
    return terminal_sentence(run->display, opened);
}

std::string run_in_terminal(const std::string& script_name, const std::vector<std::string>& args,
                            QClipboard& clipboard) {
    auto sentence = try_run_in_terminal(script_name, args, clipboard);
    return sentence ? std::move(*sentence) : std::move(sentence.error());
}

void run_in_terminal(QObject& owner, const std::string& script_name, const std::vector<std::string>& args,
                     QClipboard& clipboard, std::function<void(std::expected<std::string, std::string>)> done) {
    if (run_stopped())
        return done(std::unexpected(terminal_failure_sentence({TerminalFailure::Open, {}, std::string(RUN_STOPPED)})));
    auto run = terminal_run(args);
    if (!run) return done(std::unexpected(run.error()));
    clipboard.setText(QString::fromStdString(run->display));
    open_script_in_terminal(owner, script_name, run->script,
                            [display = run->display, done = std::move(done)](std::expected<void, TerminalFailure> opened) {
                                done(terminal_sentence(display, opened));
                            });
}

void after_launch(QObject& owner, std::function<Launched()> start, std::function<void(Launched)> done) {
    // A job of its own per launch, so that one launch never drops another's answer; it goes
    // once it has answered, and with its owner.
    auto* job = new Job<std::monostate>(&owner);
    job->set_bound(Bound::Query);
    // Every hand-off starts here: none follows from work the user stopped.
    job->set_changes(true);
    job->start(
        [start = std::move(start)]() -> TaskResult<std::monostate> {
            if (auto launched = start(); !launched) return std::unexpected(launched.error());
            return std::monostate{};
        },
        [job, done = std::move(done)](TaskResult<std::monostate> r) {
            job->deleteLater();
            if (!r && r.error() == STOPPED_BY_USER) r = std::unexpected(std::string(RUN_STOPPED));
            done(r ? Launched{} : Launched(std::unexpected(r.error())));
        });
}

void open_script_in_terminal(QObject& owner, std::string_view name, const std::string& script,
                             std::function<void(std::expected<void, TerminalFailure>)> done) {
    // Filled on the worker, read once its answer has reached the UI thread.
    auto failure = std::make_shared<std::optional<TerminalFailure>>();
    after_launch(
        owner,
        [failure, name = std::string(name), script]() -> Launched {
            auto opened = open_script_in_terminal(name, script);
            if (opened) return {};
            *failure = opened.error();
            return std::unexpected(opened.error().reason);
        },
        [failure, done = std::move(done)](Launched launched) {
            if (launched) return done({});
            done(std::unexpected(failure->value_or(TerminalFailure{TerminalFailure::Open, {}, launched.error()})));
        });
}

std::string item_label(const std::string& path) {
    // "/a/b/" and "/a/b/." name b; "/" and "/a/.." name nothing, so the whole path shows.
    std::string_view p = path;
    for (;;) {
        if (p.size() > 1 && p.ends_with('/'))
            p.remove_suffix(1);
        else if (p.size() > 2 && p.ends_with("/."))
            p.remove_suffix(2);
        else
            break;
    }
    const auto slash = p.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? p : p.substr(slash + 1);
    if (name.empty() || name == ".." || (name == "." && slash == std::string_view::npos)) return text::visible(path);
    return text::visible(name);
}

std::string home_or_root() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) : std::string("/");
}

namespace {

// Hands a path to the desktop off the UI thread; a failure becomes "Could not <verb> NAME (why)."
void desktop_launch(QObject& owner, std::string verb, const std::string& target,
                    Launched (*launch)(const std::string&), LaunchFailed failed) {
    after_launch(owner, [launch, target] { return launch(target); },
                 [verb = std::move(verb), label = item_label(target), failed = std::move(failed)](Launched launched) {
                     if (!launched) failed("Could not " + verb + " " + label + " (" + launched.error() + ").");
                 });
}

LaunchFailed on_error_line(PageView& page) {
    return [&page](const std::string& sentence) { page.set_error(sentence); };
}

}  // namespace

void reveal_in_finder(QObject& owner, const std::string& path, LaunchFailed failed) {
    desktop_launch(owner, "show", path, &platform::reveal, std::move(failed));
}

void reveal_in_finder(PageView& page, const std::string& path) { reveal_in_finder(page, path, on_error_line(page)); }

void open_path(PageView& page, const std::string& path) {
    desktop_launch(page, "open", path, &platform::open, on_error_line(page));
}

void open_full_disk_access_settings(PageView& page) {
    after_launch(
        page, [] { return platform::open("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"); },
        [&page](Launched launched) {
            if (!launched) page.set_error("Could not open the Full Disk Access settings (" + launched.error() + ").");
        });
}

bool has_full_disk_access() { return platform::has_full_disk_access(); }

std::string format_age(std::uint64_t seconds) {
    const std::uint64_t days = seconds / 86400;
    if (days == 0) return "today";
    if (days == 1) return "1 day";
    if (seconds < 1209600) return std::to_string(days) + " days";
    if (seconds < 5184000) return std::to_string(seconds / 604800) + " weeks";
    if (seconds < 63072000) return std::to_string(seconds / 2592000) + " months";
    return std::to_string(seconds / 31536000) + " years";
}

StatusColors StatusColors::from_theme() {
    const auto& c = theme::colours();
    return {c.green, c.amber, c.red};
}

StatusStyle status_style(std::optional<ops::LineStatus> status) {
    return status_style(status, StatusColors::from_theme());
}

StatusStyle status_style(std::optional<ops::LineStatus> status, const StatusColors& colors) {
    const QColor secondary = theme::colours().text_secondary, muted = theme::colours().text_muted;
    if (!status) return {QStringLiteral("dash"), muted};
    switch (ops::LineStatus::Value(*status)) {
    case ops::LineStatus::Check: return {QStringLiteral("circle-check"), colors.success};
    case ops::LineStatus::Circle: return {QStringLiteral("check"), secondary};
    case ops::LineStatus::Bullseye: return {QStringLiteral("triangle-alert"), colors.warning};
    case ops::LineStatus::CircledDot: return {QStringLiteral("info"), secondary};
    case ops::LineStatus::Dash: return {QStringLiteral("minus"), muted};
    case ops::LineStatus::Cross: return {QStringLiteral("circle-x"), colors.danger};
    case ops::LineStatus::Warning: return {QStringLiteral("triangle-alert"), colors.warning};
    }
    return {QStringLiteral("dash"), muted};
}

}  // namespace tovel::views::kit
