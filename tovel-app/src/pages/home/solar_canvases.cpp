/*
 * Turns the home sky into pixels. Pure helpers compute the stars, the Sun's glow, the rock belt,
 * the water surface and the after-line dashes as discs, points and spans; the paint_ functions
 * draw these with QPainter; and the QQuickPaintedItem classes call the paint_ functions at
 * ui::clock()'s time. Every SkyCanvas links itself to its window's FramePace when it enters a
 * scene, and it asks for a repaint each frame while it is visible, moving and the clock runs. The
 * orbit, ring and globe items also repaint whenever their changed signal fires.
 */
#include "pages/home/solar_canvases.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/frame_pace.hpp"
#include "kit/ui_clock.hpp"

namespace tovel::views::home {
namespace {

constexpr float TAU = 2 * std::numbers::pi_v<float>;

void fill_disc(QPainter& p, const Disc& d) {
    p.setPen(Qt::NoPen);
    p.setBrush(ui::to_qcolor(d.color));
    p.drawEllipse(QPointF(d.x, d.y), d.r, d.r);
}

// A circle's outline whose border lies inside its radius.
void ring_outline(QPainter& p, QPointF c, float radius, float width, const ui::Hsla& color) {
    // A zero, negative or NaN radius or width draws nothing; the negated tests are what catch NaN.
    if (!(radius > 0) || !(width > 0)) return;
    QPen pen(ui::to_qcolor(color));
    pen.setWidthF(width);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path is pulled in by half the width to keep the stroke
    // within the radius. For example, radius 10 and width 4 strokes at 8, covering 6 to 10.
    const float inner = std::max(radius - width / 2, 0.0f);
    p.drawEllipse(c, inner, inner);
}

}  // namespace

std::vector<Disc> stars(float width, float height, float t) {
    std::vector<Disc> out;
    out.reserve(180);
    // A fixed seed gives the same 180 stars every frame, and only their alpha follows t. Each star
    // takes five draws in a fixed order, so changing the count or the draws moves every later
    // star.
    ui::Lcg rng(2026);
    for (int i = 0; i < 180; ++i) {
        const float f1 = rng.next(), f2 = rng.next(), f3 = rng.next(), f4 = rng.next(), f5 = rng.next();
        // Twinkle: alpha swings between 0.12 and 0.50, each star at its own speed and phase.
        const float alpha = (std::sin(t * (f4 * 1.6f + 0.4f) + f5 * 6.3f) * 0.5f + 0.5f) * 0.38f + 0.12f;
        out.push_back({width * f1, height * f2, f3 + 0.4f, {0.6f, 0.3f, 0.95f, alpha}});
    }
    return out;
}

std::vector<Disc> sun_glow(float S, float t) {
    std::vector<Disc> out;
    // The glow breathes by up to 0.6% of S. Ten discs grow from 7.5% to 14.5% of S, with alpha
    // falling from 0.035 to 0; at S = 600 the radii run from 45 to 87, plus up to 3.6.
    const float pulse = (std::sin(0.9f * t) * 0.5f + 0.5f) * 0.006f;
    for (int k = 0; k <= 9; ++k)
        out.push_back({S / 2, S / 2, S * (pulse + 0.075f + k * 0.07f / 9),
                       {0.08f, 1.0f, 0.6f, 0.035f * (1 - k / 9.0f)}});
    return out;
}

std::vector<Disc> rocks(float S, float t) {
    std::vector<Disc> out;
    out.reserve(140);
    ui::Lcg rng(77);
    for (int i = 0; i < 140; ++i) {
        const float f1 = rng.next(), f2 = rng.next(), f3 = rng.next(), f4 = rng.next();
        // Rocks lie between 27.4% and 29.2% of S, inside the gap between the 26.2% and 30.6% rings
        // that paint_orbits draws for rows 3 and 4.
        const float rho = 0.274f * S + (0.292f * S - 0.274f * S) * f1;
        // Each rock drifts at its own slow rate, and y is subtracted as in planet_centre.
        const float angle = f2 * TAU + t * 0.012f * (1.4f - 0.4f * f3);
        out.push_back({S / 2 + rho * std::cos(angle), S / 2 - rho * std::sin(angle), f4 * 0.8f + 0.5f,
                       {0.08f, 0.15f, 0.7f, 0.35f}});
    }
    return out;
}

std::vector<QPointF> water_polygon(QPointF c, float r, float level, float phase) {
    // The wave's height is 6% of the radius.
    const float A = 0.06f * r;
    std::vector<QPointF> surface, bottom;
    for (int k = 0; k <= 48; ++k) {
        // 49 samples across the diameter, from −r to r.
        const float x = 2 * r * k / 48.0f - r;
        const float half = std::sqrt(std::max(0.0f, r * r - x * x));
        // Level 0 puts the still surface at the bottom, c.y + r, and level 1 at the top, c.y − r.
        // For example, r = 50 and level 0.2 give c.y + 30 before the wave.
        float y = float(c.y()) + r - level * 2 * r + A * std::sin(phase + 3.2f * x / r);
        // Clamping to the circle's chord at x keeps the surface inside the globe where the wave
        // crosses the rim.
        y = std::clamp(y, float(c.y()) - half, float(c.y()) + half);
        surface.emplace_back(c.x() + x, y);
        bottom.emplace_back(c.x() + x, c.y() + half);
    }
    // Appending the bottom arc in reverse closes the polygon along the lower rim, 98 points in
    // all.
    surface.insert(surface.end(), bottom.rbegin(), bottom.rend());
    return surface;
}

Dashes after_dashes(QPointF c, float r, bool after_line, float after, float level) {
    Dashes d;
    const float L = std::clamp(level, 0.0f, 1.0f);
    // No line unless the after-line is on and after beats the clamped level by more than half a
    // percent; a NaN after fails this test too.
    if (!after_line || !(after > L + 0.005f)) return d;
    // An after above 1 is drawn at the top.
    d.y = float(c.y()) + r - std::min(after, 1.0f) * 2 * r;
    const float dy = d.y - float(c.y());
    const float half = std::sqrt(std::max(0.0f, r * r - dy * dy));
    // A line at the very top or bottom has no chord, so it gets no dashes.
    if (!(half > 0)) return d;
    // Dashes 0.072r long, every 0.12r across the chord, with the last one cut at the chord's end.
    for (float start = -half; start < half; start += 0.12f * r) d.spans.emplace_back(start, std::min(start + 0.072f * r, half));
    return d;
}

void paint_starfield(QPainter& p, const QRectF& bounds, float t) {
    p.save();
    // Stars are placed from (0, 0), so the painter is moved to the corner of the bounds.
    p.translate(bounds.topLeft());
    for (const Disc& d : stars(float(bounds.width()), float(bounds.height()), t)) fill_disc(p, d);
    p.restore();
}

void paint_orbits(QPainter& p, const QRectF& bounds, std::optional<int> hovered, float S, float t) {
    p.save();
    p.translate(bounds.topLeft());
    for (const Disc& d : sun_glow(S, t)) fill_disc(p, d);
    const QPointF c(S / 2, S / 2);
    for (int i = 0; i < 8; ++i)
        ring_outline(p, c, S * (0.13f + 0.044f * i), 1, {0, 0, 1, hovered == i ? 0.28f : 0.08f});
    for (const Disc& d : rocks(S, t)) fill_disc(p, d);
    p.restore();
}

void paint_saturn(QPainter& p, const QRectF& bounds, float box_width, float box_height, float d, bool front) {
    struct Ring {
        float scale, width;
        ui::Hsla color;
    };
    static constexpr Ring RINGS[3] = {{1.02f, 1.5f, {0.10f, 0.35f, 0.70f, 0.55f}},
                                      {1.16f, 2.2f, {0.11f, 0.40f, 0.78f, 0.65f}},
                                      {1.3f, 1.2f, {0.10f, 0.30f, 0.65f, 0.45f}}};
    // Cosine and sine of the rings' fixed tilt, applied as a rotation to every point.
    constexpr float COS_PHI = 0.94923544f, SIN_PHI = 0.31456655f;
    const float cx = float(bounds.x()) + box_width / 2, cy = float(bounds.y()) + box_height / 2;
    const float R = d / 2;
    // One call draws half of each ring. front takes θ from 0 to π, the half below the centre
    // before the tilt, and the other call takes the rest, so the two halves can be layered on
    // either side of the planet.
    const float theta0 = front ? 0 : std::numbers::pi_v<float>;
    p.setBrush(Qt::NoBrush);
    for (const Ring& ring : RINGS) {
        // Semi-axes are 1.55 and 0.42 times the planet's radius, scaled per ring.
        const float a = ring.scale * R * 1.55f, b = ring.scale * R * 0.42f;
        QPolygonF line;
        for (int j = 0; j <= 40; ++j) {
            const float theta = theta0 + j * std::numbers::pi_v<float> / 40;
            const float ex = a * std::cos(theta), ey = b * std::sin(theta);
            line << QPointF(cx + ex * COS_PHI + ey * SIN_PHI, cy + ey * COS_PHI - ex * SIN_PHI);
        }
        QPen pen(ui::to_qcolor(ring.color));
        pen.setWidthF(ring.width);
        p.setPen(pen);
        p.drawPolyline(line);
    }
}

void paint_water_globe(QPainter& p, const QRectF& bounds, bool after_line, float after, float level, float t) {
    const float side = float(std::min(bounds.width(), bounds.height()));
    // The globe's radius leaves room for the halo, whose widest disc is 1.21r: r = side/2.44, so 2
    // × 1.21r still fits within the side.
    const float r = side / 1.22f / 2;
    if (!(r > 0)) return;
    const QPointF c(bounds.x() + side / 2, bounds.y() + side / 2);
    const float cx = float(c.x()), cy = float(c.y());

    // The outermost halo disc comes first and is faintest: alpha runs from 0.005 at k = 6 to 0.03
    // at k = 1.
    for (int k = 6; k >= 1; --k) fill_disc(p, {cx, cy, r * (1 + 0.035f * k), {0.57f, 0.8f, 0.6f, 0.005f * (7 - k)}});
    for (int i = 0; i <= 15; ++i) {
        // Sixteen shading discs shrink and shift up-left while getting lighter, leaving a lit side
        // toward the top left.
        const float q = i / 15.0f;
        fill_disc(p, {cx - 0.1f * r * q, cy - 0.12f * r * q, r * (1 - 0.8f * q), {0.08f, 0.22f + 0.1f * q, 0.16f + 0.22f * q, 1}});
    }

    const float L = std::clamp(level, 0.0f, 1.0f);
    // A zero or negative level draws no water at all.
    if (L > 0) {
        struct Body {
            float phase, level;
            ui::Hsla color;
        };
        // A fainter back layer stands 1.5% higher and moves at its own speed and phase. It is
        // drawn before the main surface, so the main one covers it.
        const Body bodies[2] = {{1.3f * t + 2.0f, std::min(L + 0.015f, 1.0f), {0.55f, 0.75f, 0.62f, 0.55f}},
                                {1.8f * t, L, {0.58f, 0.78f, 0.42f, 0.95f}}};
        p.setPen(Qt::NoPen);
        for (const Body& b : bodies) {
            const auto points = water_polygon(c, r, b.level, b.phase);
            p.setBrush(ui::to_qcolor(b.color));
            p.drawPolygon(points.data(), int(points.size()));
        }
    }

    // The dashes come after the water, so the after-line shows above it.
    const Dashes dashes = after_dashes(c, r, after_line, after, level);
    if (!dashes.spans.empty()) {
        QPen pen(ui::to_qcolor({0, 0, 1, 0.75f}));
        pen.setWidthF(1.4);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        for (const auto& [from, to] : dashes.spans) p.drawLine(QPointF(cx + from, dashes.y), QPointF(cx + to, dashes.y));
    }

    // Eight rings darken toward the rim, with the outermost the strongest at 0.26 alpha.
    for (int i = 0; i <= 7; ++i) {
        const float k = 1 - i / 8.0f;
        ring_outline(p, c, r * (1 - 0.25f * i / 8), 0.035f * r, {0, 0, 0, k * k * 0.26f});
    }
    // Stacked faint discs make a soft highlight.
    for (float s : {0.30f, 0.25f, 0.20f, 0.15f, 0.10f}) fill_disc(p, {cx - 0.34f * r, cy - 0.4f * r, s * r, {0, 0, 1, 0.05f}});
    ring_outline(p, c, r, 1, {0.56f, 0.6f, 0.8f, 0.35f});
}

SkyCanvas::SkyCanvas(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void SkyCanvas::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemSceneChange) {
        // Disconnecting first keeps a single connection when the item moves between windows;
        // leaving a scene leaves no connection at all.
        disconnect(frame_conn_);
        if (data.window) frame_conn_ = connect(ui::FramePace::of(data.window), &ui::FramePace::frame, this, &SkyCanvas::onFrame);
    }
    QQuickPaintedItem::itemChange(change, data);
}

// Every frame of a running animation repaints the picture at the new time; under a paused
// clock the picture would not change, so nothing is painted.
void SkyCanvas::onFrame() {
    if (isVisible() && moves() && !ui::paused()) update();
}

void StarfieldItem::paint(QPainter* painter) { paint_starfield(*painter, QRectF(0, 0, width(), height()), ui::clock()); }

OrbitsItem::OrbitsItem(QQuickItem* parent) : SkyCanvas(parent) {
    // Property changes repaint at once, even when the clock is paused and onFrame paints nothing.
    connect(this, &OrbitsItem::changed, this, [this] { update(); });
}

void OrbitsItem::paint(QPainter* painter) {
    // A negative hovered index means no body is hovered.
    const std::optional<int> hovered = hovered_ >= 0 ? std::optional<int>(hovered_) : std::nullopt;
    paint_orbits(*painter, QRectF(0, 0, width(), height()), hovered, float(system_size_), ui::clock());
}

SaturnRingsItem::SaturnRingsItem(QQuickItem* parent) : SkyCanvas(parent) {
    connect(this, &SaturnRingsItem::changed, this, [this] { update(); });
}

void SaturnRingsItem::paint(QPainter* painter) {
    // The bounds cover the whole item, so the rings are centred in it, and their size follows
    // planet_size_, not the item's size.
    paint_saturn(*painter, QRectF(0, 0, width(), height()), float(width()), float(height()), float(planet_size_), front_);
}

WaterGlobeItem::WaterGlobeItem(QQuickItem* parent) : SkyCanvas(parent) {
    connect(this, &WaterGlobeItem::changed, this, [this] { update(); });
}

void WaterGlobeItem::paint(QPainter* painter) {
    paint_water_globe(*painter, QRectF(0, 0, width(), height()), after_line_, float(after_), float(level_), ui::clock());
}

}  // namespace tovel::views::home
