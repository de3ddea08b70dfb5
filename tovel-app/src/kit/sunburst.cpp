/*
 * Picks one arc's fill. A selected arc gets a fixed colour; otherwise lightness rises with depth,
 * and the fill fades when unfinished and brightens on hover.
 */
#include "kit/sunburst.hpp"

namespace tovel::views::sunburst {

ui::Hsla color_of(bool colored, float hue, std::uint64_t depth, bool is_dir, bool done, bool hovered, bool selected) {
    if (selected) return {0.58f, 0.70f, 0.62f, 1};
    ui::Hsla c;
    if (colored) {
        c.h = hue;
        if (depth == 0) {
            c.s = 0.52f;
            c.l = 0.60f;
        } else if (depth == 1) {
            c.s = 0.42f;
            c.l = 0.68f;
        } else {
            c.s = 0.34f;
            c.l = 0.75f;
        }
        // A file's arc keeps 35% of its ring's saturation: at depth 1 that is 0.42 × 0.35 ≈ 0.15.
        if (!is_dir) c.s *= 0.35f;
    } else {
        c.l = 0.5f + 0.06f * static_cast<float>(depth);
    }
    if (!done) c.a = 0.7f;
    if (hovered) c.l = std::min(c.l + 0.1f, 0.92f);
    return c;
}

}  // namespace tovel::views::sunburst
