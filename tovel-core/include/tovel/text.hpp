#pragma once
#include <string>
#include <string_view>

namespace tovel::text {

bool is_space(char c);

// White space (ASCII, carriage returns included) removed at both ends.
std::string_view trim(std::string_view s);

}  // namespace tovel::text
