#pragma once
#include <string>
#include <string_view>

namespace tovel::utf8 {

// True when the bytes are well-formed UTF-8.
bool is_valid(std::string_view bytes);

// Decodes bytes as UTF-8, replacing each maximal invalid sequence with U+FFFD.
std::string decode_lossy(std::string_view bytes);

}  // namespace tovel::utf8
