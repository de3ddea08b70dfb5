#pragma once
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

// Where the system keeps the user's Trash, and how it is emptied.
namespace tovel::platform {

// ~/.Trash on macOS; elsewhere the desktop's Trash: $XDG_DATA_HOME/Trash when that is an absolute
// path, else ~/.local/share/Trash.
std::filesystem::path trash_folder(const std::filesystem::path& home);

// Empties the Trash at `folder` as one unit; the reason when some of it stayed. On macOS the
// Finder empties the user's own Trash; any other Trash (the desktop's, or one a tool line names)
// loses each entry with its record.
std::optional<std::string> empty_trash(const std::filesystem::path& folder, const std::filesystem::path& home,
                                       std::stop_token stop = {});

}  // namespace tovel::platform
