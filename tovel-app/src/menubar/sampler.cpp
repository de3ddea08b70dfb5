#include "menubar/sampler.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "tovel/bound.hpp"
#include "tovel/ops/df.hpp"
#include "tovel/parse.hpp"
#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"
#include "kit/actions.hpp"
#include "kit/tasks.hpp"
#include "tovel/utf8.hpp"

namespace tovel::menubar {
namespace {

// More logical processors than any Mac has (the largest have 56).
constexpr std::uint64_t MAX_CORES = 256;
// Page sizes a Mac uses are 4 KiB and 16 KiB; anything outside these bounds is no page size.
constexpr std::uint64_t MIN_PAGE = 4096, MAX_PAGE = 65536;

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

namespace {

// The one value "sysctl -n" writes on its line: none for a reply with no line, with two (the
// value given twice, alike or not) or with its line cut short.
std::optional<std::string_view> sole_value(std::string_view sysctl_out) {
    const auto value = parse::only_line(sysctl_out);
    if (!value.once()) return std::nullopt;
    return text::trim(value.text);
}

}  // namespace

std::optional<float> cpu_count(std::string_view sysctl_out) {
    // A count is whole and one a Mac has: "1.5" or 2^31 - 1 processors would pass a share of the
    // machine for all of it, or all of it for nothing.
    const auto value = sole_value(sysctl_out);
    const auto n = value ? text::parse_unsigned(*value) : std::nullopt;
    if (!n || *n < 1 || *n > MAX_CORES) return std::nullopt;
    return float(*n);
}

namespace {

// A sum of shares over the count, held to 0-100 (ps's shares are recent averages, which may
// sum a little past the machine); none without a count of processors.
std::optional<float> share_of(double sum, std::optional<float> cpus) {
    if (!cpus || !std::isfinite(*cpus) || *cpus < 1) return std::nullopt;
    const double cpu = sum / *cpus;
    if (!(cpu > 0)) return 0.0f;
    if (cpu > 100) return 100.0f;
    return static_cast<float>(cpu);
}

// One process's share of one processor: a number from 0 to all the processors' worth.
bool known_share(double share, std::optional<float> cpus) {
    return std::isfinite(share) && share >= 0 && (!cpus || share <= 100.0 * *cpus);
}

}  // namespace

std::optional<float> cpu_percent(std::string_view ps_out, std::optional<float> cpus) {
    // A line that is no share (text, "nan", a negative, more than every processor, one the reply
    // cut short) leaves the sum unknown: skipped, it would pass a part of the machine's use for all
    // of it.
    double sum = 0;
    for (const parse::ReplyLine& listed : parse::reply_lines(ps_out)) {
        const std::string_view line = text::trim(listed.text);
        if (!listed.ended && !line.empty()) return std::nullopt;
        if (line.empty()) continue;
        const auto v = platform::parse_decimal(line);
        if (!v || !known_share(*v, cpus)) return std::nullopt;
        sum += *v;
    }
    return share_of(sum, cpus);
}

std::optional<float> cpu_percent(const std::vector<platform::ProcessInfo>& procs, std::optional<float> cpus) {
    // A running Mac lists at least this app: an empty listing is one that could not be read.
    if (procs.empty()) return std::nullopt;
    double sum = 0;
    for (const auto& p : procs) {
        if (!known_share(p.cpu, cpus)) return std::nullopt;
        sum += p.cpu;
    }
    return share_of(sum, cpus);
}

std::uint64_t memory_total(std::string_view sysctl_out) {
    const auto value = sole_value(sysctl_out);
    return bound::bytes(value ? text::parse_unsigned(*value).value_or(0) : 0).value_or(0);
}

std::uint64_t memory_used(std::string_view vm_stat_out) {
    // Every figure the sum needs, each given once on its own whole line: a reply that stops half
    // way lacks some, and a sum of the others is no reading of the memory in use.
    const parse::KeyLines keys(vm_stat_out, ":");
    const auto head = keys["Mach Virtual Memory Statistics"].value();
    constexpr std::string_view open = "(page size of ", close = " bytes)";
    if (!head || !head->starts_with(open) || !head->ends_with(close) || head->size() < open.size() + close.size())
        return 0;
    const auto page_size = text::parse_unsigned(head->substr(open.size(), head->size() - open.size() - close.size()));
    if (!page_size || *page_size < MIN_PAGE || *page_size > MAX_PAGE || (*page_size & (*page_size - 1)) != 0) return 0;
    std::uint64_t pages = 0;
    for (std::string_view key : {"Pages active", "Pages wired down", "Pages occupied by compressor"}) {
        // A count in vm_stat's own form: digits and the point that ends them.
        const auto value = keys[key].value();
        if (!value || !value->ends_with('.')) return 0;
        const auto n = text::parse_unsigned(value->substr(0, value->size() - 1));
        if (!n || !bound::count(*n)) return 0;
        pages = bound::add_sat(pages, *n);
    }
    return bound::bytes(*page_size, pages).value_or(0);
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
