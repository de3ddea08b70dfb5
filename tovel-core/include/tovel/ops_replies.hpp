#pragma once
// Readers of the Tovel tool's text replies. Pure functions of the text; none of them fails.
#include <string>
#include <string_view>

namespace tovel::ops {

// The text without terminal escape sequences; of each line only what follows its last carriage
// return (so a redrawn progress line keeps its final state). Lines joined with single line feeds.
std::string strip_ansi(std::string_view text);

}  // namespace tovel::ops
