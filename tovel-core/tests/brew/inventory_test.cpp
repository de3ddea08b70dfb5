/*
 * Checks the Homebrew inventory code in two layers: pure parsers (installed list, outdated list,
 * autoremove and cleanup dry-run text, cleanup sizes, du output, sorting) fed fixed text, and full
 * `brew::load` scans. The `BrewScan` fixture builds a prefix under a temporary folder with a
 * shell-script brew that logs every call, then routes `brew::find_brew` and `du` to scripts
 * through `tools::set_override`. Scan tests read that log back to check which commands ran, in
 * what order, with which environment variables and with no standard input. `TearDown` clears every
 * override so one test's scripts never answer another's calls.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <set>
#include <sstream>

#include "test_support.hpp"
#include "tovel/brew.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
namespace fs = std::filesystem;

namespace {

// Fills the aggregate in member order and leaves the last two members false and empty, so an
// expected value compares equal only to a parse result that is not removable and has no size.
brew::Package pkg(std::string name, bool cask, std::string version, std::string desc, bool on_request,
                  std::optional<std::string> newer) {
    return {std::move(name), cask, std::move(version), std::move(desc), on_request, std::move(newer), false, {}};
}

// Appends " (cask)" so a formula and a cask that share a name, such as the two wget entries, stay
// distinct when an order is compared.
std::vector<std::string> names_of(const std::vector<brew::Package>& packages) {
    std::vector<std::string> out;
    for (const auto& p : packages) out.push_back(p.name + (p.cask ? " (cask)" : ""));
    return out;
}

// Splits the fake brew's log into lines; getline drops each newline, and a final newline adds no
// empty line.
std::vector<std::string> log_lines(const fs::path& log) {
    std::vector<std::string> out;
    std::istringstream in(test::read_file(log));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A Homebrew prefix (with a space in its path) holding a fake brew that logs each call with the
// variables the scan sets, and answers the three scan commands.
class BrewScan : public ::testing::Test {
protected:
    // Copies the fixture into the prefix, where the fake brew's `info` answer reads it from.
    void SetUp() override {
        fs::create_directories(prefix / "bin");
        test::write_file(prefix / "info.json", test::read_file(fs::path(TOVEL_TESTS_DIR) / "brew/fixtures/info.json"));
        write_brew("");
        point_brew_at(brew_path);
    }
    // Overrides are shared state, so clearing them stops a test's fake brew or du from answering
    // the next test.
    void TearDown() override { tools::clear_overrides(); }

    // Extra shell lines run before the fake answers (they may answer and exit themselves).
    void write_brew(const std::string& before) {
        // `here` is bin/.., the prefix, so the log lands at `log`. Each call logs its arguments,
        // then five variables with "unset" for any that are absent. If `read` gets a line, "stdin
        // had data" is logged, so a line count proves no input was passed. `before` runs after the
        // log line and can answer and exit itself. The autoremove reply has a blank line before
        // openssl@3, so only wget and libyaml follow the header; the cleanup reply ends its lines
        // with CRLF.
        test::write_script(brew_path,
                           "here=$(dirname \"$0\")/..\n"
                           "printf '%s|%s %s %s %s %s\\n' \"$*\" \"${HOMEBREW_NO_AUTO_UPDATE-unset}\" "
                           "\"${HOMEBREW_NO_ENV_HINTS-unset}\" \"${HOMEBREW_NO_INSTALL_CLEANUP-unset}\" "
                           "\"${HOMEBREW_COLOR-unset}\" \"${NONINTERACTIVE-unset}\" >> \"$here/brew.log\"\n"
                           "read x && echo 'stdin had data' >> \"$here/brew.log\"\n" +
                               before +
                               "case \"$1\" in\n"
                               "info) cat \"$here/info.json\" ;;\n"
                               "autoremove) printf '==> Would autoremove 3 unneeded formulae:\\nwget\\n   libyaml   "
                               "\\n\\nopenssl@3\\n' ;;\n"
                               "cleanup) printf 'Would remove: /x (1KB)\\r\\n==> This operation would free "
                               "approximately 1.2GB of disk space.\\r\\n' ;;\n"
                               "esac\n");
    }

    // Only the first candidate exists; the others point at nothing.
    void point_brew_at(const fs::path& p) {
        // `brew::brew_paths` holds three candidates; only the first leads to the fake script.
        tools::set_override(brew::brew_paths[0], p.string());
        tools::set_override(brew::brew_paths[1], (dir / "missing1").string());
        tools::set_override(brew::brew_paths[2], (dir / "missing2").string());
    }

    // The temporary folder holds the prefix and any du scripts.
    test::TempDir dir;
    // The space in the prefix path checks that every path is passed to brew and du as a single
    // argument.
    fs::path prefix = dir / "home brew";
    fs::path brew_path = prefix / "bin/brew";
    fs::path log = prefix / "brew.log";
};

}  // namespace

TEST(BrewParse, InstalledListReadsFormulaeThenCasksLeniently) {
    auto parsed = brew::parse_info(test::read_file(fs::path(TOVEL_TESTS_DIR) / "brew/fixtures/info.json"));
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    const std::vector<brew::Package> expected = {
        // Version and request flag come from the last installed entry; outdated with a stable version.
        pkg("wget", false, "1.24.5", "Internet file retriever", true, "1.25.0"),
        // No request flag: on request. Not outdated: no newer version.
        pkg("openssl@3", false, "3.3.1", "Cryptography and SSL/TLS Toolkit", true, std::nullopt),
        // Outdated but the stable version is empty; null description.
        pkg("libyaml", false, "0.2.5", "", false, std::nullopt),
        // Empty installed list; "outdated" that is not a boolean.
        pkg("Zlib", false, "", "", true, std::nullopt),
        // Null description falls back to the first display name.
        pkg("firefox", true, "128.0", "Mozilla Firefox", true, "129.0"),
        // Empty description and no names; installed null.
        pkg("iterm2", true, "", "", true, std::nullopt),
        // Outdated with an empty version: no newer version.
        pkg("wget", true, "1.0", "Downloader app", true, std::nullopt),
    };
    // The fixture entries are listed formulae first, then casks, in file order, with fields read
    // as the comments above describe.
    EXPECT_EQ(*parsed, expected);
}

// A missing error part means the text must parse, to `count` packages. A top-level array, or
// `formulae` and `casks` that are not arrays, give zero packages rather than an error. Non-object
// entries and non-string names are skipped.
TEST(BrewParse, InstalledListDocumentShapes) {
    struct Case { std::string json; std::optional<std::string> error_part; std::size_t count; };
    const Case cases[] = {
        {"", "no JSON text", 0},
        {"{\"formulae\": []} x", "not JSON at byte 18", 0},
        {"{\"formulae\": [", "the JSON text ends part way", 0},
        {"  {\"formulae\": [{\"name\": \"a\"}]}\n\t ", std::nullopt, 1},
        {"[1, 2]", std::nullopt, 0},
        {"{\"formulae\": 5, \"casks\": {\"token\": \"x\"}}", std::nullopt, 0},
        {"{\"formulae\": [7, \"a\", {\"name\": 3}], \"casks\": [{\"token\": \"c\"}]}", std::nullopt, 1},
        // A key it reads, written twice in one object, has two readings: the list is refused.
        {"{\"formulae\": [{\"name\": \"wget\", \"name\": [\"Firefox\"]}]}", "duplicate field `name`", 0},
        {"{\"casks\": [{\"token\": \"a\", \"installed\": \"1\", \"installed\": \"2\"}]}", "duplicate field `installed`", 0},
        {"{\"formulae\": [{\"name\": \"a\", \"installed\": [{\"version\": \"1\", \"version\": \"2\"}]}]}",
         "duplicate field `version`", 0},
        {"{\"formulae\": [], \"formulae\": [{\"name\": \"a\"}]}", "duplicate field `formulae`", 0},
        // Keys it does not read may repeat, as elsewhere.
        {"{\"formulae\": [{\"name\": \"a\", \"tap\": \"x\", \"tap\": \"y\"}], \"x\": 1, \"x\": 2}", std::nullopt, 1},
    };
    for (const auto& c : cases) {
        auto r = brew::parse_info(c.json);
        if (c.error_part) {
            ASSERT_FALSE(r.has_value()) << c.json;
            // Every parse error carries the same prefix, whatever the cause.
            EXPECT_TRUE(r.error().starts_with("couldn't read brew's list: ")) << r.error();
            EXPECT_NE(r.error().find(*c.error_part), std::string::npos) << r.error();
        } else {
            ASSERT_TRUE(r.has_value()) << c.json << ": " << r.error();
            EXPECT_EQ(r->size(), c.count) << c.json;
        }
    }
}

// Names count only after a line that starts with "==> Would autoremove"; with a leading space
// nothing is read. Each name is trimmed and CR is dropped. Reading stops at a blank line or the
// next "==>" line, so "bar" after "==> Autoremoving" is left out. A last line without a newline is
// not taken, so "last-without-newline" is missing.
TEST(BrewParse, AutoremoveNamesFollowTheHeaderUntilABlankOrNextHeader) {
    struct Case { std::string out; std::vector<std::string> names; };
    const Case cases[] = {
        {"==> Would autoremove 3 unneeded formulae:\nwget\n   libyaml  \n\nopenssl@3\n", {"wget", "libyaml"}},
        {"wget\nlibyaml\n", {}},
        {"", {}},
        {"stray\n==> Would autoremove 1 unneeded formula:\r\nfoo\r\n==> Autoremoving\nbar\n", {"foo"}},
        {"==> Would autoremove 1 unneeded formula:", {}},
        {" ==> Would autoremove 1 unneeded formula:\nfoo\n", {}},
        {"==> Would autoremove:\nfoo\nlast-without-newline", {"foo"}},
    };
    for (const auto& c : cases) EXPECT_EQ(brew::parse_autoremove(c.out), c.names) << c.out;
}

// The size is the text after "would free approximately " and before " of disk space" or the line
// end. A line with no newline gives nothing. Only the first line holding the phrase counts: in the
// last case that line has no size, and the later "3MB" line is never read. A phrase with nothing
// in between gives an empty size, not none.
TEST(BrewParse, CleanupTakesTheSizeFromTheFirstMatchingLine) {
    struct Case { std::string out; std::optional<std::string> size; };
    const Case cases[] = {
        {"==> This operation would free approximately 1.2GB of disk space.\n", "1.2GB"},
        {"Would remove: /x (1KB)\r\nThis operation would free approximately 512.0KB of disk space.\r\n", "512.0KB"},
        {"This operation would free approximately", std::nullopt},
        {"", std::nullopt},
        {"Nothing to clean\n", std::nullopt},
        {"would free approximately  of disk space\n", ""},
        {"would free approximately 5MB\n", "5MB"},
        {"would free approximately 5MB", std::nullopt},
        {"would free approximately\nwould free approximately 3MB of disk space\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(brew::parse_cleanup(c.out), c.size) << c.out;
}

// Units are powers of 1024, with at most one space between number and unit. 1.2GB is 1.2 ×
// 1073741824 = 1288490188.8, rounded to 1288490189. The top accepted value, 8192TB, is 2^13 × 2^40
// = 2^53 bytes. Any text before or after, including spaces, CR and escape codes, makes the size
// unreadable.
TEST(BrewParse, CleanupSizeIsANumberAndUnitWithinTheBound) {
    const std::pair<std::string, std::optional<std::uint64_t>> cases[] = {
        {"1.2GB", 1288490189},
        {"512.0KB", 524288},
        {"5 MB", 5242880},
        {"3B", 3},
        {"7", 7},
        {"8192TB", std::uint64_t{1} << 53},
        {"8193TB", std::nullopt},  // more than any disk holds
        {"16384PB", std::nullopt},  // a unit no reading takes
        {"1e400GB", std::nullopt},
        {"-5MB", std::nullopt},
        {"NaN MB", std::nullopt},
        {"", std::nullopt},
        {"GB", std::nullopt},
        {" 5MB", std::nullopt},
        {"5MB ", std::nullopt},
        {"5MB\r", std::nullopt},
        {"5MB\x1b[0m", std::nullopt},
        {"5MB, 6MB", std::nullopt},
        {"5 M B", std::nullopt},
        {"1.2.3GB", std::nullopt},
    };
    // Each case names the text it failed on.
    for (const auto& [text, size] : cases) EXPECT_EQ(brew::cleanup_size(text), size) << text;
}

// Sizes are in KiB and keyed by the last path component, ignoring a trailing slash, so Cellar and
// Caskroom wget add up: (16 + 8) × 1024. A single leading "+" and spaces around the number are
// accepted. Lines with no tab, fractions, signs other than one "+", out-of-range values, a bare
// "/" and du's own messages are dropped. One unreadable line for a name drops that name even when
// another line gave a size.
TEST(BrewParse, DuSizesAddUpByLastPathComponent) {
    const std::string out =
        "16\t/p/Cellar/wget\n"
        "+8\t/p/Caskroom/wget\n"
        "  4 \t/p/Cellar/x/\n"
        "12 /p/Cellar/no-tab\n"
        "1.5\t/p/Cellar/fraction\n"
        "-3\t/p/Cellar/negative\n"
        "++3\t/p/Cellar/two-plus\n"
        "+\t/p/Cellar/plus-only\n"
        "99999999999999999999\t/p/Cellar/too-big\n"
        "18000000000000000\t/p/Cellar/no-disk-holds\n"
        "4\t/p/Cellar/one-part-unknown\n"
        "n/a\t/p/Cellar/one-part-unknown\n"
        "7\t/\n"
        "du: cannot read directory '/p/Cellar/locked': Permission denied\n"
        "2\tname only\r\n"
        "3\t/p/Cellar/tab\tin name\n";
    // The path is split at the first tab only, so "tab\tin name" keeps its tab, and the CR after
    // "name only" is removed.
    const std::unordered_map<std::string, std::uint64_t> expected = {
        {"wget", 24 * 1024}, {"x", 4 * 1024}, {"name only", 2 * 1024}, {"tab\tin name", 3 * 1024}};
    EXPECT_EQ(brew::parse_du_sizes(out), expected);
}

// Letters compare without regard to ASCII case, and equal names keep their input order: "a" came
// before "A", and "b" before "B". "Zed" comes before "zeta" because d is below t. Names starting
// with the UTF-8 bytes of Ä and ä sort after every ASCII name.
TEST(BrewParse, SortIgnoresCaseAndKeepsTheOrderOfEqualNames) {
    std::vector<brew::Package> packages;
    for (const auto* name : {"b", "B", "a", "\xC3\x84rger", "\xC3\xA4rger", "zeta", "Zed", "ab", "A"})
        packages.push_back(pkg(name, false, "", "", true, std::nullopt));
    // Sorting works in place on the vector.
    brew::sort_packages(packages);
    const std::vector<std::string> expected = {"a", "A", "ab", "b", "B", "Zed", "zeta", "\xC3\x84rger", "\xC3\xA4rger"};
    EXPECT_EQ(names_of(packages), expected);
}

// Formulae come out before casks even though casks come first in the JSON. The installed version
// is the last one listed. Versions that are missing, empty or not strings become "?". Non-object
// entries and empty or non-string names are skipped.
TEST(BrewParse, OutdatedReadsFormulaeThenCasks) {
    const auto list = brew::parse_outdated(R"({
        "casks": [{"name": "it's", "installed_versions": ["1.0"], "current_version": "2.0"}],
        "formulae": [
            {"name": "a", "installed_versions": ["1.0", "1.1"], "current_version": "1.2"},
            {"name": "b", "installed_versions": [], "current_version": 3},
            {"name": ""}, {"name": 5}, "junk",
            {"name": "c", "installed_versions": [1]}
        ]})");
    ASSERT_TRUE(list);
    // The fourth field is true only for the cask entry.
    EXPECT_EQ(*list, (std::vector<brew::Outdated>{{"a", "1.1", "1.2", false}, {"b", "?", "?", false},
                                                  {"c", "?", "?", false}, {"it's", "1.0", "2.0", true}}));
    // Lists that are not arrays give an empty result, not an error.
    EXPECT_EQ(brew::parse_outdated(R"({"formulae": {}, "casks": null})")->size(), 0u);
    // Text that is not JSON, and a key it reads written twice, are refused with the "brew
    // outdated: " prefix.
    for (const std::string_view reply : {R"(Error: no network)", R"({"formulae": [{"name": "a", "name": "b"}]})",
                                         R"({"casks": [{"name": "a", "current_version": "1", "current_version": "2"}]})"}) {
        const auto bad = brew::parse_outdated(reply);
        ASSERT_FALSE(bad) << reply;
        EXPECT_TRUE(bad.error().starts_with("brew outdated: ")) << bad.error();
    }
}

// A folder counts as found, while a dangling symlink does not, so the second case skips the
// symlink and returns the folder.
TEST_F(BrewScan, FindsTheFirstCandidateThatExists) {
    fs::create_directories(dir / "folder");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    struct Case { std::array<std::string, 3> candidates; std::optional<std::string> found; };
    // The trailing slash lets each case join a bare name onto the folder.
    const std::string d = dir.path().string() + "/";
    const Case cases[] = {
        {{d + "missing", brew_path.string(), d + "folder"}, brew_path.string()},
        {{d + "dangling", d + "folder", brew_path.string()}, d + "folder"},
        {{d + "missing", d + "dangling", d + "missing"}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Each case replaces all three candidates, so nothing carries over from the previous case.
        for (std::size_t i = 0; i < 3; ++i) tools::set_override(brew::brew_paths[i], c.candidates[i]);
        const auto found = brew::find_brew();
        EXPECT_EQ(found ? std::optional(found->string()) : std::nullopt, c.found);
    }
    // The macOS places alone never reach the Linux one.
    tools::set_override(brew::brew_paths[0], d + "missing");
    tools::set_override(brew::brew_paths[1], d + "missing");
    tools::set_override(brew::brew_paths[2], brew_path.string());
    // `mac_brew_paths` does not include the third candidate, so brew_path there is never found.
    EXPECT_EQ(brew::find_brew(brew::mac_brew_paths), std::nullopt);
    tools::set_override(brew::brew_paths[1], d + "folder");
    EXPECT_EQ(brew::find_brew(brew::mac_brew_paths), dir / "folder");
}

// Drives `brew::load` against the fake brew and a logging du wrapper, then checks the merged
// packages, the cleanup figure and the exact log.
TEST_F(BrewScan, ScanRunsInfoAutoremoveDuCleanupAndFoldsTheResults) {
    // Package folders, measured by the real du through a wrapper that logs its arguments.
    test::write_file(prefix / "Cellar/wget/1.24.5/bin/wget", std::string(64 * 1024, 'w'));
    test::write_file(prefix / "Caskroom/wget/1.0/wget.app", std::string(256 * 1024, 'c'));
    test::write_file(prefix / "Cellar/libyaml/0.2.5/lib", "y");
    // "unrelated" has no package; it is still measured but matches nothing.
    test::write_file(prefix / "Cellar/unrelated/1/x", "u");
    test::write_file(prefix / "Caskroom/firefox/128.0/Firefox.app", "f");
    // The wrapper logs each argument on its own line, then runs the real du with the same
    // arguments.
    tools::set_override(tools::du, test::write_script(dir / "du", "for a in \"$@\"; do printf 'du %s\\n' \"$a\"; "
                                                                  "done >> '" + log.string() + "'\n"
                                                                  "exec /usr/bin/du \"$@\"\n")
                                       .string());

    auto inv = brew::load();
    ASSERT_TRUE(inv.has_value()) << inv.error();
    EXPECT_EQ(inv->brew, brew_path);
    EXPECT_EQ(inv->cleanup, "1.2GB");

    // The sorted order; "wget" comes before "wget (cask)" because equal names keep the parse
    // order, formulae first.
    const std::vector<std::string> order = {"firefox (cask)", "iterm2 (cask)", "libyaml", "openssl@3",
                                            "wget",           "wget (cask)",   "Zlib"};
    ASSERT_EQ(names_of(inv->packages), order);
    const auto& p = inv->packages;
    // Autoremove names make formulae removable, never the cask of the same name.
    const bool removable[] = {false, false, true, false, true, false, false};
    for (std::size_t i = 0; i < p.size(); ++i) EXPECT_EQ(p[i].removable, removable[i]) << order[i];
    EXPECT_EQ(p[4].newer, "1.25.0");
    EXPECT_EQ(p[0].desc, "Mozilla Firefox");

    // A formula and a cask of one name are each measured by their own folder, so together they
    // count both folders once.
    ASSERT_TRUE(p[4].size && p[5].size);
    // du -sk counts disk blocks, so only bounds are checked: at least the file bytes, and for the
    // formula less than the cask's folder.
    EXPECT_GE(*p[4].size, 64u * 1024);
    EXPECT_LT(*p[4].size, 256u * 1024);
    EXPECT_GE(*p[5].size, 256u * 1024);
    EXPECT_TRUE(p[0].size && *p[0].size > 0);
    EXPECT_TRUE(p[2].size && *p[2].size > 0);
    // iterm2, openssl@3 and Zlib have no folder, so they have no size.
    for (std::size_t i : {1, 3, 6}) EXPECT_FALSE(p[i].size.has_value()) << order[i];

    // The exact commands, in order, with the variables set and no input; one du for every entry,
    // Cellar entries first.
    const auto lines = log_lines(log);
    // Nine lines: info, autoremove, du's "-sk", three Cellar entries, two Caskroom entries,
    // cleanup. A "stdin had data" line would break this count.
    ASSERT_EQ(lines.size(), 9u) << test::read_file(log);
    // After the bar come HOMEBREW_NO_AUTO_UPDATE, HOMEBREW_NO_ENV_HINTS and
    // HOMEBREW_NO_INSTALL_CLEANUP set to 1, HOMEBREW_COLOR set to 0, and NONINTERACTIVE set to 1.
    EXPECT_EQ(lines[0], "info --json=v2 --installed|1 1 1 0 1");
    EXPECT_EQ(lines[1], "autoremove --dry-run|1 1 1 0 1");
    EXPECT_EQ(lines[2], "du -sk");
    // Entries within a folder are compared as sets because their listing order is not fixed.
    std::set<std::string> cellar(lines.begin() + 3, lines.begin() + 6), caskroom(lines.begin() + 6, lines.begin() + 8);
    const std::string c = "du " + (prefix / "Cellar").string() + "/", k = "du " + (prefix / "Caskroom").string() + "/";
    EXPECT_EQ(cellar, (std::set<std::string>{c + "libyaml", c + "unrelated", c + "wget"}));
    EXPECT_EQ(caskroom, (std::set<std::string>{k + "firefox", k + "wget"}));
    EXPECT_EQ(lines[8], "cleanup --dry-run --prune=all|1 1 1 0 1");

    // `dir_sizes` gives one map per root, in root order; the scan's sizes equal the per-folder
    // figures, not a total summed across both folders.
    const auto measured = brew::dir_sizes({prefix / "Cellar", prefix / "Caskroom"});
    ASSERT_EQ(measured.size(), 2u);
    EXPECT_EQ(p[4].size, measured[0].at("wget"));
    EXPECT_EQ(p[5].size, measured[1].at("wget"));
}

// With every candidate missing, the scan fails before running anything.
TEST_F(BrewScan, NoBrewFailsWithoutStartingAnything) {
    point_brew_at(dir / "missing0");
    tools::set_override(tools::du, test::write_script(dir / "du", "echo du >> '" + log.string() + "'\n").string());
    auto inv = brew::load();
    ASSERT_FALSE(inv.has_value());
    EXPECT_EQ(inv.error(), "Homebrew isn't installed on this Mac.");
    // The du script would have written the log, so its absence shows neither brew nor du ran.
    EXPECT_FALSE(fs::exists(log));
}

// A case with no error must still give the seven fixture packages.
TEST_F(BrewScan, InfoFailures) {
    struct Case { std::string before; bool executable; std::optional<std::string> error; };
    const Case cases[] = {
        // A failure status with JSON on standard output: the JSON is used.
        {"[ \"$1\" = info ] && { cat \"$here/info.json\"; exit 1; }\n", true, std::nullopt},
        {"[ \"$1\" = info ] && exit 0\n", true, "couldn't read brew's list: "},
        {"[ \"$1\" = info ] && { printf '\\n  Error: No such keg  \\n' >&2; exit 2; }\n", true,
         "brew info --json=v2 --installed failed: Error: No such keg"},
        {"", false, "couldn't run brew: Permission denied"},
    };
    for (const auto& c : cases) {
        // The log is removed so each case counts only its own calls.
        fs::remove(log);
        write_brew(c.before);
        // Mode 0644 removes the execute bits, so starting brew fails with Permission denied.
        if (!c.executable) ::chmod(brew_path.c_str(), 0644);
        auto inv = brew::load();
        if (!c.error) {
            ASSERT_TRUE(inv.has_value()) << inv.error();
            EXPECT_EQ(inv->packages.size(), 7u);
            continue;
        }
        ASSERT_FALSE(inv.has_value()) << c.before;
        EXPECT_TRUE(inv.error().starts_with(*c.error)) << inv.error();
        // Only the parse failure ends its expected prefix with ": ", and its reason must be that
        // the text was empty.
        if (c.error->ends_with(": ")) {
            EXPECT_NE(inv.error().find("no JSON text"), std::string::npos) << inv.error();
        }
        // Nothing after a failed info command runs.
        EXPECT_LE(log_lines(log).size(), 1u) << c.before;
    }
}

// Every command except info fails, and du points at a file that does not exist; the scan must
// still succeed with the installed list.
TEST_F(BrewScan, DryRunAndMeasuringFailuresAreQuiet) {
    write_brew("[ \"$1\" = info ] || { echo 'Error: offline' >&2; exit 1; }\n");
    test::write_file(prefix / "Cellar/wget/1/x", "x");
    tools::set_override(tools::du, (dir / "no-du").string());
    auto inv = brew::load();
    ASSERT_TRUE(inv.has_value()) << inv.error();
    EXPECT_FALSE(inv->cleanup.has_value());
    // cleanup_failed holds the dry run's stderr.
    EXPECT_EQ(inv->cleanup_failed, "Error: offline");
    for (const auto& p : inv->packages) {
        EXPECT_FALSE(p.removable) << p.name;
        EXPECT_FALSE(p.size.has_value()) << p.name;
    }
    // info, autoremove and cleanup each ran once: a failed autoremove does not stop the cleanup
    // dry run, and no du line is written.
    EXPECT_EQ(log_lines(log).size(), 3u);
}

// du measures what it can and names what it could not, in either wording; only those entries
// are partial, and a du that exits 0 marks none.
TEST_F(BrewScan, DirSizesNamesWhatDuCouldNotRead) {
    // The fake du prints 4 KiB for each entry it is given, then writes a Permission denied message
    // about a path inside each wget folder, one in each of du's two wordings.
    for (const auto* name : {"wget", "libyaml", "firefox"}) fs::create_directories(prefix / "Cellar" / name);
    fs::create_directories(prefix / "Caskroom/wget");
    const std::string c = (prefix / "Cellar").string(), k = (prefix / "Caskroom").string();
    const std::string lines = "for p in \"$@\"; do [ \"$p\" = -sk ] || printf '4\\t%s\\n' \"$p\"; done\n"
                              "echo \"du: cannot read directory '" + c + "/wget/1.0/share': Permission denied\" >&2\n"
                              "echo \"du: " + k + "/wget/x: Permission denied\" >&2\n";
    // The same output is read with exit status 1, then 0; only a failing exit turns those messages
    // into unread names.
    for (const int code : {1, 0}) {
        tools::set_override(tools::du, test::write_script(dir / "du", lines + "exit " + std::to_string(code) + "\n").string());
        std::vector<std::unordered_set<std::string>> unread;
        const auto sizes = brew::dir_sizes({prefix / "Cellar", prefix / "Caskroom"}, &unread);
        ASSERT_EQ(unread.size(), 2u);
        // 4 KiB becomes 4 × 1024 = 4096 bytes.
        EXPECT_EQ(sizes[0].at("libyaml"), 4096u);
        using Names = std::unordered_set<std::string>;
        // Each message maps to the entry folder that holds the named path, so wget is unread under
        // both roots.
        EXPECT_EQ(unread[0], code ? Names{"wget"} : Names{}) << code;
        EXPECT_EQ(unread[1], code ? Names{"wget"} : Names{}) << code;
    }
}

// An entry du gives no size for that can be read is unmeasured and unread, whatever du's exit.
TEST_F(BrewScan, DirSizesMarksEntriesWithoutAReadableSizeUnread) {
    // The script gets "-sk" as $1 and the entries as $2 and $3 in listing order; each grep prints
    // a line only for libyaml, so wget's size comes from `reply` alone.
    fs::create_directories(prefix / "Cellar/wget");
    fs::create_directories(prefix / "Cellar/libyaml");
    const std::string wget = (prefix / "Cellar/wget").string();
    // Three replies give wget no usable size: a line with no tab, a value too large, and "n/a"
    // with its path.
    const std::string cases[] = {
        "echo n/a",
        "printf '18000000000000000\\t%s\\n' '" + wget + "'",
        "printf 'n/a\\t%s\\n' '" + wget + "'",
    };
    for (const auto& reply : cases) {
        tools::set_override(tools::du, test::write_script(dir / "du", reply + "\nprintf '4\\t%s\\n' \"$2\" | grep libyaml\n"
                                                                     "printf '4\\t%s\\n' \"$3\" | grep libyaml\nexit 0\n").string());
        std::vector<std::unordered_set<std::string>> unread;
        const auto sizes = brew::dir_sizes({prefix / "Cellar"}, &unread);
        // wget stays in the map with 0 bytes and is also marked unread, even though du exited 0.
        EXPECT_EQ(sizes[0].at("wget"), 0u) << reply;
        EXPECT_EQ(sizes[0].at("libyaml"), 4096u) << reply;
        EXPECT_EQ(unread[0], std::unordered_set<std::string>{"wget"}) << reply;
    }
}

// With no entries in any root, no du is started.
TEST_F(BrewScan, DirSizesRunsNoDuWithoutEntries) {
    tools::set_override(tools::du, test::write_script(dir / "du", "echo du >> '" + log.string() + "'\n").string());
    fs::create_directories(prefix / "Cellar");  // exists but empty
    const auto sizes = brew::dir_sizes({prefix / "Cellar", prefix / "Caskroom"});
    ASSERT_EQ(sizes.size(), 2u);
    // Still one map per root; the missing Caskroom gives an empty map, as the empty Cellar does.
    EXPECT_TRUE(sizes[0].empty() && sizes[1].empty());
    EXPECT_FALSE(fs::exists(log));
}

// A cleanup dry run that exits with a failure gives no figure, whatever it printed; its failure is
// kept to be said. One that succeeds gives its figure and no failure.
TEST_F(BrewScan, ACleanupFigureComesOnlyFromADryRunThatSucceeded) {
    // The dry run prints a figure in each failing case, so a figure can only come from the exit
    // status being 0.
    const std::string frees = "printf '==> This operation would free approximately 16GB of disk space.\\n'";
    struct Case {
        std::string before;
        std::optional<std::string> cleanup, failed;
    };
    const Case cases[] = {
        {"[ \"$1\" = cleanup ] && { " + frees + "; exit 1; }\n", std::nullopt, "brew exited with status 1"},
        {"[ \"$1\" = cleanup ] && { " + frees + "; echo 'Error: locked' >&2; exit 2; }\n", std::nullopt, "Error: locked"},
        {"[ \"$1\" = cleanup ] && { " + frees + "; exit 0; }\n", "16GB", std::nullopt},
        {"[ \"$1\" = cleanup ] && exit 0\n", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // Each case rewrites the fake brew; info still answers with the fixture.
        write_brew(c.before);
        auto inv = brew::load();
        ASSERT_TRUE(inv.has_value()) << inv.error();
        EXPECT_EQ(inv->cleanup, c.cleanup) << c.before;
        EXPECT_EQ(inv->cleanup_failed, c.failed) << c.before;
    }
}
