#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/scan.hpp"

// What the disk page remembers between scans: how many entries a folder's last scan saw, and the
// sizes of finished folders with the time they were measured.
namespace tovel::views::analyze {

inline constexpr std::size_t TOTALS_KEPT = 200;
inline constexpr std::size_t SIZES_KEPT = 5000;

struct ScanTotal {
    std::uint64_t count = 0;
    std::filesystem::path path;
    bool operator==(const ScanTotal&) const = default;
};

struct OldSize {
    std::uint64_t size = 0;
    std::uint64_t when = 0;  // Unix seconds
    bool operator==(const OldSize&) const = default;
};

// Keyed by path, compared component by component.
using SizeMap = std::map<std::filesystem::path, OldSize>;

struct Growth {
    std::int64_t diff = 0;
    std::uint64_t when = 0;
    bool operator==(const Growth&) const = default;
};

std::filesystem::path totals_file();
std::filesystem::path folder_sizes_file();

// Both files start with this line; a file without it (an older form) reads as empty and is
// written anew.
inline constexpr std::string_view CACHE_HEADER = "tidyvane-cache 2";

// A path's bytes as one line's field: "\\", "\t", "\n" and "\r" for those characters, "\xHH" for
// other control characters and for bytes of no well-formed UTF-8 character, the rest as they are.
std::string escape_path(std::string_view bytes);
// The bytes back; none for a field the escaping cannot have written (a bare control character, a
// stray backslash).
std::optional<std::string> unescape_path(std::string_view field);

// The file readers and writers. Reading never fails (a bad file reads as empty, a bad line is
// skipped); writing replaces the whole file atomically (a fresh temporary file beside it, renamed
// over it), so a failed write leaves the old content.
std::vector<ScanTotal> parse_scan_totals(std::string_view text);
std::string scan_totals_text(const std::vector<ScanTotal>& totals);
std::vector<ScanTotal> load_scan_totals();
void save_scan_total(const std::filesystem::path& path, std::uint64_t count);

SizeMap parse_folder_sizes(std::string_view text);
std::string folder_sizes_text(const SizeMap& sizes);
SizeMap load_folder_sizes();
// Sets the finished folders among the root (unless skipped), its children and grandchildren.
void record_folder_sizes(SizeMap& sizes, const scan::Node& root, std::uint64_t now, bool skip_root = false);
void save_folder_sizes(const scan::Node& root, std::uint64_t now, bool skip_root = false);

// The size change of a finished folder against an earlier measurement: at least 2 % of the old
// size and never under 100,000,000 bytes, in either direction.
std::optional<Growth> growth_of(const SizeMap& old_sizes, const std::filesystem::path& path, std::uint64_t size,
                                bool done);

// "1.5 GB", with "…" after it while the node is still being measured.
std::string size_label(const scan::Node& node);
// "since earlier today", "since yesterday", "in the last 3 days".
std::string since_label(std::uint64_t when, std::uint64_t now);
std::string since_label(std::uint64_t when);
// "+150 MB", "−1.5 KB" (a real minus sign).
std::string signed_bytes(std::int64_t diff);

}  // namespace tovel::views::analyze
