#pragma once
// Disk images, installer packages and installer archives left in the usual download folders.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovel/files.hpp"

namespace tovel::ops {

struct InstallerFile {
    std::filesystem::path path;
    std::uint64_t size = 0;            // length in bytes
    std::optional<std::uint64_t> age;  // whole seconds since the last change; none when unknown or in the future
    std::string source;                // label of the folder it was found under
    bool operator==(const InstallerFile&) const = default;
};

// The folders searched, in order, each with its label.
std::vector<std::pair<std::filesystem::path, std::string>> installer_roots(const std::filesystem::path& home);

// Installers in the search folders, at most `limit` folder levels deep (1 = the folders themselves),
// largest first; equal sizes keep the order found. No mount point is entered (one whose mount
// identity cannot be told counts as one), a search folder that is one included.
// Folders that cannot be read, and mounts not searched, are noted in `unread` when given.
std::vector<InstallerFile> scan_installers(const std::filesystem::path& home, unsigned limit,
                                           files::Unreads* unread = nullptr);

struct WalkContext {
    std::vector<InstallerFile>& found;
    std::chrono::system_clock::time_point started;
    std::string label;
    files::Unreads* unread = nullptr;
};

// Appends the installers in `folder` (at `depth`) and, within the limit, in its sub-folders.
void walk(const std::filesystem::path& folder, unsigned depth, unsigned limit, WalkContext& context);

}  // namespace tovel::ops
