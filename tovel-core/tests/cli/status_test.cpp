/*
 * Tests the live status stream at three levels. First the queue functions take_latest and
 * queue_message, then the ReadPace limiter, then whole StatusWatch sessions started by
 * TovelCli::status_watch against a script at bin/status-go. The scripts wait on "gates", files the
 * test creates, so one step of a stream can be checked before the next is written. A message is
 * either a JSON sample or a text, and the tests poll latest(), which hands over at most one per
 * call. Process checks read /proc, to prove that dropping a watch kills and reaps the helper and
 * also ends what it started.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "test_support.hpp"
#include "tovel/cli.hpp"
#include "tovel/model/records.hpp"

using namespace tovel;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Index 0 of StatusMessage is the JSON sample and index 1 the text; in_place_index picks the
// alternative directly.
cli::StatusMessage sample(Json value) { return cli::StatusMessage(std::in_place_index<0>, std::move(value)); }
cli::StatusMessage text(std::string value) { return cli::StatusMessage(std::in_place_index<1>, std::move(value)); }

// Renders a message for comparison. dump() gives compact JSON, so {"n": 1} shows as "sample
// {\"n\":1}", and a missing message shows as "nothing".
std::string show(const std::optional<cli::StatusMessage>& m) {
    if (!m) return "nothing";
    if (const auto* t = std::get_if<std::string>(&*m)) return "text " + *t;
    return "sample " + std::get<Json>(*m).dump();
}

// Polls until a message arrives; the deadline only keeps a broken stream from hanging the run.
std::optional<cli::StatusMessage> next_message(cli::StatusWatch& watch) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto m = watch.latest()) return m;
        // Polling every 5 ms: latest() returns nothing while the queue is empty rather than
        // blocking.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

// One process read from /proc: its pid, parent, process group, state letter, and command line with
// NULs turned into spaces.
struct ProcInfo {
    pid_t pid;
    pid_t ppid;
    pid_t pgrp;
    char state;
    std::string cmdline;
};

// Every process that has not ended yet (zombies left out).
std::vector<ProcInfo> live_processes() {
    std::vector<ProcInfo> out;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // Only all-digit names under /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // The command name in stat is in parentheses and may itself hold spaces or ')', so fields
        // are read after the last ')'. The +2 skips it and the space after it.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        ProcInfo p{std::stoi(name), 0, 0, '?', {}};
        // The fields after the name come in the order state, parent pid, process group.
        rest >> p.state >> p.ppid >> p.pgrp;
        // Both Z and X mark a process that has already ended.
        if (p.state == 'Z' || p.state == 'X') continue;
        std::string cmd;
        try {
            cmd = test::read_file(entry.path() / "cmdline");
        } catch (const std::exception&) {
            continue;  // it ended while being read
        }
        // Arguments in cmdline are separated by NULs; turning those into spaces lets tests search
        // the whole line with find.
        for (auto& c : cmd)
            if (c == '\0') c = ' ';
        p.cmdline = cmd;
        out.push_back(p);
    }
    return out;
}

bool any_alive(const std::function<bool(const ProcInfo&)>& match) {
    for (const auto& p : live_processes())
        if (match(p)) return true;
    return false;
}

// Killed processes vanish a moment after the signal; wait for that, without judging how long.
bool none_left(const std::function<bool(const ProcInfo&)>& match) {
    // 6000 tries 10 ms apart bound the wait at about a minute.
    for (int i = 0; i < 6000; ++i) {
        if (!any_alive(match)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Direct children only, matched on the parent pid.
std::set<pid_t> children_of(pid_t parent) {
    std::set<pid_t> out;
    for (const auto& p : live_processes())
        if (p.ppid == parent) out.insert(p.pid);
    return out;
}

// The one child of ours: the helper.
pid_t child_of(pid_t parent) {
    const auto kids = children_of(parent);
    // Gives -1 unless there is exactly one child, so the tests' assertion pid > 0 fails if the
    // helper is not this process's only child.
    return kids.size() == 1 ? *kids.begin() : -1;
}

class StatusStream : public ::testing::Test {
protected:
    // A fake helper; `wait_for NAME` blocks until the test opens gate NAME, within a bound.
    cli::TovelCli helper(const std::string& body) {
        // wait_for polls every 0.01 s, up to 30000 times, for a file in tmp named by its argument.
        // The absolute tmp path is written into the script, so gates are found whatever folder the
        // helper runs in.
        test::write_script(tmp / "root/bin/status-go", "wait_for() { i=0; while [ ! -e '" + tmp.path().string() +
                                                           "/'\"$1\" ] && [ $i -lt 30000 ]; do sleep 0.01; "
                                                           "i=$((i+1)); done; }\n" + body);
        // The tool root is tmp/root, and status_watch runs bin/status-go under it.
        return cli::TovelCli{tmp / "root"};
    }
    // An empty file opens a gate, and it stays open for the rest of the test.
    void open_gate(const std::string& name) { test::write_file(tmp / name, ""); }

    test::TempDir tmp;
};

}  // namespace

TEST(StatusTakeLatest, Table) {
    struct Case {
        std::vector<cli::StatusMessage> queue;
        std::string taken;
        std::size_t left;
    };
    // Each case gives the queue, what take_latest returns and how many messages remain. Samples
    // ahead of the first text are dropped and that text is returned. With no text, the newest
    // sample is returned. So sample 1, text bad, text stopped gives "text bad" and leaves "text
    // stopped" queued.
    const Case cases[] = {
        {{}, "nothing", 0},
        {{sample(1), sample(2), sample(3)}, "sample 3", 0},
        {{sample(1), sample(2), text("stopped")}, "text stopped", 0},
        {{text("bad"), sample(1)}, "text bad", 1},
        {{sample(1), text("bad"), text("stopped")}, "text bad", 1},
    };
    for (const auto& c : cases) {
        std::deque<cli::StatusMessage> queue(c.queue.begin(), c.queue.end());
        EXPECT_EQ(show(cli::take_latest(queue)), c.taken);
        EXPECT_EQ(queue.size(), c.left) << c.taken;
    }
    // After the stop text is taken the queue is empty, so the next call gives nothing.
    std::deque<cli::StatusMessage> queue{sample(1), sample(2), text("stopped")};
    EXPECT_EQ(show(cli::take_latest(queue)), "text stopped");
    EXPECT_EQ(show(cli::take_latest(queue)), "nothing");
}

// However fast the helper writes and however slowly the owner reads, the queue stays small.
TEST(StatusQueue, SamplesCollapseAndBadLinesAreBounded) {
    std::deque<cli::StatusMessage> queue;
    // With the third argument true, each sample replaces a sample at the back, so 1000 samples
    // leave one entry holding the last.
    for (int i = 0; i < 1000; ++i) cli::queue_message(queue, sample(i), true);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(show(queue.back()), "sample 999");

    // A text stays in place: the sample after it starts a new run.
    cli::queue_message(queue, text("bad 1"), true);
    cli::queue_message(queue, sample(1), true);
    cli::queue_message(queue, sample(2), true);
    // The queue holds sample 999, the text and sample 2, since sample 2 replaced only sample 1.
    // take_latest drops sample 999 on its way to the text.
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_EQ(show(cli::take_latest(queue)), "text bad 1");
    EXPECT_EQ(show(cli::take_latest(queue)), "sample 2");

    // Texts never replace one another; with the third argument true, the queue holds no more than
    // MAX_QUEUED_MESSAGES of them.
    for (int i = 0; i < 1000; ++i) cli::queue_message(queue, text("bad"), true);
    EXPECT_EQ(queue.size(), cli::MAX_QUEUED_MESSAGES);
    // The stop reason always gets in.
    cli::queue_message(queue, text("stopped"), false);
    // With false the bound is not applied, so the queue grows one past it.
    EXPECT_EQ(queue.size(), cli::MAX_QUEUED_MESSAGES + 1);
    EXPECT_EQ(show(queue.back()), "text stopped");
}

TEST_F(StatusStream, SkipsBlankLinesAndReportsBadLinesWithoutStopping) {
    // The helper first writes lines of whitespace only, one ending in CRLF, and they must give no
    // message. The first sample lists b before a, to show member order is kept.
    auto cli = helper(
        "printf '\\n \\t \\r\\n'\n"
        "echo '{\"n\": 1, \"b\": 2, \"a\": 3}'\n"
        "wait_for g1\n"
        "echo 'not json'\n"
        "echo\n"
        "printf '{\"n\": 2}\\r\\n'\n"
        "wait_for g2\n");
    // "2s" is passed as the interval argument, as the args check in StreamsThatEndWithoutSamples
    // shows.
    auto watch = cli.status_watch("2s");
    ASSERT_TRUE(watch) << watch.error().display();

    auto first = next_message(*watch);
    ASSERT_EQ(show(first), "sample {\"n\":1,\"b\":2,\"a\":3}");  // members keep their order
    // The gate opens only after the first sample is taken. Otherwise a text arriving behind it
    // would make take_latest drop that sample.
    open_gate("g1");
    const std::string bad = show(next_message(*watch));
    EXPECT_TRUE(bad.starts_with("text bad status sample: ")) << bad;
    // The empty echo line gives nothing, and the CRLF sample is read without its CR.
    EXPECT_EQ(show(next_message(*watch)), "sample {\"n\":2}");
    open_gate("g2");
    // When the helper exits after g2, the watch reports the stop as one text and nothing follows.
    EXPECT_EQ(show(next_message(*watch)), "text the status collector stopped");
    EXPECT_EQ(show(watch->latest()), "nothing");
}

// A line over the bound is reported and dropped unread, even when it is valid JSON; a cut
// character at the bound does not end the stream.
TEST_F(StatusStream, OverlongLineIsDroppedAndTheStreamGoesOn) {
    // n is the line bound in bytes.
    const std::size_t n = cli::MAX_STATUS_LINE;
    auto cli = helper(
        "awk 'BEGIN { printf \"{\\\"a\\\":[\"; for (i = 0; i < " + std::to_string(n / 2) +
        "; i++) printf \"0,\"; print \"0]}\" }'\n"
        "awk 'BEGIN { for (i = 0; i <= " + std::to_string(n / 2) + "; i++) printf \"\\303\\251\"; print \"\" }'\n"
        "echo '{\"n\": 1}'\n"
        "wait_for end\n");
    auto watch = cli.status_watch("2s");
    ASSERT_TRUE(watch);
    const std::string too_long = "text bad status sample: line longer than " + std::to_string(n) + " bytes";
    EXPECT_EQ(show(next_message(*watch)), too_long);
    EXPECT_EQ(show(next_message(*watch)), too_long);
    // The short sample still arrives after both long lines, so neither drop ended the reading.
    EXPECT_EQ(show(next_message(*watch)), "sample {\"n\":1}");
    open_gate("end");
}

TEST_F(StatusStream, SampleThenFailureOnStandardError) {
    auto cli = helper(
        "echo '{\"cpu\": {\"usage\": 12.5}}'\n"
        "wait_for go\n"
        "echo 'status-go: early noise' >&2\n"
        "echo 'status-go: cannot read sensors' >&2\n"
        "printf '  \\n' >&2\n"
        "exec 2>&-\n"
        "sleep 0.3\n"
        "exit 1\n");
    auto watch = cli.status_watch("2s");
    ASSERT_TRUE(watch);
    EXPECT_EQ(show(next_message(*watch)), "sample {\"cpu\":{\"usage\":12.5}}");
    open_gate("go");
    // Only the last non-blank error line becomes the failure text. It takes the place of the usual
    // stop text, so nothing follows it.
    EXPECT_EQ(show(next_message(*watch)), "text status-go: cannot read sensors");
    EXPECT_EQ(show(watch->latest()), "nothing");
}

TEST_F(StatusStream, StreamsThatEndWithoutSamples) {
    const std::pair<std::string, std::string> cases[] = {
        {"printf '%s\\n' \"$@\" > '" + (tmp / "args").string() + "'\nexit 0", "the status collector stopped"},
        {"exit 3", "the status collector stopped"},
        // Reading stops at a line that is not UTF-8, even with the helper still running.
        {"printf 'bad \\377\\n{}\\n'\nsleep 1000", "the status collector stopped"},
    };
    for (const auto& [body, reason] : cases) {
        // A fresh helper script is written each round over the same path; the args file stays from
        // the first round.
        auto watch = helper(body).status_watch("2s");
        ASSERT_TRUE(watch);
        EXPECT_EQ(show(next_message(*watch)), "text " + reason) << body;
        // Each ending gives exactly one text, the stop reason, and then nothing.
        EXPECT_EQ(show(watch->latest()), "nothing");
    }
    // status_watch sends --watch, then --interval and the interval, each as its own argument.
    EXPECT_EQ(test::read_file(tmp / "args"), "--watch\n--interval\n2s\n");
}

TEST_F(StatusStream, MissingOrUnstartableHelper) {
    // No script exists under tmp/root, so the first watch fails NotFound, with a hint that names
    // the build script.
    const cli::TovelCli cli{tmp / "root"};
    const std::string path = (tmp / "root/bin/status-go").string();
    auto missing = cli.status_watch("2s");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().display(),
              "tovel CLI not found at " + path +
                  " (Tovel's status helper is missing from this build; run scripts/build-tovel-helpers.sh)");

    // A file without execute permission stands at the helper's path, so starting it fails as Spawn
    // with the system's reason after the path.
    test::write_file(path, "#!/bin/sh\n");
    auto unstartable = cli.status_watch("2s");
    ASSERT_FALSE(unstartable);
    EXPECT_TRUE(unstartable.error().is<error::TovelError::Spawn>());
    EXPECT_EQ(unstartable.error().display(), "failed to run tovel: " + path + ": Permission denied");
}

TEST_F(StatusStream, ReaderThatCannotStartLeavesNoHelperBehind) {
    const std::string path = (tmp / "root/bin/status-go").string();
    // Each name makes the next status_watch fail to start that reader, one name per round.
    for (const char* reader : {"status-watch-stderr", "status-watch"}) {
        auto cli = helper("while :; do echo '{}'; sleep 0.05; done");
        cli::testing::fail_next_status_reader(reader);
        auto watch = cli.status_watch("2s");
        ASSERT_FALSE(watch) << reader;
        EXPECT_TRUE(watch.error().is<error::TovelError::Spawn>());
        // The error names no path. No process whose command line holds the helper's path may
        // remain, so the helper already started was ended.
        EXPECT_EQ(watch.error().display(), "failed to run tovel: Resource temporarily unavailable");
        EXPECT_FALSE(any_alive([&](const ProcInfo& p) { return p.cmdline.find(path) != std::string::npos; })) << reader;
    }
}

TEST_F(StatusStream, DroppingEndsTheHelperAndWhatItStarted) {
    // The helper sends one sample, then runs sleep as its child, which keeps the helper's output
    // open.
    auto cli = helper("echo '{}'\nsleep 1000\n");
    pid_t pid = -1;
    std::set<pid_t> started;
    {
        auto watch = cli.status_watch("2s");
        ASSERT_TRUE(watch);
        ASSERT_EQ(show(next_message(*watch)), "sample {}");
        // The helper is found as this process's only child, after its sample shows it is running.
        pid = child_of(::getpid());
        ASSERT_GT(pid, 0);
        // The helper sits in its sleep, which holds the helper's output open.
        while ((started = children_of(pid)).empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Signal 0 only checks that the pid exists. -1 shows the drop both killed the helper and
    // reaped it, since an unreaped one would still be found.
    EXPECT_EQ(::kill(pid, 0), -1);  // killed and reaped
    // The sleep the helper started must end as well, not only the helper.
    EXPECT_TRUE(none_left([&](const ProcInfo& p) { return started.contains(p.pid); }));
}

// Standard error is read at a pace: past it, the reader waits out the rest of the second, or
// longer when one read went far past it.
TEST(StatusReadPace, WaitsOnlyPastThePace) {
    using namespace std::chrono_literals;
    using Clock = cli::ReadPace::Clock;
    const struct {
        const char* what;
        std::vector<std::pair<std::size_t, Clock::duration>> reads;  // bytes, at
        Clock::duration wait;                                        // after the last read
    } cases[] = {
        {"within", {{400, 0ms}, {500, 300ms}}, 0ms},
        {"reaches it", {{400, 0ms}, {600, 300ms}}, 700ms},
        {"one read far past it", {{3000, 100ms}}, 3000ms},
        {"a new second starts afresh", {{900, 0ms}, {900, 1000ms}}, 0ms},
        {"after a wait, the second it waited for", {{1000, 0ms}, {500, 1000ms}, {500, 1200ms}}, 800ms},
    };
    for (const auto& c : cases) {
        // The pace is 1000 bytes a second. 400 bytes and then 600 at 300 ms reach it, so the wait
        // is the 700 ms left of that second. 3000 bytes in one read wait 3000 ms. In the last case
        // the first wait runs to 1000 ms, which starts the next second, so 500 + 500 bytes by 1200
        // ms wait 800 ms.
        cli::ReadPace pace(1000);
        // A default time point is the clock's epoch; only offsets from it matter.
        const Clock::time_point start{};
        Clock::duration wait{};
        // Every read goes through took in order, but only the wait after the last one is compared.
        for (const auto& [bytes, at] : c.reads) wait = pace.took(bytes, start + at);
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(wait), c.wait) << c.what;
    }
}

// A helper writing without end, on either stream, is still heard and goes when dropped.
TEST_F(StatusStream, FloodingHelperIsHeardAndEnds) {
    const struct {
        const char* what;
        std::string script;
        const char* heard;
    } cases[] = {
        {"standard error", "yes 'status-go: noise' >&2 &\necho '{\"n\": 1}'\nwait_for end\n", "sample {\"n\":1}"},
        {"samples", "yes '{\"n\": 2}'\n", "sample {\"n\":2}"},
    };
    for (const auto& c : cases) {
        auto cli = helper(c.script);
        pid_t pid = -1;
        std::set<pid_t> started;
        {
            auto watch = cli.status_watch("2s");
            ASSERT_TRUE(watch) << c.what;
            // The sample must get through even while the other stream floods or samples arrive
            // without pause.
            EXPECT_EQ(show(next_message(*watch)), c.heard) << c.what;
            pid = child_of(::getpid());
            // started is taken while the watch is alive, so it includes the flooding yes.
            started = children_of(pid);
        }
        // As in DroppingEndsTheHelperAndWhatItStarted, the drop must both kill and reap the
        // helper, whichever stream it floods.
        EXPECT_EQ(::kill(pid, 0), -1) << c.what;  // killed and reaped
        EXPECT_TRUE(none_left([&](const ProcInfo& p) { return started.contains(p.pid); })) << c.what;
    }
    // The gate lets a first-case script still waiting in wait_for finish at once instead of
    // polling for minutes.
    open_gate("end");
}

TEST(StatusStandIn, StreamsLiveFiguresUntilDropped) {
    test::TempDir tmp;
    fs::create_directories(tmp / "root/bin");
    // Only the helper is copied, so the root holds bin/status-go and no tov.
    fs::copy_file(fs::path(TOVEL_VENDOR_DIR) / "bin/status-go", tmp / "root/bin/status-go");
    const cli::TovelCli cli{tmp / "root"};
    pid_t pid = -1;
    std::set<pid_t> started;
    {
        auto watch = cli.status_watch("1s");
        ASSERT_TRUE(watch) << watch.error().display();
        std::vector<Json> samples;
        // Reads until there are two samples; any text meanwhile fails the test and is shown.
        while (samples.size() < 2) {
            auto m = next_message(*watch);
            ASSERT_TRUE(m && std::holds_alternative<Json>(*m)) << show(m);
            samples.push_back(std::get<Json>(*m));
        }
        for (const auto& s : samples) {
            ASSERT_TRUE(s.is_object()) << s.dump();
            EXPECT_TRUE(s["collected_at"].is_string());
            EXPECT_GT(s["uptime_seconds"].get<std::uint64_t>(), 0u);
            EXPECT_GT(s["procs"].get<std::uint64_t>(), 0u);
            EXPECT_TRUE(s["hardware"]["cpu_model"].is_string());
            EXPECT_GE(s["cpu"]["logical_cpu"].get<int>(), 1);
            EXPECT_EQ(s["cpu"]["per_core"].size(), s["cpu"]["logical_cpu"].get<std::size_t>());
            EXPECT_TRUE(s["cpu"]["usage"].is_number());
            EXPECT_GT(s["memory"]["total"].get<std::uint64_t>(), 0u);
            EXPECT_GT(s["memory"]["used"].get<std::uint64_t>(), 0u);
            ASSERT_FALSE(s["disks"].empty());
            EXPECT_GT(s["disks"][0]["total"].get<std::uint64_t>(), 0u);
            EXPECT_TRUE(s["network"].is_array());
            EXPECT_TRUE(s["disk_io"]["read_rate"].is_number());
            ASSERT_FALSE(s["top_processes"].empty());
            EXPECT_GT(s["top_processes"][0]["pid"].get<int>(), 0);
            // The app's own records read every sample the helper writes.
            auto snapshot = model::StatusSnapshot::deserialize(s);
            ASSERT_TRUE(snapshot.has_value()) << snapshot.error();
            EXPECT_GT(snapshot->memory.total, 0u);
        }
        // Uptime must not go backwards from one sample to the next.
        EXPECT_GE(samples[1]["uptime_seconds"].get<std::uint64_t>(), samples[0]["uptime_seconds"].get<std::uint64_t>());
        for (const auto& s : samples) {
            // Free space is what is available: blocks kept for the system count as used.
            for (const auto& disk : s["disks"]) {
                struct statvfs fs {};
                ASSERT_EQ(::statvfs(disk["mount"].get<std::string>().c_str(), &fs), 0) << disk.dump();
                // The block counts are in units of f_frsize, so total is blocks times that size.
                const double total = static_cast<double>(fs.f_blocks) * static_cast<double>(fs.f_frsize);
                const double available = static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize);
                EXPECT_EQ(disk["total"].get<double>(), total) << disk.dump();
                // Other programs write meanwhile: within 1 % of the disk.
                EXPECT_NEAR(disk["used"].get<double>(), total - available, total / 100) << disk.dump();
            }
            const double cores = s["cpu"]["logical_cpu"].get<double>();
            for (const auto& p : s["top_processes"]) {
                EXPECT_GE(p["cpu"].get<double>(), 0.0) << p.dump();
                // A process's cpu may reach 100 for each logical CPU, and the bound allows 1 more
                // than that.
                EXPECT_LE(p["cpu"].get<double>(), 100.0 * cores + 1) << p.dump();
            }
        }
        pid = child_of(::getpid());
        ASSERT_GT(pid, 0);
        // It reads what it reports without starting a program for it, between samples and across one.
        EXPECT_TRUE(children_of(pid).empty());
        const auto third = next_message(*watch);
        ASSERT_TRUE(third && std::holds_alternative<Json>(*third)) << show(third);
        started = children_of(pid);
        EXPECT_TRUE(started.empty());
    }
    EXPECT_EQ(::kill(pid, 0), -1);
    // Dropping the watch ends the helper; started is empty here, so this only confirms nothing it
    // held was left.
    EXPECT_TRUE(none_left([&](const ProcInfo& p) { return started.contains(p.pid); }));
}
