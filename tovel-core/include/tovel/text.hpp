#pragma once
#include <string>
#include <string_view>

namespace tovel::text {

bool is_space(char c);

// White space (ASCII, carriage returns included) removed at both ends.
std::string_view trim(std::string_view s);

// Lower case for searching. ASCII letters, plus the two characters whose lower case lands on
// ASCII letters (KELVIN SIGN, LATIN CAPITAL LETTER I WITH DOT ABOVE); other text is kept as is,
// which cannot change whether an ASCII piece is found.
std::string lower(std::string_view s);

}  // namespace tovel::text
