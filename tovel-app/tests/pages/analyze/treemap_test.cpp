#include <gtest/gtest.h>

#include "pages/analyze/treemap.hpp"

using namespace tovel::views::analyze;

TEST(AnalyzeTreemap, Squarify) {
    using Rects = std::vector<TileRect>;
    struct Case {
        const char* what;
        std::vector<double> values;
        double w, h;
        Rects want;
    } cases[] = {
        {"one fills it", {5}, 300, 200, {{0, 0, 300, 200}}},
        {"equal pair, square: a tie keeps both in one column", {1, 1}, 100, 100, {{0, 0, 100, 50}, {0, 50, 100, 50}}},
        {"equal pair, twice as wide: side by side", {1, 1}, 200, 100, {{0, 0, 100, 100}, {100, 0, 100, 100}}},
        {"no area", {1, 2}, 0, 100, {{}, {}}},
        {"nothing to share", {0, 0}, 100, 100, {{}, {}}},
        {"taller than wide: a strip along the top", {3, 1}, 100, 400,
         {{0, 0, 100, 300}, {0, 300, 100, 100}}},
    };
    for (const auto& c : cases) EXPECT_EQ(squarify(c.values, c.w, c.h), c.want) << c.what;
}

TEST(AnalyzeTreemap, SquarifyFillsTheMapWithoutOverlap) {
    const std::vector<double> values{500, 300, 120, 80, 60, 40, 30, 20, 10, 5};
    const auto rects = squarify(values, 800, 560);
    double area = 0;
    for (const auto& r : rects) {
        area += r.w * r.h;
        EXPECT_GE(r.x, -1e-9);
        EXPECT_LE(r.x + r.w, 800 + 1e-6);
        EXPECT_LE(r.y + r.h, 560 + 1e-6);
    }
    EXPECT_NEAR(area, 800.0 * 560.0, 1e-3);
    for (std::size_t i = 0; i < rects.size(); ++i)
        EXPECT_NEAR(rects[i].w * rects[i].h, values[i] * 800 * 560 / 1165, 1e-3) << i;
}

TEST(AnalyzeTreemap, TileThresholds) {
    struct Case {
        TileRect r;
        bool drawn, small, room;
    } cases[] = {
        {{0, 0, 74, 45}, true, true, true},    // 70 × 41 inside: icon only
        {{0, 0, 75, 44}, true, true, true},    // 71 × 40
        {{0, 0, 75, 45}, true, false, true},   // 71 × 41: icon, name and size
        {{0, 0, 26, 100}, true, true, false},  // 22 wide: colour only
        {{0, 0, 27, 27}, true, true, true},
        {{0, 0, 1.99, 100}, false, true, false},
        {{0, 0, 2, 2}, true, true, false},     // inner size never below 1
    };
    for (const auto& c : cases) {
        const TileLook look = tile_look(c.r);
        EXPECT_EQ(look.drawn, c.drawn) << c.r.w << "x" << c.r.h;
        if (!look.drawn) continue;
        EXPECT_EQ(look.small, c.small) << c.r.w << "x" << c.r.h;
        EXPECT_EQ(look.room, c.room) << c.r.w << "x" << c.r.h;
        EXPECT_GE(look.w, 1);
    }
    const TileLook one = tile_look({10, 20, 300, 200});
    EXPECT_FLOAT_EQ(one.x, 12);
    EXPECT_FLOAT_EQ(one.y, 22);
    EXPECT_FLOAT_EQ(one.w, 296);
    EXPECT_FLOAT_EQ(one.h, 196);
}

// A tall tile at the left, two stacked at the right of it, a thin strip under them, and a tile
// too small to draw.
TEST(AnalyzeTreemap, ArrowsGoToTheTileBeside) {
    const std::vector<TileRect> rects = {
        {0, 0, 100, 200},    // 0
        {100, 0, 100, 120},  // 1
        {100, 120, 100, 60}, // 2
        {100, 180, 100, 20}, // 3
        {199, 199, 1, 1},    // 4, not drawn
    };
    struct Case {
        int from, dx, dy, to;
    } cases[] = {
        {0, 1, 0, 1},   // of the three beside it, the one nearest its middle
        {2, -1, 0, 0},  {1, 0, 1, 2}, {2, 0, 1, 3}, {3, 0, -1, 2},
        {0, -1, 0, 0},  {0, 0, 1, 0}, // nothing that way: stays
        {3, -1, 0, 0},
        {4, 1, 0, 0},   // from a tile not drawn: the first drawn one
        {-1, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tile_step(rects, c.from, c.dx, c.dy), c.to) << c.from << " " << c.dx << "," << c.dy;
    EXPECT_EQ(tile_step({{0, 0, 1, 1}}, 0, 1, 0), -1);
}
