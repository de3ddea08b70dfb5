#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pages/status/sampling.hpp"

// The process table's filtering, sorting and row looks.
namespace tovel::views::status {

enum class SortColumn : std::uint8_t { Name = 0, Memory = 1, Cpu = 2, Power = 3, Pid = 4 };

struct TableSort {
    SortColumn column = SortColumn::Memory;
    bool desc = true;

    // A click on a column's header: the same column flips, another starts descending (names A–Z).
    void click(SortColumn c);
    bool operator==(const TableSort&) const = default;
};

struct VisibleRows {
    std::vector<ProcRow> rows;
    double cpu_scale = 100;
};

// The rows a filter keeps (by name, or lowest id exactly), stably sorted, with the CPU meters' scale.
VisibleRows visible_rows(const std::vector<ProcRow>& rows, std::string_view filter, TableSort sort);

// The header's label, with the arrow on the sorted column.
std::string header_label(std::string_view label, SortColumn column, TableSort sort);

// A row's CPU meter fill: cpu over the scale, held to 0..1, at least 0.02.
double cpu_fill(double cpu, double scale);
// The heat strip's colour, empty for none.
std::string_view heat_color(double cpu);

}  // namespace tovel::views::status
