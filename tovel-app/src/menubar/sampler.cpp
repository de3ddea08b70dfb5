#include "menubar/sampler.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"
#include "kit/actions.hpp"
#include "kit/tasks.hpp"
#include "tovel/utf8.hpp"

namespace tovel::menubar {
namespace {

// A whole text read as a float, as a user would write one (no hexadecimal forms).
std::optional<float> read_float(std::string_view s) {
    if (s.empty() || s.find_first_of("xX") != std::string_view::npos) return std::nullopt;
    const std::string copy(s);
    char* end = nullptr;
    const float v = std::strtof(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return v;
}

std::uint64_t read_unsigned(std::string_view s) { return text::parse_unsigned(s).value_or(0); }


std::string printf_text(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

}  // namespace

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
    return a * b;
}

std::string run(const std::string& program, const std::vector<std::string>& args) {
    auto out = proc::run(program, args);
    return out ? utf8::decode_lossy(out->out) : std::string();
}

float cpu_count(std::string_view sysctl_out) {
    // "nan" and "inf" read as floats but count no processors.
    const auto n = read_float(text::trim(sysctl_out));
    return n && std::isfinite(*n) ? std::fmax(*n, 1.0f) : 1.0f;
}

namespace {

// A sum of finite shares over the count, held to 0-100.
float share_of(double sum, float cpus) {
    // A count from elsewhere than cpu_count may be out of range: below 1 or not finite is 1.
    const double count = std::isfinite(cpus) && cpus >= 1 ? cpus : 1.0;
    const double cpu = sum / count;
    if (!(cpu > 0)) return 0;
    if (cpu > 100) return 100;
    return static_cast<float>(cpu);
}

}  // namespace

float cpu_percent(std::string_view ps_out, float cpus) {
    // A "nan" or "inf" line is not a figure; with finite figures only, the sum can reach an
    // infinity but never NaN, and a double keeps many lines' sum exact enough.
    double sum = 0;
    for (std::string_view line : text::lines(ps_out))
        if (auto v = read_float(text::trim(line)); v && std::isfinite(*v)) sum += *v;
    return share_of(sum, cpus);
}

float cpu_percent(const std::vector<platform::ProcessInfo>& procs, float cpus) {
    double sum = 0;
    for (const auto& p : procs)
        if (std::isfinite(p.cpu)) sum += p.cpu;
    return share_of(sum, cpus);
}

std::uint64_t memory_total(std::string_view sysctl_out) { return read_unsigned(text::trim(sysctl_out)); }

std::uint64_t memory_used(std::string_view vm_stat_out) {
    const auto lines = text::lines(vm_stat_out);
    std::uint64_t page_size = 16384;
    if (!lines.empty()) {
        constexpr std::string_view marker = "page size of ";
        const std::string_view first = lines.front();
        if (auto at = first.find(marker); at != std::string_view::npos) {
            std::string_view rest = text::trim(first.substr(at + marker.size()));
            rest = rest.substr(0, rest.find_first_of(" \t"));
            if (auto n = text::parse_unsigned(rest)) page_size = *n;
        }
    }
    std::uint64_t pages = 0;
    for (std::string_view label : {"Pages active", "Pages wired down", "Pages occupied by compressor"}) {
        for (std::string_view line : lines) {
            if (!line.starts_with(label)) continue;
            std::string_view value = text::trim(line.substr(line.rfind(':') + 1));
            while (value.ends_with('.')) value.remove_suffix(1);
            pages += read_unsigned(value);
            break;
        }
    }
    return saturating_mul(page_size, pages);
}

Disk disk(std::string_view df_out) {
    const auto lines = text::lines(df_out);
    if (lines.size() < 2) return {};
    std::vector<std::string_view> words;
    std::string_view rest = lines[1];
    while (true) {
        rest = text::trim(rest);
        if (rest.empty()) break;
        const auto end = std::min(rest.find_first_of(" \t"), rest.size());
        words.push_back(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    if (words.size() < 2) return {};
    Disk d;
    d.total = saturating_mul(read_unsigned(words[1]), 1024);
    if (words.size() >= 4) d.free = saturating_mul(read_unsigned(words[3]), 1024);
    return d;
}

std::string size_text(std::uint64_t bytes) {
    const double g = double(bytes) / 1e9;
    if (g >= 100) return views::kit::format_whole(g) + " GB";
    if (g >= 1) return printf_text("%.1f GB", g);
    return views::kit::format_whole(double(bytes) / 1e6) + " MB";
}

Stats sample(platform::ProcessSampler& procs, platform::ToolGate& gate) {
    const auto out = [&gate](std::string_view tool, const std::vector<std::string>& args) {
        return gate.run(tool, args).out;
    };
    Stats s;
    const float cpus = cpu_count(out(tools::sysctl, {"-n", "hw.logicalcpu"}));
    s.cpu = cpu_percent(procs.listing(LISTING_AGE)->procs, cpus);
    s.memory_total = memory_total(out(tools::sysctl, {"-n", "hw.memsize"}));
    s.memory_used = memory_used(out(tools::vm_stat, {}));
    const Disk d = disk(out(tools::df, {"-k", utf8::decode_lossy(views::kit::home_or_root())}));
    s.disk_total = d.total;
    s.disk_free = d.free;
    return s;
}

Stats sample() { return sample(platform::shared_processes(), platform::tool_gate()); }

}  // namespace tovel::menubar
