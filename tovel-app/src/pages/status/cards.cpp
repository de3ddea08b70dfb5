#include "pages/status/cards.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "kit/figures.hpp"
#include "kit/tasks.hpp"
#include "tovel/bound.hpp"
#include "tovel/text.hpp"

namespace tovel::views::status {
namespace {

std::string format(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

const model::Json* member(const model::Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<double> above_zero(std::optional<double> v) {
    return v && *v > 0 ? v : std::nullopt;
}

// The stream may send any number: a figure is shown only within what a Mac can report.
constexpr double MAX_CELSIUS = 200;
constexpr double MAX_WATTS = 1000;
constexpr double MAX_LOAD = 99'999;
constexpr std::int64_t MAX_CORES = 4096;
constexpr std::int64_t MAX_CYCLES = 99'999;
constexpr std::int32_t MAX_CAPACITY = 150;       // a new battery may hold a little over 100 %
constexpr double MAX_RATE_MBS = 1'000'000;       // 1 TB/s
constexpr std::uint64_t MAX_UPTIME = 36'500ull * 86'400;  // a hundred years
constexpr std::uint64_t MAX_BATTERY_HOURS = 99;
// A charge at or below this is drawn red, and is a warning.
constexpr double LOW_BATTERY = 20.0;

// A size the sample gives, within the one bound.
bool sane_size(std::uint64_t bytes) { return bound::bytes(bytes).has_value(); }

// The sample gave each of these members: none left out, none given as null.
template <class... Key> bool given(const model::Absent& absent, Key... keys) { return (!absent.has(keys) && ...); }

// A rate the sample gives, or not a number (which no reader takes) when it leaves it out.
double given_rate(const model::Absent& absent, std::string_view key, double rate) {
    return absent.has(key) ? std::nan("") : rate;
}

bool within(double v, double lo, double hi) { return views::kit::sane(v, lo, hi).has_value(); }

// A percentage from the stream: 0 to 100, rounding noise allowed; none otherwise.
std::optional<double> percent(double v) { return views::kit::sane_percent(v); }

std::optional<double> sane_temp(std::optional<double> t) {
    return t && within(*t, 0, MAX_CELSIUS) && *t > 0 ? t : std::nullopt;
}

RawFigure temperature(const model::Json& raw, std::string_view key) {
    return raw_figure(raw, "thermal", key, 0, MAX_CELSIUS);
}

// Never below 0 here, so never "-0".
std::string rounded(double v) { return format("%.0f", v); }

// A rate in MB/s as the status tables write it; "--" for one no link carries.
std::string sane_rate(double mb_per_s) { return within(mb_per_s, 0, MAX_RATE_MBS) ? rate_mb(mb_per_s) : "--"; }

}  // namespace

std::optional<double> raw_number(const model::Json& raw, std::string_view parent, std::string_view key) {
    const model::Json* p = member(raw, parent);
    const model::Json* v = p ? member(*p, key) : nullptr;
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

RawFigure raw_figure(const model::Json& raw, std::string_view parent, std::string_view key, double lo, double hi) {
    const model::Json* p = member(raw, parent);
    if (!p || p->is_null()) return {};
    // A parent given in another form than an object, or more than once, holds figures no one can read.
    if (!p->is_object()) return {std::nullopt, true};
    const model::Json* v = member(*p, key);
    if (!v || v->is_null()) return {};
    const auto value = v->is_number() ? views::kit::sane(v->get<double>(), lo, hi) : std::nullopt;
    return {value, !value};
}

std::string whole(double v) { return whole(percent(v)); }

std::string whole(std::optional<double> share) { return share ? rounded(*share) : "--"; }

std::string without_apple(std::string_view model) {
    std::string out;
    static constexpr std::string_view APPLE = "Apple ";
    std::size_t i = 0;
    while (i < model.size()) {
        if (model.substr(i).starts_with(APPLE)) {
            i += APPLE.size();
        } else {
            out += model[i++];
        }
    }
    return out;
}

namespace {
bool sane_score(std::optional<std::int32_t> score) { return score && *score >= 0 && *score <= 100; }
}  // namespace

std::optional<std::int32_t> health_score(const model::StatusSnapshot& s) {
    return given(s.absent, "health_score") && sane_score(s.health_score) ? std::optional(s.health_score) : std::nullopt;
}

std::string score_text(std::optional<std::int32_t> score) { return sane_score(score) ? std::to_string(*score) : "--"; }

Label score_label(std::optional<std::int32_t> score) {
    if (!sane_score(score)) return {"", SECONDARY};
    if (*score >= 90) return {"Excellent", GREEN};
    if (*score >= 75) return {"Good", GREEN};
    if (*score >= 60) return {"Fair", AMBER};
    return {"Needs care", RED};
}

// A group of figures the verdict names as unreadable shows none of them: a share that looks sane
// beside sizes that contradict it fills no bar, draws no history and sets no verdict.
namespace {
std::optional<double> disk_used_percent(const model::DiskStatus& d) {
    return free_bytes(d) && given(d.absent, "used_percent") ? percent(d.used_percent) : std::nullopt;
}

// Used memory (or swap): within what a Mac holds and the total reported with it.
bool sane_used(std::uint64_t used, std::uint64_t total) {
    return sane_size(used) && (total == 0 || used <= total);
}

// A Mac has memory: a total of none is one that could not be read, and so are the shares of it.
bool memory_readable(const model::MemoryStatus& m) {
    return given(m.absent, "used", "total", "available", "used_percent", "cached") && percent(m.used_percent) &&
           m.total > 0 && sane_size(m.total) && sane_used(m.used, m.total) && sane_used(m.available, m.total) &&
           sane_used(m.cached, m.total);
}

bool swap_readable(const model::MemoryStatus& m) {
    return given(m.absent, "swap_used", "swap_total") && sane_size(m.swap_total) && sane_used(m.swap_used, m.swap_total);
}

bool rate_readable(double mb_per_s) { return within(mb_per_s, 0, MAX_RATE_MBS); }
}  // namespace

std::optional<double> cpu_percent(const model::CpuStatus& cpu) {
    const bool cores = std::all_of(cpu.per_core.begin(), cpu.per_core.end(), [](double c) { return percent(c).has_value(); });
    return cores && given(cpu.absent, "usage", "per_core") ? percent(cpu.usage) : std::nullopt;
}

std::optional<double> memory_percent(const model::MemoryStatus& m) {
    return memory_readable(m) ? percent(m.used_percent) : std::nullopt;
}

std::optional<double> network_rate(const std::vector<model::NetworkStatus>& network, Direction direction) {
    double sum = 0;
    for (const auto& n : network) {
        const double rx = given_rate(n.absent, "rx_rate_mbs", n.rx_rate_mbs);
        const double tx = given_rate(n.absent, "tx_rate_mbs", n.tx_rate_mbs);
        if (!rate_readable(rx) || !rate_readable(tx)) return std::nullopt;
        sum += direction == Direction::Down ? rx : direction == Direction::Up ? tx : rx + tx;
    }
    return rate_readable(sum) ? std::optional(sum) : std::nullopt;
}

std::optional<double> network_rate(const model::StatusSnapshot& s, Direction direction) {
    return s.absent.has("network") ? std::nullopt : network_rate(s.network, direction);
}

std::optional<std::string> pressure_level(const model::MemoryStatus& m) {
    if (!given(m.absent, "pressure")) return std::nullopt;
    const std::string level = text::ascii_lower(m.pressure);
    return level == "normal" || level == "warn" || level == "critical" ? std::optional(m.pressure) : std::nullopt;
}

const model::DiskStatus* shown_disk(const model::StatusSnapshot& s) {
    if (!given(s.absent, "disks")) return nullptr;
    const model::DiskStatus* root = nullptr;
    for (const auto& d : s.disks) {
        if (!given(d.absent, "mount")) return nullptr;
        if (d.mount != "/") continue;
        if (root) return nullptr;  // two startup disks: neither is the one
        root = &d;
    }
    if (root) return root;
    return s.disks.empty() ? nullptr : &s.disks.front();
}

namespace {
// The first warning a known figure, or a verdict shown beside the figures, gives; empty for none.
// What the page shows in a warning's words or colour never stands beside a calm verdict.
std::string warning(const model::StatusSnapshot& s, std::string_view thermal) {
    const std::string pressure = text::ascii_lower(pressure_level(s.memory).value_or(""));
    // The pressure comes with the memory's figures: when they cannot be read, neither can it.
    if (memory_percent(s.memory) && (pressure == "warn" || pressure == "critical")) return "Memory pressure is high";
    const model::DiskStatus* root = shown_disk(s);
    if (root && root->mount == "/" && disk_used_percent(*root).value_or(0) >= 90.0) return "Startup disk nearly full";
    if (cpu_percent(s.cpu).value_or(0) >= 80.0) return "CPU is under heavy load";
    if (uptime_seconds(s).value_or(0) > 604800) return "Long time since restart";
    if (thermal == THERMAL_THROTTLED) return "CPU is slowed down by heat";
    if (thermal == THERMAL_WARM) return "Mac is running warm";
    if (!s.batteries.empty()) {
        const model::BatteryStatus& b = s.batteries.front();
        const auto charge = given(b.absent, "percent") ? percent(b.percent) : std::nullopt;
        if (charge && *charge <= LOW_BATTERY) return "Battery is low";
    }
    const Label score = score_label(health_score(s));
    if (score.color == RED) return "Health needs care";
    if (score.color == AMBER) return "Health is fair";
    return {};
}
}  // namespace

std::string verdict(const model::StatusSnapshot& s, const model::Json& raw, std::optional<double> gpu,
                    std::string_view thermal) {
    const std::string warned = warning(s, thermal);
    // Never "normal" beside figures that could not be read: it names them, after a warning.
    auto unread = unread_figures(s, raw);
    if (gpu_unread(gpu)) unread.emplace_back("GPU");
    if (thermal == views::kit::NO_FIGURE) unread.emplace_back("thermal state");
    if (!unread.empty()) return (warned.empty() ? "" : warned + " \u00B7 ") + unread_verdict(unread);
    if (!warned.empty()) return warned;
    if (s.health_score_msg && !s.health_score_msg->empty()) return *s.health_score_msg;
    return "All systems normal";
}

std::optional<std::uint64_t> uptime_seconds(const model::StatusSnapshot& s) {
    return given(s.absent, "uptime_seconds") && s.uptime_seconds <= MAX_UPTIME ? std::optional(s.uptime_seconds)
                                                                                  : std::nullopt;
}

std::string uptime_text(std::optional<std::uint64_t> up) {
    if (!up || *up > MAX_UPTIME) return "--";
    const std::uint64_t seconds = *up;
    const std::uint64_t days = seconds / 86400;
    const std::uint64_t hours = seconds % 86400 / 3600;
    const std::uint64_t minutes = seconds % 3600 / 60;
    if (days == 0 && seconds % 86400 < 3600) return "up " + std::to_string(minutes) + " min";
    if (days == 0) return "up " + std::to_string(hours) + " hrs, " + std::to_string(minutes) + " min";
    if (days == 1) return "up 1 day, " + std::to_string(hours) + " hrs";
    return "up " + std::to_string(days) + " days, " + std::to_string(hours) + " hrs";
}

std::optional<std::string> cpu_chip(const model::Json& raw) {
    auto t = sane_temp(raw_number(raw, "thermal", "cpu_temp"));
    if (!t) return std::nullopt;
    return rounded(*t) + "°C";
}

namespace {
// A processor count the sample gives that no Mac has: below none or past the largest, either
// count; or either count left out.
bool bad_cores(const model::StatusSnapshot& s) {
    const auto bad = [](std::int32_t n) { return n < 0 || n > MAX_CORES; };
    return !given(s.cpu.absent, "core_count", "logical_cpu") || bad(s.cpu.logical_cpu) || bad(s.cpu.core_count);
}
}  // namespace

std::optional<std::int32_t> cpu_cores(const model::StatusSnapshot& s) {
    if (bad_cores(s)) return std::nullopt;
    const std::int32_t cores = s.cpu.logical_cpu >= 1 ? s.cpu.logical_cpu : s.cpu.core_count;
    return cores >= 1 ? std::optional(cores) : std::nullopt;
}

RawFigure load_average(const model::Json& raw) {
    RawFigure load = raw_figure(raw, "cpu", "load1", 0, MAX_LOAD);
    load.unread = !load.value;
    return load;
}

std::string cpu_line(const model::StatusSnapshot& s, const model::Json& raw) {
    const auto usage = cpu_percent(s.cpu);
    const auto cores = cpu_cores(s);
    const RawFigure load = load_average(raw);
    // "normal" only beside figures that were read.
    const bool calm_known = cores && load.value;
    const char* word = !usage ? "--" : *usage >= 80.0 ? "busy" : *usage >= 40.0 ? "active" : calm_known ? "normal" : "--";
    return std::string(word) + " · " + (cores ? std::to_string(*cores) : "--") +
           " cores · Load avg " + (load.value ? format("%.1f", *load.value) : std::string("--"));
}

std::optional<std::int64_t> gpu_cores(const model::Json& raw) {
    const model::Json* gpu = member(raw, "gpu");
    if (!gpu || !gpu->is_object() || gpu->empty()) return std::nullopt;
    const model::Json* cores = member(*gpu, "core_count");
    if (!cores) return std::nullopt;
    if (cores->is_number_unsigned()) {
        const auto v = cores->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    if (cores->is_number_integer()) return cores->get<std::int64_t>();
    return std::nullopt;
}

namespace {
std::optional<std::int64_t> sane_cores(const model::Json& raw) {
    const auto cores = gpu_cores(raw);
    return cores && *cores >= 1 && *cores <= MAX_CORES ? cores : std::nullopt;
}
}  // namespace

bool gpu_cores_unread(const model::Json& raw) {
    const model::Json* gpu = member(raw, "gpu");
    if (!gpu || gpu->is_null()) return false;
    // Given in another form than an object, or more than once: its count cannot be read.
    if (!gpu->is_object()) return true;
    const model::Json* cores = member(*gpu, "core_count");
    if (!cores || cores->is_null() || sane_cores(raw)) return false;
    return gpu_cores(raw) != 0;
}

std::string gpu_value(std::optional<double> gpu) { return gpu ? whole(*gpu) : "--"; }

std::string gpu_line(std::optional<double> gpu, const model::Json& raw) {
    if (gpu) gpu = percent(*gpu);
    std::string word = !gpu ? "unavailable" : *gpu >= 60 ? "busy" : *gpu >= 15 ? "active" : "idle";
    if (auto cores = sane_cores(raw)) word += " · " + std::to_string(*cores) + " cores";
    else if (gpu_cores_unread(raw)) word += " · -- cores";
    return word;
}

std::string memory_chip(const model::MemoryStatus& m) {
    // The pressure comes with the memory's figures: when they cannot be read, neither can it.
    const auto level = pressure_level(m);
    if (!memory_readable(m) || !swap_readable(m) || !level) return "Pressure --";
    return "Pressure " + *level;
}

std::string memory_line(const model::MemoryStatus& m) {
    const auto bytes = [](bool readable, std::uint64_t used) {
        return readable ? views::kit::format_bytes(used) : std::string("--");
    };
    return bytes(memory_readable(m), m.used) + " · " + bytes(swap_readable(m), m.swap_used) + " swap";
}

bool adapter_shown(std::string_view status) {
    // "discharging" contains "charg" too; only plugged-in states show the adapter.
    const std::string lower = text::ascii_lower(status);
    return lower == "ac" || lower.starts_with("charg");
}

std::string time_left_text(std::string_view time) {
    const auto colon = time.find(':');
    if (colon == std::string_view::npos) return "--";
    const std::string_view h = time.substr(0, colon);
    const std::string_view m = time.substr(colon + 1);
    if (!text::all_digits(h) || h.size() > 2 || !text::all_digits(m) || m.size() != 2) return "--";
    const auto hours = text::parse_unsigned(h);
    const auto minutes = text::parse_unsigned(m);
    return hours && *hours <= MAX_BATTERY_HOURS && minutes && *minutes < 60 ? std::string(time) : "--";
}

std::string battery_status_line(const model::BatteryStatus& b) {
    if (!given(b.absent, "status")) return "--";
    const std::string lower = text::ascii_lower(b.status);
    if (lower == "ac" || lower == "charged") return "Plugged in, not charging";
    if (lower == "charging") return "Charging";
    if (!given(b.absent, "time_left")) return "On battery · -- left";
    if (b.time_left.empty()) return "On battery";
    return "On battery · " + time_left_text(b.time_left) + " left";
}

AdapterCard adapter_card(const model::StatusSnapshot& s) {
    if (s.absent.has("batteries")) return {"--", std::string(UNKNOWN_POWER), SECONDARY};
    return {"AC", "No battery \u2014 running on adapter power", GREEN};
}

BatteryCard battery_card(const model::BatteryStatus& b, const model::Json& raw, const std::vector<ProcRow>& rows) {
    BatteryCard card;
    const auto charge = given(b.absent, "percent") ? percent(b.percent) : std::nullopt;
    card.percent = whole(charge);
    card.color = charge && *charge <= LOW_BATTERY ? RED : GREEN;
    if (!given(b.absent, "cycle_count") || b.cycle_count < 0 || b.cycle_count > MAX_CYCLES) card.cycles = "-- cycles";
    else if (b.cycle_count >= 1) card.cycles = std::to_string(b.cycle_count) + " cycles";
    if (!given(b.absent, "capacity") || b.capacity < 0 || b.capacity > MAX_CAPACITY) card.health = "--% Health";
    else if (b.capacity > 0) card.health = std::to_string(b.capacity) + "% Health";
    if (auto w = above_zero(raw_number(raw, "thermal", "adapter_power"));
        w && *w <= MAX_WATTS && adapter_shown(b.status))
        card.watts = rounded(*w) + "W";
    card.status = battery_status_line(b);
    const ProcRow* busiest = nullptr;
    for (const ProcRow& r : rows)
        if (!busiest || r.cpu >= busiest->cpu) busiest = &r;
    if (busiest && busiest->cpu > 5.0) card.drain = "Top drain now " + busiest->name;
    card.fraction = charge.value_or(0) / 100;
    return card;
}

std::pair<std::string, std::string> split_size(std::string_view formatted) {
    const auto space = formatted.find(' ');
    std::string number(formatted.substr(0, space));
    std::string unit = space == std::string_view::npos ? std::string() : std::string(formatted.substr(space + 1));
    double v = 0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    if (!number.empty() && ec == std::errc() && ptr == number.data() + number.size())
        number = format(v < 10 ? "%.1f" : "%.0f", v);
    return {number, unit};
}

std::optional<std::uint64_t> free_bytes(const model::DiskStatus& d) {
    // A disk of no size is one whose size could not be read.
    if (!given(d.absent, "used", "total", "purgeable") || d.total == 0 || !sane_size(d.total) || !sane_size(d.used) ||
        !sane_size(d.purgeable))
        return std::nullopt;
    // More used than the total happens on shared containers: no room then, only what can be purged.
    const std::uint64_t free = (d.used > d.total ? 0 : d.total - d.used) + d.purgeable;
    if (free > d.total) return std::nullopt;
    return free;
}

FreeSpaceCard free_space_card(const model::StatusSnapshot& s) {
    FreeSpaceCard card;
    card.number = card.total = "--";
    if (const model::DiskStatus* disk = shown_disk(s)) {
        if (const std::optional<std::uint64_t> free = free_bytes(*disk))
            std::tie(card.number, card.unit) = split_size(views::kit::format_bytes(*free));
        if (given(disk->absent, "total") && disk->total != 0 && sane_size(disk->total))
            card.total = views::kit::format_bytes(disk->total);
        card.used_fraction = disk_used_percent(*disk).value_or(0) / 100;
    }
    const model::DiskIoStatus& io = s.disk_io;
    card.io = "Read " + sane_rate(given_rate(io.absent, "read_rate", io.read_rate)) + " · Write " +
              sane_rate(given_rate(io.absent, "write_rate", io.write_rate));
    return card;
}

double percent_point(double v) { return percent(v).value_or(0); }

std::vector<std::string> unread_figures(const model::StatusSnapshot& s, const model::Json& raw) {
    std::vector<std::string> names;
    const auto note = [&names](bool bad, std::string_view name) {
        if (bad && std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
    };
    const auto bad_percent = [](double v) { return !percent(v); };
    const auto bad_rate = [](double v) { return !rate_readable(v); };

    const auto listed = [&s](std::string_view list) { return given(s.absent, list); };

    note(!health_score(s), "health score");
    // The helper's words beside the score stand in the verdict: given more than once, there are none.
    note(s.absent.given_twice("health_score_msg"), "health message");
    note(!uptime_seconds(s), "uptime");
    note(!cpu_percent(s.cpu), "CPU");
    note(!cpu_cores(s), "core count");
    note(load_average(raw).unread, "load average");
    note(gpu_cores_unread(raw), "GPU cores");
    note(!memory_readable(s.memory), "memory");
    note(!swap_readable(s.memory), "swap");
    note(!pressure_level(s.memory), "memory pressure");
    // A Mac has a startup disk: no list, an empty one, two disks at "/" or a disk whose mount is not
    // read (it may be the startup disk) leave the disk shown unknown.
    note(!shown_disk(s), "disk");
    for (const auto& d : s.disks) note(!disk_used_percent(d), "disk");
    const model::DiskIoStatus& io = s.disk_io;
    note(bad_rate(given_rate(io.absent, "read_rate", io.read_rate)) ||
             bad_rate(given_rate(io.absent, "write_rate", io.write_rate)),
         "disk activity");
    note(!network_rate(s, Direction::Both), "network");
    note(!listed("batteries"), "battery");
    for (const auto& b : s.batteries) {
        note(!given(b.absent, "percent", "cycle_count", "capacity", "status") || bad_percent(b.percent) ||
                 b.cycle_count < 0 || b.cycle_count > MAX_CYCLES || b.capacity < 0 || b.capacity > MAX_CAPACITY,
             "battery");
        note(!given(b.absent, "time_left") || (!b.time_left.empty() && time_left_text(b.time_left) == "--"), "time left");
    }
    note(raw_figure(raw, "thermal", "adapter_power", 0, MAX_WATTS).unread, "adapter power");
    for (const char* key : {"cpu_temp", "gpu_temp", "battery_temp"}) note(temperature(raw, key).unread, "temperature");
    note(!given(s.absent, "trash_size") || !sane_size(s.trash_size), "Trash size");
    note(!given(s.absent, "procs") || !bound::count(s.procs), "process count");
    note(!listed("top_processes"), "processes");
    for (const auto& p : s.top_processes)
        note(!given(p.absent, "pid", "ppid", "cpu", "memory", "memory_bytes") || p.pid < 0 || p.ppid < 0 ||
                 !within(p.cpu, 0, 100.0 * MAX_CORES) || bad_percent(p.memory) || !sane_size(p.memory_bytes),
             "processes");
    return names;
}

bool impossible(const model::StatusSnapshot& s, const model::Json& raw) { return !unread_figures(s, raw).empty(); }

std::string unread_verdict(const std::vector<std::string>& names) {
    return std::string(UNREADABLE_VERDICT) + ": " + text::join(names, ", ");
}

NetworkCard network_card(const model::StatusSnapshot& s, const std::deque<float>& history) {
    if (!s.absent.has("network")) return network_card(s.network, history);
    NetworkCard card = network_card(std::vector<model::NetworkStatus>{}, history);
    card.number = "--";
    card.unit.clear();
    card.upload = "Upload --";
    return card;
}

NetworkCard network_card(const std::vector<model::NetworkStatus>& network, const std::deque<float>& history) {
    NetworkCard card;
    if (const auto down = network_rate(network, Direction::Down)) {
        std::tie(card.number, card.unit) = rate_split(*down);
    } else {
        card.number = "--";
    }
    const auto up = network_rate(network, Direction::Up);
    card.upload = "Upload " + (up ? rate_mb(*up) : std::string("--"));
    auto main = std::find_if(network.begin(), network.end(), [](const auto& n) { return !n.ip.empty(); });
    if (main == network.end()) main = network.begin();
    if (main != network.end()) {
        // A name or address given more than once (or left out) is none of them.
        if (given(main->absent, "name")) card.chip = main->name == "en0" ? std::string("Wi-Fi") : main->name;
        card.ip = main->ip;
    }
    for (float v : history)
        if (within(v, 0, MAX_RATE_MBS)) card.scale = std::max(card.scale, double(v));
    return card;
}

ThermalCard thermal_card(const model::StatusSnapshot& s, const model::Json& raw, std::string_view thermal) {
    ThermalCard card;
    auto headline = sane_temp(raw_number(raw, "thermal", "cpu_temp"));
    card.label = "CPU";
    // A processor temperature given in another form is the processor's unknown, not the battery's.
    if (!headline && !temperature(raw, "cpu_temp").unread) {
        headline = sane_temp(raw_number(raw, "thermal", "battery_temp"));
        card.label = "Battery";
    }
    card.headline = headline ? rounded(*headline) + "°" : "--";
    const auto gpu = sane_temp(raw_number(raw, "thermal", "gpu_temp"));
    card.gpu = gpu ? rounded(*gpu) + "°" : "--";
    card.color = thermal == THERMAL_NORMAL ? GREEN : AMBER;
    card.fraction = headline ? std::min(*headline / 100, 1.0) : 0;
    card.model = s.hardware.cpu_model ? without_apple(*s.hardware.cpu_model) : std::string();
    return card;
}

}  // namespace tovel::views::status
