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

    // A reply that stops inside any line may have lost the speed limit or a warning there: no state,
    // whatever the lines before it say.
    const std::string notes = fixture("pmset-normal.txt"), throttled = notes + fixture("pmset-throttled.txt");
    const struct {
        const char* what;
        std::string text;
        const char* state;
    } cut[] = {
        {"whole", throttled, "Throttled"},
        {"after \"\\tCPU_\"", throttled.substr(0, throttled.rfind("CPU_") + 4), "--"},
        {"inside the second note", notes.substr(0, notes.find("No performance") + 6), "--"},
        {"inside the notice of a change", throttled.substr(0, throttled.find("CPU Power")), "--"},
        {"inside another limit", throttled.substr(0, throttled.find("CPU_Available") + 8), "--"},
        {"in blanks", "  ", "--"},
        {"before its last line feed", throttled.substr(0, throttled.size() - 1), "--"},
        {"notes only, whole", notes, "Normal"},
    };
    for (const auto& c : cut) EXPECT_EQ(parse_thermal(c.text), c.state) << c.what;
}

// Each accelerator is a record of its own: two give two loads, and the first object that gives
// one is read. A key twice inside one object, an object listed twice, a key outside every object
// and an object the reply cut short are no reading; another object cut short is not this one.
TEST(StatusReaders, GpuUtilisation) {
    const std::string two = fixture("ioreg-two.txt");
    const auto object = [](const std::string& name, const std::string& stats) {
        return "+-o " + name + "  <class " + name + ", id 0x1" + std::to_string(name.size()) + ", registered>\n    {\n" +
               "      \"IOClass\" = \"" + name + "\"\n" + stats + "    }\n";
    };
    const auto stats = [](const std::string& dict) { return "      \"PerformanceStatistics\" = {" + dict + "}\n"; };
    const std::string a = object("IntelAccelerator", stats("\"Device Utilization %\"=4,\"x\"=1"));
    const std::string b = object("AMDRadeonAccelerator", stats("\"Device Utilization %\"=63"));
    const std::string bare = object("AGXAcceleratorG13X", "      \"gpu-core-count\" = 8\n");
    // A child drawn below its parent, the parent's lines behind its bar.
    const std::string nested = "+-o Parent  <class Parent, id 0x10>\n  | {\n"
                               "  |   \"PerformanceStatistics\" = {\"Device Utilization %\"=20}\n  | }\n  | \n"
                               "  +-o Child  <class Child, id 0x11>\n      {\n"
                               "        \"PerformanceStatistics\" = {\"Device Utilization %\"=90}\n      }\n";
    const double unread = GPU_UNREAD;
    const struct {
        const char* what;
        std::string text;
        std::optional<double> load;  // NaN: unread
    } cases[] = {
        {"one accelerator", fixture("ioreg.txt"), 37},
        {"two accelerators", two, 4},
        {"two, the first without a load", bare + b, 63},
        {"a parent and its child", nested, 20},
        {"no load at all", bare, std::nullopt},
        {"nothing", "", std::nullopt},
        {"the load under another key", object("A", stats("\"Renderer Utilization %\"=35")), std::nullopt},
        // Not read, never the first or the last:
        {"the key twice in one dictionary", object("A", stats("\"Device Utilization %\"=37,\"Device Utilization %\"=37")), unread},
        {"the key on two lines of one object", object("A", stats("\"Device Utilization %\"=37") + stats("\"Device Utilization %\"=90")), unread},
        {"the first object's key twice", object("A", stats("\"Device Utilization %\"=4,\"Device Utilization %\"=9")) + b, unread},
        {"one object listed twice", fixture("ioreg.txt") + fixture("ioreg.txt"), unread},
        {"an object listed twice, the second without its load", a + b + a.substr(0, a.find('\n') + 1), unread},
        {"the first's load in another form", object("A", stats("\"Device Utilization %\"=high")) + b, unread},
        {"no load after the key", object("A", stats("\"Device Utilization %\"=,\"x\"=1")), unread},
        {"a key outside every object", "{\"Device Utilization %\"=37}\n", unread},
        {"a key before the objects", "\"Device Utilization %\"=37\n" + b, unread},
        // A reply cut short: inside the figure, inside the object that gives it, or before any
        // object gave one, is no reading; inside a later object, the first's is whole.
        {"cut inside the figure", two.substr(0, two.find("=4,") + 2), unread},
        {"cut inside the load's object", two.substr(0, two.find("\"IOMatchCategory\"") + 4), unread},
        {"cut before any load", two.substr(0, two.find("\"PerformanceStatistics\"") + 5), unread},
        {"cut before its last line feed", bare.substr(0, bare.size() - 1), unread},
        {"cut inside the second object", two.substr(0, two.find("=63") + 2), 4},
    };
    for (const auto& c : cases) {
        const auto got = parse_gpu(c.text);
        if (c.load && std::isnan(*c.load))
            EXPECT_TRUE(gpu_unread(got)) << c.what;
        else
            EXPECT_EQ(got, c.load) << c.what;
    }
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
