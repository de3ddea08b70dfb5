#include "menubar/sampler.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "tovel/bound.hpp"
#include "tovel/ops/df.hpp"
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

std::string run(const std::string& program, const std::vector<std::string>& args) {
    auto out = proc::run(program, args);
    return out ? utf8::decode_lossy(out->out) : std::string();
}

std::optional<float> cpu_count(std::string_view sysctl_out) {
    // "nan" and "inf" read as floats but count no processors; taking one for a count that could
    // not be read would pass a share of the machine for all of it.
    const auto n = read_float(text::trim(sysctl_out));
    if (!n || !std::isfinite(*n) || *n < 1 || *n > float(bound::MAX_COUNT)) return std::nullopt;
    return *n;
}

namespace {

// A sum of finite shares over the count, held to 0-100; none without a count of processors.
std::optional<float> share_of(double sum, std::optional<float> cpus) {
    if (!cpus || !std::isfinite(*cpus) || *cpus < 1) return std::nullopt;
    const double cpu = sum / *cpus;
    if (!(cpu > 0)) return 0.0f;
    if (cpu > 100) return 100.0f;
    return static_cast<float>(cpu);
}

}  // namespace

std::optional<float> cpu_percent(std::string_view ps_out, std::optional<float> cpus) {
    // A "nan" or "inf" line is not a figure; with finite figures only, the sum can reach an
    // infinity but never NaN, and a double keeps many lines' sum exact enough.
    double sum = 0;
    for (std::string_view line : text::lines(ps_out))
        if (auto v = read_float(text::trim(line)); v && std::isfinite(*v)) sum += *v;
    return share_of(sum, cpus);
}

std::optional<float> cpu_percent(const std::vector<platform::ProcessInfo>& procs, std::optional<float> cpus) {
    // A running Mac lists at least this app: an empty listing is one that could not be read.
    if (procs.empty()) return std::nullopt;
    double sum = 0;
    for (const auto& p : procs)
        if (std::isfinite(p.cpu)) sum += p.cpu;
    return share_of(sum, cpus);
}

std::uint64_t memory_total(std::string_view sysctl_out) {
    return bound::bytes(read_unsigned(text::trim(sysctl_out))).value_or(0);
}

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
            pages = bound::add_sat(pages, read_unsigned(value));
            break;
        }
    }
    return bound::bytes(page_size, pages).value_or(0);
}

std::string size_text(std::uint64_t bytes) {
    const double g = double(bytes) / 1e9;
    if (g >= 100) return views::kit::format_whole(g) + " GB";
    if (g >= 1) return printf_text("%.1f GB", g);
    return views::kit::format_whole(double(bytes) / 1e6) + " MB";
}

Stats sample(platform::ProcessSampler& procs, platform::ToolGate& gate) {
    // A tool that failed gave no reading, whatever it printed before it failed.
    const auto out = [&gate](std::string_view tool, const std::vector<std::string>& args) {
        tools::Run run = gate.run(tool, args);
        return run.ok() ? std::move(run.out) : std::string();
    };
    Stats s;
    const std::optional<float> cpus = cpu_count(out(tools::sysctl, {"-n", "hw.logicalcpu"}));
    s.cpu = cpu_percent(procs.listing(LISTING_AGE)->procs, cpus);
    s.memory_total = memory_total(out(tools::sysctl, {"-n", "hw.memsize"}));
    s.memory_used = memory_used(out(tools::vm_stat, {}));
    if (const auto volume = ops::df_reply(gate.run(tools::df, {"-k", views::kit::home_or_root()}))) {
        s.disk_total = volume->total;
        s.disk_free = volume->available;
    }
    return s;
}

Stats sample() { return sample(platform::shared_processes(), platform::tool_gate()); }

}  // namespace tovel::menubar
