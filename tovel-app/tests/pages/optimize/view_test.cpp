/*
 * Checks how the optimize page turns a tool's report into a headline, summary lines and section
 * cards, and how it runs that tool and hands work off to a terminal. The free helpers build
 * reports in memory for the pure functions `section_status`, `improvable` and `headline`.
 * `OptimizeRuns` writes a fake `tov` script whose every run appends one line to a log, so a test
 * can count previews. `OptimizeTerminal` adds a logging terminal emulator first on PATH and a
 * private TMPDIR, so the scripts the view writes can be read back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSignalSpy>
#include <chrono>
#include <functional>
#include <thread>

#include "app_test_support.hpp"
#include "test_support.hpp"
#include "kit/actions.hpp"
#include "pages/optimize/optimize.hpp"
#include "tovel/process.hpp"

namespace fs = std::filesystem;
using namespace tovel;
using namespace tovel::views::optimize;
using tovel::testing::wait_until;
using S = ops::LineStatus;

namespace {

// A line with the given glyph, or none, and text defaulting to "x"; the glyph is all the status
// logic reads.
ops::OptimizeLine line(std::optional<S> status, std::string text = "x") { return {status, std::move(text)}; }

// One section titled "Group" with one line per status, in order, so a test controls which status
// wins.
ops::OptimizeSection section(std::vector<std::optional<S>> statuses) {
    ops::OptimizeSection s{"Group", {}};
    for (auto st : statuses) s.lines.push_back(line(st));
    return s;
}

// The banner defaults to empty, so `headline` falls back to counting improvable sections.
ops::OptimizeReport report(std::vector<ops::OptimizeSection> sections, std::vector<std::string> banner = {}) {
    ops::OptimizeReport r;
    r.sections = std::move(sections);
    r.banner = std::move(banner);
    return r;
}


}  // namespace

// Each pair is the line statuses of one section and the status the card should take: the first one
// found in the order Cross, Warning, Bullseye, Check, Dash, CircledDot. A line without a status
// makes the whole card statusless, and so does an empty section.
TEST(OptimizeView, SectionStatusIsTheFirstFoundByPriority) {
    const std::pair<std::vector<std::optional<S>>, std::optional<S>> cases[] = {
        {{S::Check, S::Warning, S::Cross}, S::Cross},
        {{S::Check, S::Bullseye, S::Warning}, S::Warning},
        {{S::CircledDot, S::Bullseye, S::Check}, S::Bullseye},
        {{S::Dash, S::Check}, S::Check},
        {{S::CircledDot, S::Dash}, S::Dash},
        {{S::Circle, S::CircledDot}, S::CircledDot},
        {{S::Circle, std::nullopt, S::Circle}, std::nullopt},
        {{}, std::nullopt},
    };
    // Presence is checked first, so an expected empty result is still tested when `got` is set.
    for (const auto& [statuses, want] : cases) {
        const auto got = section_status(section(statuses));
        EXPECT_EQ(got.has_value(), want.has_value());
        if (got && want) {
            // Compared by `S::Value` rather than by the status objects themselves.
            EXPECT_EQ(S::Value(*got), S::Value(*want));
        }
    }
    // Only Warning and Bullseye count as improvable, and no status counts as nothing to improve.
    EXPECT_TRUE(improvable(S::Warning));
    EXPECT_TRUE(improvable(S::Bullseye));
    // Every other status, Cross included, is not improvable.
    for (auto other : {S::Cross, S::Check, S::Circle, S::CircledDot, S::Dash}) EXPECT_FALSE(improvable(other));
    EXPECT_FALSE(improvable(std::nullopt));
}

// Without a report the headline depends only on whether a check runs; with one, a running re-check
// does not change it.
TEST(OptimizeView, Headline) {
    // Cards resolve to Warning, Bullseye, Cross and Check; only the first two are improvable,
    // hence "2 tasks". The Cross card does not count, though it also holds a Warning.
    const auto four = report({section({S::Warning}), section({S::Bullseye, S::Check}), section({S::Cross, S::Warning}),
                              section({S::Check})});
    // Check, Bullseye and Circle give one improvable card; the count is not made singular.
    const auto one = report({section({S::Check}), section({S::Bullseye}), section({S::Circle})});
    // With a banner, its second line is the headline instead of the count.
    const auto would = report({section({S::Warning})}, {"Preview only", "Would apply 3 tasks, 1 skipped"});
    // No sections at all reads as good shape.
    const auto empty = report({});
    const struct {
        const ops::OptimizeReport* report;
        bool running;
        const char* want;
    } cases[] = {
        {nullptr, false, "Optimize your Mac"},
        {nullptr, true, "Checking maintenance tasks\u2026"},
        {&four, false, "2 tasks can be improved"},
        {&four, true, "2 tasks can be improved"},
        {&one, false, "1 tasks can be improved"},
        {&would, false, "Would apply 3 tasks, 1 skipped"},
        {&empty, false, "Your Mac is in good shape"},
    };
    // `headline` takes a pointer, so a null report stands for no report yet.
    for (const auto& c : cases) EXPECT_EQ(headline(c.report, c.running), c.want);
}

// The view caps what it shows: five diagnosis lines give three summary lines, and seven lines in a
// section give four.
TEST(OptimizeView, ShowsThreeSummaryLinesAndFourLinesASection) {
    OptimizeView v;
    auto r = report({section({S::Check, S::Warning, S::Circle, S::Dash, S::Cross, S::Check, S::Check}),
                     section({S::Circle, S::Circle})});
    // Numbering the summary lines lets the test check that the first three are kept in order.
    for (int i = 0; i < 5; ++i) r.diagnosis.push_back(line(S::Check, "summary " + std::to_string(i)));
    r.title = "macOS 15.1 (arm64)";
    QSignalSpy report_changed(&v, &OptimizeView::reportChanged);
    // `take_report` emits `reportChanged` exactly once per report.
    v.take_report(r);
    EXPECT_EQ(report_changed.count(), 1);
    EXPECT_EQ(v.system_line(), "macOS 15.1 (arm64)");
    const auto summary = v.summary_lines();
    ASSERT_EQ(summary.size(), 3);
    EXPECT_EQ(summary[2].toMap()["text"].toString(), "summary 2");
    const auto sections = v.sections();
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].toMap()["lines"].toList().size(), 4);
    // Section 0 holds a Cross among its lines, so its card takes the Cross style even though only
    // four lines are shown.
    const auto cross = views::kit::status_style(S::Cross);
    EXPECT_EQ(sections[0].toMap()["icon"].toString(), cross.icon);
    // Open circles only: the card takes the look of a line without a status.
    const auto none = views::kit::status_style(std::nullopt);
    EXPECT_EQ(sections[1].toMap()["icon"].toString(), none.icon);
    EXPECT_EQ(sections[1].toMap()["color"].value<QColor>(), none.color);
    // A crossed section does not count, whatever warnings it holds.
    EXPECT_EQ(v.headline_text().toStdString(), "Your Mac is in good shape");
}

// A line saying something could not be read is a failure in the hero and on its card, and the
// headline is no verdict, whatever glyph the line has.
TEST(OptimizeView, ALineThatSaysSomethingCouldNotBeReadIsNeverGood) {
    // Each line has a different glyph and its own wording of a read failure; the view judges by
    // the text, not the glyph.
    const std::pair<std::optional<S>, const char*> lines[] = {
        {S::Circle, "Free space could not be read"},
        {S::Check, "Could not read the login items"},
        {std::nullopt, "Spotlight status: unreadable"},
        {S::Dash, "Unable to check FileVault"},
    };
    // The expected look of any such line is the Cross style.
    const auto failed = views::kit::status_style(S::Cross);
    // Each line is tried both as a diagnosis line and as a section line, with a fresh view each
    // time.
    for (const auto& [status, text] : lines) {
        for (const bool in_section : {false, true}) {
            // A fresh view for each placement, so no earlier report is left behind.
            OptimizeView v;
            auto r = report({section({S::Check})});
            (in_section ? r.sections[0].lines : r.diagnosis).push_back(line(status, text));
            v.take_report(r);
            // The read failure wins over the good-shape headline.
            EXPECT_EQ(v.headline_text(), "Some checks could not be read") << text;
            // Index 1 in the section skips the Check line; in the summary the failing line is the
            // only one, index 0.
            const auto shown = in_section ? v.sections()[0].toMap()["lines"].toList()[1].toMap()
                                          : v.summary_lines()[0].toMap();
            EXPECT_EQ(shown["icon"].toString(), failed.icon) << text;
            // The card turns Cross only when the failing line is inside it; a failing summary line
            // leaves the card at Check.
            EXPECT_EQ(v.sections()[0].toMap()["icon"].toString(),
                      in_section ? failed.icon : views::kit::status_style(S::Check).icon)
                << text;
        }
    }
    // What can be improved is still said.
    auto r = report({section({S::Warning})});
    // A read failure in the summary does not hide a section that can still be improved.
    r.diagnosis.push_back(line(S::Circle, "Free space could not be read"));
    // So the count of improvable tasks is still the headline.
    EXPECT_EQ(headline(&r, false), "1 tasks can be improved");
}

// A fake tool whose preview reply the test writes; each run is logged.
class OptimizeRuns : public ::testing::Test {
protected:
    void use_tool(const std::string& body) {
        // The script first appends "run" to runs.log, then does whatever the test asked.
        test::write_script(tmp / "tool/tov", "echo run >> '" + (tmp / "runs.log").string() + "'\n" + body);
    }
    // Each run writes one line, so the number of newlines is the number of runs; a missing log
    // presumably reads as zero.
    int runs() {
        const std::string log = test::read_file(tmp / "runs.log");
        return int(std::count(log.begin(), log.end(), '\n'));
    }

    // Declared before `root`, which builds its path from `tmp`, so it must be set up first.
    test::TempDir tmp;
    // Points the view at the fake tool's folder for as long as the fixture lives.
    test::ScopedEnv root{"TOVEL_GUI_CLI_ROOT", (tmp / "tool").string()};
};

TEST_F(OptimizeRuns, ARefreshWhileOneRunsStartsNothingAndAFailedRecheckKeepsTheReport) {
    // The 0.3 s sleep keeps the first preview running while the second refresh is tried. The
    // escaped bytes are a heading and one warning line, which give one improvable task.
    use_tool("sleep 0.3\nprintf '\\342\\236\\244 Caches\\n\\342\\232\\240 Too many\\n'\n");
    OptimizeView v;
    v.refresh();
    EXPECT_TRUE(v.running());
    EXPECT_FALSE(v.can_optimize());
    // Ignored while a preview runs, so the log ends with a single run.
    v.refresh();
    ASSERT_TRUE(wait_until([&] { return !v.running(); }));
    EXPECT_EQ(runs(), 1);
    ASSERT_TRUE(v.report());
    EXPECT_EQ(v.headline_text(), "1 tasks can be improved");
    EXPECT_TRUE(v.can_optimize());

    // The tool cannot start: the re-check fails, the report stays and "Optimize" comes back.
    test::write_file(tmp / "tool/tov", "#!/nonexistent/interpreter\n");
    // The script now names an interpreter that does not exist, so this preview cannot start.
    v.refresh();
    EXPECT_EQ(v.headline_text(), "1 tasks can be improved");
    // While the re-check runs, Optimize is off but the old headline stays.
    EXPECT_FALSE(v.can_optimize());
    ASSERT_TRUE(wait_until([&] { return !v.running(); }));
    EXPECT_FALSE(v.error().isEmpty());
    EXPECT_EQ(v.headline_text(), "1 tasks can be improved");
    EXPECT_TRUE(v.can_optimize());
    // The next preview clears the error first.
    use_tool("");
    // `error()` is emptied at once, before the new preview ends; empty output gives good shape.
    v.refresh();
    EXPECT_TRUE(v.error().isEmpty());
    ASSERT_TRUE(wait_until([&] { return !v.running(); }));
    EXPECT_EQ(v.headline_text(), "Your Mac is in good shape");
}

// A preview that exits non-zero is a failure, whatever it printed before failing.
TEST_F(OptimizeRuns, APreviewThatExitsNonZeroIsAFailure) {
    // A report is printed to stdout and a reason to stderr, then exit 2; the exit status alone
    // decides.
    use_tool("printf '\\342\\236\\244 Caches\\n\\342\\234\\223 fine\\n'\necho 'could not read the system state' >&2\nexit 2\n");
    OptimizeView v;
    v.refresh();
    ASSERT_TRUE(wait_until([&] { return !v.running(); }));
    // Nothing printed before the failure is kept as a report.
    EXPECT_FALSE(v.report());
    EXPECT_EQ(v.headline_text(), "Optimize your Mac");
    EXPECT_FALSE(v.error().isEmpty());
    EXPECT_FALSE(v.can_optimize());
}

// A reply that is no report, with exit 0, is a failure said where the report would be: never
// "good shape", never shown as summary lines. An empty or title-only report is good shape.
TEST_F(OptimizeRuns, AReplyThatIsNoReportCannotBeRead) {
    std::string bytes;
    // A linear congruential step with a fixed seed, so the same 300 bytes of noise are written on
    // every run.
    for (unsigned i = 0, seed = 9; i < 300; ++i) bytes += char((seed = seed * 1103515245u + 12345u) >> 16);
    test::write_file(tmp / "noise", bytes);
    const struct {
        const char* what;
        std::string body;
        bool report;
    } cases[] = {
        {"binary noise", "cat '" + (tmp / "noise").string() + "'\n", false},
        {"the heading, then noise", "echo Optimize\ncat '" + (tmp / "noise").string() + "'\n", false},
        {"text that is no report", "printf 'lorem ipsum\\ndolor sit amet\\n'\n", false},
        {"a report with a control byte", "printf '\\342\\236\\244 Caches\\n\\342\\234\\223 ok\\007\\n'\n", false},
        {"empty", "", true},
        {"the heading alone", "echo Optimize\n", true},
        {"a title alone", "printf '\\342\\232\\231 System macOS 14\\n'\n", true},
    };
    // Each case gets a fresh script and a fresh view, so no report carries over.
    for (const auto& c : cases) {
        use_tool(c.body);
        OptimizeView v;
        v.refresh();
        ASSERT_TRUE(wait_until([&] { return !v.running(); })) << c.what;
        EXPECT_EQ(v.report().has_value(), c.report) << c.what;
        EXPECT_EQ(v.error().isEmpty(), c.report) << c.what;
        // Only two outcomes are possible here: good shape when the reply is a report, the default
        // headline when it is not.
        EXPECT_EQ(v.headline_text(), c.report ? "Your Mac is in good shape" : "Optimize your Mac") << c.what;
        // Unreadable replies are never turned into summary lines, and the readable cases have no
        // diagnosis lines.
        EXPECT_TRUE(v.summary_lines().isEmpty()) << c.what;
        if (!c.report) {
            EXPECT_TRUE(v.error().startsWith("Tidyvane didn't understand")) << c.what;
        }
    }
}

// A hand-off answers once its terminal has started or failed.
bool told(const OptimizeView& v) {
    // Returns false if neither a notice nor an error appears before `wait_until` gives up.
    return wait_until([&] { return !v.message().isEmpty() || !v.error().isEmpty(); });
}

// Terminal hand-offs: a logging terminal emulator first on PATH, scripts in a private TMPDIR; a
// terminal is waited for until it has answered, however busy the machine is.
class OptimizeTerminal : public OptimizeRuns {
protected:
    // An empty tool keeps the fixture's environment valid; the terminal emulator only logs its
    // arguments.
    void SetUp() override {
        use_tool("");
        // TMPDIR must exist, because the view writes its `.command` scripts there.
        fs::create_directories(tmp / "t");
        test::write_script(tmp / "bin/x-terminal-emulator", "echo \"$@\" >> '" + (tmp / "terminal.log").string() + "'\n");
    }
    test::ScopedEnv tmpdir{"TMPDIR", (tmp / "t").string()};
    // The fake emulator's folder comes first, so it is found before any real terminal.
    test::ScopedEnv path{"PATH", (tmp / "bin").string() + ":/usr/bin:/bin"};
    // Bounds each launch by the default wait, so a slow machine does not turn a late terminal into
    // a failure.
    proc::LaunchBoundOverride launches{std::chrono::milliseconds(tovel::testing::DEFAULT_WAIT_MS)};
};

TEST_F(OptimizeTerminal, TheDnsToolWritesItsScriptAndOpensTerminal) {
    OptimizeView v;
    v.runTool("tool-dns");
    ASSERT_TRUE(told(v));
    EXPECT_EQ(v.message(), "Opened Terminal.");
    // The script is named after the tool's id and written into the private TMPDIR.
    const fs::path script = tmp / "t/tidyvane-tool-dns.command";
    EXPECT_EQ(test::read_file(script),
              "#!/bin/sh\n"
              "# Written by Tidyvane.\n"
              "clear\n"
              "echo '$ sudo /bin/sh -c /usr/bin/dscacheutil -flushcache; /usr/bin/killall -HUP mDNSResponder'\n"
              "sudo /bin/sh -c '/usr/bin/dscacheutil -flushcache; /usr/bin/killall -HUP mDNSResponder'\n"
              "status=$?\n"
              "echo\n"
              "echo \"[Tidyvane] done (status $status) \u2014 you can close this window.\"\n");
    // The script must be executable for the terminal to run it.
    struct stat st {};
    ASSERT_EQ(::stat(script.c_str(), &st), 0);
    // The mask keeps the special bits too, so an unwanted setuid or sticky bit would fail the
    // test.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    // The emulator got `-e` and the script's path, and nothing else.
    EXPECT_EQ(test::whole_line(tmp / "terminal.log"), "-e " + script.string() + "\n");
}

TEST_F(OptimizeTerminal, CommandLinesQuoteForTheAdministratorShell) {
    // An administrator command is wrapped in `sudo /bin/sh -c` and single-quoted as a whole.
    EXPECT_EQ(tool_command_line("/usr/sbin/purge", true), "sudo /bin/sh -c '/usr/sbin/purge'");
    // Each inner quote becomes `'\''`, which closes the quoting, adds an escaped quote and reopens
    // it.
    EXPECT_EQ(tool_command_line("echo 'hi'", true), "sudo /bin/sh -c 'echo '\\''hi'\\'''");
    // Without administrator rights the command passes through unchanged.
    EXPECT_EQ(tool_command_line("echo 'hi'", false), "echo 'hi'");
    // The echoed line loses its quotes, so it cannot end the script's own quoting.
    EXPECT_NE(tool_script("sudo /bin/sh -c 'a'\\''b'").find("echo '$ sudo /bin/sh -c a\\b'\n"), std::string::npos);
}

TEST_F(OptimizeTerminal, AnUnwritableTemporaryFolderOpensNoTerminal) {
    // Below a regular file nothing can be created, whoever runs the test.
    test::write_file(tmp / "plain", "x");
    // Any path below a regular file fails with ENOTDIR, and that message reaches the page's error.
    test::ScopedEnv blocked("TMPDIR", (tmp / "plain/t").string());
    OptimizeView v;
    v.runTool("tool-purge-mem");
    ASSERT_TRUE(told(v));
    EXPECT_EQ(v.error(), "Could not open Terminal: Not a directory");
    EXPECT_TRUE(v.message().isEmpty());
    // Gives a terminal that was wrongly started time to write its log before the log is checked
    // for absence.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(tmp / "terminal.log"));
}

TEST_F(OptimizeTerminal, TheConfirmedRunAndTouchIdGoThroughTheToolsHandOff) {
    OptimizeView v;
    // Confirming only asks; nothing is run until the question is answered.
    QSignalSpy asked(&v, &OptimizeView::askRequested);
    v.confirmApply();
    ASSERT_EQ(asked.count(), 1);
    const auto question = asked[0][0].toMap();
    EXPECT_EQ(question["id"].toString(), "opt-confirm");
    EXPECT_EQ(question["title"].toString(), "Optimize your Mac?");
    EXPECT_EQ(question["ok"].toString(), "Optimize");
    EXPECT_FALSE(question["destructive"].toBool());
    // Answering yes hands `tov optimize` to a terminal through its own script.
    v.answer(true);
    ASSERT_TRUE(told(v));
    EXPECT_EQ(v.message(), "Opened Terminal running `tov 'optimize'` (also on your clipboard). Press \u21bb when it finishes.");
    EXPECT_TRUE(fs::exists(tmp / "t/tidyvane-optimize.command"));
    // Cleared so that `told` waits for the Touch ID hand-off rather than seeing the earlier
    // notice.
    v.clear_message();
    v.runTool("tool-touchid");
    ASSERT_TRUE(told(v));
    EXPECT_EQ(v.message(), "Opened Terminal running `tov 'touchid'` (also on your clipboard).");
    EXPECT_TRUE(fs::exists(tmp / "t/tidyvane-touchid.command"));
}

// No terminal to open, or one that starts and fails at once: every hand-off ends as the page's
// error, not as its notice.
TEST_F(OptimizeTerminal, AHandOffThatFailsIsAnError) {
    struct Case {
        const char* what;
        std::function<void(OptimizeView&)> act;
        std::string error;
    };
    // The same three hand-offs are tried under two failure reasons; the reason string is built
    // into each expected error.
    const auto cases = [](const std::string& why) {
        return std::vector<Case>{
            {"optimize", [](OptimizeView& v) { v.confirmApply(); v.answer(true); },
             "Could not open Terminal (" + why + "). `tov 'optimize'` is on your clipboard."},
            {"a system tool", [](OptimizeView& v) { v.runTool("tool-dns"); }, "Could not open Terminal: " + why},
            {"touch id", [](OptimizeView& v) { v.runTool("tool-touchid"); },
             "Could not open Terminal (" + why + "). `tov 'touchid'` is on your clipboard."},
        };
    };
    // A fresh view for each case, so no earlier notice or error carries over.
    const auto run = [](const std::vector<Case>& table) {
        for (const auto& c : table) {
            SCOPED_TRACE(c.what);
            OptimizeView v;
            c.act(v);
            ASSERT_TRUE(told(v));
            EXPECT_EQ(v.error().toStdString(), c.error);
            EXPECT_TRUE(v.message().isEmpty());
        }
    };
    {
        // The folder on PATH does not exist, so no emulator is found; the scope ends before the
        // failing case.
        test::ScopedEnv no_terminal("PATH", (tmp / "empty").string());
        run(cases("no terminal emulator is installed"));
    }
    // An emulator that starts but exits 1 must show as an error naming its status.
    test::write_script(tmp / "failing/x-terminal-emulator", "exit 1\n");
    test::ScopedEnv failing("PATH", (tmp / "failing").string());
    run(cases("x-terminal-emulator exited with status 1"));
}
