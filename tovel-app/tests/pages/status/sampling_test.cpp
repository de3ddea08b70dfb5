/*
 * Tests for turning raw process readings into display rows, and for the history buffer and the
 * rate text. The local helper builds RawProc values the way the ps reader does, including the
 * bundle path. Each grouping test hands group_processes those values, a TopData holding top's
 * memory and power, and the app's own pid. It then checks the order of the rows, their sums, their
 * names and the flags that mark figures left unread.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "pages/status/sampling.hpp"

using namespace tovel::views::status;

namespace {

// The bundle is the command up to and including ".app". For
// "/Applications/Safari.app/Contents/MacOS/Safari", ".app/" starts at index 20, so substr(0, 24)
// gives "/Applications/Safari.app".
RawProc proc(std::int32_t pid, std::string comm, double cpu, std::uint64_t rss_kb) {
    RawProc p;
    p.pid = pid;
    const auto app = comm.find(".app/");
    if (app != std::string::npos) p.bundle = comm.substr(0, app + 4);
    // The command is moved only after the bundle has been cut from it; moving it first would leave
    // nothing to search.
    p.comm = std::move(comm);
    p.cpu = cpu;
    p.rss_kb = rss_kb;
    return p;
}

}  // namespace

TEST(StatusGrouping, OneRowPerBundleAndPerLoneProcess) {
    const std::vector<RawProc> procs{
        proc(300, "/Applications/Safari.app/Contents/MacOS/Safari", 10.0, 1000),
        proc(120, "/Applications/Safari.app/Contents/XPCServices/WebContent.xpc/Contents/MacOS/WebContent", 5.5, 2000),
        proc(50, "/usr/sbin/cfprefsd", 0.5, 400),
        proc(51, "/usr/sbin/cfprefsd", 0.2, 300),
        proc(60, "/usr/libexec/idle", 0.0, 0),
        proc(777, "/opt/tidyvane/tidyvane", 1.0, 100),
    };
    TopData top;
    top.memory[300] = 5000000;  // top's figure wins over the resident size
    top.power[300] = 2.0;
    top.power[120] = 1.5;
    // Memory is 5000000 bytes from top for pid 300 plus 2000 KB times 1024 for pid 120. CPU is 10
    // + 5.5 and power is 2.0 + 1.5. The row's pid is 120 even though 300 is listed first. The idle
    // process has 0 bytes and gets no row.
    const auto rows = group_processes(procs, top, 777);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].name, "Safari");
    EXPECT_EQ(rows[0].pids, (std::vector<std::int32_t>{300, 120}));
    EXPECT_EQ(rows[0].pid, 120);
    EXPECT_EQ(rows[0].memory, 5000000u + 2000u * 1024);
    EXPECT_DOUBLE_EQ(rows[0].cpu, 15.5);
    EXPECT_EQ(rows[0].power, 3.5);
    EXPECT_EQ(rows[0].bundle, "/Applications/Safari.app");
    EXPECT_EQ(rows[0].commands.size(), 2u);
    // Same name, no bundle: two rows. A row of 0 bytes is left out.
    EXPECT_EQ(rows[1].name, "cfprefsd");
    EXPECT_EQ(rows[1].pids, std::vector<std::int32_t>{50});
    // cfprefsd has no figure from top, so its power is none rather than 0.
    EXPECT_EQ(rows[1].power, std::nullopt);
    EXPECT_EQ(rows[2].name, "cfprefsd");
    EXPECT_EQ(rows[2].pids, std::vector<std::int32_t>{51});
    // Pid 777 is the pid passed as the app's own, so its row is named "Tidyvane" rather than after
    // its command.
    EXPECT_EQ(rows[3].name, "Tidyvane");
    EXPECT_EQ(rows[3].memory, 100u * 1024);
}

TEST(StatusGrouping, OwnProcessNamesOnlyTheRowItStarts) {
    const std::vector<RawProc> procs{
        proc(10, "/Applications/Tool.app/Contents/MacOS/Tool", 0, 10),
        proc(11, "/Applications/Tool.app/Contents/MacOS/Helper", 0, 10),
    };
    // Naming the own pid 11, the Helper, leaves the bundle's name; pid 10 starts the row, so it is
    // renamed.
    EXPECT_EQ(group_processes(procs, {}, 11)[0].name, "Tool");
    EXPECT_EQ(group_processes(procs, {}, 10)[0].name, "Tidyvane");
}

// A size or share no process has is left out of its row's figure, and the row says so.
TEST(StatusGrouping, FiguresPastTheBoundAreUnread) {
    const double nan = std::nan("");
    const struct {
        const char* what;
        std::vector<RawProc> procs;
        std::uint64_t top_memory;  // of pid 11; 0: none from top
        std::uint64_t memory;
        bool memory_unread;
        double cpu;
        bool cpu_unread;
    } cases[] = {
        {"sound", {proc(10, "/A.app/Contents/MacOS/A", 1, 2), proc(11, "/A.app/Contents/MacOS/B", 2, 3)}, 0, 5 * 1024,
         false, 3, false},
        {"resident size near 2^64", {proc(10, "/A.app/Contents/MacOS/A", 1, UINT64_MAX / 2), proc(11, "/A.app/Contents/MacOS/B", 2, 3)},
         0, 3 * 1024, true, 3, false},
        {"top's figure near 2^64", {proc(10, "/A.app/Contents/MacOS/A", 1, 2), proc(11, "/A.app/Contents/MacOS/B", 2, 3)},
         UINT64_MAX, 2 * 1024, true, 3, false},
        {"a sum past the bound", {proc(10, "/A.app/Contents/MacOS/A", 1, 1ull << 43), proc(11, "/A.app/Contents/MacOS/B", 2, 3)},
         0, 1ull << 53, true, 3, false},
        {"a share of 1e20", {proc(10, "/A.app/Contents/MacOS/A", 1e20, 2), proc(11, "/A.app/Contents/MacOS/B", 2, 3)}, 0,
         5 * 1024, false, 2, true},
        {"a negative share", {proc(10, "/A.app/Contents/MacOS/A", -5, 2)}, 0, 2 * 1024, false, 0, true},
        {"a share that is not a number", {proc(10, "/A.app/Contents/MacOS/A", nan, 2)}, 0, 2 * 1024, false, 0, true},
        {"only an unreadable size is still a row", {proc(10, "/A.app/Contents/MacOS/A", 1, UINT64_MAX)}, 0, 0, true, 1, false},
    };
    for (const auto& c : cases) {
        TopData top;
        // A top_memory of 0 in the table means no entry from top.
        if (c.top_memory) top.memory[11] = c.top_memory;
        // In "a sum past the bound", 1<<43 KB is 2^53 bytes. Adding pid 11's 3 KB would pass that,
        // so the row keeps 2^53 and is marked unread.
        const auto rows = group_processes(c.procs, top, 0);
        ASSERT_EQ(rows.size(), 1u) << c.what;
        EXPECT_EQ(rows[0].memory, c.memory) << c.what;
        EXPECT_EQ(rows[0].memory_unread, c.memory_unread) << c.what;
        // Exact comparison holds because every expected share is a whole-number sum.
        EXPECT_EQ(rows[0].cpu, c.cpu) << c.what;
        EXPECT_EQ(rows[0].cpu_unread, c.cpu_unread) << c.what;
    }
}

TEST(StatusHistory, KeepsTheNewest48Points) {
    std::deque<float> h;
    // After 49 pushes the oldest point, 1, has been dropped.
    for (int i = 1; i <= 49; ++i) push_history(h, float(i));
    ASSERT_EQ(h.size(), 48u);
    EXPECT_EQ(h.front(), 2.0f);
    EXPECT_EQ(h.back(), 49.0f);
}

TEST(StatusRates, SplitAndJoined) {
    const struct {
        double rate;
        const char* number;
        const char* unit;
    } cases[] = {
        {0.0, "<1", "KB/s"},
        {0.0005, "<1", "KB/s"},
        {0.5, "512", "KB/s"},
        {1023.9 / 1024, "1024", "KB/s"},
        {0.9999, "1024", "KB/s"},
        {1.0, "1.0", "MB/s"},
        {2.5, "2.5", "MB/s"},
    };
    for (const auto& c : cases) {
        // Rates are in MB/s: 0.5 becomes 512 KB/s, and 0.9999 rounds to "1024" while staying in
        // KB/s. From 1.0 the unit is MB/s.
        EXPECT_EQ(rate_split(c.rate), std::make_pair(std::string(c.number), std::string(c.unit))) << c.rate;
        EXPECT_EQ(rate_mb(c.rate), std::string(c.number) + " " + c.unit);
    }
}
