#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::text {

bool is_space(char c);

// White space (ASCII, carriage returns included) removed at both ends.
std::string_view trim(std::string_view s);

// White space removed at the end only.
std::string_view trim_end(std::string_view s);

// Lines split at line feeds; a carriage return right before a line feed belongs to the line end,
// and a final line feed does not start another (empty) line.
std::vector<std::string_view> lines(std::string_view s);

// ASCII letters lower-cased; every other byte unchanged.
std::string ascii_lower(std::string_view s);

bool starts_with_ascii_ci(std::string_view s, std::string_view prefix);

// A decimal number with no sign but an optional leading "+", and nothing else; no value when it
// does not fit 64 bits.
std::optional<std::uint64_t> parse_unsigned(std::string_view s);

std::string join(const std::vector<std::string>& words, std::string_view sep);

}  // namespace tovel::text
