#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "pages/status/readers.hpp"
#include "test_support.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using namespace tovel::views::status;
namespace fs = std::filesystem;

namespace {

std::string fixture(const std::string& name) { return test::read_file(fs::path(TIDYVANE_TESTS_DIR) / "pages/status/fixtures" / name); }

constexpr std::uint64_t MiB = 1024 * 1024;

}  // namespace

TEST(StatusReaders, PsLinesBecomeProcesses) {
    const auto procs = parse_ps(
        "  101     1   2.5  2048 /Applications/Safari.app/Contents/MacOS/Safari\n"
        "  102   101   0.0   512 /Applications/My  App.app/Contents/MacOS/My  App\r\n"
        "    0     0   0.0   100 kernel_task\n"       // no process 0
        "   -1     0   0.0   100 /bin/evil\n"         // nor a group id
        "  103     1   0.0  12.5 /bin/half\n"         // resident size not whole
        "  104     1   0.0   100\n"                   // no command
        "  105     1   abc   100 /bin/nocpu\n"
        "junk line\n"
        "  106     1   1.0     0 /usr/libexec/logd\n");
    ASSERT_EQ(procs.size(), 3u);
    EXPECT_EQ(procs[0], (RawProc{"/Applications/Safari.app/Contents/MacOS/Safari", "/Applications/Safari.app", 101, 2.5, 2048}));
    EXPECT_EQ(procs[1].comm, "/Applications/My App.app/Contents/MacOS/My App");
    EXPECT_EQ(procs[1].bundle, "/Applications/My App.app");
    EXPECT_EQ(procs[2], (RawProc{"/usr/libexec/logd", std::nullopt, 106, 1.0, 0}));
}

TEST(StatusReaders, TopMemoryFields) {
    const struct {
        const char* field;
        std::optional<std::uint64_t> bytes;
    } cases[] = {
        {"12M+", 12 * MiB},
        {"512K-", 512 * 1024},
        {"1.5G", 1536 * MiB},
        {"830B", 830},
        {"7M+-+", 7 * MiB},
        {"123", std::nullopt},
        {"12k", std::nullopt},
        {"12MB", std::nullopt},
        {"M", std::nullopt},
        // Sizes no process has are none, never a saturated or zeroed figure.
        {"-2M", std::nullopt},
        {"99999999999999999999G", std::nullopt},
        {"8388609G", std::nullopt},  // just past 8 PiB
    };
    for (const auto& c : cases) EXPECT_EQ(top_memory(c.field), c.bytes) << c.field;
}

TEST(StatusReaders, TopReadsTheSecondSampleOnly) {
    const TopData top = parse_top(fixture("top.txt"));
    // 501 is given twice in the second sample: neither of its readings is taken.
    const std::map<std::int32_t, std::uint64_t> memory{
        {612, 512 * 1024}, {700, 1536 * MiB}, {701, 830}};  // 705's -2M is no size
    const std::map<std::int32_t, double> power{{700, 3.0}, {701, 0.1}, {702, 1.0}, {703, 2.0}, {705, 1.0}};
    EXPECT_EQ(top.memory, memory);
    EXPECT_EQ(top.power, power);
    EXPECT_EQ(top.unread, std::set<std::int32_t>{501});
}

TEST(StatusReaders, TopWithOneSampleGivesNothing) {
    EXPECT_EQ(parse_top("PID MEM POWER\n501 12M 3.0\n"), TopData{});
    EXPECT_EQ(parse_top(""), TopData{});
}

// A process top gives twice in the sample read, alike or not, or on a line it cut short, has no
// figure of top's; the others read as before.
TEST(StatusReaders, TopGivesAProcessOnceOrNotAtAll) {
    const std::string head = "PID MEM POWER\n501 1M 1.0\nPID MEM POWER\n";
    const struct {
        const char* what;
        std::string text;
        std::map<std::int32_t, std::uint64_t> memory;
        std::set<std::int32_t> unread;
    } cases[] = {
        {"once", head + "612 2M 1.0\n501 12M 3.0\n", {{501, 12 * MiB}, {612, 2 * MiB}}, {}},
        {"twice alike", head + "501 12M 3.0\n612 2M 1.0\n501 12M 3.0\n", {{612, 2 * MiB}}, {501}},
        {"twice differing", head + "501 12M 3.0\n501 900M 3.0\n612 2M 1.0\n", {{612, 2 * MiB}}, {501}},
        {"once whole, once in another form", head + "501 12M 3.0\n501 12M\n", {}, {501}},
        {"cut inside a figure", head + "612 2M 1.0\n501 12", {{612, 2 * MiB}}, {501}},
        {"cut at the line's end", head + "612 2M 1.0\n501 12M 3.0", {{612, 2 * MiB}}, {501}},
    };
    for (const auto& c : cases) {
        const TopData top = parse_top(c.text);
        EXPECT_EQ(top.memory, c.memory) << c.what;
        EXPECT_EQ(top.unread, c.unread) << c.what;
        for (const auto pid : c.unread) EXPECT_FALSE(top.power.contains(pid)) << c.what;
    }
}

TEST(StatusReaders, ThermalState) {
    const struct {
        std::string text;
        const char* state;
    } cases[] = {
        {fixture("pmset-normal.txt"), "Normal"},
        {fixture("pmset-warm.txt"), "Warm"},
        {fixture("pmset-throttled.txt"), "Throttled"},
        {fixture("pmset-unlimited.txt"), "Normal"},
        {"CPU_Speed_Limit = 100\n", "Normal"},
        {"", "Normal"},
        // A speed limit or a warning level given twice, alike or not, or cut short: no state.
        {"CPU_Speed_Limit = 100\nCPU_Speed_Limit = 100\n", "--"},
        {"CPU_Speed_Limit = 100\nCPU_Speed_Limit = 80\n", "--"},
        {"CPU_Speed_Limit = 80\nCPU_Speed_Limit = 100\n", "--"},
        {fixture("pmset-throttled.txt") + fixture("pmset-throttled.txt"), "--"},
        {"Note: No thermal warning level has been recorded\nNote: No thermal warning level has been recorded\n", "--"},
        {"Note: No thermal warning level has been recorded\nNote: Thermal warning level set to 70.\n", "--"},
        {"CPU_Scheduler_Limit = 100\nCPU_Speed_Limit = 10", "--"},
        {"CPU_Scheduler_Limit = 100\nCPU_Speed_Limit = 100", "--"},
        {"Note: No thermal warning level has been recorded", "--"},
        {"CPU_Scheduler_Limit = 100\n", "--"},  // cut before its speed limit
    };
    for (const auto& c : cases) EXPECT_EQ(parse_thermal(c.text), c.state) << c.text;
}

TEST(StatusReaders, GpuUtilisation) {
    EXPECT_EQ(parse_gpu(fixture("ioreg.txt")), 37.0);
    // The key with no load after it: a load in another form, not a Mac that reports none.
    EXPECT_TRUE(gpu_unread(parse_gpu("{\"Device Utilization %\"=,\"x\"=1}")));
    EXPECT_EQ(parse_gpu("{\"Renderer Utilization %\"=35}"), std::nullopt);
    EXPECT_EQ(parse_gpu(""), std::nullopt);
    // A load given twice (one key twice, or two accelerators), alike or not, or cut short inside
    // the figure: unread, never the first or the last.
    for (const std::string& text : {fixture("ioreg.txt") + fixture("ioreg.txt"),
                                    std::string("{\"Device Utilization %\"=37,\"Device Utilization %\"=37}\n"),
                                    std::string("{\"Device Utilization %\"=37}\n{\"Device Utilization %\"=90}\n"),
                                    std::string("{\"Device Utilization %\"=3")})
        EXPECT_TRUE(gpu_unread(parse_gpu(text))) << text;
}

// The readers run their tools through the tool table; a missing tool gives no figure: "--" for the
// thermal state, an unread load for the GPU, nothing from top and ps.
TEST(StatusReaders, ReadersRunTheirToolsAndFailQuietly) {
    test::ToolsReset reset;
    test::TempDir bin;
    const fs::path log = bin / "args.log";
    auto fake = [&](std::string_view tool, const std::string& name, const std::string& file) {
        tools::set_override(tool, test::write_script(bin / name, test::log_args(log) + "cat '" +
            (fs::path(TIDYVANE_TESTS_DIR) / "pages/status/fixtures" / file).string() + "'\n").string());
    };
    fake(tools::top, "top", "top.txt");
    fake(tools::pmset, "pmset", "pmset-throttled.txt");
    fake(tools::ioreg, "ioreg", "ioreg.txt");
    tools::set_override(tools::ps, test::write_script(bin / "ps", test::log_args(log) +
        "echo '  42 1 3.0 100 /usr/bin/thing'\n").string());
    EXPECT_EQ(top_by_pid(), parse_top(fixture("top.txt")));
    EXPECT_EQ(thermal_state(), "Throttled");
    EXPECT_EQ(gpu_utilization(), 37.0);
    ASSERT_EQ(read_ps().size(), 1u);
    EXPECT_EQ(test::read_file(log),
              "[-l][2][-s][1][-stats][pid,mem,power][-n][600][-o][power]\n"
              "[-g][therm]\n"
              "[-r][-d][1][-c][IOAccelerator]\n"
              "[-axo][pid=,ppid=,pcpu=,rss=,comm=]\n");

    for (auto tool : {tools::top, tools::pmset, tools::ioreg, tools::ps})
        tools::set_override(tool, (bin / "missing").string());
    EXPECT_EQ(top_by_pid(), TopData{});
    EXPECT_EQ(thermal_state(), "--");
    EXPECT_TRUE(gpu_unread(gpu_utilization()));
    EXPECT_TRUE(read_ps().empty());
}

// A tool that started and failed gives no figure from what it printed: never "Normal".
TEST(StatusReaders, ARunThatFailsGivesNoFigure) {
    test::ToolsReset reset;
    test::TempDir bin;
    auto failing = [&](std::string_view tool, const std::string& name, const std::string& file) {
        tools::set_override(tool, test::write_script(bin / name, "cat '" +
            (fs::path(TIDYVANE_TESTS_DIR) / "pages/status/fixtures" / file).string() + "'\nexit 1\n").string());
    };
    failing(tools::top, "failing-top", "top.txt");
    failing(tools::pmset, "failing-pmset", "pmset-throttled.txt");
    failing(tools::ioreg, "failing-ioreg", "ioreg.txt");
    tools::set_override(tools::ps, test::write_script(bin / "failing-ps", "echo '  42 1 3.0 100 /usr/bin/thing'\nexit 1\n").string());
    EXPECT_EQ(top_by_pid(), TopData{});
    EXPECT_EQ(thermal_state(), "--");
    EXPECT_TRUE(gpu_unread(gpu_utilization()));
    EXPECT_TRUE(read_ps().empty());
}
