#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovel/model/records.hpp"

// What the Settings page knows of the Tovel tool: its facts, and the runs its history reports.
namespace tovel::views::settings {

// The located tool: its version ("unknown" when it would not say), its folder, and the purge
// roots its help lists.
struct Info {
    std::string version;
    std::string path;
    std::vector<std::string> defaults;
};

inline constexpr std::size_t SHOWN_RUNS = 12;

// One run of the history as a row shows it; values of the wrong type read as empty or 0.
struct ActivityRow {
    std::string command;
    std::string started;
    std::uint64_t items = 0;
    std::string size;
    std::uint64_t failed = 0;
    bool preview = false;  // a dry run

    bool operator==(const ActivityRow&) const = default;
};

// The first runs of the reply, in its order.
std::vector<ActivityRow> activity_rows(const model::HistoryReport& report);
// The operations log's path, when the reply names one as text.
std::optional<std::string> operations_log(const model::HistoryReport& report);

}  // namespace tovel::views::settings
