/*
 * Runs df and reads figures from its output. "df -k /" gives the used and total bytes of the root
 * volume, and "df -i" on a folder gives its count of used inodes. Both parsers read the data on
 * the second line, and give none for anything missing, unparsable or not accepted by the bound
 * helpers. cached_total looks up a folder's remembered scan count.
 */
#include "pages/analyze/disk.hpp"

#include <string>

#include "tovel/bound.hpp"
#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"

namespace tovel::views::analyze {
namespace {

// None when the run fails; only the standard output text is kept.
std::optional<std::string> run_df(const std::vector<std::string>& args) {
    auto out = proc::run_text(tools::path(tools::df), args);
    if (!out) return std::nullopt;
    return std::move(out->out);
}

}  // namespace

std::optional<DiskFigures> parse_df_k(std::string_view out) {
    const auto lines = text::lines(out);
    if (lines.size() < 2) return std::nullopt;
    const auto w = text::fields(lines[1]);
    if (w.size() < 4) return std::nullopt;
    // The second and fourth fields of the data line are the total and the available KiB. Used is
    // derived as total − available, clamped at zero, so total 1000 and available 400 give 600 KiB,
    // or 614,400 bytes.
    const auto total = text::parse_unsigned(w[1]);
    const auto available = text::parse_unsigned(w[3]);
    if (!total || !available) return std::nullopt;
    const std::uint64_t used = *total > *available ? *total - *available : 0;
    // KiB no disk can hold are not figures of this one.
    const auto used_bytes = bound::bytes(used, 1024), total_bytes = bound::bytes(*total, 1024);
    if (!used_bytes || !total_bytes) return std::nullopt;
    return DiskFigures{*used_bytes, *total_bytes};
}

std::optional<std::uint64_t> parse_df_inodes(std::string_view out) {
    const auto lines = text::lines(out);
    if (lines.size() < 2) return std::nullopt;
    // The "iused" column is found by its name in the header line. A header without it, or a data
    // line too short to reach that column, gives none.
    const auto head = text::fields(lines[0]);
    std::size_t column = 0;
    while (column < head.size() && head[column] != "iused") ++column;
    if (column == head.size()) return std::nullopt;
    const auto values = text::fields(lines[1]);
    if (column >= values.size()) return std::nullopt;
    const auto used = text::parse_unsigned(values[column]);
    return used ? bound::count(*used) : std::nullopt;
}

std::optional<DiskFigures> disk_info() {
    const auto out = run_df({"-k", "/"});
    return out ? parse_df_k(*out) : std::nullopt;
}

std::optional<std::uint64_t> used_inodes(const std::filesystem::path& folder) {
    const auto out = run_df({"-i", folder.string()});
    return out ? parse_df_inodes(*out) : std::nullopt;
}

// A linear search that returns the first entry whose path matches.
std::optional<std::uint64_t> cached_total(const std::vector<ScanTotal>& totals, const std::filesystem::path& folder) {
    for (const auto& t : totals)
        if (t.path == folder) return t.count;
    return std::nullopt;
}

}  // namespace tovel::views::analyze
