#include "pages/status/readers.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "kit/icons.hpp"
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


// A plain decimal number ("12", "-3.5", "+.5"); no exponent, no "inf" or "nan".
std::optional<double> decimal(std::string_view s) {
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty() || s.find_first_not_of("0123456789.-") != std::string_view::npos) return std::nullopt;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<std::int32_t> int32(std::string_view s) {
    if (s.starts_with('+')) s.remove_prefix(1);
    std::int32_t v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::uint64_t saturating_bytes(double value) {
    if (!(value > 0)) return 0;
    // 2^64 is exact as a double; anything from there on does not fit.
    if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

std::vector<RawProc> parse_ps(std::string_view output) {
    std::vector<RawProc> procs;
    for (std::string_view line : output_lines(output)) {
        const auto f = text::fields(line);
        if (f.size() < 5) continue;
        const auto pid = int32(f[0]);
        const auto cpu = decimal(f[2]);
        const auto rss = text::parse_unsigned(f[3]);
        // Only real process ids: 0 is none, and a negative id would name a process group.
        if (!pid || *pid <= 0 || !cpu || !rss) continue;
        std::string comm(f[4]);
        for (std::size_t i = 5; i < f.size(); ++i) {
            comm += ' ';
            comm += f[i];
        }
        RawProc p;
        p.bundle = icons::bundle_of(comm);
        p.comm = std::move(comm);
        p.pid = *pid;
        p.cpu = *cpu;
        p.rss_kb = *rss;
        procs.push_back(std::move(p));
    }
    return procs;
}

std::optional<std::uint64_t> top_memory(std::string_view field) {
    while (!field.empty() && (field.back() == '+' || field.back() == '-')) field.remove_suffix(1);
    std::size_t letter = 0;
    while (letter < field.size() && !is_ascii_letter(field[letter])) ++letter;
    const auto number = decimal(field.substr(0, letter));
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
    return saturating_bytes(*number * scale);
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
        const auto pid = int32(f[0]);
        if (!pid) continue;
        if (auto bytes = top_memory(f[1]))
            data.memory[*pid] = *bytes;
        else
            data.memory.erase(*pid);
        if (auto power = decimal(f[2]); power && *power > 0)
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
    return decimal(rest.substr(0, n));
}

std::vector<RawProc> read_ps() { return parse_ps(tools::run(tools::ps, {"-axo", "pid=,ppid=,pcpu=,rss=,comm="}).out); }

TopData top_by_pid() {
    return parse_top(tools::run(tools::top, {"-l", "2", "-s", "1", "-stats", "pid,mem,power", "-n", "600", "-o", "power"}).out);
}

std::string thermal_state() { return parse_thermal(tools::run(tools::pmset, {"-g", "therm"}).out); }

std::optional<double> gpu_utilization() {
    const auto ioreg = tools::run(tools::ioreg, {"-r", "-d", "1", "-c", "IOAccelerator"});
    if (!ioreg.started) return std::nullopt;
    return parse_gpu(ioreg.out);
}

}  // namespace tovel::views::status
