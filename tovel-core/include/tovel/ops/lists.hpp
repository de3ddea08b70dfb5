#pragma once
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/error.hpp"

// The Tovel tool's list files: one entry per line, "#" comments, blank lines ignored.
namespace tovel::ops {

// The headers written above the entries when a list file has no comment block of its own.
inline constexpr std::string_view WHITELIST_HEADER =
    "# Tovel Whitelist - protected paths and optimize items\n"
    "# One path or glob per line (supports ~ for home directory)";
inline constexpr std::string_view PURGE_PATHS_HEADER =
    "# Tovel Purge Paths - project directories to scan\n"
    "# Edit this file to customize, or run: tov purge --paths\n"
    "# Add one path per line (supports ~ for home directory)";

std::filesystem::path whitelist_file(const std::filesystem::path& home);
std::filesystem::path purge_paths_file(const std::filesystem::path& home);

// The entries of a list file's text: trimmed, comments and blank lines skipped, each once, in order.
std::vector<std::string> parse_config_list(std::string_view text);

// A missing file is an empty list; any other failure to read it is an Io error.
std::expected<std::vector<std::string>, error::TovelError> read_config_list(const std::filesystem::path& path);

// Replaces the entries of a list file, keeping its leading comment block (or writing
// `default_header` when it has none). The new file is written to a temporary file of its own
// beside the old one and renamed over it with the old file's permissions, so readers see the old
// list or the new one, and of two saves at once the one renamed last wins whole. A list that is a
// link is saved to the link's target. A file
// that exists but cannot be read is left alone and reported, so that its entries are not lost.
std::expected<void, error::TovelError> write_config_list(const std::filesystem::path& path,
                                                         const std::vector<std::string>& entries,
                                                         std::string_view default_header);

}  // namespace tovel::ops
