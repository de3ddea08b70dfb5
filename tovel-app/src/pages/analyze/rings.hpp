#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "kit/sunburst.hpp"

// Where the rings lie in their box, what a pointer position hits, and where the first ring's
// names go.
namespace tovel::views::analyze {

using sunburst::Seg;

inline constexpr float TAU = 6.283185307179586f;

struct Bounds {
    float x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Bounds&) const = default;
};

struct RingGeometry {
    float cx = 0, cy = 0;
    float outer = 0;  // R
    float hole = 0;   // Hr
    float width = 0;  // W, one ring
};

RingGeometry ring_geometry(const Bounds& b);

// The angle of an offset from the centre: 0 at 12 o'clock, clockwise, from 0 up to but not
// including a full turn.
float pointer_angle(float dx, float dy);

struct RingHit {
    enum class Kind { Nothing, Centre, Segment } kind = Kind::Nothing;
    std::size_t index = 0;
    bool operator==(const RingHit&) const = default;
};

RingHit hit_test(const RingGeometry& g, const std::vector<Seg>& segs, float x, float y);

// The arcs a click on a segment opens, outermost last: the arcs under its middle in the rings
// inside it (while they have nodes), then the segment's own node when it is a folder.
std::vector<scan::NodePtr> click_chain(const std::vector<Seg>& segs, std::size_t index);

// A keyboard move between arcs: along the ring (clockwise or back, wrapping round), out to the
// first arc inside this one's span on the next ring, or in to the arc it lies on.
enum class RingStep { Next, Previous, Out, In };
// The arc a move from `from` lands on; `from` when there is none that way, the first arc when
// `from` is out of range, 0 when there are no arcs.
std::size_t ring_step(const std::vector<Seg>& segs, std::size_t from, RingStep step);

struct RingLabel {
    std::size_t index = 0;  // into the segment list
    float x = 0, y = 0;     // top-left, relative to the rings' box
    float width = 0;
    std::string text;
};

// Names on the first ring's arcs that are long enough to carry one (none while rings are thin).
std::vector<RingLabel> ring_labels(const Bounds& b, const std::vector<Seg>& segs);

// Width of one first-ring label for an arc length at mid-ring and a ring width.
float label_width(float arc_length, float ring_width);

// The closed outline of one arc at an opening fraction (1: fully open); empty when it is too thin
// to draw.
struct ArcPoint {
    float x = 0, y = 0;
};
std::vector<ArcPoint> arc_outline(const RingGeometry& g, const Seg& seg, float opened);

// The opening animation's eased fraction after t seconds (450 ms, ease-out cubic).
float opening(float seconds);

}  // namespace tovel::views::analyze
