#pragma once
#include <string>
#include <string_view>

// Unicode case mapping of UTF-8 text, for comparing and showing names. Invalid bytes are read
// as U+FFFD first.
namespace tovel::unicode {

// Every character lower-cased (full mapping: one character may become more than one).
std::string lower(std::string_view text);

// The first character upper-cased (full mapping), the rest unchanged.
std::string upper_first(std::string_view text);

}  // namespace tovel::unicode
