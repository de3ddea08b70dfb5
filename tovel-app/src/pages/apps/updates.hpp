#pragma once
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "kit/tasks.hpp"
#include "tovel/brew.hpp"

// Outdated Homebrew packages and their upgrade in Terminal.
namespace tovel::views::apps {

// Homebrew's report and its reader are the core's.
using brew::Outdated;
using brew::parse_outdated;

inline constexpr std::string_view NO_HOMEBREW = "Homebrew is not installed, so there is nothing to check.";

// Asks the first Homebrew found at its macOS places for its "outdated" report. Blocks.
views::kit::TaskResult<std::vector<Outdated>> load_outdated();

// "brew upgrade -- 'a' 'b'" for every package, formulae and casks alike; "brew upgrade" for none.
std::string update_all_command(const std::vector<Outdated>& list);
// "brew upgrade [--cask ]-- 'name'".
std::string update_one_command(const Outdated& o);

// The Terminal script that shows and runs the command.
std::string shell_script(std::string_view command);
// Writes the script afresh and opens it in Terminal; nothing opens when it cannot be written.
// The error says which step failed and why.
std::expected<void, std::string> run_shell(std::string_view tag, std::string_view command);

}  // namespace tovel::views::apps
