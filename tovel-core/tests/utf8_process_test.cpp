#include <gtest/gtest.h>

#include "test_support.hpp"
#include "tovel/process.hpp"
#include "tovel/utf8.hpp"

using namespace tovel;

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
