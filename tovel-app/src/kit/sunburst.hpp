#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tovel/scan.hpp"
#include "kit/paint.hpp"

// The rings of a folder's disk usage: which arcs exist, where they lie and their colours.
namespace tovel::views::sunburst {

inline constexpr std::uint64_t CHILD_LIMITS[3] = {24, 12, 8};
inline constexpr float RING_HUES[8] = {0.70f, 0.45f, 0.04f, 0.10f, 0.59f, 0.93f, 0.25f, 0.53f};
inline constexpr float MIN_ARC = 0.014f;
inline constexpr std::uint64_t DEPTHS = 3;

// One arc. Node is the disk-usage tree's node type (name, size, is_dir, is_done, children).
template <class Node>
struct BasicSeg {
    std::string name;
    bool colored = false;
    float hue = 0;
    std::shared_ptr<Node> node;  // empty for a collected "N more" arc
    std::uint64_t size = 0;
    std::uint64_t depth = 0;
    float start = 0;
    float end = 0;
    bool is_dir = true;
    bool done = true;
};

// Appends the arcs of the node's children and, three rings deep, theirs. The tree may still be
// growing: each size is read once and every arc is clamped to its parent's span.
template <class Node>
void lay(const Node& node, std::uint64_t depth, bool colored, std::vector<BasicSeg<Node>>& out, float start,
         float end, float hue);

// The same for a node whose size and children were already read (a page that shows the children
// elsewhere too reads them once).
template <class Node>
void lay_children(std::uint64_t size, const std::vector<std::shared_ptr<Node>>& children, std::uint64_t depth,
                  bool colored, std::vector<BasicSeg<Node>>& out, float start, float end, float hue) {
    if (depth >= DEPTHS) return;
    if (size == 0) return;
    const float per = (end - start) / static_cast<float>(size);
    float a = start;
    std::uint64_t i = 0, drawn = 0, more = 0, more_bytes = 0;
    for (const std::shared_ptr<Node>& child : children) {
        const std::uint64_t s = child->size();
        if (s == 0) {
            ++i;
            continue;
        }
        const float span = static_cast<float>(s) * per;
        if (span < MIN_ARC || i >= CHILD_LIMITS[depth]) {
            ++more;
            more_bytes += s;
        } else {
            float child_hue = hue;
            bool child_colored = colored;
            if (depth == 0) {
                child_hue = RING_HUES[drawn % 8];
                child_colored = true;
            }
            const bool is_dir = child->is_dir();
            BasicSeg<Node> seg;
            seg.name = child->name();
            seg.colored = child_colored && !(depth == 0 && !is_dir);
            seg.hue = child_hue;
            seg.node = child;
            seg.size = s;
            seg.depth = depth;
            seg.start = a;
            seg.end = std::min(a + span, end);
            seg.is_dir = is_dir;
            seg.done = child->is_done();
            const float seg_start = seg.start, seg_end = seg.end;
            out.push_back(std::move(seg));
            if (is_dir) lay(*child, depth + 1, child_colored, out, seg_start, seg_end, child_hue);
            a = seg_end;
            ++drawn;
        }
        ++i;
    }
    if (more > 0 && static_cast<float>(more_bytes) * per >= MIN_ARC) {
        BasicSeg<Node> seg;
        seg.name = std::to_string(more) + " more";
        seg.size = more_bytes;
        seg.depth = depth;
        seg.start = a;
        seg.end = std::min(a + static_cast<float>(more_bytes) * per, end);
        out.push_back(std::move(seg));
    }
}

template <class Node>
void lay(const Node& node, std::uint64_t depth, bool colored, std::vector<BasicSeg<Node>>& out, float start,
         float end, float hue) {
    if (depth >= DEPTHS) return;
    const std::uint64_t size = node.size();
    if (size == 0) return;
    lay_children(size, node.children(), depth, colored, out, start, end, hue);
}

using Seg = BasicSeg<scan::Node>;

// Fill colour of one arc.
ui::Hsla color_of(bool colored, float hue, std::uint64_t depth, bool is_dir, bool done, bool hovered, bool selected);

template <class Node>
ui::Hsla color(const BasicSeg<Node>& seg, bool hovered, bool selected) {
    return color_of(seg.colored, seg.hue, seg.depth, seg.is_dir, seg.done, hovered, selected);
}

}  // namespace tovel::views::sunburst
