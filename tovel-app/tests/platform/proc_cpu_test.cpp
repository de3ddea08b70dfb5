/*
 * Tests the reading of Linux per-process stat lines and the CPU shares worked out from two
 * readings of them. `parse_proc_stat` turns one line into pid, name, summed user and system ticks,
 * start time and resident size, or nothing when the line is malformed. `recent_cpu` pairs the two
 * readings by process and divides the ticks gained by the tick rate and the elapsed seconds.
 * `ProcCpuSampler` keeps the previous reading of a proc folder between calls, so its first sample
 * has nothing to compare with.
 */
#include "platform/proc_cpu.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "test_support.hpp"

namespace tovel::platform {
namespace {

// A stat line as the kernel writes it: pid, name, state, then fields 4 to 52; only the user and
// system ticks (14, 15) and the start (22) vary here.
std::string stat_line(int pid, const std::string& name, std::uint64_t utime, std::uint64_t stime, std::uint64_t start) {
    // Field 24, the resident size, is fixed at 874, and every expected `ProcStat` below ends with
    // it.
    std::string s = std::to_string(pid) + " (" + name + ") S 1 " + std::to_string(pid) + " " + std::to_string(pid) +
                    " 0 -1 4194560 120 0 0 0 " + std::to_string(utime) + " " + std::to_string(stime) +
                    " 0 0 20 0 1 0 " + std::to_string(start) + " 10551296 874";
    // Pads fields 25 to 52 with zeros, so the line has the kernel's full field count.
    for (int i = 25; i <= 52; ++i) s += " 0";
    return s + "\n";
}

// Ticks are user plus system, for example 7 + 3 = 10 for bash. A name holding ")" or text shaped
// like fields still parses, because the test expects the name to run up to the ") " that closes it
// before the real state field. The sum of ticks stops at UINT64_MAX instead of wrapping. A line
// ending just past field 24 still parses, and a negative resident size reads as 0.
TEST(ProcCpu, ReadsStatLines) {
    struct Case {
        const char* what;
        std::string text;
        std::optional<ProcStat> expected;
    };
    const Case cases[] = {
        {"plain", stat_line(42, "bash", 7, 3, 900), ProcStat{42, "bash", 10, 900, 874}},
        {"a name with spaces", stat_line(7, "Web Content", 100, 20, 5), ProcStat{7, "Web Content", 120, 5, 874}},
        {"a name with parentheses", stat_line(8, "a) b (c", 1, 1, 6), ProcStat{8, "a) b (c", 2, 6, 874}},
        {"a name that looks like fields", stat_line(9, "x) R 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20", 4, 5, 77),
         ProcStat{9, "x) R 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20", 9, 77, 874}},
        {"an empty name", stat_line(10, "", 0, 0, 1), ProcStat{10, "", 0, 1, 874}},
        {"ticks past 64 bits stay at the most", stat_line(11, "x", UINT64_MAX, 5, 1), ProcStat{11, "x", UINT64_MAX, 1, 874}},
        {"a negative resident size", "13 (k) S 1 13 13 0 -1 4194560 120 0 0 0 1 2 0 0 20 0 1 0 9 0 -1 0",
         ProcStat{13, "k", 3, 9, 0}},
        {"cut short", "12 (sh) S 1 12 12 0 -1 4194560 120 0 0 0 5 6", std::nullopt},
        {"no name", "12 sh S 1 12 12 0 -1 4194560 120 0 0 0 5 6 0 0 20 0 1 0 9 1 1", std::nullopt},
        {"a pid that is not a number", "x (sh) S 1 12 12 0 -1 4194560 120 0 0 0 5 6 0 0 20 0 1 0 9 1 1", std::nullopt},
        {"ticks that are not numbers", "12 (sh) S 1 12 12 0 -1 4194560 120 0 0 0 5x 6 0 0 20 0 1 0 9 1 1", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_proc_stat(c.text), c.expected) << c.what;
}

// The share is the tick gain divided by ticks per second and by elapsed seconds, times 100. For
// half a core, (120+30) − (40+10) = 100 ticks, / 100 per second / 2 s = 50%. A process that is
// new, or a pid whose start time changed, counts all of its ticks: 20 / 100 / 1 = 20%. Results
// follow the order of the `now` reading. Zero elapsed time or falling ticks give 0.
TEST(ProcCpu, RecentShareOverTheInterval) {
    struct Case {
        const char* what;
        std::vector<std::string> before, now;
        long ticks;
        double elapsed;
        std::vector<CpuShare> expected;
    };
    const Case cases[] = {
        // Busy for days, idle now: the lifetime average would be high, the recent share is 0.
        {"idle after a long busy life", {stat_line(1, "old job", 900'000, 100'000, 5)},
         {stat_line(1, "old job", 900'000, 100'000, 5)}, 100, 2.0, {{1, 0.0}}},
        {"half a core", {stat_line(2, "cc1plus", 40, 10, 50)}, {stat_line(2, "cc1plus", 120, 30, 50)}, 100, 2.0,
         {{2, 50.0}}},
        {"two and a half cores", {stat_line(3, "make -j", 0, 0, 50)}, {stat_line(3, "make -j", 400, 100, 50)}, 100, 2.0,
         {{3, 250.0}}},
        {"another tick rate", {stat_line(4, "x", 0, 0, 50)}, {stat_line(4, "x", 250, 0, 50)}, 250, 1.0, {{4, 100.0}}},
        {"started in between: all its ticks", {}, {stat_line(5, "new one", 30, 10, 70)}, 100, 2.0, {{5, 20.0}}},
        {"a reused pid is a new process", {stat_line(6, "gone", 5000, 0, 10)}, {stat_line(6, "reborn", 20, 0, 90)}, 100,
         1.0, {{6, 20.0}}},
        {"names with spaces and ')' keep their process", {stat_line(7, "a) b", 10, 0, 1), stat_line(8, "a b)", 0, 0, 1)},
         {stat_line(8, "a b)", 50, 0, 1), stat_line(7, "a) b", 10, 100, 1)}, 100, 1.0, {{8, 50.0}, {7, 100.0}}},
        {"gone processes and unreadable texts are left out", {stat_line(9, "gone", 1, 1, 1), "junk"},
         {"junk", stat_line(10, "here", 0, 0, 1)}, 100, 1.0, {{10, 0.0}}},
        {"no time elapsed", {stat_line(11, "x", 0, 0, 1)}, {stat_line(11, "x", 100, 0, 1)}, 100, 0.0, {{11, 0.0}}},
        {"ticks never count backwards", {stat_line(12, "x", 100, 0, 1)}, {stat_line(12, "x", 50, 0, 1)}, 100, 1.0,
         {{12, 0.0}}},
    };
    // Results are compared by position, so their order is part of what is checked.
    for (const auto& c : cases) {
        const auto got = recent_cpu(c.before, c.now, c.ticks, c.elapsed);
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].pid, c.expected[i].pid) << c.what;
            EXPECT_DOUBLE_EQ(got[i].percent, c.expected[i].percent) << c.what;
        }
    }
}

// Only numeric folders that hold a stat file are read. The `self` folder and the empty folder 40
// are skipped.
TEST(ProcCpu, ReadsAProcFolder) {
    test::TempDir proc;
    const auto write = [&](const std::string& rel, const std::string& text) {
        std::filesystem::create_directories((proc / rel).parent_path());
        std::ofstream(proc / rel) << text;
    };
    write("31/stat", stat_line(31, "one", 10, 0, 3));
    write("self/stat", stat_line(31, "one", 10, 0, 3));  // not a pid folder
    write("meminfo", "MemTotal: 1 kB\n");
    std::filesystem::create_directories(proc / "40");  // ended before its stat was read

    ProcCpuSampler sampler(proc.path());
    // With no earlier reading to compare against, the first sample returns no shares.
    EXPECT_TRUE(sampler.sample().empty());  // nothing to compare with yet
    write("31/stat", stat_line(31, "one", 10, 0, 3));
    write("32/stat", stat_line(32, "two", 0, 0, 9));
    const auto shares = sampler.sample();
    ASSERT_EQ(shares.size(), 2u);
    // Process 31 gained no ticks, and the newcomer 32 has 0 ticks, so both shares are 0.
    for (const auto& s : shares) EXPECT_EQ(s.percent, 0.0) << s.pid;

    // Only 31 and 32 are read; `self`, `meminfo` and folder 40 add no text.
    const auto reading = read_proc_stats(proc.path());
    EXPECT_EQ(reading.texts.size(), 2u);
    EXPECT_GT(clock_ticks_per_second(), 0);
}

#ifdef __linux__
// Reads the real /proc and expects the stat line of the test's own process among those read.
TEST(ProcCpu, FindsItselfInProc) {
    const auto reading = read_proc_stats();
    bool found = false;
    for (const auto& text : reading.texts)
        if (const auto stat = parse_proc_stat(text); stat && stat->pid == ::getpid()) found = true;
    EXPECT_TRUE(found);
}
#endif

}  // namespace
}  // namespace tovel::platform
