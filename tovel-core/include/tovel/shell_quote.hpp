#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tovel::shell {

// One word for a POSIX shell command line: single-quoted, with each ' written as '\''.
// Inside single quotes the shell gives no character a meaning, so spaces, $, `, \, " and
// wildcards reach the program unchanged.
std::string quote(std::string_view word);

// Every word quoted, in order; the caller joins them with spaces.
std::vector<std::string> quote_all(const std::vector<std::string>& words);

// The quoted words joined with single spaces.
std::string join_quoted(const std::vector<std::string>& words);

}  // namespace tovel::shell
