#pragma once
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

#include "tovel/ops/trashes.hpp"

// Where the system keeps the user's Trash, and how it is emptied.
namespace tovel::platform {

// ~/.Trash on macOS; elsewhere the desktop's Trash: $XDG_DATA_HOME/Trash when that is an absolute
// path, else ~/.local/share/Trash.
std::filesystem::path trash_folder(const std::filesystem::path& home);

// Empties the Trash at `folder` as one unit: what went, and the reason when some of it stayed.
// A Trash that is, or holds as its files/ or info/, a mount point is never emptied (ops::mounted_trash),
// and with `expect` only the Trash found, with its files/ and info/, is emptied (ops::empty_trash_folder;
// else `changed`).
// On macOS the Finder empties the user's own Trash, once the folder at its path is checked just
// before (ops::trash_unfit); what went is then measured before and after, where du can, and what
// the Finder left there is said. Any other Trash (the desktop's, or one a tool line names) is
// emptied by its layout (ops::empty_trash_folder).
ops::TrashEmptied empty_trash(const std::filesystem::path& folder, const std::filesystem::path& home,
                              const std::optional<ops::TrashFound>& expect = std::nullopt, std::stop_token stop = {});

}  // namespace tovel::platform
