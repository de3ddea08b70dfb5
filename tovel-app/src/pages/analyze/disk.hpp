#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "pages/analyze/caches.hpp"

// The disk figures and the size of a scan to expect, read from "/bin/df" and the totals cache.
namespace tovel::views::analyze {

struct DiskFigures {
    std::uint64_t used = 0;
    std::uint64_t total = 0;
    bool operator==(const DiskFigures&) const = default;
};

// Run "/bin/df" and wait for it (ops::df): call them from a worker thread. Used is what is not
// available; none when df failed or gave no sound figures.
std::optional<DiskFigures> disk_info();
std::optional<std::uint64_t> used_inodes(const std::filesystem::path& folder);

// The first cached count for the folder.
std::optional<std::uint64_t> cached_total(const std::vector<ScanTotal>& totals, const std::filesystem::path& folder);

}  // namespace tovel::views::analyze
