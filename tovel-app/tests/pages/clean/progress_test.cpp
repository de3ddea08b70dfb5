#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "test_support.hpp"
#include "pages/clean/progress.hpp"

using namespace tovel;
using namespace tovel::views::clean_progress;
using Clock = std::chrono::steady_clock;

namespace {

// A tracker whose clock the test moves by hand, with HOME in a temporary folder.
struct Fixture {
    test::TempDir home;
    test::ScopedEnv env{"HOME", home.path().string()};
    Clock::time_point t0 = Clock::now();
    std::shared_ptr<float> secs = std::make_shared<float>(0);

    DryRunTracker tracker() {
        auto s = secs;
        auto base = t0;
        return DryRunTracker::create([s, base] {
            return base + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(*s));
        });
    }
    void at(float s) { *secs = s; }
};

}  // namespace

TEST(CleanProgress, LoadWeightsSkipsUnreadableLines) {
    const auto w = load_weights("1.50\t__start__\r\n 2.0\tspace before\n3.0 no tab\n+4\tplus\nx\tbad\n0.20\t\n");
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0], (std::pair<std::string, float>{"__start__", 1.5f}));
    EXPECT_EQ(w[1], (std::pair<std::string, float>{"plus", 4.0f}));
    EXPECT_EQ(w[2], (std::pair<std::string, float>{"", 0.2f}));
    EXPECT_EQ(save_weights({{"__start__", 1.5f}, {"Developer tools", 45.0f}}), "1.50\t__start__\n45.00\tDeveloper tools\n");
}

TEST(CleanProgress, EstimateBeforeTheFirstHeaderAndAfterAJump) {
    Fixture f;
    test::write_file(weights_file(), "9.0\tonly one line\n");  // fewer than two lines: built-in table
    auto t = f.tracker();
    f.at(1);
    EXPECT_FLOAT_EQ(t.progress().first, 1.0f / 100.6f);
    EXPECT_EQ(t.progress().second, std::nullopt);
    f.at(30);
    EXPECT_FLOAT_EQ(t.progress().first, 0.95f * 1.5f / 100.6f);

    // Jumping straight to "Developer tools" counts the sections listed before it as done.
    t.on_line("\x1b[1;36m\xE2\x9E\xA4 Developer tools\x1b[0m");
    f.at(40);
    const auto [fraction, section] = t.progress();
    EXPECT_EQ(section, "Developer tools");
    EXPECT_FLOAT_EQ(fraction, (1.5f + 9.5f + 17 + 1 + 1.5f + 10) / 100.6f);
}

TEST(CleanProgress, UnknownSectionsAndTheCap) {
    Fixture f;
    auto t = f.tracker();
    t.on_line("   \xE2\x9E\xA4    ");  // the mark alone records nothing
    t.on_line("plain line");
    EXPECT_EQ(t.progress().second, std::nullopt);
    t.on_line("\xE2\x9E\xA4 Something new");
    f.at(10);
    // The unknown section adds 2.0 to the total and may fill 1.9 seconds.
    EXPECT_FLOAT_EQ(t.progress().first, (1.5f + 1.9f) / 102.6f);
    // Never falls, never passes 0.99.
    t.on_line("\xE2\x9E\xA4 Project artifacts");
    f.at(1000);
    const float high = t.progress().first;
    EXPECT_LE(high, 0.99f);
    t.on_line("\xE2\x9E\xA4 User essentials");
    EXPECT_GE(t.progress().first, high);
}

TEST(CleanProgress, FinishBlendsAndRewritesTheTimingFile) {
    Fixture f;
    {
        auto t = f.tracker();
        t.finish();  // no marks: the file is not touched
        EXPECT_FALSE(std::filesystem::exists(weights_file()));
    }
    auto t = f.tracker();
    f.at(2);
    t.on_line("\xE2\x9E\xA4 App caches");
    f.at(9);
    t.finish();
    // __start__: (2 + 1.5) / 2; App caches: (7 + 17) / 2.
    EXPECT_EQ(test::read_file(weights_file()), "1.75\t__start__\n12.00\tApp caches\n");

    f.at(0);
    auto next = f.tracker();  // reads the two learnt lines
    f.at(101.25f);
    next.on_line("\xE2\x9E\xA4 Brand new");
    next.finish();
    // Sections measure at least 0.05 s; a name not learnt before is stored as measured.
    EXPECT_EQ(test::read_file(weights_file()), "51.50\t__start__\n0.05\tBrand new\n");
}

// A section is kept once however often its header comes: the time it ran is summed over its
// visits, and the estimate counts it once.
TEST(CleanProgress, ASectionIsKeptOnceHoweverOftenItsHeaderComes) {
    Fixture f;
    auto t = f.tracker();
    f.at(2);
    t.on_line("\xE2\x9E\xA4 App caches");
    f.at(5);
    t.on_line("\xE2\x9E\xA4 Browsers");
    f.at(6);
    t.on_line("\xE2\x9E\xA4 App caches");
    f.at(8);
    const auto [fraction, section] = t.progress();
    EXPECT_EQ(section, "App caches");
    // Done: the start, Browsers and User essentials listed before it; App caches runs for 2 s.
    EXPECT_FLOAT_EQ(fraction, (1.5f + 1 + 9.5f + 2) / 100.6f);
    f.at(10);
    t.finish();
    // App caches ran 3 s and then 4 s: (7 + 17) / 2; Browsers 1 s: (1 + 1) / 2.
    EXPECT_EQ(test::read_file(weights_file()), "1.75\t__start__\n12.00\tApp caches\n1.00\tBrowsers\n");
}

// Headers without end keep one mark per section name, and no more names than a scan has room for,
// whatever the tool writes: the estimate stays on a section it knows.
TEST(CleanProgress, HeadersWithoutEndKeepTheStateBounded) {
    const struct {
        const char* what;
        std::function<std::string(int)> header;
        std::size_t sections;
        const char* current;
    } cases[] = {
        {"one name over and over", [](int) { return "App caches"; }, 1, "App caches"},
        {"two names in turn", [](int i) { return i % 2 ? "Browsers" : "App caches"; }, 2, "Browsers"},
        {"a new name each time", [](int i) { return "Section " + std::to_string(i); }, MAX_SECTIONS, "Section 63"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        auto t = f.tracker();
        for (int i = 0; i < 20000; ++i) {
            f.at(float(i) / 100);
            t.on_line("\xE2\x9E\xA4 " + c.header(i));
        }
        EXPECT_EQ(t.sections(), c.sections);
        EXPECT_EQ(t.progress().second, c.current);
        EXPECT_LE(t.progress().first, 0.99f);
    }
}
