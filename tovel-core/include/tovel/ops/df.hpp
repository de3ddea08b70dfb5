#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tovel/tools.hpp"

// The one reader of df: every page that shows a volume's size asks it here, so that a df that
// failed or printed what no disk holds never passes for a reading.
namespace tovel::ops {

struct Volume {
    std::uint64_t total = 0;      // bytes, never 0
    std::uint64_t available = 0;  // bytes, at most `total`
    bool operator==(const Volume&) const = default;
};

// "df -k" on one folder: the second column of its one data line as the total and the fourth as
// what is available, KiB in bytes. None when either is missing or not a whole number, when either
// is more than any disk holds, when the volume holds nothing or less than is free on it, or when
// the header names a capacity column and the line holds no percentage under it (its columns
// shifted); none too for a reply with no data line, two of them (a volume given twice) or its line
// cut short.
std::optional<Volume> parse_df(std::string_view output);
// "df -i": the one data line's figure under the header's "iused"; none when there is no such
// column, the figure is not a count a volume can hold, or the line is not given once.
std::optional<std::uint64_t> parse_df_inodes(std::string_view output);

// A reply of "df -k" judged whole: a df that could not be run or that exited non-zero failed,
// whatever figures it printed before; so did one whose figures cannot be read. The reason is one
// line fit to follow "Couldn't measure your disk. ".
std::expected<Volume, std::string> df_reply(const tools::Run& run);

// Runs "df -k" on the folder and waits for it (a worker's call).
std::expected<Volume, std::string> df(const std::filesystem::path& folder);
// Runs "df -i" on the folder: the inodes in use, none when df failed or said nothing readable.
std::optional<std::uint64_t> df_inodes(const std::filesystem::path& folder);

}  // namespace tovel::ops
