#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tovel {

// Quotes one word for a POSIX shell command line: every character reaches the program unchanged.
std::string shell_quote(std::string_view word);

// Quotes each word, in order.
std::vector<std::string> shell_quote_all(const std::vector<std::string>& words);

// An AppleScript string literal (in double quotes) that stands for `text` exactly.
std::string applescript_string(std::string_view text);

}  // namespace tovel
