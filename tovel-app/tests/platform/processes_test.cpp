#include "platform/processes.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>

#include <atomic>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "menubar/sampler.hpp"
#include "pages/status/readers.hpp"
#include "platform/tool_gate.hpp"
#include "test_support.hpp"
#include "tovel/tools.hpp"

namespace tovel::platform {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string stat_line(int pid, const std::string& name, std::uint64_t ticks, std::uint64_t start, std::uint64_t rss) {
    std::string s = std::to_string(pid) + " (" + name + ") S 1 1 1 0 -1 4194560 120 0 0 0 " + std::to_string(ticks) +
                    " 0 0 0 20 0 1 0 " + std::to_string(start) + " 10551296 " + std::to_string(rss);
    for (int i = 25; i <= 52; ++i) s += " 0";
    return s + "\n";
}

// A /proc of two processes whose stat files the test rewrites between readings.
TEST(Processes, ProcListingGivesNamesResidentSizesAndRecentShares) {
    test::TempDir proc;
    const auto write = [&](int pid, const std::string& text) {
        fs::create_directories(proc / std::to_string(pid));
        std::ofstream(proc / std::to_string(pid) / "stat") << text;
    };
    write(10, stat_line(10, "old busy", 100'000, 5, 3));
    write(11, stat_line(11, "Web Content", 20, 6, 0));
    ProcListing listing(proc.path(), 0ms);
    const long kb = ::sysconf(_SC_PAGESIZE) / 1024;

    // The first reading compares with one taken at once: nothing has run since.
    auto first = listing.read();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], (ProcessInfo{10, "old busy", 0.0, std::uint64_t(3 * kb)}));
    EXPECT_EQ(first[1], (ProcessInfo{11, "Web Content", 0.0, 0}));

    // Idle after a long busy life stays at 0; the other one worked; a newcomer counts all its ticks.
    write(11, stat_line(11, "Web Content", 20 + 400, 6, 7));
    write(12, stat_line(12, "new", 50, 9, 1));
    const auto second = listing.read();
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0].cpu, 0.0);
    EXPECT_GT(second[1].cpu, 0.0);
    EXPECT_GT(second[2].cpu, 0.0);
    EXPECT_EQ(second[1].rss_kb, std::uint64_t(7 * kb));
    // Shares follow the ticks: 400 ticks against 50 over the same interval.
    EXPECT_NEAR(second[1].cpu / second[2].cpu, 8.0, 1e-9);
}

TEST(Processes, OneReadingServesEveryReaderThatCanUseItsAge) {
    std::atomic<int> reads = 0;
    ProcessSampler::Clock::time_point now = ProcessSampler::Clock::now();
    ProcessSampler sampler(
        [&] {
            ++reads;
            return std::vector<ProcessInfo>{{.pid = 7, .comm = "/Applications/Safari.app/Contents/MacOS/Safari", .cpu = 25, .rss_kb = 4},
                                            {.pid = 8, .comm = "cc1plus", .cpu = 75, .rss_kb = 4}};
        },
        [&] { return now; });
    ToolGate gate;
    tovel::test::TempDir bin;
    tovel::test::ToolsReset reset;
    tools::set_override(tools::sysctl, tovel::test::write_script(bin / "sysctl", "echo 2\n").string());

    // The status page and the menu-bar item asking together: one reading, the same figures.
    const auto rows = views::status::read_processes(2s, sampler);
    const menubar::Stats stats = menubar::sample(sampler, gate);
    EXPECT_EQ(reads, 1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].bundle, "/Applications/Safari.app");
    EXPECT_EQ(stats.cpu, 50.0f);

    // The item's five seconds take the page's listing of three seconds ago; the page's next turn
    // reads anew.
    now += 3s;
    (void)menubar::sample(sampler, gate);
    EXPECT_EQ(reads, 1);
    (void)views::status::read_processes(2s, sampler);
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(sampler.readings(), 2u);

    // Readers on several threads at once wait for the one reading under way.
    now += 10s;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { (void)sampler.listing(1s); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(reads, 3);
}

TEST(Processes, AMissingToolIsLookedForOnceInAWhile) {
    test::ToolsReset reset;
    test::TempDir bin;
    const fs::path tool = bin / "top";
    const fs::path log = bin / "ran.log";
    tools::set_override(tools::top, tool.string());
    auto now = ToolGate::Clock::now();
    ToolGate gate(10min, [&] { return now; });

    // Missing: no run, and several samples later it is still not looked for.
    EXPECT_FALSE(gate.run(tools::top, {"-l", "2"}).started);
    EXPECT_TRUE(gate.known_missing(tools::top));
    test::write_script(tool, "echo ran >> '" + log.string() + "'\necho PID\n");
    for (int sample = 0; sample < 5; ++sample) {
        now += 3s;
        EXPECT_FALSE(gate.run(tools::top, {}).started) << sample;
        EXPECT_EQ(views::status::top_by_pid(gate), views::status::TopData{}) << sample;
    }
    EXPECT_FALSE(fs::exists(log));

    // After the long while it is looked for again, found and run from then on.
    now += 10min;
    EXPECT_FALSE(gate.known_missing(tools::top));
    EXPECT_TRUE(gate.run(tools::top, {}).started);
    EXPECT_TRUE(gate.run(tools::top, {}).started);
    EXPECT_EQ(test::read_file(log), "ran\nran\n");

    // A tool that goes missing later is caught on its next run, also when it is not a file at all.
    fs::remove(tool);
    EXPECT_FALSE(gate.run(tools::top, {}).started);
    EXPECT_TRUE(gate.known_missing(tools::top));
    tools::set_override(tools::pmset, "not-a-path-anywhere-xyz");
    EXPECT_FALSE(gate.run(tools::pmset, {}).started);
    EXPECT_TRUE(gate.known_missing(tools::pmset));

    // A program of the name that is another tool fails without output every time: after a few
    // such runs in a row it counts as missing too. One that succeeds with an empty reply has
    // answered, however often. A tool that is there and fails once without a word is run again
    // and recovers; one that fails but says something is run again at the next sample; one that
    // answered once is there, however long it fails after.
    struct Silent {
        std::string_view tool;
        const char* script;
        int runs;
        bool missing;
    };
    const Silent silent[] = {
        {tools::sysctl, "echo 'unknown key' >&2\nexit 255\n", 1, false},
        {tools::sysctl, "echo 'unknown key' >&2\nexit 255\n", ToolGate::SILENT_RUNS, true},
        {tools::ioreg, "echo 'usage' >&2\nexit 64\n", ToolGate::SILENT_RUNS, true},
        {tools::pmset, "echo 'a note' >&2\n", 2 * ToolGate::SILENT_RUNS, false},
        // Fails silently once, then answers.
        {tools::df, "if [ -e \"$0.failed\" ]; then echo 'Filesystem'; else : > \"$0.failed\"; exit 1; fi\n", 2, false},
        // Answers once, then fails without a word, sample after sample.
        {tools::df, "if [ -e \"$0.answered\" ]; then echo 'df: I/O error' >&2; exit 1; fi\n: > \"$0.answered\"\necho 'Filesystem'\n",
         2 * ToolGate::SILENT_RUNS, false},
    };
    for (const Silent& c : silent) {
        const fs::path script =
            test::write_script(bin / (fs::path(c.tool).filename().string() + std::to_string(c.runs)), c.script);
        tools::set_override(c.tool, script.string());
        ToolGate fresh(10min, [&] { return now; });
        for (int run = 0; run < c.runs; ++run) EXPECT_TRUE(fresh.run(c.tool, {}).started) << c.tool << " run " << run;
        EXPECT_EQ(fresh.known_missing(c.tool), c.missing) << c.tool << " after " << c.runs;
        // Silence alone may be a tool failing for a while: it is looked at again well before a missing one.
        const auto then = now;
        now += ToolGate::SILENT_RECHECK;
        EXPECT_FALSE(fresh.known_missing(c.tool)) << c.tool << " after " << c.runs;
        now = then;
    }
    tools::set_override(tools::vm_stat, test::write_script(bin / "vm_stat", "echo 'Pages active: 1.'\nexit 1\n").string());
    EXPECT_EQ(gate.run(tools::vm_stat, {}).out, "Pages active: 1.\n");
    EXPECT_FALSE(gate.known_missing(tools::vm_stat));
}

// A bound ends one answer, never the tool: ioreg that floods or hangs once is asked again at the
// next sample (after a short rest when it hung) and read as soon as it answers again, while one
// that could not be started stays missing for the long while.
TEST(Processes, ABoundEndsOneAnswerNotTheTool) {
    test::ToolsReset reset;
    test::TempDir bin;
    const std::string reply = "cat '" + (fs::path(TIDYVANE_TESTS_DIR) / "pages/status/fixtures/ioreg.txt").string() + "'\n";
    const auto answered = [](std::optional<double> gpu) { return gpu == 37.0; };
    struct Case {
        const char* what;
        std::string first;                   // what the first run does; every later run answers
        std::chrono::milliseconds bound{0};  // the first sample's; none after it
        bool at_next_sample;                 // read at the next sample
        bool after_rest;                     // read once a hung tool's rest is over
    };
    const Case cases[] = {
        {"floods once", "head -c 20000000 /dev/zero", 0ms, true, true},
        {"floods once on standard error", "head -c 20000000 /dev/zero >&2", 0ms, true, true},
        {"hangs once", "exec sleep 300", 1000ms, false, true},
        {"cannot be started at first", "", 0ms, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path tool = bin / "ioreg";
        const fs::path runs = bin / "runs";
        fs::remove(tool);
        fs::remove(runs);
        fs::remove(bin / "ioreg.once");
        const std::string script = "echo run >> '" + runs.string() + "'\n" + "if [ -e \"$0.once\" ]; then " + reply +
                                   "else : > \"$0.once\"; " + c.first + "\nfi\n";
        if (!c.first.empty()) test::write_script(tool, script);
        tools::set_override(tools::ioreg, tool.string());
        auto now = ToolGate::Clock::now();
        ToolGate gate(ToolGate::RECHECK, [&] { return now; });
        {
            proc::DeadlineScope deadline(c.bound);
            EXPECT_FALSE(answered(views::status::gpu_utilization(gate)));
        }
        if (c.first.empty()) test::write_script(tool, "echo run >> '" + runs.string() + "'\n" + reply);
        const auto asked = test::read_file(runs);

        now += 2s;  // the next sample
        EXPECT_EQ(answered(views::status::gpu_utilization(gate)), c.at_next_sample);
        // A tool not asked is not run at all.
        EXPECT_EQ(test::read_file(runs) != asked, c.at_next_sample);

        now += ToolGate::HUNG_REST;
        EXPECT_EQ(answered(views::status::gpu_utilization(gate)), c.after_rest);
    }
}

// A reader's tool that answers but leaves a process of its own behind, holding its output, gives
// its figure, and what it left goes once it has answered: on the Status page and in the menu bar.
TEST(Processes, WhatAReaderToolLeftRunningEndsWithItsAnswer) {
    test::ToolsReset reset;
    test::TempDir bin;
    const fs::path pids = bin / "pids";
    const std::string leave = "sleep 300 & echo $! >> '" + pids.string() + "'\n";
    const auto fake = [&](std::string_view tool, const std::string& body) {
        tools::set_override(tool, test::write_script(bin / fs::path(tool).filename(), leave + body).string());
    };
    fake(tools::ioreg, "cat '" + (fs::path(TIDYVANE_TESTS_DIR) / "pages/status/fixtures/ioreg.txt").string() + "'\n");
    fake(tools::sysctl, "case \"$2\" in hw.memsize) echo 17179869184;; *) echo 8;; esac\n");
    ToolGate gate;
    ProcessSampler procs([] { return std::vector<ProcessInfo>{{.pid = 7, .comm = "/bin/sh", .cpu = 4, .rss_kb = 4}}; });

    const struct {
        const char* road;
        std::function<bool()> reads;
    } roads[] = {
        {"the Status page's GPU", [&] { return views::status::gpu_utilization(gate) == 37.0; }},
        {"the menu bar", [&] { return menubar::sample(procs, gate).memory_total == 17179869184u; }},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        fs::remove(pids);
        EXPECT_TRUE(r.reads());
        const auto left = test::pids_in(pids);
        ASSERT_FALSE(left.empty());
        for (const pid_t pid : left) EXPECT_TRUE(test::ends(pid)) << pid;
    }
}

TEST(Processes, PsListingLines) {
    const auto procs = parse_ps_listing("  42     1   3.5   100 /Applications/My  App.app/Contents/MacOS/My App\r\n"
                                        "   0     0   0.0     0 kernel_task\n"
                                        "  -4     1   0.0    10 /bin/neg\n"
                                        "  43     1   x     10 /bin/bad\n"
                                        "  44     1   1.0\n"
                                        "  45     1   0.5    12 /bin/sh\n");
    ASSERT_EQ(procs.size(), 2u);
    EXPECT_EQ(procs[0], (ProcessInfo{42, "/Applications/My App.app/Contents/MacOS/My App", 3.5, 100}));
    EXPECT_EQ(procs[1], (ProcessInfo{45, "/bin/sh", 0.5, 12}));

    // A process given twice, alike or not, is listed once with neither figure known; a listing
    // cut short is none (any process may be missing from it).
    for (const char* twice : {"  46     1   2.0    30 /bin/b\n", "  46     1   9.0  3000 /bin/c\n"}) {
        const auto doubled = parse_ps_listing(std::string("  45     1   0.5    12 /bin/sh\n  46     1   2.0    30 /bin/b\n") + twice);
        ASSERT_EQ(doubled.size(), 2u) << twice;
        EXPECT_EQ(doubled[0], (ProcessInfo{45, "/bin/sh", 0.5, 12}));
        EXPECT_EQ(doubled[1].pid, 46);
        EXPECT_TRUE(std::isnan(doubled[1].cpu));
        EXPECT_EQ(doubled[1].rss_kb, UNREAD_RSS);
    }
    EXPECT_TRUE(parse_ps_listing("  45     1   0.5    12 /bin/sh\n  46     1   2.0").empty());
    EXPECT_TRUE(parse_ps_listing("  45     1   0.5    12 /bin/sh\n  46     1   2.0    30 /bin/b").empty());
    EXPECT_EQ(parse_ps_listing("  45     1   0.5    12 /bin/sh\n  \t").size(), 1u);
}

#ifdef __linux__
TEST(Processes, ThisSystemsListingHoldsThisProcess) {
    ProcessSampler sampler(system_process_reader());
    const auto listing = sampler.listing(0s);
    bool found = false;
    for (const auto& p : listing->procs)
        if (p.pid == ::getpid()) found = p.rss_kb > 0;
    EXPECT_TRUE(found);
}
#endif

}  // namespace
}  // namespace tovel::platform
