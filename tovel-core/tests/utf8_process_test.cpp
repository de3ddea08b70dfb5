#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>

#include "test_support.hpp"
#include "tovel/process.hpp"
#include "tovel/utf8.hpp"

using namespace tovel;

namespace {

// A figure of /proc/self/status in bytes ("VmHWM", the peak resident size; "VmRSS", the resident
// size now); zero when it cannot be read.
std::size_t status_bytes(std::string_view key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(std::string(key) + ":")) return std::stoull(line.substr(key.size() + 1)) * 1024;
    return 0;
}

}  // namespace

TEST(Utf8, DecodeLossyReplacesEachMaximalInvalidSequence) {
    struct Case { std::string in, out; };
    const std::string R = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF" "b", "a" + R + "b"},
        {"\xE2\x82", R},                       // truncated three-byte sequence: one replacement
        {"\xED\xA0\x80", R + R + R},           // surrogate: each byte replaced
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xC0\xAF", R + R},                   // overlong
        {"x\xE2\x82y", "x" + R + "y"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8::decode_lossy(c.in), c.out) << c.in;
        EXPECT_EQ(utf8::is_valid(c.in), c.in == c.out) << c.in;
    }
}

TEST(Utf8, NextCharGivesOneReplacementPerBadByteAndAppendWritesOnlyValidText) {
    const char32_t R = 0xFFFD;
    const std::pair<std::string, std::u32string> cases[] = {
        {"a\xC3\xA9", {U'a', 0xE9}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"\xC0\x80", {R, R}},                  // overlong
        {"\xE0\x80\xAF", {R, R, R}},           // overlong
        {"\xED\xA0\x80", {R, R, R}},           // surrogate
        {"\xF4\x90\x80\x80", {R, R, R, R}},    // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", {R, R, R, R, R}},
        {"\xE2\x82", {R, R}},                  // cut short
        {"\xE2\x82x", {R, R, U'x'}},
    };
    for (const auto& [in, chars] : cases) {
        std::u32string got;
        std::string again;
        for (std::size_t i = 0; i < in.size();) {
            got += utf8::next_char(in, i);
            utf8::append(again, got.back());
        }
        EXPECT_EQ(got, chars) << in;
        EXPECT_TRUE(utf8::is_valid(again)) << in;
    }
    const std::pair<char32_t, std::string> appended[] = {
        {0x7F, "\x7F"}, {0x80, "\xC2\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"}, {0xDFFF, "\xEF\xBF\xBD"}, {0x110000, "\xEF\xBF\xBD"}, {0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (const auto& [c, bytes] : appended) {
        std::string out;
        utf8::append(out, c);
        EXPECT_EQ(out, bytes) << static_cast<unsigned long>(c);
    }
}

TEST(Process, ReadsBothStreamsAtOnceAndReportsExitOrSignal) {
    test::TempDir dir;
    // 1 MiB on standard error and nothing on standard output must not block.
    auto flood = test::write_script(dir / "flood", "head -c 1048576 /dev/zero | tr '\\0' e >&2\necho done\nexit 3\n");
    auto out = proc::run(flood.string(), {});
    ASSERT_TRUE(out.has_value()) << out.error();
    EXPECT_EQ(out->err.size(), 1048576u);
    EXPECT_EQ(out->out, "done\n");
    EXPECT_EQ(out->code, 3);

    auto killed = test::write_script(dir / "killed", "kill -9 $$\n");
    auto k = proc::run(killed.string(), {});
    ASSERT_TRUE(k.has_value());
    EXPECT_EQ(k->code, -1);

    auto args = test::write_script(dir / "args", "for a in \"$@\"; do printf '[%s]' \"$a\"; done\nread x && echo got-input\n");
    auto a = proc::run(args.string(), {"two words", "$(id)", ";"});
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->out, "[two words][$(id)][;]");  // arguments arrive whole, input is at its end
}

TEST(Process, MissingProgramFailsWithTheSystemReason) {
    auto r = proc::run("/nonexistent/tool", {});
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().find("No such file"), std::string::npos);
}

TEST(Process, ChildGetsDefaultSignalsAndNoInheritedDescriptors) {
    test::TempDir dir;
    auto probe = test::write_script(dir / "probe", "ls /proc/self/fd | wc -l\ngrep SigIgn /proc/self/status\n");
    signal(SIGPIPE, SIG_IGN);
    int stray[2];
    ASSERT_EQ(::pipe(stray), 0);  // not close-on-exec: must not leak anyway
    auto r = proc::run(probe.string(), {});
    ::close(stray[0]);
    ::close(stray[1]);
    signal(SIGPIPE, SIG_DFL);
    ASSERT_TRUE(r.has_value());
    // ls sees 0, 1, 2 and its own directory descriptor.
    EXPECT_EQ(r->out.substr(0, r->out.find('\n')), "4");
    const auto at = r->out.find("SigIgn:\t");
    ASSERT_NE(at, std::string::npos);
    const unsigned long long ignored = std::stoull(r->out.substr(at + 8, 16), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << "SIGPIPE must not stay ignored in the child";
}

TEST(Process, ExtraEnvironmentReplacesInherited) {
    test::TempDir dir;
    test::ScopedEnv env("TOVEL_PROBE", "old");
    auto probe = test::write_script(dir / "probe", "echo \"$TOVEL_PROBE $PATH_EXTRA\"\n");
    auto r = proc::run_text(probe.string(), {}, {.env = {{"TOVEL_PROBE", "new"}, {"PATH_EXTRA", "x"}}});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->out, "new x\n");
}

// The answer is the child's: a process it left running in the background, holding its output or
// not, is neither waited for nor left running once the child has answered, whichever way the
// answer is read.
TEST(Process, NothingTheChildLeftRunningOutlivesItsAnswer) {
    test::TempDir dir;
    const auto pids = dir / "pids";
    const std::string left = " & echo $! >> '" + pids.string() + "'\n";
    const struct {
        const char* what;
        std::string leaves;
        bool to_sink;
    } cases[] = {
        {"holding both streams", "sleep 300" + left, false},
        {"holding both streams, read into a sink", "sleep 300" + left, true},
        {"holding standard error", "sleep 300 >/dev/null" + left, false},
        {"holding neither", "sleep 300 >/dev/null 2>&1" + left, false},
        {"started by a child of its own", "(sleep 300" + left + "wait) &\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(pids);
        const auto tool = test::write_script(dir / "tool", c.leaves + test::wait_for_file(pids) +
                                                               "\necho done\necho warn >&2\nexit 4\n");
        auto child = proc::spawn(tool.string(), {});
        ASSERT_TRUE(child.has_value());
        std::string sunk;
        const auto r = c.to_sink ? proc::collect(*child, [&](std::string_view bytes) { sunk += bytes; return true; })
                                 : proc::collect(*child);
        ASSERT_TRUE(r.has_value()) << r.error();
        EXPECT_EQ(c.to_sink ? sunk : r->out, "done\n");
        EXPECT_EQ(r->err, "warn\n");
        EXPECT_EQ(r->code, 4);
        const auto started = test::pids_in(pids);
        ASSERT_FALSE(started.empty());
        for (const pid_t pid : started) EXPECT_TRUE(test::ends(pid)) << pid;
    }
}

// A stopped child takes what it started with it: no grandchild runs on under init.
TEST(Process, AStoppedChildTakesItsOwnChildrenWithIt) {
    test::TempDir dir;
    const auto pid_file = dir / "grandchild";
    const auto script = test::write_script(dir / "starter", "sleep 1000 &\necho $! > '" + pid_file.string() + "'\nwait\n");
    std::stop_source stop;
    std::expected<proc::RawOutput, std::string> r;
    std::thread runner([&] {
        proc::StopScope scope(stop.get_token());
        r = proc::run(script.string(), {});
    });
    ASSERT_TRUE(test::until([&] { return std::filesystem::exists(pid_file) && !test::read_file(pid_file).empty(); }));
    const pid_t grandchild = std::stoi(test::read_file(pid_file));
    stop.request_stop();
    runner.join();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), proc::STOPPED);
    const bool gone = test::until([&] { return !test::running(grandchild); });
    if (!gone) ::kill(grandchild, SIGKILL);
    EXPECT_TRUE(gone);
}

TEST(Process, AThrowingOutputSinkKillsAndReapsTheChild) {
    test::TempDir dir;
    const auto script = test::write_script(dir / "talker", "echo $$ > '" + (dir / "pid").string() + "'\necho hello\nexec sleep 1000\n");
    auto child = proc::spawn(script.string(), {});
    ASSERT_TRUE(child.has_value());
    EXPECT_THROW((void)proc::collect(*child, [](std::string_view) -> bool { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    // A zombie would still answer a signal; a reaped child is gone.
    EXPECT_EQ(::kill(child->pid(), 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

// The last resort of an app that must exit now: every child not yet reaped goes, with what it started.
TEST(Process, KillAllChildrenEndsLiveChildrenAndTheirGroups) {
    test::TempDir dir;
    const auto pid_file = dir / "grandchild";
    const auto script = test::write_script(dir / "starter", "sleep 1000 &\necho $! > '" + pid_file.string() + "'\nwait\n");
    auto child = proc::spawn(script.string(), {});
    ASSERT_TRUE(child.has_value());
    ASSERT_TRUE(test::until([&] { return std::filesystem::exists(pid_file) && !test::read_file(pid_file).empty(); }));
    const pid_t grandchild = std::stoi(test::read_file(pid_file));

    proc::kill_all_children();
    EXPECT_EQ(proc::wait(child->pid()), -1);  // ended by a signal
    const bool gone = test::until([&] { return !test::running(grandchild); });
    if (!gone) ::kill(grandchild, SIGKILL);
    EXPECT_TRUE(gone);
}

// A tool that floods its output is ended once it has written past its byte bound, with what it
// started: its reply is no reply and says so, and what the app holds of it stays near the bound
// however much the tool would have written.
TEST(Process, AFloodIsEndedAtItsByteBoundWithWhatItStarted) {
    test::TempDir dir;
    const auto writer = dir / "writer";
    // The writing is left to a process the tool started: ending the tool alone would not stop it.
    const auto tool = test::write_script(dir / "flooder", "head -c 536870912 /dev/zero &\necho $! > '" +
                                                              writer.string() + "'\nwait\n");
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";  // the peak resident size starts again from now
        clear.flush();
        if (!clear) GTEST_SKIP() << "the peak resident size cannot be reset here";
    }
    const std::size_t before = status_bytes("VmRSS");
    const auto r = proc::run(tool.string(), {});
    const std::size_t peak = status_bytes("VmHWM");
    ASSERT_GT(peak, 0u);
    EXPECT_LT(peak - before, std::size_t(128) << 20) << "held of a flood of 512 MB";
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "flooder wrote more than 8 MB and was stopped");
    EXPECT_TRUE(proc::is_too_much(r.error()));
    ASSERT_TRUE(test::until([&] { return !test::read_file(writer).empty(); }));
    const pid_t pid = std::stoi(test::read_file(writer));
    const bool gone = test::until([&] { return !test::running(pid); });
    if (!gone) ::kill(pid, SIGKILL);
    EXPECT_TRUE(gone);
}

// The bound counts both streams together, and what goes to an output sink too; a reply of the
// bound's size is whole, and a caller that bounds its own output may set none.
TEST(Process, TheByteBoundCountsEveryByteTheToolWrote) {
    test::TempDir dir;
    constexpr std::size_t bound = 1 << 20;
    const struct {
        const char* what;
        const char* body;
        std::size_t max_bytes;
        bool to_sink;
        std::optional<std::size_t> read;  // none: ended at the bound
    } cases[] = {
        {"standard output past the bound", "head -c 1048577 /dev/zero", bound, false, std::nullopt},
        {"standard error past the bound", "head -c 2000000 /dev/zero >&2", bound, false, std::nullopt},
        {"each stream within it, both past it", "head -c 600000 /dev/zero; head -c 600000 /dev/zero >&2", bound, false,
         std::nullopt},
        {"into an output sink", "head -c 2000000 /dev/zero", bound, true, std::nullopt},
        {"the bound exactly", "head -c 1048576 /dev/zero", bound, false, bound},
        {"the bound exactly, into a sink", "head -c 1048576 /dev/zero", bound, true, bound},
        {"no bound", "head -c 2000000 /dev/zero", 0, false, 2000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto tool = test::write_script(dir / "tool", std::string(c.body) + "\n");
        auto child = proc::spawn(tool.string(), {}, {.max_bytes = c.max_bytes});
        ASSERT_TRUE(child.has_value());
        std::size_t sunk = 0;
        const auto r = c.to_sink ? proc::collect(*child, [&](std::string_view bytes) { sunk += bytes.size(); return true; })
                                 : proc::collect(*child);
        if (!c.read) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), "tool wrote more than 1 MB and was stopped");
            continue;
        }
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(c.to_sink ? sunk : r->out.size() + r->err.size(), *c.read);
        EXPECT_EQ(r->code, 0);
    }
}
