#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovel::model {

// One item line of the clean list.
struct CleanPreviewItem {
    std::string section;
    std::string path;
    std::optional<std::uint64_t> size;
    std::optional<std::uint64_t> item_count;
    std::optional<std::string> counted_under;
    // A size was written but could not be read: unknown, unlike an entry given no size at all.
    bool size_unreadable = false;
    // Why the line gives no one path to act on (ops::read_listed): shown, never offered.
    std::optional<std::string> refused;

    bool operator==(const CleanPreviewItem&) const = default;
};

// The parsed clean list.
struct CleanPreview {
    std::vector<CleanPreviewItem> items;
    std::vector<std::string> sections;
    std::string raw_output;
    std::uint64_t total_bytes = 0;
    bool has_unknown = false;
};

}  // namespace tovel::model
