#include "pages/status/readers.hpp"

#include <charconv>
#include <cmath>

#include "kit/figures.hpp"
#include "kit/icons.hpp"
#include "tovel/bound.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"

namespace tovel::views::status {
namespace {

std::vector<std::string_view> output_lines(std::string_view output) {
    auto lines = text::lines(output);
    for (auto& line : lines)
        if (line.ends_with('\r')) line.remove_suffix(1);
    return lines;
}


using platform::parse_decimal;
using platform::parse_int32;

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::vector<RawProc> raw_procs(const std::vector<platform::ProcessInfo>& listing) {
    std::vector<RawProc> procs;
    procs.reserve(listing.size());
    for (const auto& info : listing) {
        RawProc p;
        p.bundle = icons::bundle_of(info.comm);
        p.comm = info.comm;
        p.pid = info.pid;
        p.cpu = info.cpu;
        p.rss_kb = info.rss_kb;
        procs.push_back(std::move(p));
    }
    return procs;
}

std::vector<RawProc> parse_ps(std::string_view output) { return raw_procs(platform::parse_ps_listing(output)); }

std::optional<std::uint64_t> top_memory(std::string_view field) {
    while (!field.empty() && (field.back() == '+' || field.back() == '-')) field.remove_suffix(1);
    std::size_t letter = 0;
    while (letter < field.size() && !is_ascii_letter(field[letter])) ++letter;
    const auto number = parse_decimal(field.substr(0, letter));
    const std::string_view unit = field.substr(letter);
    if (!number || unit.size() != 1) return std::nullopt;
    double scale = 0;
    switch (unit[0]) {
    case 'B': scale = 1; break;
    case 'K': scale = 1024.0; break;
    case 'M': scale = 1024.0 * 1024; break;
    case 'G': scale = 1024.0 * 1024 * 1024; break;
    default: return std::nullopt;
    }
    return bound::bytes_of(*number * scale);
}

TopData parse_top(std::string_view output) {
    TopData data;
    int headers = 0;
    for (std::string_view line : output_lines(output)) {
        // The first sample's energy figures mean nothing: read from the second header on.
        if (line.starts_with("PID")) {
            ++headers;
            continue;
        }
        if (headers < 2) continue;
        const auto f = text::fields(line);
        if (f.size() < 3) continue;
        const auto pid = parse_int32(f[0]);
        if (!pid) continue;
        if (auto bytes = top_memory(f[1]))
            data.memory[*pid] = *bytes;
        else
            data.memory.erase(*pid);
        if (auto power = parse_decimal(f[2]); power && *power > 0)
            data.power[*pid] = *power;
        else
            data.power.erase(*pid);
    }
    return data;
}

std::string parse_thermal(std::string_view output) {
    if (output.find("CPU_Speed_Limit") != std::string_view::npos &&
        output.find("CPU_Speed_Limit \t= 100") == std::string_view::npos &&
        output.find("CPU_Speed_Limit = 100") == std::string_view::npos)
        return std::string(THERMAL_THROTTLED);
    if (text::ascii_lower(output).find("thermal warning level") != std::string::npos &&
        output.find("No thermal warning") == std::string_view::npos)
        return std::string(THERMAL_WARM);
    return std::string(THERMAL_NORMAL);
}

std::optional<double> parse_gpu(std::string_view output) {
    static constexpr std::string_view KEY = "\"Device Utilization %\"=";
    const std::size_t at = output.find(KEY);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = output.substr(at + KEY.size());
    std::size_t n = 0;
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
    if (n == 0) return std::nullopt;
    return parse_decimal(rest.substr(0, n));
}

std::vector<RawProc> read_ps() { return raw_procs(platform::read_ps_listing()); }

std::vector<RawProc> read_processes(std::chrono::steady_clock::duration max_age, platform::ProcessSampler& sampler) {
    return raw_procs(sampler.listing(max_age)->procs);
}

// A run that failed gives no figure, whatever it printed before failing.
TopData top_by_pid(platform::ToolGate& gate) {
    const auto top = gate.run(tools::top, {"-l", "2", "-s", "1", "-stats", "pid,mem,power", "-n", "600", "-o", "power"});
    return top.ok() ? parse_top(top.out) : TopData{};
}

std::string thermal_state(platform::ToolGate& gate) {
    const auto pmset = gate.run(tools::pmset, {"-g", "therm"});
    // A pmset that started and failed says nothing of the state: never "Normal".
    if (pmset.started && pmset.code != 0) return std::string(kit::NO_FIGURE);
    return parse_thermal(pmset.out);
}

std::optional<double> gpu_utilization(platform::ToolGate& gate) {
    const auto ioreg = gate.run(tools::ioreg, {"-r", "-d", "1", "-c", "IOAccelerator"});
    if (!ioreg.ok()) return std::nullopt;
    return parse_gpu(ioreg.out);
}

}  // namespace tovel::views::status
