/*
 * Tests the JSON-reading commands history and installed_apps. The tool is a script that answers
 * only one exact argument line, replying with bytes stored in files. Printing those files with cat
 * passes every byte through unchanged, including NUL bytes, BOMs and escape bytes. The tests fix
 * which noise around the JSON is skipped, how a parse error quotes the start of the reply, and
 * which stream a failure reports. The last test runs the tool under TOVEL_VENDOR_DIR against a
 * HOME that holds one app bundle made by the test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "test_support.hpp"
#include "tovel/cli.hpp"

using namespace tovel;

namespace {

// A scripted reply: the bytes for standard output and standard error, and the exit status, 0
// unless given.
struct Reply {
    std::string out;
    std::string err;
    int code = 0;
};

// A fake tool that answers only `args` with the reply, byte for byte.
cli::TovelCli fake_tool(const test::TempDir& dir, const std::string& args, const Reply& reply) {
    test::write_file(dir / "out", reply.out);
    test::write_file(dir / "err", reply.err);
    const std::string d = dir.path().string();
    // "$*" joins the arguments with spaces, so the whole argument line is matched as one string.
    // Any other call prints "unexpected: ..." on standard error and exits 99, so a method sending
    // wrong arguments shows up as Failed 99.
    test::write_script(dir / "tov", "[ \"$*\" = \"" + args + "\" ] || { echo \"unexpected: $*\" >&2; exit 99; }\n" +
                                        "cat '" + d + "/out'\ncat '" + d + "/err' >&2\nexit " +
                                        std::to_string(reply.code) + "\n");
    return cli::TovelCli{dir.path()};
}

// Renders an error as a short string to compare: Failed with its status and message, Parse with
// its text, and any other kind through display().
std::string failure(const error::TovelError& e) {
    if (auto* f = e.get<error::TovelError::Failed>()) return "Failed " + std::to_string(f->code) + " [" + f->message + "]";
    if (auto* p = e.get<error::TovelError::Parse>()) return "Parse [" + p->text + "]";
    return "other: " + e.display();
}

const std::string BOM = "\xEF\xBB\xBF";
const std::string APP = R"({"name": "Safari", "bundle_id": "com.apple.Safari", "size": "10 MB"})";

}  // namespace

TEST(CliJson, History) {
    struct Case {
        Reply reply;
        std::string want;  // "limit N" or the failure
    };
    // want is "limit N" on success, else failure()'s rendering. Two leading BOMs and whitespace
    // around the object are skipped, and {} gives limit 0. A float where an unsigned integer is
    // expected is a Parse error that quotes the reply's start.
    const Case cases[] = {
        {{BOM + BOM + R"({"limit": 3, "sessions": [{}]})"}, "limit 3"},
        {{BOM + " \n{}\r\n"}, "limit 0"},
        {{R"({"limit": 5.0})"},
         R"(Parse [invalid type: floating point `5.0`, expected u32 (stdout starts with "{\"limit\": 5.0}")])"},
        // Failures: trimmed standard error, else trimmed standard output.
        {{"{}", "  boom \n", 2}, "Failed 2 [boom]"},
        {{" out\n", " \n", 3}, "Failed 3 [out]"},
        {{"", "", 1}, "Failed 1 []"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        auto r = fake_tool(dir, "history --json", c.reply).history();
        EXPECT_EQ(r ? "limit " + std::to_string(r->limit) : failure(r.error()), c.want) << c.reply.out;
    }
}

TEST(CliJson, HistoryParseErrorQuotesTheFirst160Characters) {
    // 500 characters, some of them several bytes long or needing an escape.
    const std::string head = "oops\t\"\xC3\xA9\"\\\x1B";  // 10 characters
    // After the BOM the reply is 10 characters, one three-byte character and 489 'z', 500 in all.
    // The quote keeps the first 160 characters: 10 + 1 + 149 'z'.
    const std::string reply = BOM + head + "\xE2\x82\xAC" + std::string(489, 'z');
    test::TempDir dir;
    auto r = fake_tool(dir, "history --json", {reply}).history();
    ASSERT_FALSE(r);
    const auto* p = r.error().get<error::TovelError::Parse>();
    ASSERT_TRUE(p) << r.error().display();
    const std::string quoted = R"("oops\t\"é\"\\\u{1b}€)" + std::string(149, 'z') + "\"";
    const std::string suffix = " (stdout starts with " + quoted + ")";
    ASSERT_GT(p->text.size(), suffix.size());
    EXPECT_EQ(p->text.substr(p->text.size() - suffix.size()), suffix);
    // Only the end is compared exactly, because the byte offset in the decoder's wording before it
    // is not fixed.
    EXPECT_TRUE(p->text.starts_with("not JSON at byte ")) << p->text;
}

TEST(CliJson, HistoryQuotesControlCharacters) {
    test::TempDir dir;
    // The explicit length of 9 keeps the NUL: CR, LF, NUL, DEL, one three-byte character, a quote
    // and x.
    auto r = fake_tool(dir, "history --json", {std::string("\r\n\0\x7F\xE2\x80\x8B'x", 9)}).history();
    ASSERT_FALSE(r);
    const std::string text = r.error().get<error::TovelError::Parse>()->text;
    const std::string suffix = R"( (stdout starts with "\r\n\0\u{7f}\u{200b}'x"))";
    // std::min keeps substr from throwing on a message shorter than the suffix; a short one then
    // simply fails to match.
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), suffix.size())), suffix) << text;
}

TEST(CliJson, InstalledApps) {
    struct Case {
        Reply reply;
        std::string want;  // the names read, or the failure
    };
    // The array is searched for in the text around it. A progress line, a carriage return, colour
    // codes or a title sequence before it may be passed over. A bracketed "[info]" line before it
    // is taken for the array and fails to decode. Text without a complete "[...]" gives "no JSON
    // array".
    const Case cases[] = {
        {{"Scanning applications...\n[" + APP + R"(, {"name": "Notes"}])" + "\nDone.\n"}, "Safari,Notes,"},
        // Colour sequences around the array are removed before it is read; inside a string
        // nothing is, and a control byte there is read as itself.
        {{"\x1B[1;32mApps\x1B[0m\n\x1B[2K[" + APP + ", {\"name\": \"Notes\"}]\x1B[0m\n"}, "Safari,Notes,"},
        {{"[{\"name\": \"\x1B[1mNo\rtes\x1B[0m\"}]"}, "\x1B[1mNo\rtes\x1B[0m,"},
        {{"50%\r[{\"name\": \"a\\\"\tb\"}]"}, "a\"\tb,"},
        {{"\x1B]0;[title]\x07[]\n"}, ""},
        {{"[]"}, ""},
        {{"[info] scanning\n[" + APP + "]\n"}, "unreadable"},
        {{"nothing installed\n"}, "Parse [no JSON array]"},
        {{"] then ["}, "Parse [no JSON array]"},
        {{"[" + APP + "\n"}, "Parse [no JSON array]"},
        {{R"([{"name": "A", "bundle_id": null}])"}, "Parse [invalid type: null, expected a string]"},
        // Failures carry standard error exactly as it came, never standard output.
        {{"[" + APP + "]", "", 1}, "Failed 1 []"},
        {{"[]", "  bad \n", 4}, "Failed 4 [  bad \n]"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        // installed_apps must send exactly "uninstall --list", or the script answers with exit 99.
        auto r = fake_tool(dir, "uninstall --list", c.reply).installed_apps();
        std::string got;
        if (r) {
            for (const auto& app : *r) got += app.name + ",";
        } else {
            got = failure(r.error());
            // The decoder's wording for text that is not one array.
            if (got.starts_with("Parse [not JSON at byte ")) got = "unreadable";
        }
        EXPECT_EQ(got, c.want) << c.reply.out;
    }
}

TEST(CliJson, ReadsTheStandInToolsReplies) {
    // HOME points at a temporary folder holding one app bundle: an Info.plist with a bundle
    // identifier, and a 5000-byte file.
    test::TempDir home;
    test::write_file(home / "Applications/My App.app/Contents/Info.plist",
                     "<plist><dict>\n  <key>CFBundleIdentifier</key>\n  <string>com.my.app</string>\n</dict></plist>\n");
    test::write_file(home / "Applications/My App.app/Contents/MacOS/bin", std::string(5000, 'x'));
    test::ScopedEnv env("HOME", home.path().string());
    // TOVEL_VENDOR_DIR is a macro naming the project's tool root; the real tool is run, not a
    // script written here.
    const cli::TovelCli tool{TOVEL_VENDOR_DIR};

    const auto history = tool.history();
    ASSERT_TRUE(history) << history.error().display();
    // With nothing recorded, history reads as a default HistoryReport.
    EXPECT_EQ(*history, model::HistoryReport{});

    const auto apps = tool.installed_apps();
    ASSERT_TRUE(apps) << apps.error().display();
    const auto mine = std::find_if(apps->begin(), apps->end(), [](const auto& a) { return a.name == "My App"; });
    ASSERT_NE(mine, apps->end());
    EXPECT_EQ(mine->bundle_id, "com.my.app");
    // The app is found through HOME: its path lies under the temporary Applications folder, and
    // its size counts at least the 5000-byte file.
    EXPECT_EQ(mine->path, (home / "Applications/My App.app").string());
    EXPECT_GE(mine->size_bytes().value_or(0), 5000u);
}
