#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pages/status/sampling.hpp"
#include "tovel/model/records.hpp"

// What the status cards say, computed from one sample; the page only lays it out. The stream may
// send any number: a figure outside what a Mac can report shows as "--", never as it came.
namespace tovel::views::status {

inline constexpr std::string_view GREEN = "#5FD08A";
inline constexpr std::string_view AMBER = "#F0B45A";
inline constexpr std::string_view RED = "#EF6B63";
inline constexpr std::string_view ACCENT = "#6FA8FF";
inline constexpr std::string_view PRIMARY = "#F4F5F7";
inline constexpr std::string_view SECONDARY = "#B9BDC7";

struct Label {
    std::string text;
    std::string_view color;
    bool operator==(const Label&) const = default;
};

// A number member of a nested object of the raw sample ("thermal"/"cpu_temp"); none when
// missing or not a number.
std::optional<double> raw_number(const model::Json& raw, std::string_view parent, std::string_view key);

// A percentage as a whole number, rounded; "--" when it is not one (not finite, below 0, above 100).
std::string whole(double v);
// The processor name without "Apple ".
std::string without_apple(std::string_view model);

// Health card. The score as shown: "--" outside 0 to 100, with no label then.
std::string score_text(std::int32_t score);
Label score_label(std::int32_t score);
std::string verdict(const model::StatusSnapshot& s);
// "--" past a hundred years.
std::string uptime_text(std::uint64_t seconds);

// Processor card.
std::optional<std::string> cpu_chip(const model::Json& raw);
std::string cpu_line(const model::StatusSnapshot& s, const model::Json& raw);

// Graphics card.
std::optional<std::int64_t> gpu_cores(const model::Json& raw);
std::string gpu_value(std::optional<double> gpu);
std::string gpu_line(std::optional<double> gpu, const model::Json& raw);

// Memory card.
std::string memory_chip(const model::MemoryStatus& m);
std::string memory_line(const model::MemoryStatus& m);

// Battery card (the first battery of the sample).
struct BatteryCard {
    std::string percent;
    std::string_view color;
    std::string cycles;
    std::optional<std::string> health;
    std::optional<std::string> watts;  // "65W"
    std::string status;
    std::optional<std::string> drain;  // "Top drain now Safari"
    double fraction = 0;
};
BatteryCard battery_card(const model::BatteryStatus& b, const model::Json& raw, const std::vector<ProcRow>& rows);
std::string battery_status_line(const model::BatteryStatus& b);
bool adapter_shown(std::string_view status);

// Free-space card; none without disks.
struct FreeSpaceCard {
    std::string number;
    std::string unit;
    std::string total;
    double used_fraction = 0;
    std::string io;  // "Read … · Write …"
};
std::optional<FreeSpaceCard> free_space_card(const model::StatusSnapshot& s);
// A formatted size cut into its number and unit, the number shortened to one decimal below 10.
std::pair<std::string, std::string> split_size(std::string_view formatted);

// Network card.
struct NetworkCard {
    std::string number;
    std::string unit;
    std::optional<std::string> chip;
    std::string upload;
    std::string ip;
    double scale = 0.05;
};
NetworkCard network_card(const std::vector<model::NetworkStatus>& network, const std::deque<float>& history);

// Temperature card.
struct ThermalCard {
    std::string headline;  // "52°" or "--"
    std::string label;     // "CPU" or "Battery"
    std::string gpu;       // "48°" or "--"
    std::string_view color;
    double fraction = 0;
    std::string model;
};
ThermalCard thermal_card(const model::StatusSnapshot& s, const model::Json& raw, std::string_view thermal);

}  // namespace tovel::views::status
