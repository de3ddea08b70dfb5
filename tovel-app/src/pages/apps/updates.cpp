/*
 * Finds Homebrew, asks it for outdated packages, builds the upgrade commands and runs them through
 * a Terminal script. load_outdated returns a fixed sentence when no brew is found at the macOS
 * places. The command builders put every name after the end-of-options marker and shell-quote it.
 * shell_script wraps a command so the window first echoes it and then runs it. run_shell hands
 * that script to the terminal opener and turns its failure into a sentence.
 */
#include "pages/apps/updates.hpp"

#include "kit/actions.hpp"
#include "tovel/brew.hpp"
#include "tovel/shell_quote.hpp"

namespace tovel::views::apps {

views::kit::TaskResult<std::vector<Outdated>> load_outdated() {
    const auto brew = brew::find_brew(brew::mac_brew_paths);
    if (!brew) return std::unexpected(std::string(NO_HOMEBREW));
    return brew::outdated(*brew);
}

// Names follow the end-of-options marker: one that begins with "-" is a name to brew.
std::string update_all_command(const std::vector<Outdated>& list) {
    std::string cmd = "brew upgrade";
    // The marker is added only when names follow, so an empty list gives plain "brew upgrade",
    // which upgrades everything.
    if (!list.empty()) cmd += " " + std::string(brew::END_OF_OPTIONS);
    for (const auto& o : list) cmd += " " + shell_quote(o.name);
    return cmd;
}

std::string update_one_command(const Outdated& o) {
    return std::string("brew upgrade ") + (o.cask ? "--cask " : "") + std::string(brew::END_OF_OPTIONS) + " " +
           shell_quote(o.name);
}

std::string shell_script(std::string_view command) {
    std::string shown(command);
    // Quotes are dropped only from the echoed copy, because that copy sits inside the echo's
    // single quotes; the command run on the next line keeps its quoting.
    std::erase(shown, '\'');
    return "#!/bin/sh\nclear\necho '$ " + shown + "'\n" + std::string(command) +
           "\necho\necho \"[Tidyvane] done \u2014 you can close this window.\"\n";
}

std::expected<void, std::string> run_shell(std::string_view tag, std::string_view command) {
    auto opened = kit::open_script_in_terminal("tidyvane-" + std::string(tag), shell_script(command));
    if (!opened) return std::unexpected(kit::terminal_failure_sentence(opened.error()));
    return {};
}

}  // namespace tovel::views::apps
