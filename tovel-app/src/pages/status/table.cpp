/*
 * Filters, sorts and styles the process table's rows. visible_rows keeps each row whose lowercased
 * name contains the lowercased filter, or whose pid written out equals it. It then stable-sorts
 * the kept rows by the TableSort that click updates, and records the largest CPU figure for
 * cpu_fill to divide by.
 */
#include "pages/status/table.hpp"

#include <algorithm>

#include "pages/status/cards.hpp"
#include "tovel/text.hpp"

namespace tovel::views::status {

void TableSort::click(SortColumn c) {
    if (c == column) {
        desc = !desc;
    } else {
        column = c;
        // Name starts ascending and every other column starts descending: going from Memory to
        // Name gives A–Z, and a second Name click gives Z–A.
        desc = c != SortColumn::Name;
    }
}

VisibleRows visible_rows(const std::vector<ProcRow>& rows, std::string_view filter, TableSort sort) {
    const std::string needle = text::ascii_lower(filter);
    VisibleRows out;
    for (const ProcRow& r : rows)
        if (needle.empty() || text::ascii_lower(r.name).find(needle) != std::string::npos ||
            std::to_string(r.pid) == needle)
            out.rows.push_back(r);
    auto less = [&](const ProcRow& a, const ProcRow& b) {
        switch (sort.column) {
        case SortColumn::Name: return text::ascii_lower(a.name) < text::ascii_lower(b.name);
        case SortColumn::Memory: return a.memory < b.memory;
        case SortColumn::Cpu: return a.cpu < b.cpu;
        // A row without a power reading compares as -1, so it sorts below any reading (last when
        // descending).
        case SortColumn::Power: return a.power.value_or(-1) < b.power.value_or(-1);
        case SortColumn::Pid: return a.pid < b.pid;
        }
        return false;
    };
    // Descending swaps the arguments rather than negating the result, which keeps a strict
    // ordering, so equal rows keep their input order either way.
    std::stable_sort(out.rows.begin(), out.rows.end(), [&](const ProcRow& a, const ProcRow& b) {
        return sort.desc ? less(b, a) : less(a, b);
    });
    // Starts at 100, so the scale is never below one full processor: rows at 30 and 250 give 250.
    for (const ProcRow& r : out.rows) out.cpu_scale = std::max(out.cpu_scale, r.cpu);
    return out;
}

std::string header_label(std::string_view label, SortColumn column, TableSort sort) {
    std::string out(label);
    if (column == sort.column) out += sort.desc ? " ↓" : " ↑";
    return out;
}

// With cpu 30 over scale 250 the fill is 0.12; an idle row still shows 0.02.
double cpu_fill(double cpu, double scale) { return std::max(std::clamp(cpu / scale, 0.0, 1.0), 0.02); }

std::string_view heat_color(double cpu) {
    // Checked from the top, so 60 gets RED and 30 gets AMBER; below 20 the view is empty, meaning
    // no strip.
    if (cpu >= 50) return RED;
    if (cpu >= 20) return AMBER;
    return {};
}

}  // namespace tovel::views::status
