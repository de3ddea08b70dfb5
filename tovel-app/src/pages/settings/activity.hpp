#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// What a row shows for a figure given in a form that cannot be read.
inline constexpr std::string_view UNKNOWN = "--";

// A count a run gives: none when the run leaves it out; given and unknown (no value) when it is
// not a whole number a Mac can count.
struct RunCount {
    bool given = false;
    std::optional<std::uint64_t> value;

    bool operator==(const RunCount&) const = default;
};

// One run of the history as a row shows it. A figure is read only in its own form: a count whole
// and within the bound, a size a text that reads as one within the bound, a start a date and time
// that has been. One that is given in any other form is unknown ("--"), never 0; one that is left
// out stays out (empty). The command is text, else empty.
struct ActivityRow {
    std::string command;
    std::string started;  // as given
    RunCount items;
    std::string size;  // as given
    RunCount failed;
    bool preview = false;  // a dry run

    bool operator==(const ActivityRow&) const = default;
};

// The first runs of the reply, in its order. `now` (seconds since 1970) is when they are read: a
// start after it is no time a run has had.
std::vector<ActivityRow> activity_rows(const model::HistoryReport& report, std::int64_t now);
// The columns' texts: "{} items" / "-- items", "{} failed" / "-- failed" (empty when none failed).
std::string items_text(const RunCount& items);
std::string failed_text(const RunCount& failed);
// The operations log's path, when the reply names one as text.
std::optional<std::string> operations_log(const model::HistoryReport& report);

}  // namespace tovel::views::settings
