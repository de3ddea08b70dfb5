#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "tovel/model/clean.hpp"

namespace tovel::parse {

// A size written as a number and an optional unit (base 1024) in whole bytes.
std::optional<std::uint64_t> parse_human_size(std::string_view text);

// A count followed by the word "item" or "items".
std::optional<std::uint64_t> parse_item_count(std::string_view text);

// The clean list file the tool's clean preview writes. An item's path is the line's text before
// its annotation, trimmed; it is refused (ops::read_listed) when the line could be read as
// another path that exists: its spelling with the spaces that were trimmed, or the line cut at
// another "#". Reads the file system for that.
model::CleanPreview parse_clean_list(std::string_view text);

}  // namespace tovel::parse
