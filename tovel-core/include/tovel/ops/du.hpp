#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

// Disk usage as "du -sk" reports it. The runners block: call them from worker threads only.
namespace tovel::ops {

// The first white-space-separated word of `du -sk` output, an unsigned decimal count of KiB
// (an optional leading "+"), in bytes; nothing for no word, other characters or overflow.
std::optional<std::uint64_t> parse_du(std::string_view output);

// Bytes used by the path and everything below it. Nothing when the path's metadata cannot be
// read (links followed), du cannot be started or prints no number; du's exit status is ignored.
std::optional<std::uint64_t> du(const std::filesystem::path& path);

}  // namespace tovel::ops
