/*
 * Turns a box into rings and answers geometric questions about the arcs laid on them.
 * ring_geometry fixes the centre, outer radius, hole and ring width, and hit_test, ring_labels and
 * arc_outline all derive radii from it, so they agree that depth d lies between hole + d·width and
 * hole + (d+1)·width. Angles run clockwise from 12 o'clock, as pointer_angle gives them and as the
 * sin/cos placements use them. click_chain and ring_step walk the segment list by depth and
 * angular span. opening gives the eased fraction by which arc_outline scales every angle while the
 * rings open.
 */
#include "pages/analyze/rings.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "kit/tasks.hpp"

namespace tovel::views::analyze {

RingGeometry ring_geometry(const Bounds& b) {
    RingGeometry g;
    g.cx = b.x + b.w / 2;
    g.cy = b.y + b.h / 2;
    // A 6 px margin, never below 40: a 200×100 box gives 100/2 − 6 = 44, while a 60×60 box gives
    // 24, which is raised to 40, so the rings overflow very small boxes.
    g.outer = std::max(std::min(b.w, b.h) / 2 - 6, 40.0f);
    // The hole takes 30% of the radius, and the rest is split evenly over three rings: with outer
    // 44 the hole is 13.2 and each ring is about 10.27 px.
    g.hole = 0.3f * g.outer;
    g.width = (g.outer - g.hole) / 3;
    return g;
}

float pointer_angle(float dx, float dy) {
    // The arguments are swapped and y is negated (screen y grows downward), so straight up is 0
    // and angles grow clockwise: dx = 1, dy = 0 (to the right) gives π/2.
    double a = std::atan2(static_cast<double>(dx), -static_cast<double>(dy));
    // atan2 returns values in (−π, π]; this moves the left half into [π, 2π).
    if (a < 0) a += 2 * M_PI;
    float out = static_cast<float>(a);
    // Rounding can land a hair's breadth before 12 o'clock on a full turn.
    if (out >= TAU) out = 0;
    return out;
}

RingHit hit_test(const RingGeometry& g, const std::vector<Seg>& segs, float x, float y) {
    const float dx = x - g.cx, dy = y - g.cy;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Anything inside the hole, including the exact centre, counts as the centre, with index 0.
    if (d < g.hole) return {RingHit::Kind::Centre, 0};
    // A zero width would divide by zero on the next line.
    if (g.width <= 0) return {};
    // d is at least the hole here, so the quotient is never negative; beyond the last ring it
    // reaches sunburst::DEPTHS or more and misses.
    const auto ring = static_cast<std::uint64_t>(std::floor((d - g.hole) / g.width));
    if (ring >= sunburst::DEPTHS) return {};
    const float a = pointer_angle(dx, dy);
    // A linear scan: the first arc on that ring whose half-open span [start, end) holds the angle
    // wins.
    for (std::size_t i = 0; i < segs.size(); ++i)
        if (segs[i].depth == ring && segs[i].start <= a && a < segs[i].end) return {RingHit::Kind::Segment, i};
    return {};
}

std::vector<scan::NodePtr> click_chain(const std::vector<Seg>& segs, std::size_t index) {
    std::vector<scan::NodePtr> chain;
    if (index >= segs.size()) return chain;
    const Seg& hit = segs[index];
    // Each inner ring's arc is found under the hit arc's middle angle, one per depth from the
    // innermost outward.
    const float mid = (hit.start + hit.end) / 2;
    for (std::uint64_t d = 0; d < hit.depth; ++d) {
        for (const Seg& s : segs) {
            if (s.depth == d && s.start <= mid && mid < s.end) {
                // The break takes only the first arc that matches; a matching arc without a node
                // adds nothing, but the later depths are still searched.
                if (s.node) chain.push_back(s.node);
                break;
            }
        }
    }
    // A file adds nothing of its own, so its chain ends at the folders below it.
    if (hit.node && hit.node->is_dir()) chain.push_back(hit.node);
    return chain;
}

std::size_t ring_step(const std::vector<Seg>& segs, std::size_t from, RingStep step) {
    // This also covers an empty list, where 0 is returned.
    if (from >= segs.size()) return 0;
    const Seg& at = segs[from];
    const float mid = (at.start + at.end) / 2;
    std::optional<std::size_t> best;
    // The comparisons are strict, so on a tie the earlier index stays best.
    const auto better = [&](std::size_t i, auto&& before) { if (!best || before(segs[i], segs[*best])) best = i; };
    for (std::size_t i = 0; i < segs.size(); ++i) {
        const Seg& s = segs[i];
        switch (step) {
        case RingStep::Out:
            // Out takes, from the next ring out, the arc starting earliest within this arc's span.
            if (s.depth == at.depth + 1 && at.start <= s.start && s.start < at.end)
                better(i, [](const Seg& a, const Seg& b) { return a.start < b.start; });
            break;
        case RingStep::In:
            // In takes the arc under this arc's middle on the ring inside; should several match,
            // the last one wins.
            if (s.depth + 1 == at.depth && s.start <= mid && mid < s.end) best = i;
            break;
        case RingStep::Next:
        case RingStep::Previous:
            if (s.depth == at.depth && i != from) {
                // Angles measured from this arc in the direction of the move; the smallest wins.
                const auto ahead = [&](const Seg& o) {
                    // The distance wraps round: from start 1.0, Next to an arc at 0.5 gives −0.5 +
                    // TAU, about 5.78, so it loses to every arc ahead. An equal start becomes a
                    // full TAU.
                    const float d = step == RingStep::Next ? o.start - at.start : at.start - o.start;
                    return d > 0 ? d : d + TAU;
                };
                better(i, [&](const Seg& a, const Seg& b) { return ahead(a) < ahead(b); });
            }
            break;
        }
    }
    // No arc that way: the focus stays where it is.
    return best.value_or(from);
}

float label_width(float arc_length, float ring_width) {
    // With a 40 px ring and a 100 px arc, wanted = 80 and cap = 64, so the label is 64 px wide.
    const float cap = 1.6f * ring_width;
    const float wanted = std::max(0.8f * arc_length, 48.0f);
    // Rings from 28 to 30 px put the cap under the 48 px floor: the cap wins, so a label never
    // runs past its ring.
    return std::min(wanted, cap);
}

std::vector<RingLabel> ring_labels(const Bounds& b, const std::vector<Seg>& segs) {
    std::vector<RingLabel> out;
    const RingGeometry g = ring_geometry(b);
    // No labels on an empty list or while the rings are under 28 px wide.
    if (segs.empty() || g.width < 28) return out;
    // rm is the middle radius of the first ring, where labels sit and arc lengths are measured.
    const float rm = g.hole + g.width / 2;
    for (std::size_t i = 0; i < segs.size(); ++i) {
        const Seg& s = segs[i];
        if (s.depth != 0) continue;
        const float length = rm * (s.end - s.start);
        // Arcs under 64 px of length at mid-ring carry no name.
        if (length < 64) continue;
        const float mid = (s.start + s.end) / 2;
        RingLabel label;
        label.index = i;
        label.width = label_width(length, g.width);
        // The position is relative to the box (b.w/2 rather than g.cx, which includes b.x),
        // centred on the arc's middle angle.
        label.x = b.w / 2 + rm * std::sin(mid) - label.width / 2;
        label.y = b.h / 2 - rm * std::cos(mid) - 8;
        label.text = kit::name_line(s.name);
        out.push_back(std::move(label));
    }
    return out;
}

std::vector<ArcPoint> arc_outline(const RingGeometry& g, const Seg& seg, float opened) {
    std::vector<ArcPoint> out;
    const float depth = static_cast<float>(seg.depth);
    // Both edges are inset by 1 px, leaving a 2 px gap between neighbouring rings.
    const float r0 = g.hole + g.width * depth + 1;
    const float r1 = g.hole + g.width * (depth + 1) - 1;
    if (r1 <= r0) return out;
    const float a0 = opened * seg.start, a1 = opened * seg.end;
    // An angle of 1/r spans about 1 px of arc, so the gap at each end of the arc is the same in
    // pixels on the inner and outer edges.
    const float gap_in = 1 / std::max(r0, 1.0f);
    const float gap_out = 1 / r1;
    // Arcs whose opened span is no wider than the two inner gaps are not drawn.
    if (a1 - a0 <= 2 * gap_in) return out;
    const float ao = a0 + gap_out, so = (a1 - gap_out) - ao;
    const float ai = a0 + gap_in, si = (a1 - gap_in) - ai;
    // About one point per 4 px of outer arc, clamped to 1–160: r1 = 100 and so = 0.5 give
    // ceil(12.5) = 13.
    const int n = std::clamp(static_cast<int>(std::ceil(r1 * so * 0.25f)), 1, 160);
    out.reserve(static_cast<std::size_t>(2 * n + 2));
    const auto at = [&](float angle, float r) { return ArcPoint{g.cx + r * std::sin(angle), g.cy - r * std::cos(angle)}; };
    // The outer edge runs forward and the inner edge back, 2n + 2 points that close the shape.
    for (int j = 0; j <= n; ++j) out.push_back(at(ao + static_cast<float>(j) * so / static_cast<float>(n), r1));
    for (int j = n; j >= 0; --j) out.push_back(at(ai + static_cast<float>(j) * si / static_cast<float>(n), r0));
    return out;
}

float opening(float seconds) {
    // Time is clamped to 0–0.45 s and scaled to p in [0, 1].
    const float p = std::min(std::max(seconds, 0.0f) / 0.45f, 1.0f);
    const float rest = 1 - p;
    // Ease-out cubic: at t = 0.225 s, p = 0.5, rest = 0.5, so the fraction is 1 − 0.125 = 0.875.
    return 1 - rest * rest * rest;
}

}  // namespace tovel::views::analyze
