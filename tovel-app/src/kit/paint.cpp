#include "kit/paint.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/theme.hpp"

namespace tovel::views::ui {

// Each component is clamped to 0..1 before QColor sees it.
QColor to_qcolor(const Hsla& c) {
    auto f = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return QColor::fromHslF(f(c.h), f(c.s), f(c.l), f(c.a));
}

float clamp01(float f) {
    // Every comparison with NaN is false, so NaN ends up at 0.
    if (!(f > 0)) return 0;  // also NaN
    return f > 1 ? 1 : f;
}

Hsla with_alpha_factor(Hsla c, float factor) {
    c.a *= clamp01(factor);
    return c;
}

QColor with_alpha_factor(QColor c, float factor) {
    c.setAlphaF(c.alphaF() * clamp01(factor));
    return c;
}

std::vector<PointF> sparkline_points(const std::vector<float>& values, float left, float top, float height,
                                     float step, float max) {
    std::vector<PointF> out;
    out.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The line keeps 2 px clear at each edge: with height 20 and top 0, r 1 gives y 2 and r 0
        // gives y 18.
        float r = values[i] / max;
        if (r < 0) r = 0;
        if (r > 1) r = 1;
        out.push_back({left + step * static_cast<float>(i), top + ((height - 2) - r * (height - 4))});
    }
    return out;
}

// A 4% floor keeps even a zero visible: 0 gives 0.04, drawn at alpha factor 0.568.
float bar_height(float percent) { return std::min(std::max(percent / 100.0f, 0.04f), 1.0f); }

float bar_alpha_factor(float percent) { return 0.55f + 0.45f * bar_height(percent); }

QColor load_color(double percent) {
    const auto& c = kit::theme::colours();
    if (percent >= 80) return c.red;
    if (percent >= 50) return c.amber;
    return c.green;
}

std::vector<QPointF> ring_arc(float x, float y, float width, float fraction) {
    const float half = width / 2, r = half - 2;
    const float cx = x + half, cy = y + half;
    std::vector<QPointF> pts;
    pts.reserve(49);
    for (int k = 0; k <= 48; ++k) {
        // Angles start at -π/2, the top, and grow clockwise because y points down; with fraction
        // 0.5 the last point lands at π/2, the bottom.
        const float a = 2 * std::numbers::pi_v<float> * fraction * k / 48 - std::numbers::pi_v<float> / 2;
        pts.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return pts;
}

}  // namespace tovel::views::ui
