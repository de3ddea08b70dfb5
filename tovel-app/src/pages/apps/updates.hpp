#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "kit/tasks.hpp"

// Outdated Homebrew packages and their upgrade in Terminal.
namespace tovel::views::apps {

struct Outdated {
    std::string name;
    std::string installed;
    std::string current;
    bool cask = false;
    bool operator==(const Outdated&) const = default;
};

inline constexpr std::string_view NO_HOMEBREW = "Homebrew is not installed, so there is nothing to check.";

// Homebrew's "outdated --json=v2" report: formulae, then casks; the failure is the sentence.
views::kit::TaskResult<std::vector<Outdated>> parse_outdated(std::string_view json);
// Asks the first Homebrew found at its macOS places. Blocks.
views::kit::TaskResult<std::vector<Outdated>> load_outdated();

// "brew upgrade 'a' 'b'" for every package, formulae and casks alike.
std::string update_all_command(const std::vector<Outdated>& list);
// "brew upgrade [--cask ]'name'".
std::string update_one_command(const Outdated& o);

// The Terminal script that shows and runs the command.
std::string shell_script(std::string_view command);
// The script's path for a tag, in the temporary folder.
std::string shell_script_path(std::string_view tag);
// Writes the script afresh and opens it in Terminal; nothing opens when it cannot be written.
void run_shell(std::string_view tag, std::string_view command);

}  // namespace tovel::views::apps
