/*
 * Drives the update flow as a chain of dialogs over the shell. A checking dialog shows while the
 * shell's check job runs, then the result or an offer. Confirming the offer starts the install
 * job, whose progress dialog is redrawn on each tick. A restarting dialog with no Cancel then
 * shows while a swap script is launched, and the app quits once it has started. Each step replaces
 * the dialog before it, and every failure ends in a one-line alert with only an OK button.
 */
#include "frame/update_dialogs.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "frame/quit.hpp"
#include "kit/actions.hpp"
#include "updater/identity.hpp"

namespace tovel::app::shell {
namespace {

using views::to_qstring;

// The kind is a tag other code compares against, as start_install's tick does with "progress".
Dialog alert(const char* kind, const QString& title, const QString& line) {
    Dialog d;
    d.kind = QString::fromLatin1(kind);
    d.title = title;
    d.lines = {line};
    d.confirm = QStringLiteral("OK");
    return d;
}

Dialog not_installed(const std::string& message) {
    return alert("update-failed", QStringLiteral("The update wasn't installed"), to_qstring(message));
}

QString updating_title(const std::string& version) {
    return QStringLiteral("Updating to Tidyvane %1").arg(to_qstring(version));
}

// Once the swap is starting: nothing left to cancel, so no buttons (Escape leaves it up).
Dialog restarting_dialog(const std::string& version) {
    Dialog d;
    d.kind = QStringLiteral("restarting");
    d.title = updating_title(version);
    d.lines = {QStringLiteral("Restarting to finish the update\u2026")};
    d.muted = QStringLiteral("The update can no longer be cancelled.");
    return d;
}

}  // namespace

void confirm_update(AppShell& shell) {
    Dialog checking;
    checking.kind = QStringLiteral("checking");
    checking.title = QStringLiteral("Checking for updates\u2026");
    checking.lines = {QStringLiteral("Looking for a newer version of Tidyvane.")};
    checking.cancel = QStringLiteral("Cancel");
    shell.show_dialog(checking);
    // The answer first closes the checking dialog, so the result replaces it rather than stacking
    // on it.
    shell.update_check().start([] { return updater::check(); },
                               [&shell](views::kit::TaskResult<updater::Check> r) {
                                   shell.close_dialogs();
                                   show_check_result(shell, r);
                               });
}

void show_check_result(AppShell& shell, const std::expected<updater::Check, std::string>& result) {
    if (!result) {
        shell.show_dialog(alert("check-failed", QStringLiteral("Couldn't check for updates"), to_qstring(result.error())));
        return;
    }
    // Any outcome other than Available is reported as up to date.
    const auto* available = std::get_if<updater::Check::Available>(&result->outcome);
    if (!available) {
        shell.show_dialog(alert("up-to-date", QStringLiteral("Tidyvane is up to date"),
                                QStringLiteral("You have version %1, the latest. The Tovel engine inside updates "
                                               "together with Tidyvane.")
                                    .arg(to_qstring(updater::VERSION))));
        return;
    }
    // Copied by value so the confirm callback keeps its own release after the check result is
    // gone.
    const updater::Release release = available->release;
    Dialog d;
    d.kind = QStringLiteral("available");
    d.title = QStringLiteral("Tidyvane %1 is available").arg(to_qstring(release.version));
    d.lines = {QStringLiteral("You have %1. The download is %2 and includes the matching Tovel engine. Tidyvane "
                              "restarts when it's installed.")
                   .arg(to_qstring(updater::VERSION), to_qstring(views::kit::format_bytes(release.size)))};
    d.muted = to_qstring(release.notes);
    d.confirm = QStringLiteral("Update and Restart");
    d.cancel = QStringLiteral("Later");
    // Confirming defers start_install to the event loop with a zero-delay timer tied to the shell,
    // so it runs after the dialog's confirm handling returns. The QPointer check skips it if the
    // shell is gone by then.
    d.on_confirm = [shell = QPointer<AppShell>(&shell), release] {
        QTimer::singleShot(0, shell, [shell, release] {
            if (shell) start_install(*shell, release);
        });
    };
    shell.show_dialog(d);
}

Dialog progress_dialog(const std::string& version, const updater::InstallState& state) {
    Dialog d;
    d.kind = QStringLiteral("progress");
    d.title = updating_title(version);
    // An empty stage reads "Starting…"; otherwise the stage gets an ellipsis, e.g. "Downloading"
    // becomes "Downloading…".
    d.lines = {state.stage.empty() ? QStringLiteral("Starting\u2026") : to_qstring(state.stage) + QStringLiteral("\u2026")};
    d.meter = true;
    // For 5,000,000 of 20,000,000 bytes this gives 0.25 and "… of …". With a total of 0 (not
    // known) the meter stays at 0 and only the downloaded size is shown.
    d.fraction = state.total > 0 ? double(float(state.downloaded) / float(state.total)) : 0.0;
    d.muted = state.total > 0 ? QStringLiteral("%1 of %2").arg(to_qstring(views::kit::format_bytes(state.downloaded)),
                                                                to_qstring(views::kit::format_bytes(state.total)))
                              : to_qstring(views::kit::format_bytes(state.downloaded));
    d.cancel = QStringLiteral("Cancel");
    return d;
}

void start_install(AppShell& shell, const updater::Release& release) {
    // Refuses before any job or progress dialog is shown.
    if (auto bundle = updater::running_bundle(); !bundle) {
        shell.show_dialog(alert("refused", QStringLiteral("Can't update this copy"), to_qstring(bundle.error())));
        return;
    }
    auto& job = shell.update_install();
    // A second request while installing shows nothing new.
    if (job.running()) return;  // its progress dialog is up
    const updater::Install progress;
    shell.show_dialog(progress_dialog(release.version, progress.get()));
    // Lives as long as this run: the job's tick redraws the dialog from the progress record.
    auto* run = new QObject(&shell);
    job.set_progress_interval(views::kit::PROGRESS_INTERVAL);
    QObject::connect(&job, &views::kit::JobBase::progressed, run, [&shell, progress, version = release.version] {
        // Redraws only while the progress dialog is current, so a tick never brings it back over a
        // dialog that replaced it.
        if (shell.current_dialog().kind == QStringLiteral("progress"))
            shell.show_dialog(progress_dialog(version, progress.get()));
    });
    // The shell owns the job: a closed window stops the work, and nothing is swapped.
    job.start([release, progress] { return updater::install(release, progress); },
              [&shell, run, progress, version = release.version](views::kit::TaskResult<updater::Paths> result) {
                  run->deleteLater();
                  // Cancel shows no dialog. If a copy was already staged, abandon yields it and
                  // its second path is discarded.
                  if (!result && result.error() == views::kit::STOPPED_BY_USER) {  // Cancel
                      // A copy staged just before the Cancel is not kept beside the app.
                      if (auto left = progress.abandon()) updater::discard_staged(left->second);
                      return;
                  }
                  if (!result) {
                      shell.close_dialogs();
                      shell.show_dialog(not_installed(result.error()));
                      return;
                  }
                  // From here the swap cannot be taken back: a started script swaps once the app
                  // has gone. The dialog says so at once and offers no Cancel, and the app quits
                  // once the script has started (not failed at once), even if the window closes
                  // meanwhile.
                  shell.show_dialog(restarting_dialog(version));
                  // The launch is owned by the application rather than the shell, so its answer
                  // still arrives and the app still quits after the window has closed.
                  views::kit::after_launch(
                      *QCoreApplication::instance(),
                      [paths = *result] { return updater::swap_and_relaunch(paths.first, paths.second); },
                      [shell = QPointer<AppShell>(&shell)](const views::kit::Launched& swapped) {
                          if (swapped) {
                              app::quit();
                              return;
                          }
                          // A failure is shown only if the shell still exists.
                          if (!shell) return;
                          shell->close_dialogs();
                          shell->show_dialog(not_installed(swapped.error()));
                      });
              });
}

void say_earlier_swap_failure(AppShell& shell) {
    // Shows nothing when no earlier swap failure is recorded; otherwise its reason follows a fixed
    // prefix.
    if (auto failed = updater::take_swap_failure())
        shell.show_dialog(not_installed("The last update wasn't installed: " + *failed));
}

}  // namespace tovel::app::shell
