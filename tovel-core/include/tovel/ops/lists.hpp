#pragma once
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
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

inline constexpr std::string_view LINE_BREAK_REFUSED = "A path with a line break can't be stored: the list holds one path per line.";

// Why an entry (already trimmed) cannot be stored as a line that reads back as itself: a line
// feed would split it, bytes that are not UTF-8 would make the whole file unreadable, and a
// leading "#" reads as a comment. Nothing when it can be stored. Saves leave such entries out.
std::optional<std::string> entry_refusal(std::string_view entry);

// A missing file is an empty list; any other failure to read it is an Io error.
std::expected<std::vector<std::string>, error::TovelError> read_config_list(const std::filesystem::path& path);

// Replaces the entries of a list file. Every line it had stays in its place, comments and blank
// lines anywhere included, except the entries no longer listed; entries it did not hold are added
// at the end. A file without any comment gets `default_header` on top. The new file is written to
// a temporary file of its own beside the old one and renamed over it with the old file's
// permissions, so readers see the old list or the new one, and of two saves at once the one
// renamed last wins whole. A list that is a link is saved to the link's target. A file that
// exists but cannot be read is left alone and reported, so that its entries are not lost.
std::expected<void, error::TovelError> write_config_list(const std::filesystem::path& path,
                                                         const std::vector<std::string>& entries,
                                                         std::string_view default_header);

// The list to save when the file may have changed since it was read: `base` is the list as read,
// `current` the file's list now, `mine` the list as edited. When the file is unchanged that is
// `mine`; otherwise the file's current entries, less those removed in `mine`, then those added in
// `mine`, so a change made to the file meanwhile is kept unless the edit undid it.
std::vector<std::string> merge_config_lists(const std::vector<std::string>& base, const std::vector<std::string>& current,
                                            const std::vector<std::string>& mine);

struct SavedList {
    std::vector<std::string> entries;  // the list as the file now holds it (entries it had in their places)
    bool merged = false;               // the file had changed since it was read and its change was kept
    std::map<std::string, std::string> unclear;  // as unclear_entries() gives it for the file now
};
// Saves an edited list over the file it was read from (`base` as read): reads the file again,
// merges as merge_config_lists() does, and writes the result as write_config_list() does.
std::expected<SavedList, error::TovelError> save_config_list(const std::filesystem::path& path,
                                                             const std::vector<std::string>& base,
                                                             const std::vector<std::string>& entries,
                                                             std::string_view default_header);

// Why a list line (without its line feed and a carriage return before it) can be read as more
// than one entry: a control byte at either end or inside it (other than the spaces and tabs at its
// ends, which every reader trims), which one reader trims or keeps and another does not. None
// when it reads one way.
inline constexpr std::string_view TWO_READINGS =
    "this line holds a control character, so it can be read as more than one path: it protects nothing";
std::optional<std::string> two_readings(std::string_view line);

// The entries of a list file's text (as parse_config_list gives them) that only lines with two
// readings give, each with why: such an entry stands for nothing.
std::map<std::string, std::string> unclear_entries(std::string_view text);

// A list file read once: its entries and those of them that stand for nothing.
struct ConfigList {
    std::vector<std::string> entries;
    std::map<std::string, std::string> unclear;
};
// As read_config_list reads it.
std::expected<ConfigList, error::TovelError> read_config_entries(const std::filesystem::path& path);

}  // namespace tovel::ops
