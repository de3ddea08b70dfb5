#pragma once
#include <QColor>
#include <QPointF>
#include <cstdint>
#include <vector>

namespace tovel::views::ui {

// A colour as hue, saturation, lightness and alpha fractions (hue a fraction of the circle).
struct Hsla {
    float h = 0, s = 0, l = 0, a = 1;
    bool operator==(const Hsla&) const = default;
};

QColor to_qcolor(const Hsla& c);
// Alpha multiplied by a factor clamped to 0..1 first.
Hsla with_alpha_factor(Hsla c, float factor);
QColor with_alpha_factor(QColor c, float factor);

struct PointF {
    float x = 0, y = 0;
};

// The sparkline's line: one point per value, keeping 2 px clear at the band's top and bottom.
std::vector<PointF> sparkline_points(const std::vector<float>& values, float left, float top, float height,
                                     float step, float max);

// Height fraction of one bar of a bar strip for a percentage, and the alpha factor it is drawn at.
float bar_height(float percent);
float bar_alpha_factor(float percent);

// Green below 50, amber from 50, red from 80 (a NaN counts as green).
QColor load_color(double percent);

// The 49 points of a ring's arc for a fraction, starting at the top, clockwise.
std::vector<QPointF> ring_arc(float x, float y, float width, float fraction);

float clamp01(float f);

// The 32-bit linear congruential source that painted surfaces and skies are drawn from: the
// same seed gives the same features every time.
class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : state_(seed) {}
    // The next fraction in [0, 1).
    float next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>(state_ >> 8) / 16777216.0f;
    }

private:
    std::uint32_t state_;
};

}  // namespace tovel::views::ui
