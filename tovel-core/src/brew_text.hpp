#pragma once
// Text helpers shared by the Homebrew scan and actions.
#include <string>
#include <string_view>
#include <vector>

namespace tovel::brew::detail {

// Without leading and trailing ASCII whitespace.
std::string_view trim(std::string_view s);
// Lines split at "\n", one "\r" before it dropped; no empty last line for a final "\n".
std::vector<std::string_view> lines(std::string_view text);
std::string join(const std::vector<std::string>& words, std::string_view sep);

}  // namespace tovel::brew::detail
