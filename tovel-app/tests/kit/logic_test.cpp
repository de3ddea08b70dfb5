/*
 * Checks the UI kit's pure helpers against tables of exact expected results. The helpers cover
 * byte and age formatting, the progress panel's texts and bar fraction taken from a WorkSnapshot,
 * sparkline and ring geometry, bar and load colour math, and status icon styling. Each failing row
 * streams its input so the broken case can be read straight from the output. One test also checks
 * that copies of a WorkProgress made on another thread update the record that the original reads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "kit/actions.hpp"
#include "kit/paint.hpp"
#include "kit/progress.hpp"

using namespace tovel::views;

// Units step by powers of 1024, and only values from 100 up drop the decimal. For example, 1536 /
// 1024 = 1.5 gives "1.5 KB". 1 << 60 is 1024 × 2^50, and since PB is the largest unit it stays
// "1024 PB".
TEST(FormatBytesShort, UnitsAndDecimals) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {102349, "100.0 KB"},  // just below 100 keeps its decimal even when it rounds up
        {102400, "100 KB"},
        {1024 * 1024, "1.0 MB"},
        {1610612736, "1.5 GB"},
        {1ULL << 60, "1024 PB"},  // PB is the last unit
    };
    // Streaming the byte count labels a failing row with the input that broke it.
    for (const auto& [bytes, text] : cases) EXPECT_EQ(ui::format_bytes_short(bytes), text) << bytes;
}

// Going by the snapshots used in this file, a WorkSnapshot lists the current item, items done,
// items total, bytes done and bytes total, in that order.
TEST(ProgressPanel, TextsAndBarFollowTheSnapshot) {
    struct Case {
        kit::WorkSnapshot s;
        std::string title, count, item;
        float fraction;
    };
    // The title numbers the item in hand as done + 1. The bar runs a third of an item ahead, so 2
    // of 12 done gives 2.33 / 12 ≈ 0.194, and a finished or empty record gives exactly 1 or 0.
    const Case cases[] = {
        // fresh record of 12: first item shown as in hand, bar a third of an item ahead
        {{"", 0, 12, 0, 0}, "Moving \u00b7 1 of 12", "0 done", "Starting\u2026", 0.33f / 12},
        {{"b.log", 2, 12, 0, 0}, "Moving \u00b7 3 of 12", "2 done", "b.log", 2.33f / 12},
        {{"z", 12, 12, 0, 0}, "Moving \u00b7 12 of 12", "12 done", "z", 1.0f},
        // single item never reads 1 of 1
        {{"", 0, 1, 0, 0}, "Moving\u2026", "0 done", "Starting\u2026", 0.33f},
        {{"x", 1, 1, 0, 0}, "Moving\u2026", "1 done", "x", 1.0f},
        {{"", 0, 0, 0, 0}, "Moving\u2026", "0 done", "Starting\u2026", 0.0f},
        // with a byte total the count shows bytes even while none are done
        {{"", 0, 5, 0, 1610612736}, "Moving \u00b7 1 of 5", "0 B of 1.5 GB", "Starting\u2026", 0.33f / 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::panel_title("Moving", c.s), c.title);
        EXPECT_EQ(ui::panel_count(c.s), c.count);
        EXPECT_EQ(ui::panel_item_line(c.s), c.item);
        EXPECT_FLOAT_EQ(ui::panel_fraction(c.s), c.fraction) << c.title;
    }
}

// `progress` is const, yet its copy can call begin and finish_item. The final snapshot read
// through the original must show the worker's two items and 100 bytes, which holds only if every
// copy shares one record.
TEST(WorkProgress, CopiesShareOneRecordAcrossThreads) {
    const kit::WorkProgress progress(3, 300);
    EXPECT_EQ(progress.snapshot(), (kit::WorkSnapshot{"", 0, 3, 0, 300}));
    std::thread worker([copy = progress] {
        copy.begin("first");
        copy.finish_item(100);
        copy.begin("second");
        // Two items are counted but only 100 bytes, so a finished item adds whatever byte count it
        // is given, including zero.
        copy.finish_item(0);  // failed: counted, no bytes
    });
    // The worker is joined before reading, so every update it made has finished before the
    // snapshot is taken.
    worker.join();
    EXPECT_EQ(progress.snapshot(), (kit::WorkSnapshot{"second", 2, 3, 100, 300}));
}

// The numbers show the argument order after the values: left, top, band height, horizontal step
// per point, then the value that maps to the top. Points sit 2 px inside the band: with a height
// of 40, 0 maps to 38, 100 maps to 2 and 50 maps to 20. Values outside 0..100, such as 150 and -5,
// are clamped to the edges.
TEST(SparklinePoints, MapsValuesIntoTheBand) {
    const auto pts = ui::sparkline_points({0, 50, 100, 150, -5}, 0, 0, 40, 10, 100);
    const float expected[][2] = {{0, 38}, {10, 20}, {20, 2}, {30, 2}, {40, 38}};
    ASSERT_EQ(pts.size(), 5u);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        EXPECT_FLOAT_EQ(pts[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(pts[i].y, expected[i][1]) << i;
    }
    // offset rectangle; a band of height 4 has no room: every point sits at top + 2
    for (const auto& p : ui::sparkline_points({0, 30, 100}, 5, 7, 4, 3, 100)) EXPECT_FLOAT_EQ(p.y, 9);
    // With left 5 and step 3, the second point lands at x = 5 + 3 = 8.
    EXPECT_FLOAT_EQ(ui::sparkline_points({1, 2}, 5, 0, 10, 3, 1)[1].x, 8);
}

// A bar never drops below 4% height and never exceeds full height: input 37 gives 0.37 and input
// 250 is capped at 1.
TEST(SmallWidgetMath, BarsLoadColourAndRing) {
    EXPECT_FLOAT_EQ(ui::bar_height(0), 0.04f);
    EXPECT_FLOAT_EQ(ui::bar_alpha_factor(0), 0.568f);
    EXPECT_FLOAT_EQ(ui::bar_height(250), 1.0f);
    EXPECT_FLOAT_EQ(ui::bar_alpha_factor(250), 1.0f);
    EXPECT_FLOAT_EQ(ui::bar_height(37), 0.37f);

    const QColor green(0x5F, 0xD0, 0x8A), amber(0xF0, 0xB4, 0x5A), red(0xEF, 0x6B, 0x63);
    // The 50 and 80 thresholds belong to the higher band, so 49.99 is green and 50 is amber.
    EXPECT_EQ(ui::load_color(49.99), green);
    EXPECT_EQ(ui::load_color(50), amber);
    EXPECT_EQ(ui::load_color(79.9), amber);
    EXPECT_EQ(ui::load_color(80), red);
    // NaN fails every comparison, so it lands in the lowest band.
    EXPECT_EQ(ui::load_color(std::nan("")), green);

    // fraction 1 closes the circle; every arc starts at the top
    const auto full = ui::ring_arc(0, 0, 40, 1);
    // 49 points make 48 segments, with the start point repeated at the end to close the circle.
    ASSERT_EQ(full.size(), 49u);
    EXPECT_NEAR(full.front().x(), 20, 1e-4);
    EXPECT_NEAR(full.front().y(), 2, 1e-4);
    EXPECT_NEAR(full.back().x(), full.front().x(), 1e-4);
    EXPECT_NEAR(full.back().y(), full.front().y(), 1e-4);
    const auto quarter = ui::ring_arc(0, 0, 40, 0.25f);
    EXPECT_NEAR(quarter.back().x(), 38, 1e-4);  // clockwise: a quarter ends at the right
    EXPECT_NEAR(quarter.back().y(), 20, 1e-4);

    // The alpha factor multiplies the existing alpha (0.5 × 0.14 = 0.07), and the result is capped
    // at 1.
    EXPECT_FLOAT_EQ(ui::with_alpha_factor(ui::Hsla{0.1f, 0.2f, 0.3f, 0.5f}, 0.14f).a, 0.07f);
    EXPECT_FLOAT_EQ(ui::with_alpha_factor(ui::Hsla{0.1f, 0.2f, 0.3f, 1}, 3).a, 1.0f);
}

// Each unit holds until the count of the next unit reaches 2. For example, 1209600 s = 14 days
// becomes "2 weeks", and 5184000 s = 60 days becomes "2 months". 63072000 s = 730 days becomes "2
// years", while one second less still reads "24 months". Counts round down, so 86399 s is still
// "today".
TEST(FormatAge, Boundaries) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "today"},       {86399, "today"},       {86400, "1 day"},       {172799, "1 day"},
        {172800, "2 days"}, {1209599, "13 days"},   {1209600, "2 weeks"},   {5183999, "8 weeks"},
        {5184000, "2 months"}, {63071999, "24 months"}, {63072000, "2 years"},
    };
    for (const auto& [secs, text] : cases) EXPECT_EQ(kit::format_age(secs), text) << secs;
}

// The success, warning and danger colours come from the StatusColors passed in, while the
// secondary and muted greys stay the same whatever the theme. Overriding theme.success shows that
// Check reads the theme. A missing glyph gets the "dash" icon in muted grey.
TEST(StatusStyle, IconAndColourPerGlyph) {
    using Glyph = tovel::ops::LineStatus;
    const kit::StatusColors app_theme = kit::StatusColors::from_theme();
    EXPECT_EQ(app_theme.success, QColor("#5FD08A"));
    EXPECT_EQ(app_theme.warning, QColor("#F0B45A"));
    EXPECT_EQ(app_theme.danger, QColor("#EF6B63"));
    EXPECT_EQ(kit::status_style(Glyph::Cross).color, app_theme.danger);
    kit::StatusColors theme = app_theme;
    theme.success = QColor(1, 2, 3);  // taken from the theme, not fixed
    const QColor secondary(0xB9, 0xBD, 0xC7), muted(0x86, 0x8B, 0x97);
    const std::tuple<std::optional<Glyph>, const char*, QColor> cases[] = {
        {Glyph::Check, "circle-check", theme.success},   {Glyph::Circle, "check", secondary},
        {Glyph::Bullseye, "triangle-alert", theme.warning}, {Glyph::CircledDot, "info", secondary},
        {Glyph::Dash, "minus", muted},                    {Glyph::Cross, "circle-x", theme.danger},
        {Glyph::Warning, "triangle-alert", theme.warning}, {std::nullopt, "dash", muted},
    };
    for (const auto& [glyph, icon, color] : cases) {
        const auto style = kit::status_style(glyph, theme);
        EXPECT_EQ(style.icon.toStdString(), icon);
        EXPECT_EQ(style.color, color) << icon;
    }
}
