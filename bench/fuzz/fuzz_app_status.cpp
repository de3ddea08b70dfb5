// The status page's readers: ps, top, the thermal state and the GPU load, the process grouping,
// and the cards computed from a sample of the stream. Properties: a card's percentage is "--" or
// a whole number from 0 to 100, and no card figure grows with the numbers it was given; no calm
// verdict stands beside a figure that could not be read or one shown in a warning's colour, and a
// member left out or given more than once, a word outside its set or a load that cannot be read
// shows as "--", named, never as its default nor one of its values. A pmset reply cut short inside
// a line is no state; a GPU load is a percent, and none once its accelerators are listed twice.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>

#include "pages/status/cards.hpp"
#include "pages/status/readers.hpp"
#include "pages/status/sampling.hpp"
#include "tovel/model/records.hpp"

using namespace tovel;
using namespace tovel::views::status;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool is_percent_text(const std::string& s) {
    if (s == "--") return true;
    if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    return std::stoi(s) <= 100;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto procs = parse_ps(text);
    const auto top = parse_top(text);
    // A reply cut short inside a line says no state; a load read is a percent, and the same whole
    // reply given twice (each accelerator listed twice) gives none.
    if (!text.empty() && !text.ends_with('\n')) check(parse_thermal(text) == "--");
    if (const auto gpu = parse_gpu(text); gpu && !gpu_unread(gpu)) {
        check(*gpu >= 0 && *gpu <= 100);
        if (text.ends_with('\n')) check(gpu_unread(parse_gpu(std::string(text) + std::string(text))));
    }
    (void)top_memory(text.substr(0, 16));
    const auto rows = group_processes(procs, top, 1);

    auto value = model::de::parse(text);
    if (!value) return 0;
    auto snapshot = model::StatusSnapshot::deserialize(*value);
    if (!snapshot) return 0;
    const model::StatusSnapshot& s = *snapshot;
    const model::Json& raw = *value;

    check(is_percent_text(whole(s.cpu.usage)));
    check(is_percent_text(whole(s.memory.used_percent)));
    // A share is shown only when its whole group can be read.
    const auto unread = unread_figures(s, raw);
    const auto named = [&unread](std::string_view name) {
        return std::find(unread.begin(), unread.end(), name) != unread.end();
    };
    check(!cpu_percent(s.cpu) || !named("CPU"));
    check(!memory_percent(s.memory) || !named("memory"));
    if (const auto rate = network_rate(s, Direction::Both)) check(*rate >= 0 && !named("network"));
    const auto score = health_score(s);
    if (!score) check(score_text(score) == "--" && score_label(score).text.empty() && named("health score"));
    if (!pressure_level(s.memory)) check(memory_chip(s.memory) == "Pressure --" && named("memory pressure"));
    if (load_average(raw).unread) check(cpu_line(s, raw).ends_with("Load avg --") && named("load average"));
    if (!uptime_seconds(s)) check(uptime_text(uptime_seconds(s)) == "--" && named("uptime"));
    if (s.absent.has("batteries")) check(adapter_card(s).value == "--" && named("battery"));
    // Never a calm verdict beside a figure that could not be read, nor beside a score, a thermal
    // state or a battery the page shows in a warning's words or colour.
    check(unread.empty() || verdict(s, raw).find("Couldn't read: ") != std::string::npos);
    const std::string thermal = parse_thermal(text);
    if (verdict(s, raw, std::nullopt, thermal) == "All systems normal") {
        check(score && *score >= 75 && thermal != THERMAL_WARM && thermal != THERMAL_THROTTLED);
        if (!s.batteries.empty()) check(battery_card(s.batteries.front(), raw, rows).color != RED);
    }
    check(uptime_text(uptime_seconds(s)).size() < 40);
    (void)cpu_chip(raw);
    check(cpu_line(s, raw).size() < 80);
    const auto gpu = raw_number(raw, "gpu", "usage");
    check(is_percent_text(gpu_value(gpu)));
    check(gpu_line(gpu, raw).size() < 60);
    (void)memory_chip(s.memory);
    (void)memory_line(s.memory);
    for (const auto& b : s.batteries) {
        const BatteryCard card = battery_card(b, raw, rows);
        check(is_percent_text(card.percent));
        check(card.fraction >= 0 && card.fraction <= 1);
        check(card.cycles.size() < 20);
        if (card.watts) check(card.watts->size() < 8);
    }
    const FreeSpaceCard disk = free_space_card(s);
    check(disk.used_fraction >= 0 && disk.used_fraction <= 1);
    check(disk.io.size() < 60);
    check(disk.number.size() < 12);
    // No startup disk to show is unknown and named, and fills no bar.
    if (!shown_disk(s)) check(disk.number == "--" && disk.used_fraction == 0 && named("disk"));
    std::deque<float> history;
    for (const auto& n : s.network) push_history(history, float(n.rx_rate_mbs));
    const NetworkCard net = network_card(s, history);
    if (!network_rate(s, Direction::Down)) check(net.number == "--" && named("network"));
    check(net.number.size() < 12 && net.upload.size() < 30);
    const ThermalCard t = thermal_card(s, raw, parse_thermal(text));
    check(t.headline.size() < 8 && t.gpu.size() < 8);
    check(t.fraction >= 0 && t.fraction <= 1);
    return 0;
}
