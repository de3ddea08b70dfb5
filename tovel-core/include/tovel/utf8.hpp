#pragma once
#include <string>
#include <string_view>

namespace tovel::utf8 {

// True when the bytes are well-formed UTF-8.
bool is_valid(std::string_view bytes);

// Decodes bytes as UTF-8, replacing each maximal invalid sequence with U+FFFD.
std::string decode_lossy(std::string_view bytes);

// The next character at `i` (advanced past it); a broken sequence gives one U+FFFD per byte.
char32_t next_char(std::string_view text, std::size_t& i);

// Appends one character encoded as UTF-8.
void append(std::string& out, char32_t c);

}  // namespace tovel::utf8
