/*
 * Checks the Apps page's inventory helpers in isolation: reading mdls date text, pairing batched
 * Spotlight dates with bundles, the mdls command line, relative "ago" wording, and sizing bundles
 * and their Library folders. External tools are swapped for small shell scripts through
 * tools::set_override inside a ToolsReset scope, so each reply can be chosen and each call logged.
 */
#include <gtest/gtest.h>

#include <limits>

#include "pages/apps/inventory.hpp"
#include "test_support.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using namespace tovel::views::apps;
namespace fs = std::filesystem;

TEST(MdlsDate, Table) {
    // The parser allows single-digit fields, a missing offset and surrounding whitespace. It does
    // not range-check days, and it rejects a missing time part, non-digits and fields that
    // overflow. For example, 2024-03-05 is day 19787, so 19787*86400 + 9*3600 + 7*60 + 2 =
    // 1'709'629'622, and February 30 rolls over to day 19783.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"2024-03-05 09:07:02 +0000", 1'709'629'622},
        {"  1970-01-01 00:00:00 +0000\n", 0},
        {"1969-12-31 23:59:59 +0000", -1},
        {"2024-3-5 9:7:2", 1'709'629'622},
        {"2024-03-05 09:07:02", 1'709'629'622},  // the offset is not needed
        {"2024-02-30 00:00:00 +0000", 1'709'251'200},  // not range-checked: the 1st of March
        {"(null)", std::nullopt},
        {"2024-03-05", std::nullopt},
        {"2024-03-05 ", std::nullopt},
        {"2024-03 09:07:02 +0000", std::nullopt},
        {"2024-03-05 09:07 +0000", std::nullopt},
        {"2024-03-05 09:07:x2 +0000", std::nullopt},
        {"9223372036854775807-01-01 00:00:00 +0000", std::nullopt},
        {"2024-03-05 9223372036854775807:00:00 +0000", std::nullopt},
        {"2024-03-05 99999999999999999999:00:00 +0000", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(parse_mdls_date(text), want) << text;
}

// A batch reply is NUL-separated and each bundle takes two consecutive values; "(null)" becomes
// nullopt. A trailing NUL is tolerated. A reply without exactly two values per bundle falls back
// to one run per bundle, making three runs here, and B, which answers with one value alone, gets
// empty Dates.
TEST(MdlsDate, ValuesPairWithApplicationsOnlyWhenEachGaveTwo) {
    const std::string d1 = "2024-03-05 09:07:02 +0000";
    const std::string d2 = "2024-03-06 09:07:02 +0000";
    const auto t1 = parse_mdls_date(d1), t2 = parse_mdls_date(d2);
    struct Case {
        const char* what;
        std::string batch;
        std::vector<Dates> want;
        std::size_t runs;
    };
    // One-by-one answers: A gives two values, B only one.
    const auto run_for = [&](const std::string& batch, std::vector<std::vector<std::string>>& calls) {
        // The batch is copied into the closure, while calls stays a reference so every
        // invocation's path list is recorded for the run count.
        return [&, batch](const std::vector<std::string>& paths) -> std::optional<std::string> {
            calls.push_back(paths);
            if (paths.size() > 1) return batch;
            return paths[0] == "/A.app" ? d1 + '\0' + d2 + '\0' : d1 + '\0';
        };
    };
    const Case cases[] = {
        {"even", d1 + '\0' + "(null)" + '\0' + "(null)" + '\0' + d2, {{t1, std::nullopt}, {std::nullopt, t2}}, 1},
        {"even, final NUL", d1 + '\0' + d2 + '\0' + d2 + '\0' + d1 + '\0', {{t1, t2}, {t2, t1}}, 1},
        {"odd", d1 + '\0' + d2 + '\0' + d1, {{t1, t2}, {}}, 3},
        {"short", d1, {{t1, t2}, {}}, 3},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<std::string>> calls;
        EXPECT_EQ(spotlight_dates({"/A.app", "/B.app"}, run_for(c.batch, calls)), c.want) << c.what;
        EXPECT_EQ(calls.size(), c.runs) << c.what;
    }
    // mdls missing: nothing known and nothing asked again.
    int runs = 0;
    // A runner that yields nothing gives one default Dates per bundle after a single run, with no
    // per-bundle retry.
    EXPECT_EQ(spotlight_dates({"/A.app"}, [&](const auto&) -> std::optional<std::string> { ++runs; return std::nullopt; }),
              std::vector<Dates>(1));
    EXPECT_EQ(runs, 1);
    // With no bundles the runner is never invoked.
    EXPECT_TRUE(spotlight_dates({}, [&](const auto&) -> std::optional<std::string> { ADD_FAILURE(); return ""; }).empty());
}

TEST(MdlsDate, RunnerAsksForBothDatesOfEveryBundle) {
    test::TempDir dir;
    test::ToolsReset reset;
    const auto log = dir / "mdls.log";
    // The stub logs its arguments and prints a NUL inside its output, so the expected value is
    // built with an explicit length of 3.
    tools::set_override(tools::mdls, test::write_script(dir / "mdls", test::log_args(log) + "printf 'a\\0b'\n").string());
    EXPECT_EQ(mdls_runner()({"/A.app", "/B b.app"}), std::string("a\0b", 3));
    EXPECT_EQ(test::read_file(log), "[-name][kMDItemLastUsedDate][-name][kMDItemDateAdded][-raw][/A.app][/B b.app]\n");
    // A run that failed gives nothing to read, whatever it printed.
    tools::set_override(tools::mdls, test::write_script(dir / "mdls", "printf 'a\\0b'; exit 1\n").string());
    // A nonzero exit discards stdout entirely.
    EXPECT_EQ(mdls_runner()({"/A.app", "/B b.app"}), std::nullopt);
}

TEST(Ago, Table) {
    // These cases cover everything under an hour and any future time ("just now"), hours, a day
    // back ("yesterday"), days, and weeks from 20 days on. INT64 min still yields a year count
    // without overflowing.
    const std::int64_t now = 2'000'000'000;
    const std::pair<std::int64_t, const char*> cases[] = {
        {now - 59 * 60, "just now"},
        {now + 3600, "just now"},
        {now - 61 * 60, "1 hour ago"},
        {now - 2 * 3600, "2 hours ago"},
        {now - 30 * 3600, "yesterday"},
        {now - 11 * 86400, "11 days ago"},
        {now - 20 * 86400, "2 weeks ago"},
        {std::numeric_limits<std::int64_t>::min(), "292471208740 years ago"},
    };
    for (const auto& [t, text] : cases) EXPECT_EQ(ago(t, now), text) << t;
    // A time far in the future, even with the widest possible gap, still reads "just now".
    EXPECT_EQ(ago(std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()), "just now");
}

TEST(Measure, SizesDataAndActivity) {
    test::TempDir home;
    test::ToolsReset reset;
    // du answers 10 KiB for anything, so the sums show which folders were counted.
    tools::set_override(tools::du, test::write_script(home / "bin/du", "printf '10\\t%s\\n' \"$2\"\n").string());
    const fs::path lib = home / "Library";
    test::write_file(home / "Apps/Full.app/x", "x");
    test::write_file(home / "Apps/NoId.app/x", "x");
    test::write_file(lib / "Application Support/Full/a", "x");
    test::write_file(lib / "Application Support/com.full/a", "x");
    test::write_file(lib / "Containers/com.full/a", "x");
    test::write_file(lib / "Preferences/com.full.plist", "x");
    test::write_file(lib / "Application Support/NoId/a", "x");
    test::write_file(lib / "Preferences/.plist", "x");  // an empty id names no preferences file
    const auto set_time = [](const fs::path& p, std::int64_t t) {
        // The file clock is reached from Unix seconds through from_sys, so the mtimes below are
        // exact second values.
        fs::last_write_time(p, fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{t}}));
    };
    set_time(lib / "Application Support/Full", 1'000'000);
    set_time(lib / "Application Support/com.full", 999);
    set_time(lib / "Containers/com.full", 1'000'300);
    set_time(lib / "Preferences/com.full.plist", 1'000'200);
    set_time(lib / "Application Support/NoId", 5'000);
    set_time(lib / "Preferences/.plist", 9'000'000);

    const auto map = measure({{(home / "Apps/Full.app").string(), "com.full", "Full"},
                              {(home / "Apps/NoId.app").string(), "", "NoId"},
                              {(home / "Apps/Gone.app").string(), "com.gone", "Gone"}},
                             home.path());
    // Each counted place adds 10240, so 30720 is three data places. Activity is the newest mtime
    // among them: 1'000'300 from Containers, not the 999 from the older folder.
    EXPECT_EQ(map.at((home / "Apps/Full.app").string()), (Measured{10240, 30720, 1'000'300}));
    // Only the name-based support folder counts here; the 9'000'000 on ".plist" never appears.
    EXPECT_EQ(map.at((home / "Apps/NoId.app").string()), (Measured{10240, 10240, 5'000}));
    EXPECT_EQ(map.at((home / "Apps/Gone.app").string()), (Measured{}));
    EXPECT_TRUE(measure({}, home.path()).empty());

    // A du reply that cannot be read leaves both sizes unknown, never a small one.
    for (const char* reply : {"echo n/a", "printf '12abc\\t%s\\n' \"$2\"", "printf '18446744073709551615\\t%s\\n' \"$2\"",
                              "printf '9007199254740993\\t%s\\n' \"$2\"", "printf -- '-4\\t%s\\n' \"$2\"",
                              "printf '4.5\\t%s\\n' \"$2\"", "true", "echo 12abc; exit 1"}) {
        // Replies covered: text, trailing junk, values beyond uint64 or beyond exact doubles,
        // negatives, fractions, empty output and a failed exit. In every case activity still comes
        // from the mtimes.
        tools::set_override(tools::du, test::write_script(home / "bin/du", std::string(reply) + "\n").string());
        const auto unread = measure({{(home / "Apps/Full.app").string(), "com.full", "Full"}}, home.path());
        EXPECT_EQ(unread.at((home / "Apps/Full.app").string()), (Measured{std::nullopt, std::nullopt, 1'000'300, true, true}))
            << reply;
    }
}
