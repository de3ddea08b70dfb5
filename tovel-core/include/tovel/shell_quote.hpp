#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovel {

// Quotes one word for a POSIX shell command line: every character reaches the program unchanged.
std::string shell_quote(std::string_view word);

// Quotes one word for a shell command line that must itself be UTF-8 text (an AppleScript string,
// a line to paste): whole characters are single-quoted as they stand, and bytes that are not
// UTF-8 are written as octal escapes the shell turns back into them through printf, so the
// program gets the word's exact bytes. None when no shell word can carry it (a NUL byte).
std::optional<std::string> shell_quote_text(std::string_view word);

// Quotes each word, in order.
std::vector<std::string> shell_quote_all(const std::vector<std::string>& words);

// An AppleScript string literal (in double quotes) that stands for `text` exactly.
std::string applescript_string(std::string_view text);

}  // namespace tovel
