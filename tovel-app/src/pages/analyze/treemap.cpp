#include "pages/analyze/treemap.hpp"

#include <algorithm>
#include <numeric>

namespace tovel::views::analyze {
namespace {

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
            if (worst(side, s2, l2, m2) > worst(side, sum, largest, smallest)) break;
            sum = s2, largest = l2, smallest = m2;
            ++next;
        }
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

}  // namespace tovel::views::analyze
