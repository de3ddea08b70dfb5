/*
 * Tests the status table: which rows a filter keeps, their order under each sort state, what each
 * header reads, and how the CPU bar is scaled, filled and coloured. One TableSort is clicked
 * through a sequence, so each step's expected order depends on the clicks before it; ties keep
 * ROWS' memory order.
 */
#include <gtest/gtest.h>

#include "pages/status/cards.hpp"
#include "pages/status/table.hpp"

using namespace tovel::views::status;

namespace {

ProcRow row(std::string name, std::int32_t pid, std::uint64_t memory, double cpu = 0, std::optional<double> power = {}) {
    ProcRow r;
    r.name = std::move(name);
    r.pid = pid;
    r.pids = {pid};
    r.memory = memory;
    r.cpu = cpu;
    r.power = power;
    return r;
}

std::vector<std::string> names(const VisibleRows& v) {
    std::vector<std::string> out;
    for (const auto& r : v.rows) out.push_back(r.name);
    return out;
}

// As grouping leaves them: largest memory first.
const std::vector<ProcRow> ROWS{
    row("safari", 300, 900, 12.0, 3.0),
    row("Mail", 12, 800, 40.0),
    row("zsh", 123, 700, 0.0, 9.0),
    row("Finder", 55, 700, 40.0, 1.0),
    row("app12", 77, 100, 3.0),
};

}  // namespace

TEST(StatusTable, HeaderClicksSortTheRows) {
    TableSort sort;
    // A fresh TableSort sorts by memory, largest first, and only the sorted column's label carries
    // an arrow.
    EXPECT_EQ(header_label("MEM", SortColumn::Memory, sort), "MEM ↓");
    EXPECT_EQ(header_label("PID", SortColumn::Pid, sort), "PID");
    EXPECT_EQ(names(visible_rows(ROWS, "", sort)), (std::vector<std::string>{"safari", "Mail", "zsh", "Finder", "app12"}));

    const struct {
        SortColumn click;
        std::vector<std::string> order;
        const char* label;
    } steps[] = {
        {SortColumn::Memory, {"app12", "zsh", "Finder", "Mail", "safari"}, "MEM ↑"},
        {SortColumn::Name, {"app12", "Finder", "Mail", "safari", "zsh"}, "NAME ↑"},
        // Ties keep the memory order.
        {SortColumn::Cpu, {"Mail", "Finder", "safari", "app12", "zsh"}, "% CPU ↓"},
        {SortColumn::Cpu, {"zsh", "app12", "safari", "Mail", "Finder"}, "% CPU ↑"},
        {SortColumn::Power, {"zsh", "safari", "Finder", "Mail", "app12"}, "PWR ↓"},
        {SortColumn::Power, {"Mail", "app12", "Finder", "safari", "zsh"}, "PWR ↑"},
        {SortColumn::Pid, {"safari", "zsh", "app12", "Finder", "Mail"}, "PID ↓"},
    };
    const std::map<SortColumn, const char*> labels{{SortColumn::Name, "NAME"}, {SortColumn::Memory, "MEM"},
                                                   {SortColumn::Cpu, "% CPU"}, {SortColumn::Power, "PWR"},
                                                   {SortColumn::Pid, "PID"}};
    // Clicking the sorted column flips its direction; a new column starts descending, except Name,
    // which starts ascending and ignores case (app12 before Finder). Rows without power go below
    // any power descending and above it ascending.
    for (const auto& s : steps) {
        sort.click(s.click);
        EXPECT_EQ(names(visible_rows(ROWS, "", sort)), s.order) << s.label;
        EXPECT_EQ(header_label(labels.at(s.click), s.click, sort), s.label);
    }
}

TEST(StatusTable, FilterByNameOrExactLowestId) {
    // Mail matches "12" by its pid and app12 by name; zsh's pid 123 only contains 12, so the id
    // must match exactly.
    EXPECT_EQ(names(visible_rows(ROWS, "12", {})), (std::vector<std::string>{"Mail", "app12"}));
    EXPECT_EQ(names(visible_rows(ROWS, "SAF", {})), std::vector<std::string>{"safari"});
    EXPECT_TRUE(visible_rows(ROWS, "nothing", {}).rows.empty());
}

TEST(StatusTable, CpuScaleAndFill) {
    EXPECT_DOUBLE_EQ(visible_rows(ROWS, "", {}).cpu_scale, 100);
    auto rows = ROWS;
    rows.push_back(row("hog", 9, 1, 250.0));
    rows.push_back(row("half", 10, 1, 125.0));
    // The scale is the largest shown CPU share, never below 100: 250 here, while the default rows
    // top out at 40.
    EXPECT_DOUBLE_EQ(visible_rows(rows, "", {}).cpu_scale, 250);
    EXPECT_DOUBLE_EQ(visible_rows(rows, "mail", {}).cpu_scale, 100);  // only the rows shown count
    EXPECT_DOUBLE_EQ(cpu_fill(250, 250), 1.0);
    EXPECT_DOUBLE_EQ(cpu_fill(125, 250), 0.5);
    // Fill is share over scale with a floor of 0.02, so 1 of 100 (0.01) still draws a sliver.
    EXPECT_DOUBLE_EQ(cpu_fill(0, 100), 0.02);
    EXPECT_DOUBLE_EQ(cpu_fill(1, 100), 0.02);

    // 50 and up is red, 20 up to 50 amber, below 20 no colour.
    EXPECT_EQ(heat_color(50), RED);
    EXPECT_EQ(heat_color(20), AMBER);
    EXPECT_EQ(heat_color(49.9), AMBER);
    EXPECT_EQ(heat_color(19.9), "");
}
