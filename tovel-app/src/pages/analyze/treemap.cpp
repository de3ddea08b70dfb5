/*
 * Lays values out as a squarified tile map, says how each tile is drawn, and moves focus between
 * tiles. squarify scales each value to an area of the w × h box, then fills rows along the shorter
 * free side, growing a row while its worst aspect ratio does not get worse, and cuts each finished
 * row off the free space. tile_look decides from a rectangle's size whether and how its tile
 * shows, and tile_step uses its drawn flag to pick the neighbouring tile in a direction.
 */
#include "pages/analyze/treemap.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tovel::views::analyze {
namespace {

// The worse of a row's two extreme tile ratios when tiles of total area `sum` lie along a side of
// length `side`: side 10 and one tile of 50 give max(100·50/2500, 2500/5000) = 2, a 10 × 5 tile.
double worst(double side, double sum, double largest, double smallest) {
    const double side2 = side * side;
    return std::max(side2 * largest / (sum * sum), sum * sum / (side2 * smallest));
}

}  // namespace

std::vector<TileRect> squarify(const std::vector<double>& values, double w, double h) {
    std::vector<TileRect> out(values.size());
    const double total = std::accumulate(values.begin(), values.end(), 0.0);
    if (w <= 0 || h <= 0 || total <= 0) return out;
    std::vector<double> areas;
    areas.reserve(values.size());
    // Areas sum to w·h: values {1, 3} in a 4 × 2 box become areas {2, 6}.
    for (double v : values) areas.push_back(v * (w * h) / total);

    double x = 0, y = 0, free_w = w, free_h = h;
    std::size_t next = 0;
    while (next < areas.size()) {
        const double side = std::min(free_w, free_h);
        const std::size_t first = next;
        double sum = areas[next], largest = areas[next], smallest = areas[next];
        ++next;
        while (next < areas.size()) {
            const double a = areas[next];
            const double s2 = sum + a, l2 = std::max(largest, a), m2 = std::min(smallest, a);
            // A row takes the next area only if that does not worsen its worst ratio; in the {2,
            // 6} example with side 2, adding 6 raises it from 2 to 8, so the row stays {2}.
            if (worst(side, s2, l2, m2) > worst(side, sum, largest, smallest)) break;
            sum = s2, largest = l2, smallest = m2;
            ++next;
        }
        // A free space at least as wide as high gets a column of width sum/free_h at its left: the
        // {2} row becomes {0, 0, 1, 2}, leaving 3 × 2 for {6}, which becomes {1, 0, 3, 2}.
        if (free_h <= free_w) {
            const double c = sum / free_h;
            double at = y;
            for (std::size_t i = first; i < next; ++i) {
                out[i] = {x, at, c, areas[i] / c};
                at += areas[i] / c;
            }
            x += c;
            free_w -= c;
        } else {
            const double r = sum / free_w;
            double at = x;
            for (std::size_t i = first; i < next; ++i) {
                out[i] = {at, y, areas[i] / r, r};
                at += areas[i] / r;
            }
            y += r;
            free_h -= r;
        }
    }
    return out;
}

TileLook tile_look(const TileRect& r) {
    TileLook look;
    const auto tw = static_cast<float>(r.w), th = static_cast<float>(r.h);
    // Below 2 px on either side nothing shows; the 2 px inset on each side can leave less than 1,
    // so w and h keep at least 1.
    if (tw < 2 || th < 2) return look;
    look.drawn = true;
    look.x = static_cast<float>(r.x) + 2;
    look.y = static_cast<float>(r.y) + 2;
    look.w = std::max(tw - 4, 1.0f);
    look.h = std::max(th - 4, 1.0f);
    look.small = look.w <= 70 || look.h <= 40;
    look.room = look.w > 22 && look.h > 22;
    return look;
}

int tile_step(const std::vector<TileRect>& rects, int from, int dx, int dy) {
    const auto drawn = [&](int i) { return i >= 0 && std::size_t(i) < rects.size() && tile_look(rects[std::size_t(i)]).drawn; };
    if (!drawn(from)) {
        for (int i = 0; std::size_t(i) < rects.size(); ++i)
            if (drawn(i)) return i;
        return -1;
    }
    const TileRect& f = rects[std::size_t(from)];
    constexpr double EPS = 0.5;
    int best = from;
    double best_score = 0;
    for (int i = 0; std::size_t(i) < rects.size(); ++i) {
        if (i == from || !drawn(i)) continue;
        const TileRect& r = rects[std::size_t(i)];
        // How far past this tile's edge it starts, whether their spans across the move overlap,
        // and how far apart their middles are across it.
        double along = 0, across = 0;
        bool overlap = false;
        if (dx != 0) {
            along = dx > 0 ? r.x - (f.x + f.w) : f.x - (r.x + r.w);
            overlap = r.y < f.y + f.h - EPS && f.y < r.y + r.h - EPS;
            across = std::abs((r.y + r.h / 2) - (f.y + f.h / 2));
        } else {
            along = dy > 0 ? r.y - (f.y + f.h) : f.y - (r.y + r.h);
            overlap = r.x < f.x + f.w - EPS && f.x < r.x + r.w - EPS;
            across = std::abs((r.x + r.w / 2) - (f.x + f.w / 2));
        }
        // An along below -0.5 means the tile starts before this tile's far edge, so it is not
        // ahead in the move; a zero direction skips every tile and leaves `from`.
        if (!overlap || along < -EPS || (dx == 0 && dy == 0)) continue;
        // Nearness outweighs centring: an adjacent tile 30 px off-centre scores 30, one 1 px
        // further away scores over a million.
        const double score = along * 1e6 + across;
        // The first candidate is taken whatever its score, since best_score starts at 0.
        if (best == from || score < best_score) {
            best = i;
            best_score = score;
        }
    }
    return best;
}

}  // namespace tovel::views::analyze
