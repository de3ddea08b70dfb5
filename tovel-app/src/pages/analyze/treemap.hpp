#pragma once
#include <vector>

// The squarified tile map: rectangles whose areas follow the values, kept close to square.
namespace tovel::views::analyze {

struct TileRect {
    double x = 0, y = 0, w = 0, h = 0;
    bool operator==(const TileRect&) const = default;
};

// One rectangle per value, in order, filling w × h; all empty when there is nothing to fill.
std::vector<TileRect> squarify(const std::vector<double>& values, double w, double h);

// How much a tile of a rectangle shows: nothing under 2 px, then its colour, its icon, or all.
struct TileLook {
    bool drawn = false;
    float x = 0, y = 0, w = 0, h = 0;  // inset by 2 px
    bool small = true;                 // no name or size
    bool room = false;                 // an icon fits
};
TileLook tile_look(const TileRect& r);

// The drawn tile beside tile `from` in the direction (dx, dy) (one of them -1 or 1, the other 0):
// of those sharing some of its span across the move, the nearest, then the one whose middle is
// closest; `from` when there is none. The first drawn tile when `from` is not drawn, -1 when none is.
int tile_step(const std::vector<TileRect>& rects, int from, int dx, int dy);

}  // namespace tovel::views::analyze
