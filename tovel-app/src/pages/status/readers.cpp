#include "pages/status/readers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "kit/figures.hpp"
#include "kit/icons.hpp"
#include "tovel/bound.hpp"
#include "tovel/parse.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"

namespace tovel::views::status {
namespace {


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
    // The second sample's lines by the process they name: the first sample's energy figures mean
    // nothing, so reading starts past the second header.
    struct Listed {
        std::vector<std::string_view> fields;
        bool ended;
    };
    std::map<std::int32_t, std::vector<Listed>> by_pid;
    int headers = 0;
    for (const parse::ReplyLine& line : parse::reply_lines(output)) {
        if (line.text.starts_with("PID")) {
            ++headers;
            continue;
        }
        if (headers < 2) continue;
        auto f = text::fields(line.text);
        const auto pid = f.empty() ? std::nullopt : parse_int32(f[0]);
        if (!pid || *pid <= 0) continue;
        by_pid[*pid].push_back({std::move(f), line.ended});
    }
    TopData data;
    for (const auto& [pid, lines] : by_pid) {
        // A process given twice (alike or not), or on a line the reply cut short, has no figure of
        // top's, and no resident size stands in for one.
        if (lines.size() != 1 || !lines.front().ended) {
            data.unread.insert(pid);
            continue;
        }
        // pid, memory, energy impact: a line with a column more or less is not one of top's.
        const auto& f = lines.front().fields;
        if (f.size() != 3) continue;
        if (auto bytes = top_memory(f[1])) data.memory[pid] = *bytes;
        if (auto power = kit::sane(parse_decimal(f[2]), 0, MAX_ENERGY_IMPACT); power && *power > 0) data.power[pid] = *power;
    }
    return data;
}

namespace {

bool holds_control(std::string_view line) {
    return std::any_of(line.begin(), line.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t') || u == 0x7f;
    });
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// What follows "CPU_Speed_Limit" on its line: blanks, "=", blanks and a whole percent, blanks.
std::optional<int> speed_limit(std::string_view rest) {
    const auto skip = [&rest] {
        while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
    };
    skip();
    if (!rest.starts_with('=')) return std::nullopt;
    rest.remove_prefix(1);
    skip();
    while (!rest.empty() && is_blank(rest.back())) rest.remove_suffix(1);
    const auto limit = parse_int32(rest);
    if (!limit || *limit < 0 || *limit > 100) return std::nullopt;
    return *limit;
}

}  // namespace

std::string parse_thermal(std::string_view output) {
    static constexpr std::string_view LIMIT = "CPU_Speed_Limit";
    // Nothing at all is a state; blanks the reply cut short may begin any line.
    if (text::trim(output).empty() && (output.empty() || output.ends_with('\n'))) return std::string(THERMAL_NORMAL);
    // Only pmset's own lines are read, each whole and once: a reply with none of them, one of them
    // in another form, given twice (alike or not) or cut short says nothing of the state. A reply
    // that stops inside any line may have lost one of them there.
    const auto limit_line = parse::one_line(output, [](std::string_view l) { return l.find(LIMIT) != std::string_view::npos; });
    const auto warning_line = parse::one_line(
        output, [](std::string_view l) { return text::ascii_lower(l).find("thermal warning level") != std::string::npos; });
    if (limit_line.unread() || warning_line.unread()) return std::string(kit::NO_FIGURE);
    bool throttled = false;
    if (const auto line = limit_line.value()) {
        const auto at = line->find(LIMIT);
        const auto limit = speed_limit(line->substr(at + LIMIT.size()));
        if (!limit || !text::trim(line->substr(0, at)).empty() || holds_control(*line)) return std::string(kit::NO_FIGURE);
        throttled = *limit < 100;
    }
    bool warm = false;
    if (const auto line = warning_line.value()) {
        if (holds_control(*line)) return std::string(kit::NO_FIGURE);
        warm = line->find("No thermal warning") == std::string_view::npos;
    }
    if (limit_line.absent() && warning_line.absent()) return std::string(kit::NO_FIGURE);
    if (throttled) return std::string(THERMAL_THROTTLED);
    return std::string(warm ? THERMAL_WARM : THERMAL_NORMAL);
}

namespace {

// ioreg draws each object it lists from a line "+-o Name  <class …>", below the bars of the
// objects it lies in; the object's properties follow, up to the next such line.
bool opens_object(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '|')) line.remove_prefix(1);
    return line.starts_with("+-o ");
}

// The load an accelerator's properties give once: what follows the key runs to the end of its
// dictionary or of the line, or to a comma before the next quoted key or the line's end; it is a
// percent or unread.
double object_load(std::string_view rest) {
    std::string_view line = rest.substr(0, rest.find('\n'));
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t end = line.find_first_of(",}");
    const std::string_view figure = line.substr(0, end);
    const std::string_view after = end == std::string_view::npos ? std::string_view() : line.substr(end + 1);
    const bool next_key = end == std::string_view::npos || line[end] == '}' || after.empty() || after.starts_with('"');
    const auto load = next_key ? kit::sane(parse_decimal(figure), 0, 100) : std::nullopt;
    return load ? *load : GPU_UNREAD;
}

}  // namespace

std::optional<double> parse_gpu(std::string_view output) {
    static constexpr std::string_view KEY = "\"Device Utilization %\"=";
    // Each accelerator is an object of its own, with its own load: the first object that gives
    // the key gives the load. Within one object the key given twice, alike or not, is no reading;
    // so is an object listed twice, a key outside every object, and an object the reply cut short.
    const parse::Records objects = parse::records(output, opens_object);
    if (!parse::one_place(objects.before, KEY).absent()) return GPU_UNREAD;
    std::set<std::string_view> heads;
    for (const std::string_view object : objects.each)
        if (!heads.insert(text::trim(object.substr(0, object.find('\n')))).second) return GPU_UNREAD;
    for (const std::string_view object : objects.each) {
        const parse::Given given = parse::one_place(object, KEY);
        if (given.absent()) continue;
        if (!given.once() || !object.ends_with('\n')) return GPU_UNREAD;
        return object_load(given.text);
    }
    // A reply cut short may have lost the key on the line it ends inside.
    if (!output.empty() && !output.ends_with('\n')) return GPU_UNREAD;
    return std::nullopt;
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

// A pmset that is missing, failed or ran past its bound says nothing of the state: never "Normal".
std::string thermal_state(platform::ToolGate& gate) {
    const auto pmset = gate.run(tools::pmset, {"-g", "therm"});
    if (!pmset.ok()) return std::string(kit::NO_FIGURE);
    return parse_thermal(pmset.out);
}

std::optional<double> gpu_utilization(platform::ToolGate& gate) {
    const auto ioreg = gate.run(tools::ioreg, {"-r", "-d", "1", "-c", "IOAccelerator"});
    if (!ioreg.ok()) return GPU_UNREAD;
    return parse_gpu(ioreg.out);
}

bool gpu_unread(std::optional<double> gpu) { return gpu && !kit::sane_percent(*gpu); }

}  // namespace tovel::views::status
