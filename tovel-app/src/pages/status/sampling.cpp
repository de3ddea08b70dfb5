/*
 * Shapes sampled data for the status page: caps the sample's lists, finds which JSON member makes
 * a sample fail to deserialize, keeps a bounded history, groups processes into rows and formats
 * network rates. group_processes merges processes by application bundle, keeps each unbundled
 * command apart by name and id, and sums memory, processor share and energy impact per row.
 * refused_member descends with narrow, testing each candidate inside a sample that holds only its
 * path.
 */
#include "pages/status/sampling.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include "kit/figures.hpp"
#include "tovel/bound.hpp"
#include "tovel/text.hpp"

namespace tovel::views::status {
namespace {

std::string bundle_name(const std::string& bundle) {
    // The bundle path's last part without its extension: "/Applications/Safari.app" gives
    // "Safari".
    return std::filesystem::path(bundle).stem().string();
}

std::string after_last_slash(const std::string& comm) {
    const auto at = comm.rfind('/');
    return at == std::string::npos ? comm : comm.substr(at + 1);
}

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

}  // namespace

// The same text group_processes keys rows by: the bundle path, or the name, "#" and the id.
std::string ProcRow::key() const { return bundle ? *bundle : name + "#" + std::to_string(pid); }

namespace {
// Only destroys: the records hold ordered JSON, which cannot be assigned.
template <class T> void cap(std::vector<T>& list, std::size_t bound) {
    while (list.size() > bound) list.pop_back();
}
}  // namespace

// Elements past each bound are dropped from the end, so the first ones in the sample's order stay.
void cap_lists(model::StatusSnapshot& s) {
    cap(s.cpu.per_core, MAX_CORE_BARS);
    cap(s.disks, MAX_DISKS);
    cap(s.network, MAX_INTERFACES);
    cap(s.batteries, MAX_BATTERIES);
    cap(s.top_processes, MAX_TOP_PROCESSES);
}

namespace {

using Wrap = std::function<model::Json(model::Json)>;

bool refused(model::Json sample) { return !model::StatusSnapshot::deserialize(std::move(sample)).has_value(); }

// Deeper than any member the sample has.
constexpr int MAX_PATH_DEPTH = 16;

// `value`, put in its place by `wrap`, makes the sample refused: the path below it to the
// innermost value that does so on its own.
std::string narrow(const model::Json& value, const Wrap& wrap, int depth) {
    // At this depth the path stops with what was found so far.
    if (depth >= MAX_PATH_DEPTH) return {};
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            // Puts the member alone in an object, then lets the outer wrap place that object in
            // its parents, so each test holds only this path.
            const Wrap alone = [&wrap, key = key](model::Json v) {
                model::Json object = model::Json::object();
                object[key] = std::move(v);
                return wrap(std::move(object));
            };
            // The first member refused on its own is blamed and the search goes inside it; if none
            // is, the path ends here.
            if (refused(alone(member))) return "." + text::visible(key) + narrow(member, alone, depth + 1);
        }
    } else if (value.is_array() && !value.empty()) {
        // Elements are read in order, so the shortest refused run from the start ends at the one
        // to blame; the whole array is refused, the empty one is not.
        const auto run = [&value](std::size_t n) {
            return model::Json(model::Json::array_t(value.begin(), value.begin() + std::ptrdiff_t(n)));
        };
        std::size_t ok = 0;
        std::size_t bad = value.size();
        // Keeps run(ok) accepted and run(bad) refused: five elements, index 2 bad: ok 0, bad 5;
        // mid 2 accepted, ok 2; mid 3 refused, bad 3; index 2 is blamed.
        while (bad - ok > 1) {
            const std::size_t mid = ok + (bad - ok) / 2;
            (refused(wrap(run(mid))) ? bad : ok) = mid;
        }
        const std::size_t at = bad - 1;
        // Deeper tests place the blamed element after the accepted ones before it, keeping read
        // order.
        const Wrap in_place = [&wrap, before = run(at)](model::Json v) {
            model::Json items = before;
            items.push_back(std::move(v));
            return wrap(std::move(items));
        };
        return "[" + std::to_string(at) + "]" + narrow(value[at], in_place, depth + 1);
    }
    return {};
}

}  // namespace

std::string refused_member(const model::Json& sample) {
    // Empty for a non-object or a sample that deserializes; the top member's leading dot is
    // dropped.
    if (!sample.is_object() || !refused(sample)) return {};
    std::string path = narrow(sample, [](model::Json v) { return v; }, 0);
    if (path.starts_with('.')) path.erase(0, 1);
    return path;
}

void push_history(std::deque<float>& history, float value) {
    // The oldest points leave the front until at most HISTORY_POINTS remain.
    history.push_back(value);
    while (history.size() > HISTORY_POINTS) history.pop_front();
}

std::vector<ProcRow> group_processes(const std::vector<RawProc>& procs, const TopData& top, std::int32_t own_pid) {
    std::map<std::string, std::size_t> index;
    std::vector<ProcRow> rows;
    for (const RawProc& p : procs) {
        std::string name;
        std::string key;
        if (p.bundle) {
            name = bundle_name(*p.bundle);
            key = *p.bundle;
        } else {
            name = after_last_slash(p.comm);
            key = name + "#" + std::to_string(p.pid);
        }
        // A key's first process fixes its row's place, so rows start in listing order.
        auto [it, fresh] = index.try_emplace(key, rows.size());
        if (fresh) {
            ProcRow row;
            row.name = p.pid == own_pid ? "Tidyvane" : name;
            row.bundle = p.bundle;
            row.pid = p.pid;
            rows.push_back(std::move(row));
        }
        ProcRow& row = rows[it->second];
        row.pids.push_back(p.pid);
        row.commands.push_back(p.comm);
        // The row shows its lowest id.
        row.pid = std::min(row.pid, p.pid);
        const auto m = top.memory.find(p.pid);
        // Unread when top marked the id so; else top's bytes; else the listing's resident
        // kilobytes times 1024.
        const auto own = top.unread.contains(p.pid) ? std::nullopt
                         : m != top.memory.end()    ? bound::bytes(m->second)
                                                    : bound::bytes(p.rss_kb, 1024);
        // When bound::sum gives none the row is marked unread and keeps its total so far.
        const auto bytes = bound::sum(row.memory, own);
        if (bytes) row.memory = *bytes;
        else row.memory_unread = true;
        // A share outside 0 to MAX_PROCESS_CPU is not added and marks the row's share unread.
        if (const auto cpu = kit::sane(p.cpu, 0, MAX_PROCESS_CPU)) row.cpu += *cpu;
        else row.cpu_unread = true;
        // Energy stays none unless top gave a figure for one of the row's ids.
        if (auto e = top.power.find(p.pid); e != top.power.end()) row.power = row.power.value_or(0) + e->second;
    }
    // Rows with known zero memory go; a row with unread memory stays.
    std::erase_if(rows, [](const ProcRow& r) { return r.memory == 0 && !r.memory_unread; });
    // Most memory first; stable, so equal rows keep listing order.
    std::stable_sort(rows.begin(), rows.end(), [](const ProcRow& a, const ProcRow& b) { return a.memory > b.memory; });
    return rows;
}

std::pair<std::string, std::string> rate_split(double mb_per_s) {
    const double kb = mb_per_s * 1024;
    // 0.0005 MB/s is 0.512 KB/s, "<1"; 0.5 MB/s is 512 KB/s, "512"; 1024 KB/s and up shows MB/s
    // with one decimal.
    if (kb < 1) return {"<1", "KB/s"};
    if (kb < 1024) return {fixed(kb, 0), "KB/s"};
    return {fixed(mb_per_s, 1), "MB/s"};
}

std::string rate_mb(double mb_per_s) {
    auto [number, unit] = rate_split(mb_per_s);
    return number + " " + unit;
}

}  // namespace tovel::views::status
