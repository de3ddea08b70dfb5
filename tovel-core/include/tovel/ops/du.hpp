#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Disk usage as "du -sk" reports it. The runners block: call them from worker threads only.
namespace tovel::ops {

// The first white-space-separated word of `du -sk` output, an unsigned decimal count of KiB
// (an optional leading "+"), in bytes; nothing for no word, other characters or a size no disk
// holds (the shared bound).
std::optional<std::uint64_t> parse_du(std::string_view output);

// What du counted below a path. When du failed on part of it (it exits non-zero), the count is
// only what it could read: `unread` then says what it could not, and the size is "at least".
// A reply with no size that can be read leaves the size unknown, never 0.
struct Usage {
    std::optional<std::uint64_t> bytes;
    std::optional<std::string> unread;
    bool partial() const { return unread.has_value(); }
    bool operator==(const Usage&) const = default;
};

// What `unread` says when du printed no size that could be read.
inline constexpr std::string_view UNREADABLE_REPLY = "du's reply could not be read";

// Bytes used by the path and everything below it. Nothing when the path's metadata cannot be
// read (links followed) or du cannot be started. A du that gives no size that can be read (or a
// size no disk holds) leaves the size unknown, partial, whatever its exit status: the place is
// then shown as unmeasured with the reason, never dropped. The place du names in `unread` is
// shown as du_note shows it, against the user's home.
std::optional<Usage> du(const std::filesystem::path& path);

// What du said it could not read below `given` (its line, as tools::failure gives it), with the
// place named as the user reads paths: du spells it as `given` and the way on below it, and that
// leading `given` is shown with ~ below `home`. Nothing else in the note changes; a note that
// names no such place comes back as it was.
std::string du_note(std::string note, const std::filesystem::path& given, const std::filesystem::path& home);

}  // namespace tovel::ops
