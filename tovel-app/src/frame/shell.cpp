/*
 * Builds the main window's shell, which owns the application object and reports on the
 * command-line tool and on the dialog shown over the window. Construction starts a background job
 * asking the tool for its version; its answer sets `version_` and `tool_state_`, which the chip
 * properties read. The logo menu is one fixed table: `logoRows` turns it into rows for QML, and
 * `chooseLogoRow` maps the index QML sends back to an action. Only one dialog exists at a time,
 * held in `dialog_`. Every change to it or to the tool state goes out through a single `notify()`.
 */
#include "frame/shell.hpp"

#include <QVariantMap>

#include <array>

#include "frame/main_window.hpp"
#include "frame/update_dialogs.hpp"
#include "pages/clean/screen.hpp"
#include "tovel/process.hpp"
#include "updater/identity.hpp"

namespace tovel::app::shell {
namespace {

// What choosing a row does; only `Page` reads the row's `page` field.
enum class LogoAction { KeepAwake, CleanScreen, Page, Updates, About };

struct LogoRow {
    const char* label;
    const char* icon;
    LogoAction action;
    Page page = Page::Home;
    bool line_above = false;
};

// A row's position is the index QML passes back to `chooseLogoRow`, so `logoRows` and
// `chooseLogoRow` must read this same table in the same order. The array size has to match the
// number of rows listed.
constexpr std::array<LogoRow, 14> LOGO_ROWS{{
    {"Keep Screen On", "coffee", LogoAction::KeepAwake},
    {"Clean Screen", "brush-cleaning", LogoAction::CleanScreen},
    {"Network & Speed Test", "gauge", LogoAction::Page, Page::Network, true},
    {"AI Tool Cleanup", "sparkles", LogoAction::Page, Page::AiTools},
    {"Project Purge", "folder-x", LogoAction::Page, Page::Purge},
    {"Run Doctor", "stethoscope", LogoAction::Page, Page::Doctor},
    {"Homebrew Manager", "beer", LogoAction::Page, Page::Homebrew, true},
    {"Leftover Finder", "ghost", LogoAction::Page, Page::Leftovers},
    {"Services Manager", "server", LogoAction::Page, Page::Services},
    {"Developer Cleanup", "hammer", LogoAction::Page, Page::Developer},
    {"Duplicate Finder", "copy", LogoAction::Page, Page::Duplicates},
    {"Settings", "settings", LogoAction::Page, Page::Settings, true},
    {"Check for Updates", "rotate-cw", LogoAction::Updates},
    {"About Tidyvane", "info", LogoAction::About},
}};

using views::to_qstring;

}  // namespace

namespace {

// The tool's version; its job's bound ends a tool that hangs, which then reads as not answering.
views::kit::TaskResult<std::string> ask_version() {
    // The caller's job runs this task and applies its bound, so a hang surfaces as that job's
    // timeout error rather than blocking.
    return views::kit::with_cli([](const cli::TovelCli& tool) { return tool.version(); });
}

}  // namespace

AppShell::AppShell(TovelApp* app, QObject* parent) : views::View(parent), app_(app) {
    // Qt parenting deletes the application object together with the shell.
    app_->setParent(this);
    // The three query jobs share one bound; `update_install_` keeps its own.
    for (views::kit::JobBase* job : std::initializer_list<views::kit::JobBase*>{&version_job_, &about_job_, &update_check_})
        job->set_bound(views::kit::QUERY_BOUND);
    // A run ended at its bound answers with the timeout sentence of the bound it started with.
    std::string hung = views::kit::timed_out_sentence(views::kit::timeout_of(views::kit::QUERY_BOUND));
    // `hung` is worked out once and moved into the callback. `take_version` then matches the error
    // text against it exactly, so it must equal what the job reports for this bound.
    version_job_.start(ask_version, [this, hung = std::move(hung)](views::kit::TaskResult<std::string> r) {
        take_version(std::move(r), hung);
    });
}

void AppShell::take_version(views::kit::TaskResult<std::string> r, const std::string& hung) {
    // A successful answer that is empty, such as "", falls through to the last branch and counts
    // as Missing, not Found.
    if (r && !r->empty()) {
        version_ = std::move(*r);
        tool_state_ = ToolState::Found;
    } else if (!r && r.error() == hung) {
        // It is there but hangs: ended at the bound, which is not the same as missing.
        version_ = "not answering";
        tool_state_ = ToolState::NotAnswering;
    } else {
        // A failure, or a tool that answered with nothing to read as a version.
        version_ = "CLI missing";
        tool_state_ = ToolState::Missing;
    }
    // Every property the chip and dialog expose shares this one changed signal.
    notify();
}

QString AppShell::version_text() const { return version_ ? QString::fromStdString(*version_) : QString(); }

QString AppShell::chip_text() const {
    if (tool_missing()) return QStringLiteral("Tovel CLI missing");
    // While Asking, `version_` is empty and an ellipsis shows. In the NotAnswering state it holds
    // "not answering", giving "Tovel CLI not answering".
    return QStringLiteral("Tovel CLI ") + (version_ ? QString::fromStdString(*version_) : QStringLiteral("\u2026"));
}

QVariantList AppShell::logoRows() {
    // Read afresh on each call, so QML must call again after toggling to see the new check mark.
    const bool awake = app_->keep_awake();
    QVariantList rows;
    for (const LogoRow& row : LOGO_ROWS) {
        rows.append(QVariantMap{
            {QStringLiteral("label"), QString::fromUtf8(row.label)},
            {QStringLiteral("icon"), QString::fromUtf8(row.icon)},
            {QStringLiteral("checked"), row.action == LogoAction::KeepAwake && awake},
            {QStringLiteral("lineAbove"), row.line_above},
        });
    }
    return rows;
}

void AppShell::chooseLogoRow(int index) {
    // An out-of-range index, such as -1 or 14, is ignored without effect.
    if (index < 0 || index >= int(LOGO_ROWS.size())) return;
    const LogoRow& row = LOGO_ROWS[std::size_t(index)];
    switch (row.action) {
    case LogoAction::KeepAwake: app_->toggleKeepAwake(); break;
    case LogoAction::CleanScreen: openCleanScreen(); break;
    case LogoAction::Page: app_->set_page(row.page); break;
    case LogoAction::Updates: confirmUpdate(); break;
    case LogoAction::About: openAbout(); break;
    }
}

Dialog about_dialog(const QString& tool_line) {
    Dialog d;
    d.kind = QStringLiteral("about");
    d.title = QStringLiteral("About Tidyvane");
    d.lines = {QStringLiteral("Tidyvane ") + to_qstring(updater::VERSION), tool_line};
    d.muted = QStringLiteral(
        "Tidyvane is a native Mac cleaner built on the open-source Tovel CLI (GPL-3.0). Cleans caches, uninstalls "
        "apps, analyzes disk usage and monitors your Mac.");
    d.confirm = QStringLiteral("OK");
    return d;
}

QString about_tool_line(const views::kit::TaskResult<std::string>& version, std::chrono::milliseconds bound) {
    // Three outcomes: a version; the job's timeout sentence for `bound`, reworded with the process
    // layer's phrase; or any other error, appended as given.
    if (version) return QStringLiteral("Tovel CLI ") + QString::fromStdString(*version);
    if (version.error() == views::kit::timed_out_sentence(bound))
        return QStringLiteral("Tovel CLI: not answering (it %1).").arg(QString::fromStdString(proc::timed_out(bound)));
    return QStringLiteral("Tovel CLI ") + QString::fromStdString(version.error());
}

// The tool may hang: its version is asked off the UI thread, within its bound, and the dialog
// opens when it answers.
void AppShell::openAbout() {
    // A repeated click while a request is running is dropped, so only one About dialog opens.
    if (about_job_.running()) return;  // the dialog opens when the running request answers
    // Taken before starting, so the callback compares the error against the bound this run
    // actually used.
    const auto bound = views::kit::timeout_of(about_job_.bound());
    about_job_.start(ask_version, [this, bound](views::kit::TaskResult<std::string> r) {
        show_dialog(about_dialog(about_tool_line(r, bound)));
    });
}

void AppShell::openCleanScreen() { views::clean_screen::open(window_engine()); }

void AppShell::confirmUpdate() { confirm_update(*this); }

void AppShell::show_dialog(Dialog dialog) {
    // Replaces any dialog already showing; there is no stack.
    dialog_ = std::move(dialog);
    notify();
}

void AppShell::close_dialogs() {
    // With no dialog open there is nothing to clear, and no change is signalled.
    if (dialog_.kind.isEmpty()) return;
    dialog_ = Dialog{};
    notify();
}

void AppShell::dialogCancelled() {
    // Cancelling the update check stops its job, and cancelling the install stops the
    // installation. A dialog with neither button, such as an info panel, ignores Cancel and stays
    // open; all others close.
    if (dialog_.kind == QStringLiteral("checking")) update_check_.stop();
    else if (dialog_.kind == QStringLiteral("progress")) update_install_.cancel();
    else if (dialog_.confirm.isEmpty() && dialog_.cancel.isEmpty()) return;
    close_dialogs();
}

void AppShell::dialogConfirmed() {
    // The action is moved out before `close_dialogs` resets `dialog_`, so it can open a new dialog
    // without that dialog being wiped.
    auto action = std::move(dialog_.on_confirm);
    close_dialogs();
    if (action) action();
}

}  // namespace tovel::app::shell
