#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/files.hpp"

// Developer tool caches in the home folder: which exist and how much they hold.
namespace tovel::devcaches {

// One of a group's folders as du measured it on its own.
struct Measured {
    std::uint64_t bytes = 0;
    bool partial = false;  // du could not read all of it: `bytes` is at least what it holds
    std::vector<files::LinkedFile> linked;
};

// One measured cache group.
struct DevItem {
    std::string_view group;
    std::string_view label;
    std::string_view note;
    // The group's folders that exist, in table order; none that is a link or lies beyond one.
    std::vector<std::filesystem::path> paths;
    std::uint64_t bytes = 0;
    bool preselected = false;
    // What du could not read below the paths: `bytes` is then only a lower bound.
    std::optional<std::string> unread;
    // Its files with more than one hard link, each once and counted once in `bytes`: another item
    // reaching the same file counts it too (files::repeated_bytes).
    std::vector<files::LinkedFile> linked;
    // Each of `paths` as found, in the same order; empty when only the sum is known.
    std::vector<Measured> measured;
};

// One row of the cache table; folders are relative to the home folder.
struct CacheGroup {
    std::string_view group;
    std::string_view label;
    bool preselected;
    std::vector<std::string_view> folders;
    std::string_view note;
};

// Every cache group, in scan order.
const std::vector<CacheGroup>& table();

// Groups smaller than this are not worth listing.
inline constexpr std::uint64_t MIN_BYTES = 1024 * 1024;

// Measures every group under `home`, calling on_progress(label, i / groups) before each one;
// lists the groups that exist and hold at least MIN_BYTES, in table order. Each folder is measured
// by du on its own; a file hard-linked into several folders of a group counts once in its bytes.
std::vector<DevItem> scan(const std::filesystem::path& home,
                          const std::function<void(std::string_view label, float fraction)>& on_progress);

// Bytes used by the path and everything below it, as du reports it; 0 on any failure.
std::uint64_t du(const std::filesystem::path& path);

// Reads the size from `du -sk` output: its first word, in KiB, as bytes; 0 when unreadable.
std::uint64_t parse_du_total(std::string_view output);

}  // namespace tovel::devcaches
