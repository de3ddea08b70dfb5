/*
 * Tests the sunburst layout, which turns a size tree into angular segments ring by ring, and its
 * colouring. FakeNode offers the read side lay uses, so hand-built trees can check the limits. The
 * limits are: 24 children in the inner ring, then 12 and 8 in deeper rings, and three rings at
 * most. Leftovers are collected into an uncoloured "N more" segment, tiny arcs fold only when
 * their sum is wide enough, and a child's arc is clamped to its parent's span. The last test runs
 * the same layout on a real scan::Node tree.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "kit/sunburst.hpp"

using namespace tovel::views;

namespace {

// The read side of a disk-usage node, enough for the layout.
struct FakeNode {
    std::string name_;
    std::uint64_t size_ = 0;
    bool dir = true;
    bool done = true;
    std::vector<std::shared_ptr<FakeNode>> kids;

    const std::string& name() const { return name_; }
    std::uint64_t size() const { return size_; }
    bool is_dir() const { return dir; }
    bool is_done() const { return done; }
    // children() returns the vector by value, so the layout can't change the fake tree.
    std::vector<std::shared_ptr<FakeNode>> children() const { return kids; }
};

// Every node built here is marked done.
std::shared_ptr<FakeNode> node(std::string name, std::uint64_t size, bool dir = true,
                               std::vector<std::shared_ptr<FakeNode>> kids = {}) {
    return std::make_shared<FakeNode>(FakeNode{std::move(name), size, dir, true, std::move(kids)});
}

// The root's size is exactly n × each, so the children fill the whole circle.
std::shared_ptr<FakeNode> folder_of(std::size_t n, std::uint64_t each, bool dirs = true) {
    std::vector<std::shared_ptr<FakeNode>> kids;
    for (std::size_t i = 0; i < n; ++i) kids.push_back(node("c" + std::to_string(i), each, dirs));
    return node("root", n * each, true, std::move(kids));
}

using Seg = sunburst::BasicSeg<FakeNode>;
constexpr float TAU = 2 * std::numbers::pi_v<float>;

// Lays out the whole circle, from 0 to TAU, starting at the given root, and returns the segments
// in the order lay produced them.
std::vector<Seg> lay(const FakeNode& root) {
    std::vector<Seg> out;
    sunburst::lay(root, 0, false, out, 0, TAU, 0);
    return out;
}

}  // namespace

TEST(Sunburst, EmptyRootsGiveNothing) {
    // A zero-size root gives no segments even with children, and a sized root without children
    // gives none either.
    EXPECT_TRUE(lay(*node("r", 0, true, {node("a", 0)})).empty());
    EXPECT_TRUE(lay(*node("r", 100)).empty());
}

TEST(Sunburst, InnerRingKeeps24AndCollectsTheRest) {
    // 30 children of 100 each: the first 24 get their own segments, and the last 6 (600 bytes)
    // form "6 more", running from c23's end to the full circle.
    const auto segs = lay(*folder_of(30, 100));
    ASSERT_EQ(segs.size(), 25u);
    for (std::size_t i = 0; i < 24; ++i) {
        EXPECT_EQ(segs[i].name, "c" + std::to_string(i));
        // Hues cycle through the 8 RING_HUES by child index.
        EXPECT_FLOAT_EQ(segs[i].hue, sunburst::RING_HUES[i % 8]);
        EXPECT_TRUE(segs[i].colored);
        EXPECT_EQ(segs[i].depth, 0u);
    }
    EXPECT_FLOAT_EQ(segs[8].hue, 0.70f);  // the ninth reuses the first hue
    const Seg& more = segs.back();
    EXPECT_EQ(more.name, "6 more");
    EXPECT_EQ(more.size, 600u);
    EXPECT_FALSE(more.colored);
    EXPECT_FALSE(more.node);
    EXPECT_TRUE(more.is_dir && more.done);
    EXPECT_FLOAT_EQ(more.start, segs[23].end);
    EXPECT_NEAR(more.end, TAU, 1e-4);
}

// The root's only child "a" makes ring 0. Its 20 folders keep 12 plus one "more". Each of those 12
// keeps 8 of its 10 children plus a "more", giving 96 and 12. The files one level lower would form
// a fourth ring, which is never laid out.
TEST(Sunburst, DeeperRingsKeep12Then8AndStopAtThree) {
    // root > a > 20 folders > each 10 folders > each one file (never laid out: fourth ring)
    std::vector<std::shared_ptr<FakeNode>> level1;
    for (int i = 0; i < 20; ++i) {
        std::vector<std::shared_ptr<FakeNode>> level2;
        for (int j = 0; j < 10; ++j) level2.push_back(node("g", 10, true, {node("deep", 10, false)}));
        level1.push_back(node("f", 100, true, std::move(level2)));
    }
    const auto root = node("root", 2000, true, {node("a", 2000, true, std::move(level1))});
    const auto segs = lay(*root);
    std::size_t per_depth[4] = {};
    std::size_t more_per_depth[4] = {};
    for (const auto& s : segs) {
        ASSERT_LT(s.depth, 3u);
        (s.node ? per_depth : more_per_depth)[s.depth]++;
    }
    EXPECT_EQ(per_depth[0], 1u);
    EXPECT_EQ(per_depth[1], 12u);
    EXPECT_EQ(more_per_depth[1], 1u);
    EXPECT_EQ(per_depth[2], 12u * 8u);
    EXPECT_EQ(more_per_depth[2], 12u);
    // children stay inside their parent's span and take the inner ring's hue
    for (const auto& s : segs) {
        EXPECT_GE(s.start, 0);
        EXPECT_LE(s.end, TAU + 1e-4f);
        if (s.node) {
            // Every named segment descends from "a", so all of them carry a's inner-ring hue,
            // RING_HUES[0] = 0.70.
            EXPECT_FLOAT_EQ(s.hue, 0.70f);
        }
    }
}

// One byte of 10000 spans 2π / 10000 ≈ 0.00063 rad.
TEST(Sunburst, TinyArcsFoldIntoMoreOnlyWhenTheSumIsWideEnough) {
    // 1 byte of 10000 spans 0.00063 rad: below the 0.014 minimum
    {
        std::vector<std::shared_ptr<FakeNode>> kids = {node("big", 9970)};
        for (int i = 0; i < 30; ++i) kids.push_back(node("t", 1));
        const auto segs = lay(*node("r", 10000, true, kids));
        ASSERT_EQ(segs.size(), 2u);
        EXPECT_EQ(segs[1].name, "30 more");  // 30 bytes span 0.019 rad
    }
    {
        std::vector<std::shared_ptr<FakeNode>> kids = {node("big", 9990)};
        for (int i = 0; i < 10; ++i) kids.push_back(node("t", 1));
        const auto segs = lay(*node("r", 10000, true, kids));
        ASSERT_EQ(segs.size(), 1u);  // 10 bytes are 0.006 rad: left empty
        // "big" ends at 0.999 × TAU ≈ TAU − 0.0063, so the dropped 10 bytes leave a visible gap
        // before the full circle.
        EXPECT_LT(segs[0].end, TAU - 0.005f);
    }
}

// The 24-slot limit counts the 20 zero-size children even though they draw nothing, so only 4 of
// the ten 100-byte children fit. The other 6 go to "6 more", making 4 + 1 = 5 segments.
TEST(Sunburst, ZeroSizedChildrenCountAgainstTheLimit) {
    std::vector<std::shared_ptr<FakeNode>> kids;
    for (int i = 0; i < 20; ++i) kids.push_back(node("zero", 0));
    for (int i = 0; i < 10; ++i) kids.push_back(node("real", 100));
    const auto segs = lay(*node("r", 1000, true, kids));
    ASSERT_EQ(segs.size(), 5u);  // indices 20..23 drawn, the other 6 collected
    EXPECT_EQ(segs.back().name, "6 more");
}

TEST(Sunburst, GrowingTreeNeverLeavesTheParentSpan) {
    // a child reports more than its parent did: its arc is clamped to the parent's end
    const auto segs = lay(*node("r", 100, true, {node("a", 60), node("b", 90)}));
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_FLOAT_EQ(segs[1].end, TAU);
}

TEST(Sunburst, Colours) {
    // Segments come out depth first: the directory, then its nested file, then the top-level file.
    const auto segs = lay(*node("r", 200, true, {node("dir", 100, true, {node("f", 100, false)}), node("file", 100, false)}));
    ASSERT_EQ(segs.size(), 3u);
    const Seg& inner_file = segs[2];
    EXPECT_FALSE(inner_file.colored);  // files at the innermost ring are grey
    const Seg& nested_file = segs[1];
    EXPECT_TRUE(nested_file.colored);
    EXPECT_FLOAT_EQ(nested_file.hue, 0.70f);
    // The nested file is coloured, but its saturation is scaled by 0.35 because it is a file.
    EXPECT_NEAR(sunburst::color(nested_file, false, false).s, 0.42f * 0.35f, 1e-6);

    struct Case {
        bool colored, dir, done, hovered, selected;
        std::uint64_t depth;
        ui::Hsla want;
    };
    // The rows pin each rule. An uncoloured segment is grey at lightness 0.62, or 0.72 when
    // hovered at depth 2. Selection switches to hue 0.58 at saturation 0.70. A file that isn't
    // done gets alpha 0.7. Hover lightness stops at 0.92 even at depth 9.
    const Case cases[] = {
        {false, true, true, false, false, 2, {0, 0, 0.62f, 1}},
        {false, true, true, true, false, 2, {0, 0, 0.72f, 1}},
        {true, true, true, true, false, 2, {0.3f, 0.34f, 0.85f, 1}},
        {true, true, true, false, false, 0, {0.3f, 0.52f, 0.60f, 1}},
        {true, false, false, false, false, 1, {0.3f, 0.42f * 0.35f, 0.68f, 0.7f}},
        {false, true, true, true, true, 1, {0.58f, 0.70f, 0.62f, 1}},
        {false, true, true, true, false, 9, {0, 0, 0.92f, 1}},  // hover lightness tops out
    };
    for (const auto& c : cases) {
        const auto got = sunburst::color_of(c.colored, 0.3f, c.depth, c.dir, c.done, c.hovered, c.selected);
        EXPECT_NEAR(got.h, c.want.h, 1e-6);
        EXPECT_NEAR(got.s, c.want.s, 1e-6);
        EXPECT_NEAR(got.l, c.want.l, 1e-6);
        EXPECT_NEAR(got.a, c.want.a, 1e-6);
    }
}

TEST(Sunburst, LaysOutTheScanTree) {
    using tovel::scan::Node;
    auto leaf = [](const char* name, std::uint64_t size, bool dir) {
        // Each leaf is built as a listed-looking scan::Node with the given size; sizes up the tree
        // come from add_size.
        auto n = std::make_shared<Node>(std::string("/r/") + name, name, dir, false, false, true, size);
        return n;
    };
    auto root = std::make_shared<Node>("/r", "r", true, false, true, true, 0);
    auto big = leaf("big", 0, true);
    std::vector<std::shared_ptr<Node>> inside = {leaf("inner.bin", 300, false)};
    big->append_children(inside);
    big->add_size(300);
    big->set_listed();
    const auto small = leaf("small.txt", 100, false);
    std::vector<std::shared_ptr<Node>> kids = {small, big};
    root->append_children(kids);
    // The root starts at 0 and gets its 400 bytes only through add_size, after which set_listed
    // marks it complete.
    root->add_size(400);
    root->set_listed();

    std::vector<sunburst::Seg> segs;
    sunburst::lay(*root, 0, false, segs, 0, TAU, 0);
    ASSERT_EQ(segs.size(), 3u);
    // "big" was appended after "small.txt" yet is laid out first.
    EXPECT_EQ(segs[0].name, "big");  // children come largest first
    EXPECT_TRUE(segs[0].colored);
    EXPECT_EQ(segs[1].name, "inner.bin");
    EXPECT_EQ(segs[1].depth, 1u);
    EXPECT_EQ(segs[2].name, "small.txt");
    EXPECT_FALSE(segs[2].colored);
    // The segment points at the same scan node object that was appended, not at a copy.
    EXPECT_EQ(segs[2].node, small);
    // "big" holds 300 of 400 bytes, so its arc is 0.75 × TAU.
    EXPECT_NEAR(segs[0].end - segs[0].start, TAU * 0.75f, 1e-4);
}
