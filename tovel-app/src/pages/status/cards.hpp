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
// send any number, or leave a member out: a figure outside what a Mac can report, and one the
// sample does not give, shows as "--" and is named, never as it came or as its default.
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
// Such a member as a figure from `lo` to `hi`. Absent (missing or null, or its parent so), it is
// neither read nor unread; given as anything but a number in that range, more than once, or inside
// a parent given as anything but an object (or more than once), it is unread.
struct RawFigure {
    std::optional<double> value;
    bool unread = false;
};
RawFigure raw_figure(const model::Json& raw, std::string_view parent, std::string_view key, double lo, double hi);

// A percentage as a whole number, rounded; "--" when it is not one (not finite, below 0, above 100).
std::string whole(double v);
// A share read whole, rounded; "--" for none.
std::string whole(std::optional<double> share);
// The processor name without "Apple ".
std::string without_apple(std::string_view model);

// Health card. The score when the sample gives one from 0 to 100; none otherwise.
std::optional<std::int32_t> health_score(const model::StatusSnapshot& s);
// The score as shown: "--" for none or outside 0 to 100, with no label then.
std::string score_text(std::optional<std::int32_t> score);
Label score_label(std::optional<std::int32_t> score);
inline constexpr std::string_view UNREADABLE_VERDICT = "Couldn't read";
// `gpu` and `thermal` are the graphics load and the thermal state read beside the sample. A
// warning a known figure gives comes first; what could not be read is named after it. Never calm
// beside what the page shows in a warning's words or colour: a throttled or warm processor, a low
// battery, a health score below Good.
std::string verdict(const model::StatusSnapshot& s, const model::Json& raw = model::Json(),
                    std::optional<double> gpu = std::nullopt, std::string_view thermal = {});
std::string unread_verdict(const std::vector<std::string>& names);
// The time since start when the sample gives it and it is within a hundred years.
std::optional<std::uint64_t> uptime_seconds(const model::StatusSnapshot& s);
// "--" for none and past a hundred years.
std::string uptime_text(std::optional<std::uint64_t> seconds);

// The readings a card, its history and the verdict take, each none when the group it belongs to
// is named as unreadable (unread_figures): the processor's share in use (its cores' too), the
// memory's share in use, the network's rate in MB/s summed over every link.
std::optional<double> cpu_percent(const model::CpuStatus& cpu);
std::optional<double> memory_percent(const model::MemoryStatus& m);
enum class Direction { Down, Up, Both };
std::optional<double> network_rate(const std::vector<model::NetworkStatus>& network, Direction direction);
// The same over the sample's links; none when it leaves the list of links out.
std::optional<double> network_rate(const model::StatusSnapshot& s, Direction direction);

// Processor card.
std::optional<std::string> cpu_chip(const model::Json& raw);
// The load average ("cpu"/"load1"): left out, it is unread like one in another form.
RawFigure load_average(const model::Json& raw);
// The processor count the sample reports (logical, else physical); none when no Mac could have it.
std::optional<std::int32_t> cpu_cores(const model::StatusSnapshot& s);
std::string cpu_line(const model::StatusSnapshot& s, const model::Json& raw);

// Graphics card. The core count as the sample gives it, when it is an integer.
std::optional<std::int64_t> gpu_cores(const model::Json& raw);
// The core count is given and is no count a GPU has (0 counts as not given).
bool gpu_cores_unread(const model::Json& raw);
std::string gpu_value(std::optional<double> gpu);
std::string gpu_line(std::optional<double> gpu, const model::Json& raw);

// Memory card. The pressure level when it is one of the helper's words ("normal", "warn",
// "critical", letter case aside), as given; none for any other word, an empty one or none.
std::optional<std::string> pressure_level(const model::MemoryStatus& m);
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
// The power card when no battery is shown: the adapter, or unknown when the sample leaves its
// batteries out.
inline constexpr std::string_view UNKNOWN_POWER = "Couldn't read the power source";
struct AdapterCard {
    std::string value;  // "AC" or "--"
    std::string line;
    std::string_view tone;
};
AdapterCard adapter_card(const model::StatusSnapshot& s);
// The battery's time left as shown: a clock reading "H:MM" up to 99:59; anything else ("-0:30",
// "9999:99", a word) is "--".
std::string time_left_text(std::string_view time);
bool adapter_shown(std::string_view status);

// The disk the free-space card shows and the verdict judges: the one disk mounted at "/", else the
// first disk. None (unknown) when the sample leaves its disks out or lists none, lists two at "/",
// or gives a disk whose mount point is not read one way (it may be the startup disk).
const model::DiskStatus* shown_disk(const model::StatusSnapshot& s);

// Free-space card, of the disk shown; with none, or one whose figures cannot be read, "--".
struct FreeSpaceCard {
    std::string number;
    std::string unit;
    std::string total;
    double used_fraction = 0;
    std::string io;  // "Read … · Write …"
};
FreeSpaceCard free_space_card(const model::StatusSnapshot& s);
// Room left plus what can be purged; none when that is more than the disk or past any disk.
std::optional<std::uint64_t> free_bytes(const model::DiskStatus& d);
// A formatted size cut into its number and unit, the number shortened to one decimal below 10.
std::pair<std::string, std::string> split_size(std::string_view formatted);

// What of a sample cannot be read, each named once: a figure the sample leaves out, gives as null
// or gives more than once (a list of disks, links, batteries or processes too, and a disk's mount
// point, which says whether it is the startup disk; left out, not a sensor a Mac may lack: the
// temperatures, the adapter's power, the GPU's cores, unless their object is given in another
// form), a pressure word outside the helper's set, a percentage outside 0 to 100, a figure that is
// not finite or is negative, a size or count past the one bound, no memory or more used (or
// available) than there is, no disk, two startup disks, a disk of no size or with more free space
// than it holds, no processor or more than any Mac has, a temperature, load, power or battery
// clock no Mac reports, and the helper's health message given more than once.
std::vector<std::string> unread_figures(const model::StatusSnapshot& s, const model::Json& raw = model::Json());
// A sample with such figures does not replace a sound one, and its verdict names them
// ("Couldn't read: temperature, load average") rather than calling the rest normal.
bool impossible(const model::StatusSnapshot& s, const model::Json& raw = model::Json());
// A history's or a bar's point for a share: the share when it is sane, else 0.
double percent_point(double v);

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
// The same for the sample's links; "--" when it leaves the list out.
NetworkCard network_card(const model::StatusSnapshot& s, const std::deque<float>& history);

// Temperature card. The thermal state is "" until pmset has answered once.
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
