#include <gtest/gtest.h>

#include "test_support.hpp"
#include "tovel/ops/listed.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/ops/replies.hpp"
#include "tovel/parse.hpp"

using namespace tovel;
namespace fs = std::filesystem;

namespace {

const std::string CHECK = "\u2713";
const std::string DOTDOT = "path contains `..`";

}  // namespace

// Lines end at line feeds alone; a carriage return before one is left out of `line`, kept in `whole`.
TEST(ListedLines, SplitAtLineFeeds) {
    using Lines = std::vector<std::pair<std::string, std::string>>;
    const std::pair<std::string, Lines> cases[] = {
        {"", {}},
        {"\n", {{"", ""}}},
        {"a", {{"a", "a"}}},
        {"a\n", {{"a", "a"}}},
        {"a\n\nb", {{"a", "a"}, {"", ""}, {"b", "b"}}},
        {"a\r\nb\r", {{"a", "a\r"}, {"b\r", "b\r"}}},
        {"a\rb\n\r\n", {{"a\rb", "a\rb"}, {"", "\r"}}},
    };
    for (const auto& [text, lines] : cases) {
        Lines got;
        for (const auto& each : ops::listed_lines(text)) got.emplace_back(each.line, each.whole);
        EXPECT_EQ(got, lines) << text;
    }
}

TEST(JoinHome, TheHomeFolderIsJoinedAsBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"~", "/Users/ann"},
        {"~/", "/Users/ann/"},
        {"~/x", "/Users/ann/x"},
        {"~//Library/Caches/Foo", "/Users/ann//Library/Caches/Foo"},  // never /Library/Caches/Foo
        {"~bob/x", "~bob/x"},
        {"$HOME/x", "$HOME/x"},
        {"${HOME}", "${HOME}"},
        {" ~/x", " ~/x"},
        {"/opt/x", "/opt/x"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ops::join_home(in, "/Users/ann").native(), out) << in;
    EXPECT_EQ(ops::join_home("~/x", "/Users/ann/").native(), "/Users/ann/x");
    EXPECT_EQ(ops::join_home("~/x", "/").native(), "/x");
    EXPECT_EQ(ops::join_home("~/x", "/Users/b\xFF").native(), "/Users/b\xFF/x");
}

TEST(HoldsControl, C0DeleteAndC1) {
    const std::pair<std::string, bool> cases[] = {
        {"", false},
        {"plain name", false},
        {std::string("nul\0x", 5), true},
        {"tab\tx", true},
        {"cr\rx", true},
        {"lf\nx", true},
        {"esc\x1bx", true},
        {"bel\x07x", true},
        {"del\x7fx", true},
        {"c1 \xC2\x80", true},
        {"c1 \xC2\x85x", true},
        {"c1 \xC2\x9F", true},
        {"no-break space \xC2\xA0", false},
        {"lone \x85 byte", false},
        {"bad\xFFname", false},
        {"caf\xC3\xA9", false},
        {"\xC2", false},
    };
    for (const auto& [text, holds] : cases) EXPECT_EQ(ops::holds_control(text), holds) << text;
}

// One table of hostile names, each made in a fresh home and listed the way the tool lists it,
// read by every reader that takes a path from a line: the purge reply, the uninstall plan and the
// clean list. The row is exactly the entry its line names, or refused with its reason; never
// another entry.
TEST(ListedPaths, HostileNamesThroughEveryReader) {
    struct Reading {
        std::string path;  // under the home folder, as bytes
        std::optional<std::string_view> refused = std::nullopt;
    };
    struct Case {
        const char* what;
        std::vector<std::string> made;  // folders under the home folder
        std::string printed;            // what the tool prints after "~/"
        bool sized;                     // followed by the size the tool appends
        Reading reply;                  // read from the purge reply and the uninstall plan
        Reading clean;                  // read from the clean list, which writes paths out in full
    };
    const std::string CR_GLYPH = "x\r" + CHECK + " ~/Documents/node_modules";
    const std::string FFFD = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"an ordinary folder", {"p/node_modules"}, "p/node_modules", true, {"p/node_modules"}, {"p/node_modules"}},
        {"a comma in a name", {"a, b/c"}, "a, b/c", true, {"a, b/c"}, {"a, b/c"}},
        {"a carriage return and a glyph inside a name",
         {"Projects/" + CR_GLYPH, "Documents/node_modules"},
         "Projects/" + CR_GLYPH,
         true,
         {"Projects/" + CR_GLYPH, ops::HOLDS_CONTROL},
         {"Projects/" + CR_GLYPH, ops::HOLDS_CONTROL}},
        {"an escape sequence inside a name",
         {"Projects/a\x1b[0mb/node_modules", "Projects/ab/node_modules"},
         "Projects/a\x1b[0mb/node_modules",
         true,
         {"Projects/a\x1b[0mb/node_modules", ops::HOLDS_CONTROL},
         {"Projects/a\x1b[0mb/node_modules", ops::HOLDS_CONTROL}},
        {"an escape sequence ending a name",
         {"q/nm\x1b[0m", "q/nm"},
         "q/nm\x1b[0m",
         false,
         {"q/nm", ops::READ_TWO_WAYS},
         {"q/nm\x1b[0m", ops::HOLDS_CONTROL}},
        {"a size in a name listed without one, beside the folder it would name",
         {"code/s5, 5 MB", "code/s5"},
         "code/s5, 5 MB",
         false,
         {"code/s5", ops::READ_TWO_WAYS},
         {"code/s5, 5 MB"}},
        {"a size in a name listed without one", {"solo, 5 MB"}, "solo, 5 MB", false,
         {"solo", ops::ONLY_OTHER_READING}, {"solo, 5 MB"}},
        {"a second size where only the first cut names a folder",
         {"n/node_modules"},
         "n/node_modules, 2.0 MB",
         true,
         {"n/node_modules, 2.0 MB", ops::ONLY_OTHER_READING},
         {"n/node_modules, 2.0 MB"}},
        // A reply's fixed parts hold no space at a path's end, so there a space is the name's own;
        // the clean list trims its lines, so there the line is read both ways.
        {"a trailing space beside the name without it", {"t/foo ", "t/foo"}, "t/foo ", true, {"t/foo "},
         {"t/foo", ops::READ_TWO_WAYS}},
        {"a trailing space alone", {"u/foo "}, "u/foo ", true, {"u/foo "}, {"u/foo", ops::ONLY_OTHER_READING}},
        {"a trailing space on a name that is not there, beside the name without it", {"w/foo"}, "w/foo ", false,
         {"w/foo ", ops::ONLY_OTHER_READING}, {"w/foo"}},
        {"a leading space", {" lead"}, " lead", true, {" lead"}, {" lead"}},
        {"a folder named $HOME", {"d/$HOME"}, "d/$HOME", true, {"d/$HOME"}, {"d/$HOME"}},
        {"a folder named ${HOME}", {"d/${HOME}"}, "d/${HOME}", false, {"d/${HOME}"}, {"d/${HOME}"}},
        {"a folder named ~", {"d/~"}, "d/~", true, {"d/~"}, {"d/~"}},
        {"a double slash after the tilde", {"Library/Caches/Foo"}, "/Library/Caches/Foo", true,
         {"/Library/Caches/Foo"}, {"/Library/Caches/Foo"}},
        {"a .. component", {"ok/node_modules"}, "ok/node_modules/..", true, {"ok/node_modules/..", DOTDOT},
         {"ok/node_modules/..", DOTDOT}},
        {"bytes that are not UTF-8", {"bad\xFFname", "bad" + FFFD + "name"}, "bad\xFFname", true, {"bad\xFFname"},
         {"bad\xFFname"}},
        {"U+FFFD beside the bytes it may stand for", {"bad\xFFname", "bad" + FFFD + "name"}, "bad" + FFFD + "name",
         true, {"bad" + FFFD + "name", ops::UNSURE_BYTES}, {"bad" + FFFD + "name", ops::UNSURE_BYTES}},
        {"a tab", {"tab\tname"}, "tab\tname", true, {"tab\tname", ops::HOLDS_CONTROL}, {"tab\tname", ops::HOLDS_CONTROL}},
        {"a bell", {"bel\x07name"}, "bel\x07name", true, {"bel\x07name", ops::HOLDS_CONTROL},
         {"bel\x07name", ops::HOLDS_CONTROL}},
        {"delete", {"del\x7fname"}, "del\x7fname", true, {"del\x7fname", ops::HOLDS_CONTROL},
         {"del\x7fname", ops::HOLDS_CONTROL}},
        {"a C1 control", {"c1\xC2\x85name"}, "c1\xC2\x85name", true, {"c1\xC2\x85name", ops::HOLDS_CONTROL},
         {"c1\xC2\x85name", ops::HOLDS_CONTROL}},
        {"a carriage return ending a name at the line's end", {"crend\r", "crend"}, "crend\r", false,
         {"crend", ops::READ_TWO_WAYS}, {"crend", ops::READ_TWO_WAYS}},
        {"a carriage return ending a name before its size", {"crend\r", "crend"}, "crend\r", true,
         {"crend\r", ops::HOLDS_CONTROL}, {"crend", ops::READ_TWO_WAYS}},
        {"DRY RUN MODE in a name", {"DRY RUN MODE/node_modules"}, "DRY RUN MODE/node_modules", true,
         {"DRY RUN MODE/node_modules"}, {"DRY RUN MODE/node_modules"}},
        {"a note mark in a name", {"h/a  # 4 KB"}, "h/a  # 4 KB", false, {"h/a  # 4 KB"},
         {"h/a", ops::ONLY_OTHER_READING}},
        {"a note mark that cannot begin a note", {"v/Disk #2 backup", "v/Disk"}, "v/Disk #2 backup", false,
         {"v/Disk #2 backup"}, {"v/Disk #2 backup"}},
        {"a gone folder", {}, "gone/node_modules", true, {"gone/node_modules"}, {"gone/node_modules"}},
        // Not there as listed, beside a name that prints like it: never taken for that name.
        {"a no-break space ending a name", {"nb/node_modules"}, "nb/node_modules\u00A0", true,
         {"nb/node_modules\u00A0", ops::LOOK_ALIKE}, {"nb/node_modules\u00A0", ops::LOOK_ALIKE}},
        {"a comma doubled before the size", {"cc/node_modules"}, "cc/node_modules,", true,
         {"cc/node_modules,", ops::LOOK_ALIKE}, {"cc/node_modules,", ops::LOOK_ALIKE}},
        {"another letter case", {"Proj/node_modules"}, "proj/node_modules", true,
         {"proj/node_modules", ops::LOOK_ALIKE}, {"proj/node_modules", ops::LOOK_ALIKE}},
        {"another Unicode form", {"cafe\u0301/node_modules"}, "caf\u00E9/node_modules", true,
         {"caf\u00E9/node_modules", ops::LOOK_ALIKE}, {"caf\u00E9/node_modules", ops::LOOK_ALIKE}},
        {"a character the tool printed as ?", {"g\u00E9/node_modules"}, "g?/node_modules", true,
         {"g?/node_modules", ops::LOOK_ALIKE}, {"g?/node_modules", ops::LOOK_ALIKE}},
        {"a question mark in a name that is there", {"q?/node_modules", "qx/node_modules"}, "q?/node_modules", true,
         {"q?/node_modules"}, {"q?/node_modules"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path home = dir / "home";
        fs::create_directories(home);
        for (const auto& made : c.made) fs::create_directories(home / made);
        const auto under_home = [&](const std::string& rel) { return home.native() + "/" + rel; };
        const std::string size = c.sized ? ", 4.0 KB" : "";

        const auto purge = ops::parse_purge_output(CHECK + " [DRY RUN] ~/" + c.printed + size + "\n", home);
        ASSERT_EQ(purge.items.size(), 1u);
        EXPECT_EQ(purge.items[0].path.native(), under_home(c.reply.path));
        EXPECT_EQ(purge.items[0].display, "~/" + c.reply.path);
        EXPECT_EQ(purge.items[0].refused, c.reply.refused);
        EXPECT_TRUE(purge.other_lines.empty());

        const auto plan = ops::parse_uninstall_plan("Files to be removed:\n" + CHECK + " ~/" + c.printed + size + "\n", home);
        ASSERT_EQ(plan.files.size(), 1u);
        EXPECT_EQ(plan.files[0].path, "~/" + c.reply.path);
        EXPECT_EQ(plan.files[0].refused, c.reply.refused);

        const auto clean = parse::parse_clean_list(under_home(c.printed) + (c.sized ? "  # 4.0 KB, 1 item" : "") + "\n");
        ASSERT_EQ(clean.items.size(), 1u);
        EXPECT_EQ(clean.items[0].path, under_home(c.clean.path));
        EXPECT_EQ(clean.items[0].refused, c.clean.refused);
    }
}

// A path that is not there is told apart from one that only prints like a name that is: the
// first name missing on the way is looked for among its folder's names, as a printer that could
// not carry it may have written it.
TEST(NotThere, ANameNotThereAndTheNamesThatPrintLikeIt) {
    const std::string FFFD = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::vector<std::string> made;  // folders
        std::string listed;
        std::optional<std::string_view> why;
    };
    const Case cases[] = {
        {"there", {"a/b"}, "a/b", std::nullopt},
        {"nothing like it", {"a/b"}, "a/c", ops::NOT_THERE},
        {"nothing like it two levels up", {"a/b"}, "x/y/z", ops::NOT_THERE},
        {"a case variant two levels up", {"Proj/b"}, "proj/b/node_modules", ops::LOOK_ALIKE},
        {"a leading no-break space", {"lead"}, "\u00A0lead", ops::LOOK_ALIKE},
        {"an ideographic space at the end", {"ide"}, "ide\u3000", ops::LOOK_ALIKE},
        {"commas at the end", {"cm"}, "cm,,", ops::LOOK_ALIKE},
        {"a composed form for a decomposed name", {"cafe\u0301"}, "caf\u00E9", ops::LOOK_ALIKE},
        {"a decomposed form for a composed name", {"caf\u00E9"}, "cafe\u0301", ops::LOOK_ALIKE},
        {"one ? for a character of three bytes", {"x\u20ACy"}, "x?y", ops::LOOK_ALIKE},
        {"a ? for each byte of a character", {"x\u20ACy"}, "x???y", ops::LOOK_ALIKE},
        {"a ? for a byte that is not UTF-8", {"bad\xFFname"}, "bad?name", ops::LOOK_ALIKE},
        {"U+FFFD for a byte that is not UTF-8", {"odd\xFE"}, "odd" + FFFD, ops::LOOK_ALIKE},
        {"a ? stands for something, never nothing", {"xy"}, "x?y", ops::NOT_THERE},
        {"another name of the same length", {"abc"}, "abd", ops::NOT_THERE},
        {"a name that only begins alike", {"node_modules_old"}, "node_modules", ops::NOT_THERE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        for (const auto& made : c.made) fs::create_directories(dir.path().native() + "/" + made);
        EXPECT_EQ(ops::not_there(dir.path().native() + "/" + c.listed), c.why);
    }
    // A link is there, wherever it points.
    test::TempDir dir;
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    EXPECT_EQ(ops::not_there(dir / "dangling"), std::nullopt);
}

// Past a bound, a line that can be cut in many places is not read as one path.
TEST(ListedPaths, ALineOfCountlessReadingsIsRefused) {
    std::string text = "~/x";
    for (int i = 0; i < 40; ++i) text += ", 1 KB/y";
    const auto item = ops::read_item_text(text + ", 2 KB");
    EXPECT_TRUE(item.readings.countless);
    EXPECT_EQ(ops::read_listed(item.readings, "/Users/ann").refused, ops::READ_TWO_WAYS);
    const auto plain = ops::read_item_text("~/x, 2 KB");
    EXPECT_FALSE(plain.readings.countless);
    EXPECT_EQ(ops::read_listed(plain.readings, "/Users/ann"), (ops::ListedPath{"/Users/ann/x", std::nullopt}));
}
