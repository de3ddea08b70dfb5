#include "pages/analyze/disk.hpp"

#include <string>

#include "tovel/ops/df.hpp"

namespace tovel::views::analyze {
std::optional<DiskFigures> disk_info() {
    const auto volume = ops::df("/");
    if (!volume) return std::nullopt;
    return DiskFigures{volume->total - volume->available, volume->total};
}

std::optional<std::uint64_t> used_inodes(const std::filesystem::path& folder) { return ops::df_inodes(folder); }

std::optional<std::uint64_t> cached_total(const std::vector<ScanTotal>& totals, const std::filesystem::path& folder) {
    for (const auto& t : totals)
        if (t.path == folder) return t.count;
    return std::nullopt;
}

}  // namespace tovel::views::analyze
