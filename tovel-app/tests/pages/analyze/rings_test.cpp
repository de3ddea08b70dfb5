#include <gtest/gtest.h>

#include <cmath>

#include "pages/analyze/rings.hpp"

using namespace tovel;
using namespace tovel::views::analyze;

namespace {

scan::NodePtr dir(const std::string& path) {
    return std::make_shared<scan::Node>(path, path, true, false, true, true, 100);
}

Seg seg(std::uint64_t depth, float start, float end, scan::NodePtr node = nullptr) {
    Seg s;
    s.depth = depth;
    s.start = start;
    s.end = end;
    s.node = std::move(node);
    s.name = s.node ? s.node->name() : "more";
    return s;
}

}  // namespace

TEST(AnalyzeRings, GeometryKeepsAMinimumRadius) {
    const RingGeometry small = ring_geometry({0, 0, 80, 80});
    EXPECT_FLOAT_EQ(small.outer, 40);
    EXPECT_FLOAT_EQ(small.hole, 12);
    EXPECT_NEAR(small.width, 9.3333f, 1e-4);
    const RingGeometry wide = ring_geometry({10, 20, 800, 500});
    EXPECT_FLOAT_EQ(wide.cx, 410);
    EXPECT_FLOAT_EQ(wide.cy, 270);
    EXPECT_FLOAT_EQ(wide.outer, 244);
}

TEST(AnalyzeRings, HitTest) {
    const RingGeometry g = ring_geometry({0, 0, 212, 212});  // R 100, Hr 30, W 70/3
    const float quarter = TAU / 4;
    const std::vector<Seg> segs{seg(0, 0, quarter), seg(0, quarter, TAU), seg(1, 0, quarter), seg(2, quarter, TAU)};
    struct Case {
        float x, y;
        RingHit want;
    } cases[] = {
        {106, 106, {RingHit::Kind::Centre, 0}},
        {106, 106 - 29.9f, {RingHit::Kind::Centre, 0}},
        {106.5f, 106 - 30, {RingHit::Kind::Segment, 0}},       // exactly at Hr: ring 0
        {106 + 40, 106, {RingHit::Kind::Segment, 1}},          // a quarter turn is the second arc's start
        {106 + 60, 106 - 0.001f, {RingHit::Kind::Segment, 2}}, // ring 1, just before the arc's end
        {106 + 60, 106 + 1, {}},                               // ring 1 has nothing there
        {106 - 90, 106, {RingHit::Kind::Segment, 3}},
        {106, 106 - 101, {}},                                  // beyond ring 2
    };
    for (const auto& c : cases) EXPECT_EQ(hit_test(g, segs, c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST(AnalyzeRings, PointerAnglesStayBelowAFullTurn) {
    EXPECT_FLOAT_EQ(pointer_angle(0, -1), 0);
    EXPECT_FLOAT_EQ(pointer_angle(1, 0), TAU / 4);
    EXPECT_FLOAT_EQ(pointer_angle(0, 1), TAU / 2);
    const float almost = pointer_angle(-1e-9f, -1);
    EXPECT_GE(almost, 0);
    EXPECT_LT(almost, TAU);
}

TEST(AnalyzeRings, LabelWidthWhereTheLimitsCross) {
    struct Case {
        float length, ring, want;
    } cases[] = {
        {100, 60, 80},    // 0.8 L
        {64, 60, 51.2f},
        {300, 40, 64},    // capped at 1.6 W
        {64, 28, 44.8f},  // cap below the 48 px floor: the cap wins
        {64, 29, 46.4f},
        {64, 30, 48},
        {64, 31, 49.6f},  // floor 48 < 51.2 ≤ cap
        {40, 40, 48},     // the floor
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(label_width(c.length, c.ring), c.want) << c.length << " " << c.ring;
}

TEST(AnalyzeRings, LabelsOnlyOnWideFirstRingArcs) {
    const std::vector<Seg> segs{seg(0, 0, 3), seg(0, 3, 3.1f), seg(1, 0, 3)};
    // Smaller side 252 px: W is just under 28, no labels.
    EXPECT_TRUE(ring_labels({0, 0, 600, 251}, segs).empty());
    const auto labels = ring_labels({0, 0, 600, 400}, segs);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].index, 0u);
    const RingGeometry g = ring_geometry({0, 0, 600, 400});
    const float rm = g.hole + g.width / 2;
    EXPECT_FLOAT_EQ(labels[0].width, label_width(rm * 3, g.width));
    EXPECT_FLOAT_EQ(labels[0].x, 300 + rm * std::sin(1.5f) - labels[0].width / 2);
    EXPECT_FLOAT_EQ(labels[0].y, 200 - rm * std::cos(1.5f) - 8);
}

TEST(AnalyzeRings, ArcOutlines) {
    const RingGeometry g = ring_geometry({0, 0, 212, 212});
    // One step per 4 px of outer arc: 156 for a whole ring 99 px out, capped at 160 further out.
    EXPECT_EQ(arc_outline(g, seg(2, 0, TAU), 1).size(), 2u * 156 + 2);
    EXPECT_EQ(arc_outline(ring_geometry({0, 0, 500, 500}), seg(2, 0, TAU), 1).size(), 2u * 160 + 2);
    const auto closed = arc_outline(g, seg(0, 0, 1), 0);  // not opened yet
    EXPECT_TRUE(closed.empty());
    const auto sliver = arc_outline(g, seg(0, 0, 2.0f / 31), 1);  // two pixels at the inner edge
    EXPECT_TRUE(sliver.empty());
    const auto one = arc_outline(g, seg(0, 0, 0.1f), 1);
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one.size() % 2, 0u);
    EXPECT_NEAR(one.front().y, 106 - (30 + 70.0f / 3 - 1), 0.05);
}

TEST(AnalyzeRings, OpeningEasesOutOver450Ms) {
    EXPECT_FLOAT_EQ(opening(0), 0);
    EXPECT_FLOAT_EQ(opening(0.225f), 0.875f);
    EXPECT_FLOAT_EQ(opening(0.45f), 1);
    EXPECT_FLOAT_EQ(opening(3), 1);
}

TEST(AnalyzeRings, AClickOpensTheArcsUnderItsMiddle) {
    auto a = dir("/a"), ab = dir("/a/b"), abc = dir("/a/b/c");
    auto file = std::make_shared<scan::Node>("/a/b/f", "f", false, false, false, true, 5);
    const std::vector<Seg> segs{seg(0, 0, 2, a), seg(1, 0, 1, ab), seg(2, 0, 0.5f, abc), seg(2, 0.5f, 1, file),
                                seg(1, 1, 2)};
    using Chain = std::vector<scan::NodePtr>;
    EXPECT_EQ(click_chain(segs, 2), (Chain{a, ab, abc}));
    EXPECT_EQ(click_chain(segs, 3), (Chain{a, ab}));  // a file opens the folders down to its parent
    EXPECT_EQ(click_chain(segs, 0), (Chain{a}));
    EXPECT_EQ(click_chain(segs, 4), (Chain{a}));      // a "more" arc has no node of its own
}

// Two first-ring arcs, the first with two children and one grandchild, the second with one child.
TEST(AnalyzeRings, KeysMoveAlongAndAcrossTheRings) {
    const std::vector<Seg> segs = {
        seg(0, 0.0f, 3.0f, dir("/a")),   // 0
        seg(1, 0.0f, 2.0f, dir("/a/x")), // 1
        seg(2, 0.5f, 1.0f, dir("/a/x/p")), // 2
        seg(1, 2.0f, 3.0f, dir("/a/y")), // 3
        seg(0, 3.0f, 6.0f, dir("/b")),   // 4
        seg(1, 3.5f, 5.0f),              // 5, a "more" arc
    };
    struct Case {
        std::size_t from;
        RingStep step;
        std::size_t to;
    } cases[] = {
        {0, RingStep::Next, 4},     {4, RingStep::Next, 0},      // round the ring
        {0, RingStep::Previous, 4}, {1, RingStep::Next, 3},      // the next ring crosses parents
        {3, RingStep::Next, 5},     {5, RingStep::Next, 1},
        {0, RingStep::Out, 1},      {4, RingStep::Out, 5},       // out: the first arc in the span
        {1, RingStep::Out, 2},      {3, RingStep::Out, 3},       // nothing beyond: stays
        {2, RingStep::Out, 2},      {2, RingStep::In, 1},
        {5, RingStep::In, 4},       {0, RingStep::In, 0},        // the first ring is the innermost
        {2, RingStep::Next, 2},                                  // alone in its ring
        {9, RingStep::Next, 0},                                  // out of range: the first arc
    };
    for (const Case& c : cases)
        EXPECT_EQ(ring_step(segs, c.from, c.step), c.to) << c.from << " step " << int(c.step);
    EXPECT_EQ(ring_step({}, 0, RingStep::Next), 0u);
}
