#pragma once
#include <filesystem>

// Where the system keeps the user's Trash.
namespace tovel::platform {

// ~/.Trash on macOS; elsewhere the desktop's Trash: $XDG_DATA_HOME/Trash when that is an absolute
// path, else ~/.local/share/Trash.
std::filesystem::path trash_folder(const std::filesystem::path& home);

}  // namespace tovel::platform
