/*
 * Tests the TovelCli command methods against a shell script written into a temporary folder as the
 * tool "tov". Each script first records the arguments it got, one per line, in a file named args
 * beside it, then prints a scripted reply. The tests check both sides of each command. One side is
 * which arguments version, uninstall_plan, optimize_preview, purge and purge_default_paths pass.
 * The other is how the reply on standard output and standard error becomes a result or an error.
 * Every test makes its own TempDir, so each args file belongs to one tool and is overwritten by
 * every later call.
 */
#include <gtest/gtest.h>

#include "test_support.hpp"
#include "tovel/cli.hpp"

using namespace tovel;
namespace fs = std::filesystem;

namespace {

// A tool whose reply is the given shell body; the arguments it got are kept in "args".
cli::TovelCli fake_tool(const test::TempDir& dir, const std::string& body) {
    // The script's first line writes each argument on its own line, so a version call leaves
    // "--version\n" in args. The body starts on the next line. An empty body leaves a tool that
    // prints nothing and exits 0, because its last command, the redirected printf, succeeds.
    test::write_script(dir / "tov", "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n" + body);
    return cli::TovelCli{dir.path()};
}

}  // namespace

TEST(CliCommands, VersionReplies) {
    // Each pair is a reply body and the version expected from it. The version is the text after
    // "Tovel version", even behind colour codes or after a carriage return. Without that text it
    // is the first line, trimmed. So a reply whose first line is empty gives "", and so does an
    // empty reply, neither of them an error.
    const std::pair<std::string, std::string> cases[] = {
        {R"(printf '\033[1;36mTovel version \033[0m 1.4.2 \033[0m\n')", "1.4.2"},
        {"printf 'banner\\n  Tovel version 2.0\\n'", "2.0"},
        {"printf '\\n  tov dev build  \\r\\nsecond\\n'", ""},           // no version line: the first line
        {"printf '  tov dev build  \\r\\nsecond\\n'", "tov dev build"},
        {"printf 'loading\\rTovel version 9\\n'", "9"},
        {"", ""},
    };
    for (const auto& [body, expected] : cases) {
        test::TempDir dir;
        const auto tool = fake_tool(dir, body);
        const auto version = tool.version();
        // Every case must succeed, including those with no version line; only the text differs.
        ASSERT_TRUE(version) << body;
        EXPECT_EQ(*version, expected) << body;
        // Each case has its own folder, so args holds this case's single call.
        EXPECT_EQ(test::read_file(dir / "args"), "--version\n");
    }
}

TEST(CliCommands, UninstallPlanReadsBothStreams) {
    test::TempDir dir;
    // The plan is split across both streams, and the standard output line has no final newline.
    // Both files must still be read, with "2 KB" and "1 KB" becoming 2048 and 1024 bytes.
    const auto tool = fake_tool(dir, "printf 'Files to be removed:\\n\\342\\234\\223 /Applications/My App.app, 2 KB'\n"
                                     "printf '\\342\\234\\223 /Users/me/Library/Caches/x, 1 KB\\n' >&2\n");
    // The name holds shell syntax and a space; args shows it arrives unchanged as one argument
    // after "--".
    const auto plan = tool.uninstall_plan("My App; rm -rf ~", "/Users/me");
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->files, (std::vector<ops::PlanFile>{{"/Applications/My App.app", 2048}, {"/Users/me/Library/Caches/x", 1024}}));
    EXPECT_EQ(test::read_file(dir / "args"), "uninstall\n--dry-run\n--\nMy App; rm -rf ~\n");
    // A name that looks like an option still comes after "--".
    ASSERT_TRUE(tool.uninstall_plan("-rf", "/Users/me"));
    // args is overwritten, so only the second call's arguments are read here.
    EXPECT_EQ(test::read_file(dir / "args"), "uninstall\n--dry-run\n--\n-rf\n");
}

// Whatever a failed run printed before it failed, its reply is not taken for a sound one.
TEST(CliCommands, ARunThatExitsNonZeroIsAFailure) {
    test::TempDir dir;
    // One script answers all four commands by their first argument, with a reply that would parse
    // if the run had succeeded. It then writes the same line to standard error and exits 2 for
    // every command.
    const auto tool = fake_tool(dir, R"(case "$1" in
  --version) printf 'Tovel version 2.0\n' ;;
  optimize) printf '\342\236\244 Disk\n\342\234\223 fine\n' ;;
  purge) printf 'Default Paths:\n  * ~/Projects\n' ;;
  uninstall) printf 'Files to be removed:\n\342\234\223 /Applications/A.app, 2 KB\n' ;;
esac
echo 'could not read the system state' >&2
exit 2
)");
    // Turns a result into its error, or nullopt when the call succeeded, so results of different
    // value types can be checked alike.
    const auto failure = [](const auto& reply) -> std::optional<error::TovelError> {
        if (reply) return std::nullopt;
        return reply.error();
    };
    // Each call runs while the array is built, one after another against the same script; the name
    // labels the failed assertion.
    const std::pair<const char*, std::optional<error::TovelError>> runs[] = {
        {"version", failure(tool.version())},
        {"optimize", failure(tool.optimize_preview())},
        {"purge help", failure(tool.purge_default_paths())},
        {"uninstall plan", failure(tool.uninstall_plan("A", "/h"))},
    };
    for (const auto& [what, error] : runs) {
        ASSERT_TRUE(error) << what;
        // Each error must be the Failed kind, carrying the exit status and standard error's text
        // without its trailing newline.
        const auto* failed = error->get<error::TovelError::Failed>();
        ASSERT_TRUE(failed) << what;
        EXPECT_EQ(failed->code, 2) << what;
        EXPECT_EQ(failed->message, "could not read the system state") << what;
    }
}

TEST(CliCommands, OptimizePurgeAndDefaultPaths) {
    test::TempDir dir;
    // The script switches on the first two arguments together. A call with any other pair gets no
    // reply and exit 0.
    const auto tool = fake_tool(dir, R"(case "$1 $2" in
  "optimize --dry-run") printf '\342\236\244 Disk\n\342\234\223 fine\n'; echo 'ignored' >&2 ;;
  "purge --help") printf 'Default Paths:\n  * ~/Projects\n  * ~/dev\n' ;;
  "purge --dry-run") printf '\342\234\223 ~/p/node_modules, 1 KB\n'; printf '\342\234\223 /tmp/t, 2 KB\n' >&2; exit 1 ;;
esac
)");
    // The "ignored" line on standard error must not turn into a section or a line of the preview.
    const auto optimize = tool.optimize_preview();
    ASSERT_TRUE(optimize);
    ASSERT_EQ(optimize->sections.size(), 1u);
    // The first reply line opens the one section and the second becomes its one Check line, with
    // its marker and the space after it removed.
    EXPECT_EQ(optimize->sections[0].lines, (std::vector<ops::OptimizeLine>{{ops::LineStatus::Check, "fine"}}));

    EXPECT_EQ(tool.purge_default_paths(), (std::vector<std::string>{"~/Projects", "~/dev"}));

    // For "purge --dry-run" the script exits 1, yet the run is read as a report, with lines from
    // both streams in order. The "~" is replaced by the home passed in, so "~/p/node_modules"
    // becomes "/home/me/p/node_modules".
    const auto purge = tool.purge("/home/me");
    ASSERT_TRUE(purge);
    ASSERT_EQ(purge->items.size(), 2u);
    EXPECT_EQ(purge->items[0].path, "/home/me/p/node_modules");
    EXPECT_EQ(purge->items[1].path, "/tmp/t");
    // The home folder is not among the arguments; only "purge --dry-run" is sent.
    EXPECT_EQ(test::read_file(dir / "args"), "purge\n--dry-run\n");
}

// A preview that exits 0 with a reply that is no report is a failure, never an empty report.
TEST(CliCommands, AnOptimizePreviewThatIsNoReportIsAFailure) {
    // Each case pairs a script with whether the preview must succeed. A success must be an empty
    // report, and a failure must be a Parse error. Noise, or a NUL byte even after valid report
    // lines, is a failure.
    const struct {
        const char* what;
        std::string script;
        bool report;
    } cases[] = {
        {"empty", ":", true},
        {"the heading alone", "printf 'Optimize\\n'", true},
        {"a title alone", "printf '\\342\\232\\231 System macOS\\n'", true},
        {"binary noise", "printf '\\001\\377\\376\\000\\217\\n\\200garbage'", false},
        {"a report, then a NUL", "printf '\\342\\236\\244 Disk\\n\\342\\234\\223 fine\\000\\n'", false},
        {"words", "printf 'Segmentation fault\\ncore dumped\\n'", false},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const auto tool = fake_tool(dir, c.script + "\n");
        const auto preview = tool.optimize_preview();
        EXPECT_EQ(preview.has_value(), c.report) << c.what;
        if (!c.report && !preview) {
            EXPECT_TRUE(preview.error().is<error::TovelError::Parse>()) << c.what;
        }
        if (c.report && preview) {
            EXPECT_TRUE(preview->sections.empty() && preview->diagnosis.empty()) << c.what;
        }
    }
}

// A path in a reply is the bytes the tool wrote, on either stream: a byte that is not UTF-8 stays
// that byte, so the listed folder is the one named, not a look-alike with U+FFFD in its place.
TEST(CliCommands, RepliedPathsKeepTheirBytes) {
    // Both streams carry paths holding the bytes 0xFF or 0xFE, which are not valid UTF-8 on their
    // own.
    test::TempDir dir;
    const auto tool = fake_tool(dir, R"(case "$1" in
  purge) printf '\342\234\223 ~/bad\377name/node_modules, 1 KB\n'; printf '\342\234\223 /tmp/\376, 2 KB\n' >&2 ;;
  uninstall) printf 'Files to be removed:\n\342\234\223 ~/Library/Caches/bad\377id, 1 KB\n' ;;
esac
)");
    const auto purge = tool.purge("/home/me");
    ASSERT_TRUE(purge);
    ASSERT_EQ(purge->items.size(), 2u);
    // native() compares raw bytes, so any replaced byte fails here. display keeps the "~" form,
    // while path has the home folder put in its place.
    EXPECT_EQ(purge->items[0].path.native(), "/home/me/bad\xFFname/node_modules");
    EXPECT_EQ(purge->items[0].display, "~/bad\xFFname/node_modules");
    EXPECT_EQ(purge->items[1].path.native(), "/tmp/\xFE");
    const auto plan = tool.uninstall_plan("X", "/home/me");
    ASSERT_TRUE(plan);
    // The uninstall plan keeps "~" as written, unlike purge items, which expand it.
    EXPECT_EQ(plan->files, (std::vector<ops::PlanFile>{{"~/Library/Caches/bad\xFFid", 1024}}));
}

TEST(CliCommands, MissingToolIsNotFound) {
    test::TempDir dir;
    // No script is written into dir, so every command fails with NotFound before anything runs.
    const cli::TovelCli tool{dir.path()};
    EXPECT_TRUE(tool.version().error().is<error::TovelError::NotFound>());
    EXPECT_TRUE(tool.purge("/h").error().is<error::TovelError::NotFound>());
}

TEST(CliCommands, CleanListPath) {
    {
        // ScopedEnv sets HOME for this block only and puts back its earlier state when the block
        // ends.
        test::ScopedEnv home("HOME", "/Users/me");
        // With no argument the home comes from HOME; an explicit argument is used in its place.
        EXPECT_EQ(cli::TovelCli::clean_list_path(), fs::path("/Users/me/.config/tovel/clean-list.txt"));
        EXPECT_EQ(cli::TovelCli::clean_list_path("/other"), fs::path("/other/.config/tovel/clean-list.txt"));
    }
    // An empty HOME and an unset HOME both fall back to ".", so the path is relative.
    for (const std::optional<std::string>& unset : {std::optional<std::string>(""), std::optional<std::string>()}) {
        test::ScopedEnv home("HOME", unset);
        EXPECT_EQ(cli::TovelCli::clean_list_path(), fs::path("./.config/tovel/clean-list.txt"));
    }
}
