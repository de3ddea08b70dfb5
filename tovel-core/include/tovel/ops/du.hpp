#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Disk usage as "du -sk" reports it. The runners block: call them from worker threads only.
namespace tovel::ops {

// The first white-space-separated word of `du -sk` output, an unsigned decimal count of KiB
// (an optional leading "+"), in bytes; nothing for no word, other characters or overflow.
std::optional<std::uint64_t> parse_du(std::string_view output);

// What du counted below a path. When du failed on part of it (it exits non-zero), the count is
// only what it could read: `unread` then says what it could not, and the size is "at least".
struct Usage {
    std::uint64_t bytes = 0;
    std::optional<std::string> unread;
    bool partial() const { return unread.has_value(); }
    bool operator==(const Usage&) const = default;
};

// Bytes used by the path and everything below it. Nothing when the path's metadata cannot be
// read (links followed), du cannot be started, or it succeeds without a number; a du that fails
// with no number counts 0 bytes, partial.
std::optional<Usage> du(const std::filesystem::path& path);

}  // namespace tovel::ops
