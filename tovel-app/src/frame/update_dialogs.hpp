#pragma once
#include <expected>
#include <string>

#include "frame/shell.hpp"
#include "updater/check.hpp"
#include "updater/install.hpp"

// From "Check for Updates" to a restarted new version, as dialogs over the shell.
namespace tovel::app::shell {

// The checking dialog, then the check on the shell's job; Cancel stops it.
void confirm_update(AppShell& shell);
void show_check_result(AppShell& shell, const std::expected<updater::Check, std::string>& result);
// Refuses, or starts the installation on the shell's job and shows its progress until it is
// ready, fails or is cancelled (which leaves the installed app as it was). Once ready, the dialog
// says the update can no longer be cancelled, and the app quits for the swap.
void start_install(AppShell& shell, const updater::Release& release);
// Says once, at a start, that the last update's swap put the old version back.
void say_earlier_swap_failure(AppShell& shell);

// The progress dialog for an installation's state.
Dialog progress_dialog(const std::string& version, const updater::InstallState& state);

}  // namespace tovel::app::shell
