#include <gtest/gtest.h>

#include <algorithm>

#include "test_support.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/ops/replies.hpp"
#include "tovel/text.hpp"

using namespace tovel::ops;
using tovel::test::noise;

TEST(StripAnsi, Table) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"\x1b[1;32mgreen\x1b[0m text", "green text"},
        {"a\x1b[2Kb\x1b[3~c", "abc"},                            // erase line, key code ending in "~"
        {"\x1b]0;title\x07" "after", "after"},                    // window title ended by BEL
        {"\x1b]0;title\x1b\\after", "after"},                    // ... or by ESC and a backslash
        {"x\x1b(By", "xBy"},                                     // ESC and one other character
        {"end\x1b", "end"},                                      // lone ESC at the end
        {"cut\x1b[12;3", "cut"},                                 // sequence cut off by the end
        {"cut\x1b]0;no end", "cut"},
        {"10%\r50%\r100%\ndone", "100%\ndone"},                  // redrawn progress keeps its last state
        {"line\r\nnext\r\n", "line\nnext"},                      // CRLF endings, no final line feed
        {"spinner\r", ""},                                       // bare CR at the end empties the line
        {"a\n\nb\n", "a\n\nb"},
        {"\x1b[36m\xe2\x9e\xa4 App caches\x1b[0m", "\xe2\x9e\xa4 App caches"},
        {"\x1b\xc3\xa9" "x", "x"},                                // ESC before a multi-byte character
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(strip_ansi(in), out) << in;
}

namespace {

const std::string CHECK = "\u2713";
const std::string HEAVY_CHECK = "\u2714";
const std::string BULLSEYE = "\u25CE";
const std::string CIRCLE = "\u25CB";
const std::string WARN = "\u26A0";
const std::string VS16 = "\uFE0F";
const std::string GEAR = "\u2699";
const std::string ARROW = "\u27A4";
const std::string RULE = "----------";
const std::string BOX_RULE = "\u2500\u2500\u2500\u2500";  // 12 bytes

OptimizeLine line(std::optional<LineStatus> status, std::string text) { return {status, std::move(text)}; }

}  // namespace

TEST(LineStatusSplit, Table) {
    using R = std::optional<std::pair<LineStatus, std::string_view>>;
    const std::pair<std::string, R> cases[] = {
        {CHECK + " Cleaned caches", R({LineStatus::Check, "Cleaned caches"})},
        {HEAVY_CHECK + "Tight", R({LineStatus::Check, "Tight"})},
        {WARN + VS16 + " Disk nearly full", R({LineStatus::Warning, "Disk nearly full"})},
        {WARN + VS16 + VS16 + "  x  ", R({LineStatus::Warning, "x"})},
        {"-x", std::nullopt},
        {"- item", R({LineStatus::Dash, "item"})},
        {"Done", std::nullopt},
        {"", std::nullopt},
        {"\u25CB idle", R({LineStatus::Circle, "idle"})},
        {BULLSEYE + " Matched", R({LineStatus::Bullseye, "Matched"})},
        {"\u2299 dot", R({LineStatus::CircledDot, "dot"})},
        {"\u00D7 no", R({LineStatus::Cross, "no"})},
        {"\u2717 no", R({LineStatus::Cross, "no"})},
        {"\u2718 no", R({LineStatus::Cross, "no"})},
        {" " + CHECK + " indented", std::nullopt},  // callers trim first
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(LineStatus::split(in), out) << in;
}

TEST(ParseOptimizeOutput, SectionsDiagnosisBannerAndTitle) {
    const std::string reply = "\x1b[1mOptimize\x1b[0m\n" + RULE + "\n  DRY RUN MODE - nothing changes\n  Second banner line\n" +
                              BOX_RULE + "\n" + GEAR + " System  macOS 14.5\n" + CHECK + " Before any section\n" +
                              ARROW + "  Maintenance \n" + CHECK + " Rebuilt caches\nplain line\n" +
                              "Performance diagnosis\n" + WARN + VS16 + " Memory pressure high\n" + ARROW +
                              " Network\n\n- flushed DNS\nDRY RUN MODE\n";
    const OptimizeReport r = parse_optimize_output(reply);
    EXPECT_EQ(r.title, "macOS 14.5");
    EXPECT_EQ(r.banner, (std::vector<std::string>{"DRY RUN MODE - nothing changes", "Second banner line"}));
    EXPECT_TRUE(r.dry_run);  // from the last line, not from the banner
    EXPECT_EQ(r.diagnosis, (std::vector<OptimizeLine>{line(LineStatus::Check, "Before any section"),
                                                      line(LineStatus::Warning, "Memory pressure high")}));
    ASSERT_EQ(r.sections.size(), 2u);
    EXPECT_EQ(r.sections[0], (OptimizeSection{"Maintenance", {line(LineStatus::Check, "Rebuilt caches"), line(std::nullopt, "plain line")}}));
    EXPECT_EQ(r.sections[1], (OptimizeSection{"Network", {line(LineStatus::Dash, "flushed DNS")}}));
}

TEST(ParseOptimizeOutput, EdgeRules) {
    // DRY RUN MODE inside a banner is banner text only.
    auto r = parse_optimize_output(RULE + "\nDRY RUN MODE\n" + RULE + "\n");
    EXPECT_FALSE(r.dry_run);
    EXPECT_EQ(r.banner, std::vector<std::string>{"DRY RUN MODE"});
    // Titles: the last gear line wins; "System" alone gives an empty title; a presentation selector stays.
    EXPECT_EQ(parse_optimize_output(GEAR + " First\n" + GEAR + " System Second").title, "Second");
    EXPECT_EQ(parse_optimize_output(GEAR + " System").title, "");
    EXPECT_EQ(parse_optimize_output(GEAR + VS16 + " System x").title, VS16 + " System x");
    // A short rule-like line and a rule of other characters are ordinary lines.
    r = parse_optimize_output("---------\n----=----x\n");
    EXPECT_EQ(r.diagnosis, (std::vector<OptimizeLine>{line(std::nullopt, "---------"), line(std::nullopt, "----=----x")}));
    EXPECT_TRUE(r.banner.empty());
    // An empty reply gives an empty report.
    r = parse_optimize_output("");
    EXPECT_FALSE(r.title || r.dry_run || !r.sections.empty() || !r.diagnosis.empty() || !r.banner.empty());
}

// A reply is a report when it is text and some line has the report's form; an empty one is an
// empty report. Noise, however it splits into lines, is no report.
TEST(ParseOptimizeOutput, NoiseIsNoReport) {
    const std::string report = "Optimize\n" + RULE + "\n  Preview only\n" + RULE + "\nDRY RUN MODE\n" + GEAR +
                               " System Darwin 23\nPerformance diagnosis\n" + CHECK + " Free space: 12 GB\n" + ARROW +
                               " Maintenance\n" + CIRCLE + " Nothing to do\n";
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {" \n\n\t\n", true},
        {"Optimize\n", true},
        {"\x1b[1mOptimize\x1b[0m\r\n", true},
        {GEAR + " System macOS 14.5\n", true},  // a title alone
        {report, true},
        {report + "a plain line among sections\n", true},
        {"\x1b]0;tov\x07" + CHECK + " fine\n", true},         // escapes around lines are no noise
        {"10%\r100%\r" + CHECK + "\tdone\n", true},
        {RULE + "\nWould apply 3 tasks\n" + RULE + "\n", true},
        {"- a dash item\n", true},
        // Not text.
        {noise(300, 1), false},
        {noise(300, 2), false},
        {"Optimize\n" + noise(300, 3), false},
        {report + noise(40, 4), false},
        {noise(300, 5, 0, 31), false},                       // control bytes only
        {report + CHECK + std::string(" fine\0\n", 7), false},
        {report + CHECK + " fine\x07\n", false},
        {report + CHECK + " fine\x7f\n", false},
        {report + CHECK + " fine\xc2\x85\n", false},          // a C1 control as UTF-8
        {report + CHECK + " bad\xff\n", false},
        {report + "\xed\xa0\x80\n", false},                  // a surrogate's bytes
        // Text in which no line has the report's form.
        {noise(300, 6, 'a', 'z'), false},
        {noise(300, 7, ' ', '~'), false},
        {"Optimize\nhello\nworld\n", false},
        {"---------\n----=----x\n", false},
        {RULE + "\nan open box\nnever closed\n", false},
        {"\u2028\u00e9t\u00e9\n", false},
    };
    for (const auto& [reply, readable] : cases) EXPECT_EQ(parse_optimize_output(reply).readable, readable) << reply;
}

TEST(ParsePurgeOutput, LineTable) {
    const std::filesystem::path home = "/Users/me";
    struct Case {
        std::string line;
        std::optional<PurgeItem> item;
    };
    const Case cases[] = {
        {CHECK + " ~/dev/app/node_modules, 1.2 GB", PurgeItem{"/Users/me/dev/app/node_modules", "~/dev/app/node_modules", 1288490189}},
        {CHECK + " [DRY RUN] /tmp/build, 4 KB", PurgeItem{"/tmp/build", "/tmp/build", 4096}},
        {CHECK + " /tmp/odd, size", PurgeItem{"/tmp/odd, size", "/tmp/odd, size", std::nullopt}},
        {CHECK + " $HOME/dev/target, 1 GB", std::nullopt},
        {CHECK + " Found 3 projects", std::nullopt},
        {CIRCLE + " ~/dev/x, 1 KB", std::nullopt},
    };
    for (const auto& c : cases) {
        const PurgeReport r = parse_purge_output(c.line, home);
        if (c.item) {
            EXPECT_EQ(r.items, std::vector<PurgeItem>{*c.item}) << c.line;
            EXPECT_TRUE(r.other_lines.empty()) << c.line;
        } else {
            EXPECT_TRUE(r.items.empty()) << c.line;
            EXPECT_EQ(r.other_lines.lines, std::vector<std::string>{c.line}) << c.line;
        }
    }
}

TEST(ParsePurgeOutput, SummaryBlockSkippedAndFlags) {
    const std::string reply = "Purge Project Artifacts\n\x1b[33mDRY RUN MODE\x1b[0m\n" + CHECK + " ~/a/node_modules, 2 KB\n" +
                              BULLSEYE + " Skipped 2 projects:\n  ~/busy (in use)\n  ~/locked\n  Re-run with sudo\n" +
                              "   \n  ~/after-blank\n" + RULE + "\nTotal: 12 KB free later, not a figure\n" +
                              "Space freed: 3.5 GB | 12 items\nWould free: 1 KB\n" + RULE + "\nDone\n";
    const PurgeReport r = parse_purge_output(reply, "/home/me");
    EXPECT_TRUE(r.dry_run);
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].path, "/home/me/a/node_modules");
    EXPECT_EQ(r.skipped.lines, (std::vector<std::string>{"~/busy (in use)", "~/locked"}));
    EXPECT_EQ(r.freed, 3758096384u);  // the first readable figure, not a later one
    EXPECT_EQ(r.summary.lines, (std::vector<std::string>{"Total: 12 KB free later, not a figure", "Space freed: 3.5 GB | 12 items",
                                                   "Would free: 1 KB"}));
    EXPECT_FALSE(r.incomplete);
    EXPECT_EQ(r.other_lines.lines, (std::vector<std::string>{BULLSEYE + " Skipped 2 projects:", "Re-run with sudo", "~/after-blank", "Done"}));

    const PurgeReport partial = parse_purge_output(RULE + "\nPurge INCOMPLETE: 2 Skipped\n" + RULE, "/home/me");
    EXPECT_TRUE(partial.incomplete);
    EXPECT_FALSE(partial.freed);
}

TEST(ParseUninstallPlan, SectionsAndMatchedNames) {
    const std::string reply = "DRY RUN MODE\n" + BULLSEYE + " Matched 2 apps:\n  1. Foo App\n  12. Bar\nA. Letter\n. Bare\n" +
                              "Files to be removed:\n" + CHECK + " /Applications/Foo.app, 12.5 MB\n" + CHECK +
                              " ~/Library/Caches/com.foo, ,\n" + BULLSEYE + " 3 files\n" + CIRCLE + " odd status\n" +
                              "no status\nPERSONAL DATA (kept unless asked):\n" + WARN + " ~/Documents/Foo\n" + CHECK +
                              " ~/Library/Application Support/Foo, 1 KB\nnot personal\nD choose to continue\n";
    const UninstallPlan plan = parse_uninstall_plan(reply, "/Users/me");
    EXPECT_EQ(plan.matched.lines, (std::vector<std::string>{"Foo App", "Bar", "Bare"}));
    EXPECT_EQ(plan.files, (std::vector<PlanFile>{{"/Applications/Foo.app", 13107200}, {"~/Library/Caches/com.foo", std::nullopt}}));
    EXPECT_EQ(plan.personal_data.lines, (std::vector<std::string>{"~/Documents/Foo", "~/Library/Application Support/Foo, 1 KB"}));
    EXPECT_EQ(plan.other_lines.lines, (std::vector<std::string>{"A. Letter", CIRCLE + " odd status", "no status", "not personal"}));
}

// A plan path is read as the tool wrote it: only the glyph's space and the ", size" it appends
// are not part of it, so a name's own spaces stay (two apps "Foo" and "Foo " never share a path).
TEST(ParseUninstallPlan, PathsKeepTheirExactBytes) {
    const std::pair<std::string, PlanFile> cases[] = {
        {CHECK + " ~/Library/Logs/Foo , 4 KB", {"~/Library/Logs/Foo ", 4096}},
        {CHECK + " ~/Library/Logs/Foo ", {"~/Library/Logs/Foo ", std::nullopt}},
        {CHECK + " ~/Library/Logs/Foo \r", {"~/Library/Logs/Foo ", std::nullopt}},
        {"  " + CHECK + "  /Applications/ Lead.app, 1 KB  ", {"/Applications/ Lead.app", 1024}},
        {CHECK + " ~/a, b/c, 4 KB", {"~/a, b/c", 4096}},
        {CHECK + " ~/a, b", {"~/a, b", std::nullopt}},
        {CHECK + " ~/Library/Caches/com.foo, ,", {"~/Library/Caches/com.foo", std::nullopt}},
        {CHECK + " ~/Library/Caches/com.foo, NaN MB", {"~/Library/Caches/com.foo", std::nullopt}},
        {CHECK + " ~/Library/Caches/bad\xFFid, 1 KB", {"~/Library/Caches/bad\xFFid", 1024}},
        {CHECK + " \x1b[2m~/dim \x1b[0m, 1 KB", {"~/dim ", 1024}},
    };
    for (const auto& [line, file] : cases) {
        const UninstallPlan plan = parse_uninstall_plan("Files to be removed:\n" + line + "\n", "/Users/me");
        EXPECT_EQ(plan.files, std::vector<PlanFile>{file}) << line;
    }
}

TEST(ParseUninstallPlan, CheckLinesOutsideFilesSectionAreNotFiles) {
    const UninstallPlan plan = parse_uninstall_plan(CHECK + " /Applications/Foo.app, 1 MB\n", "/Users/me");
    EXPECT_TRUE(plan.files.empty());
    EXPECT_EQ(plan.other_lines.lines, std::vector<std::string>{CHECK + " /Applications/Foo.app, 1 MB"});
}

TEST(SplitPathSize, Table) {
    using R = std::pair<std::string_view, std::optional<std::uint64_t>>;
    const std::pair<std::string, R> cases[] = {
        {"/a, b/c, 4 KB", R{"/a, b/c", 4096}},
        {"/a, b", R{"/a, b", std::nullopt}},
        {"/a/b", R{"/a/b", std::nullopt}},
        // Nothing is trimmed: a space before the separator may be the name's own.
        {"/a/b  ,  2 MB ", R{"/a/b  ", 2097152}},
        {"/a/b ,2 MB", R{"/a/b ,2 MB", std::nullopt}},  // the separator is a comma and a space
        {" /a/b \t, 1 B", R{" /a/b \t", 1}},
        {"/a/b, ", R{"/a/b", std::nullopt}},  // an empty size
        {"/a/b, , ,", R{"/a/b", std::nullopt}},
        {"/a/b\x1b[0m, 1 KB\x1b[0m", R{"/a/b", 1024}},  // the tool's colour around the size
        // A size that cannot be read, or no disk holds, is unknown and never part of the path.
        {"/a/node_modules, -5 MB", R{"/a/node_modules", std::nullopt}},
        {"/a/node_modules, NaN MB", R{"/a/node_modules", std::nullopt}},
        {"/a/node_modules, 99999 TB", R{"/a/node_modules", std::nullopt}},
        {"/a/node_modules, 3PB", R{"/a/node_modules", std::nullopt}},
        {"/a/node_modules, 12 photos", R{"/a/node_modules, 12 photos", std::nullopt}},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(split_path_size(in), out) << in;
}

// An item line's path, in a purge reply and in a plan alike, is the bytes the tool printed; where
// what follows its last ", " reads as a size, the path is the part before it, and a line that can
// be read as another name that is there (its whole text, or cut at a ", " inside an escape
// sequence the size closes) is refused.
TEST(ReplyReaders, PathsAreThePrintedBytesOrRefused) {
    tovel::test::TempDir home;
    for (const char* folder : {"bad\xFFname/node_modules", "bad\xEF\xBF\xBDname/node_modules", "p/node_modules",
                               "q, NaN MB", "r/node_modules", "esc\x1b[", "both", "both\x1b["})
        std::filesystem::create_directories(home / folder);
    const struct {
        std::string line;
        std::string path;
        std::optional<std::uint64_t> size;
        std::optional<std::string_view> refused = std::nullopt;
    } cases[] = {
        {"~/bad\xFFname/node_modules, 2 KB", "bad\xFFname/node_modules", 2048},
        {"~/bad\xEF\xBF\xBDname/node_modules, 1 KB", "bad\xEF\xBF\xBDname/node_modules", 1024, UNSURE_BYTES},
        {"~/p/node_modules, -5 MB", "p/node_modules", std::nullopt},
        {"~/q, NaN MB", "q", std::nullopt, ONLY_OTHER_READING},
        {"~/r/node_modules, 99999 TB", "r/node_modules", std::nullopt},
        {"~/gone, NaN MB", "gone", std::nullopt},
        // A name ending in the bytes that open a sequence, which the size then closes.
        {"~/esc\x1b[, 0 B", "esc", std::nullopt, ONLY_OTHER_READING},
        {"~/both\x1b[, 0 B", "both", std::nullopt, READ_TWO_WAYS},
        {"~/esc\x1b[, 0 B\x1b[0m", "esc", std::nullopt, ONLY_OTHER_READING},
        // A carriage return and a sequence never closed: shown as nothing, still its item.
        {"~/cr\r\x1b]0;never closed, 0 B", "cr\r\x1b]0;never closed", 0, HOLDS_CONTROL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(tovel::text::visible(c.line));
        const PurgeReport r = parse_purge_output(CHECK + " " + c.line + "\n", home.path());
        ASSERT_EQ(r.items.size(), 1u);
        EXPECT_EQ(r.items[0].path, home / c.path);
        EXPECT_EQ(r.items[0].size, c.size);
        EXPECT_EQ(r.items[0].refused, c.refused);
        const UninstallPlan plan = parse_uninstall_plan("Files to be removed:\n" + CHECK + " " + c.line + "\n", home.path());
        ASSERT_EQ(plan.files.size(), 1u);
        EXPECT_EQ(plan.files[0].path, "~/" + c.path);
        EXPECT_EQ(plan.files[0].size, c.size);
        EXPECT_EQ(plan.files[0].refused, c.refused);
    }
}

TEST(ParsePurgeDefaultPaths, ListUnderHeading) {
    const std::string help = "Usage: tov purge\n  * not a default\n\x1b[1mDefault Paths:\x1b[0m\n  * ~/Projects\n\n"
                             "  *  ~/dev \nDefault Paths (again)\n  * ~/code\n\nExamples:\n  * ~/after\n";
    EXPECT_EQ(parse_purge_default_paths(help), (std::vector<std::string>{"~/Projects", "~/dev", "~/code"}));
    EXPECT_TRUE(parse_purge_default_paths("Usage: tov purge\n  * ~/x\n").empty());
}

// What the tool draws around an item line (colour, a redraw before its glyph) is left out; a
// carriage return after the glyph, or an escape sequence left open at a line's end, stays in the
// line, so no line is read as another and no two lines become one.
TEST(ParsePurgeOutput, TheFrameOfALineIsLeftOutAndNothingOfItsPath) {
    tovel::test::TempDir home;
    for (const char* folder : {"p/node_modules", "Documents/node_modules"})
        std::filesystem::create_directories(home / folder);
    struct Item {
        std::string path;
        std::optional<std::string_view> refused = std::nullopt;
    };
    const struct {
        const char* what;
        std::string reply;
        std::vector<Item> items;
        std::vector<std::string> skipped = {};
    } cases[] = {
        {"colour around the glyph, the path and the size",
         "\x1b[32m" + CHECK + "\x1b[0m [DRY RUN] \x1b[1m~/p/node_modules\x1b[0m, \x1b[2m4.0 KB\x1b[0m\n",
         {{"p/node_modules"}}},
        {"a progress line drawn over", "50%\r" + CHECK + " [DRY RUN] ~/p/node_modules, 4.0 KB\n", {{"p/node_modules"}}},
        {"a spinner drawn over and the line cleared", "- x\n|\r\x1b[K" + CHECK + " ~/p/node_modules, 4 KB\n",
         {{"p/node_modules"}}},
        {"a carriage return after the glyph",
         CHECK + " [DRY RUN] ~/p/x\r" + CHECK + " ~/Documents/node_modules, 56.0 KB\n",
         {{"p/x\r" + CHECK + " ~/Documents/node_modules", HOLDS_CONTROL}}},
        {"a carriage return right after the glyph's frame", CHECK + " [DRY RUN] \r" + CHECK + " ~/Documents/node_modules, 5 KB\n",
         {}},
        {"another glyph before the carriage return", BULLSEYE + " Scanning\r" + CHECK + " ~/Documents/node_modules, 5 KB\n",
         {}},
        {"an operating-system command opened in one line and closed in the next",
         CHECK + " ~/p1/m\x1b]0;/node_modules, 1 KB\n" + CHECK + " ~/p2/\x07n/node_modules, 2 KB\n",
         {{"p1/m\x1b]0;/node_modules", HOLDS_CONTROL}, {"p2/\x07n/node_modules", HOLDS_CONTROL}}},
        {"a skipped name holding a carriage return",
         BULLSEYE + " Skipped 1 item:\n  ~/p/x\r" + CHECK + " ~/Documents/node_modules, 5 KB (its size could not be measured)\n",
         {},
         {"~/p/x\r" + CHECK + " ~/Documents/node_modules, 5 KB (its size could not be measured)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PurgeReport r = parse_purge_output(c.reply, home.path());
        ASSERT_EQ(r.items.size(), c.items.size());
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(r.items[i].path.native(), home.path().native() + "/" + c.items[i].path);
            EXPECT_EQ(r.items[i].refused, c.items[i].refused);
        }
        EXPECT_EQ(r.skipped.lines, c.skipped);
    }
}

// A name, whatever it reads as once drawn (a rule line, a blank, a heading, a summary, the skipped
// heading, "Re-run"), stays its item's: in a purge reply its item line is an item and its skipped
// line a skipped line, in a plan its line is a file; every later line is read as it would be
// without it.
TEST(ReplyReaders, ANameThatReadsAsAnotherLineHidesNothing) {
    const struct {
        const char* what;
        std::string name;
    } cases[] = {
        {"a rule line", "a\r----------\x1b]"},
        {"a rule line of box drawing", "a\r\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\x1b]"},
        {"a blank line", "a\r\x1b]"},
        {"spaces only", "a\r      \x1b]"},
        {"the heading", "a\rPurge Project Artifacts\x1b]"},
        {"a summary line", "a\rSpace that would be freed: 9 GB | 1 items\x1b]"},
        {"the skipped heading", "a\r" + BULLSEYE + " Skipped 9 items:\x1b]"},
        {"the dry-run line", "a\rDRY RUN MODE\x1b]"},
        {"the re-run hint", "a\rRe-run with sudo\x1b]"},
        {"a rule line ending the name", "----------"},
        {"the plan's headings", "a\rFiles to be removed:\x1b]"},
        {"the personal data heading", "a\rPersonal data:\x1b]"},
        {"the matched heading", "a\r" + BULLSEYE + " Matched 1 app:\x1b]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string reply =
            "Purge Project Artifacts\nDRY RUN MODE: nothing will be removed\n" + CHECK +
            " [DRY RUN] ~/code/one/node_modules, 1.0 KB\n" + CHECK + " [DRY RUN] ~/code/" + c.name +
            "/node_modules, 2.0 KB\n" + CHECK + " [DRY RUN] ~/code/three/node_modules, 3.0 KB\n" + BULLSEYE +
            " Skipped 2 items:\n  ~/code/" + c.name +
            "/node_modules (its size could not be measured)\n"
            "  ~/code/four/node_modules (its size could not be measured)\n\n" +
            RULE + "\nSpace that would be freed: 6.0 KB | 3 items\nSome artifacts were skipped\n" + RULE + "\n";
        const PurgeReport r = parse_purge_output(reply, "/home/me");
        ASSERT_EQ(r.items.size(), 3u);
        EXPECT_EQ(r.items[0].path, "/home/me/code/one/node_modules");
        EXPECT_EQ(r.items[1].display, "~/code/" + c.name + "/node_modules");
        EXPECT_EQ(r.items[2].path, "/home/me/code/three/node_modules");
        EXPECT_EQ(r.items[2].size, 3072u);
        ASSERT_EQ(r.skipped.lines.size(), 2u);
        EXPECT_TRUE(r.skipped.lines[0].starts_with("~/code/a") || r.skipped.lines[0].starts_with("~/code/-")) << r.skipped.lines[0];
        EXPECT_EQ(r.skipped.lines[1], "~/code/four/node_modules (its size could not be measured)");
        EXPECT_EQ(r.freed, 6144u);
        EXPECT_TRUE(r.incomplete);
        EXPECT_TRUE(r.dry_run);
        EXPECT_EQ(r.summary.lines, (std::vector<std::string>{"Space that would be freed: 6.0 KB | 3 items",
                                                       "Some artifacts were skipped"}));
        EXPECT_EQ(r.other_lines.lines, std::vector<std::string>{BULLSEYE + " Skipped 2 items:"});

        const std::string plan_reply = "Files to be removed:\n" + CHECK + " ~/Library/Caches/one, 1.0 KB\n" + CHECK +
                                       " ~/Library/Caches/" + c.name + ", 0 B\n" + CHECK + " ~/Library/Caches/three\n" +
                                       "Personal data:\n" + WARN + " ~/Documents/Foo\n";
        const UninstallPlan plan = parse_uninstall_plan(plan_reply, "/home/me");
        ASSERT_EQ(plan.files.size(), 3u);
        EXPECT_EQ(plan.files, (std::vector<PlanFile>{{"~/Library/Caches/one", 1024},
                                                     {"~/Library/Caches/" + c.name, 0, plan.files.at(1).refused},
                                                     {"~/Library/Caches/three", std::nullopt}}));
        EXPECT_EQ(plan.personal_data.lines, std::vector<std::string>{"~/Documents/Foo"});
    }
}

// Lines that are no item are kept only as far as a page shows them, however many the tool writes
// and however long: every item is read, and every figure, as from a short reply.
TEST(ReplyReaders, LinesThatAreNoItemAreKeptOnlyAsFarAsShown) {
    constexpr std::size_t n = 10'000;  // with the long line, megabytes of lines
    std::string filler, skipped, summary, matched, personal;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string at = std::to_string(i);
        filler += "Looking through project " + at + " for build artifacts, nothing yet\n";
        skipped += "  ~/code/p" + at + "/node_modules (in use)\n";
        summary += "Note " + at + "\n";
        matched += "  " + std::to_string(i + 1) + ". App " + at + "\n";
        personal += WARN + " ~/Documents/Foo " + at + "\n";
    }
    const std::string long_line(1 << 20, 'x');  // one line of a megabyte
    const auto bounded = [](const FirstLines& kept, std::size_t met) {
        EXPECT_EQ(kept.lines.size(), std::min(met, FirstLines::LINES_KEPT));
        EXPECT_EQ(kept.count(), met);
        for (const auto& line : kept.lines) EXPECT_LE(line.size(), FirstLines::LINE_BYTES_KEPT + 3);
    };
    const auto first = [](std::string_view form) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < FirstLines::LINES_KEPT; ++i) {
            std::string line(form);
            line.replace(line.find('#'), 1, std::to_string(i));
            out.push_back(std::move(line));
        }
        return out;
    };

    const std::string reply = "Purge Project Artifacts\n" + CHECK + " ~/a/node_modules, 1 KB\n" + long_line + "\n" + filler +
                              CHECK + " ~/b/target, 2 KB\n" + BULLSEYE + " Skipped " + std::to_string(n) + " projects:\n" +
                              skipped + "\n" + RULE + "\n" + summary + "Space that would be freed: 6 KB | 3 items\n" +
                              RULE + "\n" + filler + CHECK + " ~/c/dist, 3 KB\n";
    const PurgeReport r = parse_purge_output(reply, "/home/me");
    ASSERT_EQ(r.items.size(), 3u);
    EXPECT_EQ(r.items[0], (PurgeItem{"/home/me/a/node_modules", "~/a/node_modules", 1024}));
    EXPECT_EQ(r.items[1], (PurgeItem{"/home/me/b/target", "~/b/target", 2048}));
    EXPECT_EQ(r.items[2], (PurgeItem{"/home/me/c/dist", "~/c/dist", 3072}));
    EXPECT_EQ(r.freed, 6144u);
    bounded(r.skipped, n);
    EXPECT_EQ(r.skipped.lines, first("~/code/p#/node_modules (in use)"));
    bounded(r.summary, n + 1);
    bounded(r.other_lines, 2 * n + 2);  // the long line, the filler twice and the skipped heading
    EXPECT_EQ(r.other_lines.lines[0], std::string(FirstLines::LINE_BYTES_KEPT, 'x') + "\u2026");
    EXPECT_EQ(r.other_lines.lines[1], "Looking through project 0 for build artifacts, nothing yet");

    const std::string plan_reply = BULLSEYE + " Matched " + std::to_string(n) + " apps:\n" + matched +
                                   "Files to be removed:\n" + CHECK + " /Applications/Foo.app, 1 MB\n" + long_line + "\n" +
                                   filler + CHECK + " ~/Library/Caches/com.foo, 1 KB\nPersonal data:\n" + personal + filler;
    const UninstallPlan plan = parse_uninstall_plan(plan_reply, "/home/me");
    EXPECT_EQ(plan.files, (std::vector<PlanFile>{{"/Applications/Foo.app", 1048576}, {"~/Library/Caches/com.foo", 1024}}));
    bounded(plan.matched, n);
    EXPECT_EQ(plan.matched.lines, first("App #"));
    bounded(plan.personal_data, n);
    EXPECT_EQ(plan.personal_data.lines, first("~/Documents/Foo #"));
    bounded(plan.other_lines, 2 * n + 1);
}
