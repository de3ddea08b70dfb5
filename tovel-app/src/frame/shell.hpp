#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "frame/app.hpp"
#include "updater/check.hpp"
#include "updater/install.hpp"
#include "kit/job.hpp"
#include "kit/tasks.hpp"
#include "kit/view.hpp"

namespace tovel::app::shell {

// The one dialog the window shows over the shell, or none.
struct Dialog {
    QString kind;  // "about", "checking", ...; empty: no dialog
    QString title;
    QStringList lines;  // secondary text, one line each
    QString muted;
    bool meter = false;
    double fraction = 0;
    QString confirm;  // button texts; none: no buttons
    QString cancel;
    std::function<void()> on_confirm;
};

// What the version chip says of the Tovel tool.
enum class ToolState { Asking, Found, Missing, NotAnswering };

// The main window's content: title bar, body and dialogs. Owns the application object.
class AppShell : public views::View {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window")
    Q_PROPERTY(tovel::app::TovelApp* app READ app CONSTANT)
    Q_PROPERTY(QString chipText READ chip_text NOTIFY changed)
    Q_PROPERTY(bool toolMissing READ tool_missing NOTIFY changed)
    Q_PROPERTY(bool toolNotAnswering READ tool_not_answering NOTIFY changed)
    Q_PROPERTY(QString dialog READ dialog_kind NOTIFY changed)
    Q_PROPERTY(QString dialogTitle READ dialog_title NOTIFY changed)
    Q_PROPERTY(QStringList dialogLines READ dialog_lines NOTIFY changed)
    Q_PROPERTY(QString dialogMuted READ dialog_muted NOTIFY changed)
    Q_PROPERTY(bool dialogMeter READ dialog_meter NOTIFY changed)
    Q_PROPERTY(double dialogFraction READ dialog_fraction NOTIFY changed)
    Q_PROPERTY(QString dialogConfirm READ dialog_confirm NOTIFY changed)
    Q_PROPERTY(QString dialogCancel READ dialog_cancel NOTIFY changed)

public:
    // Takes ownership of app; asks the Tovel tool for its version on a worker thread.
    explicit AppShell(TovelApp* app, QObject* parent = nullptr);

    TovelApp* app() const { return app_; }
    // The tool's version, "CLI missing", "not answering", or empty while the task runs.
    QString version_text() const;
    // "Tovel CLI 1.2.3", "Tovel CLI …" while asking, "Tovel CLI missing" when it gave no version,
    // "Tovel CLI not answering" when it was ended past its bound.
    QString chip_text() const;
    ToolState tool_state() const { return tool_state_; }
    // The tool could not be found, started or read (a file that is there but cannot run included).
    bool tool_missing() const { return tool_state_ == ToolState::Missing; }
    // The tool started but gave no answer within its bound: there, but hung.
    bool tool_not_answering() const { return tool_state_ == ToolState::NotAnswering; }

    // The logo menu as it reads now: label, icon, checked, separator (a line above the row).
    Q_INVOKABLE QVariantList logoRows();
    Q_INVOKABLE void chooseLogoRow(int index);

    // Asks the tool for its version in the background, then shows the About dialog.
    Q_INVOKABLE void openAbout();
    Q_INVOKABLE void openCleanScreen();
    Q_INVOKABLE void confirmUpdate();

    const Dialog& current_dialog() const { return dialog_; }
    void show_dialog(Dialog dialog);
    // Closes every dialog.
    void close_dialogs();
    Q_INVOKABLE void dialogConfirmed();
    // Cancel or Escape: a dialog with buttons closes; the update check or installation under way
    // stops with it.
    Q_INVOKABLE void dialogCancelled();

    QString dialog_kind() const { return dialog_.kind; }
    QString dialog_title() const { return dialog_.title; }
    QStringList dialog_lines() const { return dialog_.lines; }
    QString dialog_muted() const { return dialog_.muted; }
    bool dialog_meter() const { return dialog_.meter; }
    double dialog_fraction() const { return dialog_.fraction; }
    QString dialog_confirm() const { return dialog_.confirm; }
    QString dialog_cancel() const { return dialog_.cancel; }

    // The update check and the installation in flight; Cancel and Escape on their dialogs stop them.
    views::kit::Job<updater::Check>& update_check() { return update_check_; }
    views::kit::Job<updater::Paths>& update_install() { return update_install_; }

private:
    // `hung`: what the job answers when the tool does not answer within its bound.
    void take_version(views::kit::TaskResult<std::string> r, const std::string& hung);

    TovelApp* app_;
    std::optional<std::string> version_;
    ToolState tool_state_ = ToolState::Asking;
    Dialog dialog_;
    views::kit::Job<std::string> version_job_{this};
    views::kit::Job<std::string> about_job_{this};
    views::kit::Job<updater::Check> update_check_{this};
    views::kit::Job<updater::Paths> update_install_{this};
};

// The About dialog for the tool's line: "Tovel CLI " and its version, or a sentence saying why not.
Dialog about_dialog(const QString& tool_line);
// The About dialog's tool line for what asking the tool gave; `bound` is the wait that ran out
// when it did not answer.
QString about_tool_line(const views::kit::TaskResult<std::string>& version, std::chrono::milliseconds bound);

}  // namespace tovel::app::shell
