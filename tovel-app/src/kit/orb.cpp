/*
 * Draws and animates a small planet: a glowing shaded disc, surface marks that turn across it, a
 * darkened edge with a highlight and, while busy, a comet arc around it. Each surface kind's
 * features come from a fixed-seed generator and are built once into a cache; orb_marks projects
 * them onto a sphere at the current turn angle, and paint_orb layers base, marks, cover and comet
 * in that order. orb_frame_ticks and orb_wants_frames decide how often new frames are needed.
 * Looks convert to and from QVariantMap for QML's look property.
 */
#include "kit/orb.hpp"

#include <QPainter>
#include <QQuickWindow>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "kit/ui_clock.hpp"

namespace tovel::views::ui {

// Indexed by kind; each entry's last field equals its index.
const OrbStyle ORB_STYLES[6] = {
    {0.10f, 0.04f, 0.42f, 0.12f, 0.05f, 0.86f, 0.30f, 0},
    {0.60f, 0.70f, 0.20f, 0.57f, 0.65f, 0.52f, 0.22f, 1},
    {0.06f, 0.40f, 0.28f, 0.09f, 0.50f, 0.74f, 0.30f, 2},
    {0.02f, 0.85f, 0.40f, 0.11f, 1.00f, 0.62f, 0.10f, 3},
    {0.48f, 0.55f, 0.18f, 0.46f, 0.45f, 0.62f, 0.25f, 4},
    {0.02f, 0.55f, 0.22f, 0.04f, 0.55f, 0.58f, 0.20f, 5},
};

QVariantMap look_map(const OrbStyle& s) {
    return {{QStringLiteral("darkH"), s.dark_h},   {QStringLiteral("darkS"), s.dark_s},
            {QStringLiteral("darkL"), s.dark_l},   {QStringLiteral("lightH"), s.light_h},
            {QStringLiteral("lightS"), s.light_s}, {QStringLiteral("lightL"), s.light_l},
            {QStringLiteral("spin"), s.spin},      {QStringLiteral("kind"), int(s.kind)}};
}

// Missing keys read as zero, so a map without kind gives kind 0; a kind outside 0..5 becomes 4,
// the surface surface_kind draws for it.
OrbStyle look_from_map(const QVariantMap& m) {
    const auto f = [&m](const char* key) { return m.value(QLatin1String(key)).toFloat(); };
    const int kind = m.value(QStringLiteral("kind")).toInt();
    return {f("darkH"), f("darkS"), f("darkL"), f("lightH"), f("lightS"), f("lightL"), f("spin"),
            static_cast<std::uint8_t>(kind >= 0 && kind <= 5 ? kind : 4)};
}

namespace {

constexpr float TAU = 2 * std::numbers::pi_v<float>;


// Any kind above 5 draws as 4, so the six-entry arrays are never indexed past their end.
std::uint8_t surface_kind(std::uint8_t kind) { return kind > 5 ? 4 : kind; }

// Each surface has its own fixed seed, so a kind always yields the same features.
std::uint32_t seed_of(std::uint8_t kind) {
    static const std::uint32_t seeds[6] = {7, 11, 23, 31, 43, 59};
    return seeds[surface_kind(kind)];
}

}  // namespace

// Every value comes from the generator's sequence, so changing the number or order of u() calls in
// one case reshapes that surface; the returned order is also the draw order in orb_marks.
std::vector<Feature> orb_features(std::uint8_t kind) {
    std::vector<Feature> out;
    Lcg rng(seed_of(kind));
    auto u = [&rng] { return rng.next(); };
    // Draws are taken in field order: latitude, longitude, size, stretch.
    auto add = [&out](float lat, float lon, float size, float stretch, Hsla color, bool rim) {
        out.push_back({lat, lon, size, stretch, color, rim});
    };
    switch (surface_kind(kind)) {
    case 0:
        for (int i = 0; i < 7; ++i) {
            // Seven large unrimmed marks, then 34 small rimmed ones; only rimmed features get the
            // offset white mark in orb_marks.
            const float lat = 1.6f * u() - 0.8f, lon = TAU * u(), size = 0.14f * u() + 0.16f, st = 0.5f * u() + 1;
            add(lat, lon, size, st, {0.10f, 0.05f, 0.30f, 0.30f}, false);
        }
        for (int i = 0; i < 34; ++i) {
            const float lat = 2.2f * u() - 1.1f, lon = TAU * u(), size = 0.055f * u() + 0.025f;
            add(lat, lon, size, 1, {0.10f, 0.06f, 0.28f, 0.55f}, true);
        }
        break;
    case 1:
        // Six clusters: each takes a centre, then seven marks spread around it, their colour drawn
        // before their position.
        for (int c = 0; c < 6; ++c) {
            const float clat = 1.8f * u() - 0.9f, clon = TAU * u();
            for (int i = 0; i < 7; ++i) {
                const Hsla color = u() < 0.3f ? Hsla{0.11f, 0.45f, 0.55f, 0.85f} : Hsla{0.27f, 0.42f, 0.36f, 0.85f};
                const float lat = clat + 0.7f * u() - 0.35f, lon = clon + 0.9f * u() - 0.45f;
                const float size = 0.07f + 0.08f * u(), st = 0.8f + 0.6f * u();
                add(lat, lon, size, st, color, false);
            }
        }
        for (int i = 0; i < 16; ++i) {
            const float lat = 2.2f * u() - 1.1f, lon = TAU * u(), size = 0.03f * u() + 0.03f, st = 2 * u() + 2.5f;
            add(lat, lon, size, st, {0, 0, 1, 0.32f}, false);
        }
        break;
    case 2: {
        // Eight fixed latitudes with colours alternating by band index; the single mark added
        // after takes no draws.
        const float bands[8] = {-0.9f, -0.6f, -0.35f, -0.1f, 0.15f, 0.4f, 0.65f, 0.9f};
        for (int b = 0; b < 8; ++b) {
            const Hsla color = b % 2 == 0 ? Hsla{0.10f, 0.45f, 0.82f, 0.38f} : Hsla{0.05f, 0.45f, 0.30f, 0.38f};
            for (int i = 0; i < 7; ++i) {
                const float lat = bands[b] + 0.12f * u() - 0.06f, lon = TAU * u();
                const float size = 0.03f * u() + 0.05f, st = 2.5f * u() + 3.5f;
                add(lat, lon, size, st, color, false);
            }
        }
        add(-0.42f, 1.0f, 0.1f, 1.6f, {0.02f, 0.60f, 0.45f, 0.75f}, true);
        break;
    }
    case 3:
        // Colour is drawn before position, so each of the 60 marks takes five draws.
        for (int i = 0; i < 60; ++i) {
            const Hsla color = u() >= 0.5f ? Hsla{0.01f, 0.85f, 0.32f, 0.35f} : Hsla{0.13f, 1.00f, 0.72f, 0.40f};
            const float lat = 2.4f * u() - 1.2f, lon = TAU * u(), size = 0.06f * u() + 0.04f, st = 0.8f * u() + 1;
            add(lat, lon, size, st, color, false);
        }
        break;
    case 4:
        for (int i = 0; i < 30; ++i) {
            const float lat = 2 * u() - 1, lon = TAU * u(), size = 0.04f * u() + 0.04f, st = 2.5f * u() + 2.5f;
            add(lat, lon, size, st, {0.47f, 0.35f, 0.80f, 0.30f}, false);
        }
        for (int i = 0; i < 5; ++i) {
            const float lat = 1.2f * u() - 0.6f, lon = TAU * u(), size = 0.04f * u() + 0.06f;
            add(lat, lon, size, 1.3f, {0.55f, 0.50f, 0.25f, 0.45f}, false);
        }
        break;
    case 5:
        for (int i = 0; i < 10; ++i) {
            const float lat = 1.8f * u() - 0.9f, lon = TAU * u(), size = 0.12f * u() + 0.10f, st = 0.8f * u() + 1;
            add(lat, lon, size, st, {0.02f, 0.45f, 0.22f, 0.40f}, false);
        }
        for (int i = 0; i < 18; ++i) {
            const float lat = 2 * u() - 1, lon = TAU * u(), size = 0.03f * u() + 0.02f;
            add(lat, lon, size, 1, {0.03f, 0.40f, 0.25f, 0.50f}, true);
        }
        break;
    }
    return out;
}

namespace {

// A quad with all corners rounded to half its smaller side: a circle when square.
void fill_quad(QPainter& p, const QRectF& r, const QColor& c) {
    const qreal radius = std::min(r.width(), r.height()) / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(r, radius, radius);
}

void fill_circle(QPainter& p, qreal cx, qreal cy, qreal radius, const QColor& c) {
    fill_quad(p, QRectF(cx - radius, cy - radius, 2 * radius, 2 * radius), c);
}

QColor hsla(float h, float s, float l, float a) { return to_qcolor({h, s, l, a}); }

// The surfaces never change, so each is drawn from its seed once, not on every frame.
const std::vector<Feature>& cached_features(std::uint8_t kind) {
    // Built once, on first use, for all six kinds together.
    static const auto all = [] {
        std::array<std::vector<Feature>, 6> surfaces;
        for (std::uint8_t k = 0; k < surfaces.size(); ++k) surfaces[k] = orb_features(k);
        return surfaces;
    }();
    return all[surface_kind(kind)];
}

}  // namespace

const std::vector<Feature>& orb_surface(std::uint8_t kind) { return cached_features(kind); }

// With lambda the turned longitude, v = cos(lat)·cos(lambda) measures how squarely a feature faces
// the viewer; at v ≤ 0.05 it is hidden, and its opacity fades in linearly until v = 0.4. For lat
// 0, lambda 0.5: v ≈ 0.878, fade 1, px ≈ 0.48 r.
std::vector<OrbMark> orb_marks(const OrbStyle& style, float theta, float cx, float cy, float r) {
    std::vector<OrbMark> marks;
    const auto& features = cached_features(style.kind);
    for (std::size_t i = 0; i < features.size(); ++i) {
        const Feature& ft = features[i];
        const float lambda = theta + ft.longitude;
        const float v = std::cos(ft.latitude) * std::cos(lambda);
        if (v <= 0.05f) continue;  // far side
        const float fade = clamp01((v - 0.05f) / 0.35f);
        const float px = r * std::cos(ft.latitude) * std::sin(lambda), py = -r * std::sin(ft.latitude);
        const float s = r * ft.size;
        // Width narrows with cos(lambda) toward the edge but keeps at least 0.12 of its full
        // width, and neither half-extent drops below 0.6, so marks near the edge stay visible.
        const float ex = std::max(std::max(std::cos(lambda), 0.12f) * s * ft.stretch, 0.6f);
        const float ey = std::max((0.65f * std::cos(ft.latitude) + 0.35f) * s, 0.6f);
        // The box's outer corner is tested against 1.02 r, so a mark may reach just past the disc.
        if (std::hypot(std::abs(px) + ex / 2, std::abs(py) + ey / 2) > 1.02f * r) continue;  // would spill over
        // The rim box has the mark's size but sits 0.18 of each half-extent up and to the left; it
        // is pushed first so the mark paints over it, at a faint 0.18 × fade.
        if (ft.rim)
            marks.push_back({i, true, QRectF(cx + px - 1.18f * ex, cy + py - 1.18f * ey, 2 * ex, 2 * ey), 0.18f * fade});
        // Opacity combines fade with the colour's alpha, capped at 1.
        marks.push_back({i, false, QRectF(cx + px - ex, cy + py - ey, 2 * ex, 2 * ey),
                         std::min(1.0f, fade * ft.color.a)});
    }
    return marks;
}

// The same formulas as orb_marks with cos(lambda) at 1, so no size orb_marks gives this feature
// exceeds it.
QSizeF orb_mark_full_size(const Feature& ft, float r) {
    const float s = r * ft.size;
    return {2 * std::max(s * ft.stretch, 0.6f), 2 * std::max((0.65f * std::cos(ft.latitude) + 0.35f) * s, 0.6f)};
}

QColor orb_mark_color(const Feature& ft, bool rim) { return rim ? QColor(Qt::white) : to_qcolor(ft.color); }

void paint_orb_base(QPainter& p, const OrbStyle& style, float cx, float cy, float r) {
    const float D = 2 * r;
    // Six glow rings from the outermost (k=6) inward, each painted over the last; the radius grows
    // 0.036 r per step and alpha rises from 0.035/6 outside to 0.035 next to the body.
    for (int k = 6; k >= 1; --k)
        fill_circle(p, cx, cy, r + 0.018f * k * D,
                    hsla(style.light_h, style.light_s, style.light_l, 0.035f * (7 - k) / 6));

    // Twenty-two shrinking circles, each shifted up and left and blended from the dark toward the
    // light colour, shade the body; q = f^1.6 keeps the blend dark longer. The last one has radius
    // 0.2 r, its centre 0.2 r left and 0.24 r up, in the light colour.
    for (int i = 0; i <= 21; ++i) {
        const float f = i / 21.0f, q = std::pow(f, 1.6f);
        auto mix = [q](float a, float b) { return a + (b - a) * q; };
        fill_circle(p, cx - 0.1f * D * f, cy - 0.12f * D * f, r * (1 - 0.8f * f),
                    hsla(mix(style.dark_h, style.light_h), mix(style.dark_s, style.light_s),
                         mix(style.dark_l, style.light_l), 1));
    }
}

void paint_orb_cover(QPainter& p, const OrbStyle& style, float cx, float cy, float r) {
    // Kind 5 only: a pale rounded bar across the top of the disc.
    if (style.kind == 5) {
        p.setPen(Qt::NoPen);
        p.setBrush(hsla(0, 0, 0.95f, 0.75f));
        p.drawRoundedRect(QRectF(cx - 0.32f * r, cy - 0.98f * r, 0.64f * r, 0.2f * r), 0.1f * r, 0.1f * r);
    }

    // Limb darkening: the border lies inside each ring's box.
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i <= 8; ++i) {
        // Nine rings, each 0.035 r wide, stepping inward by r/30 with alpha 0.3 (1 − f)², so the
        // outermost is darkest.
        const float f = i / 9.0f, radius = r * (1 - 0.3f * f), w = 0.035f * r;
        QPen pen(QColor::fromRgbF(0, 0, 0, 0.3f * (1 - f) * (1 - f)));
        pen.setWidthF(w);
        p.setPen(pen);
        const float inner = radius - w / 2;
        p.drawEllipse(QPointF(cx, cy), inner, inner);
    }

    // Five faint concentric circles at the upper left; where they overlap, the centre is
    // brightest.
    for (int i = 0; i <= 4; ++i)
        fill_circle(p, cx - 0.34f * r, cy - 0.38f * r, r * (0.32f - 0.055f * i), hsla(0, 0, 1, 0.035f));
}

void paint_orb_comet(QPainter& p, float cx, float cy, float r, float angle) {
    // Twenty-two short segments on a circle of radius 1.13 r, each starting 0.055 rad behind the
    // last and spanning 0.06 rad, so neighbours overlap; width tapers from 2.6 to 0.8 and alpha
    // from 0.85 toward zero.
    const float R = 1.13f * r;
    for (int i = 0; i <= 21; ++i) {
        const float a = angle - 0.055f * i;
        QPen pen(hsla(0, 0, 1, 0.85f * (1 - i / 22.0f)));
        pen.setWidthF(std::max(2.6f - 0.09f * i, 0.8f));
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawLine(QPointF(cx + R * std::cos(a), cy + R * std::sin(a)),
                   QPointF(cx + R * std::cos(a - 0.06f), cy + R * std::sin(a - 0.06f)));
    }
}

void paint_orb(QPainter& p, const QRectF& bounds, const OrbStyle& style, bool busy, float t) {
    // The planet is 1/1.22 of the shorter side across, so the outermost glow ring (about 1.216 r)
    // still fits; bounds of 100×44 give side 44, r ≈ 18.0 and centre (22, 22) from the top-left
    // corner.
    const float side = static_cast<float>(std::min(bounds.width(), bounds.height()));
    const float r = side / 1.22f / 2;
    const float cx = static_cast<float>(bounds.x()) + side / 2, cy = static_cast<float>(bounds.y()) + side / 2;
    // Also stops zero, negative and NaN radii.
    if (!(r > 0)) return;
    paint_orb_base(p, style, cx, cy, r);
    const auto& features = cached_features(style.kind);
    // Marks index into the same cache, so each m.feature picks its own feature.
    for (const OrbMark& m : orb_marks(style, orb_turn(style, busy, t), cx, cy, r))
        fill_quad(p, m.rect, with_alpha_factor(orb_mark_color(features[m.feature], m.rim), m.opacity));
    paint_orb_cover(p, style, cx, cy, r);
    if (busy) paint_orb_comet(p, cx, cy, r, orb_comet_angle(t));
}

// Busy turns five times faster: spin 0.3 at t = 10 gives 3 rad idle, 15 rad busy.
float orb_turn(const OrbStyle& style, bool busy, float t) { return t * style.spin * (busy ? 5.0f : 1.0f); }
float orb_comet_angle(float t) { return 2.6f * t; }

// An idle planet keeps asking for frames unless the clock is paused.
bool orb_wants_frames(bool busy) { return busy || !paused(); }

int orb_frame_ticks(const OrbStyle& style, bool busy, float size) {
    if (busy) return 1;  // the comet sweeps several pixels a frame
    // Fastest motion: a mark crossing the centre of the disc, r × spin px a second. A turn this
    // slow looks smooth at 30 frames a second even where it moves a little more than a pixel.
    const float speed = size / 2 * std::abs(style.spin);
    // Doubles from 2 while a gap of twice the ticks moves the fastest mark at most a pixel. With
    // size 36 and spin 0.3, speed is 5.4 px/s: 4 ticks (0.36 px) and 8 (0.72) pass, 16 would move
    // 1.44 px, so 8 is returned.
    int ticks = 2;
    while (ticks < ORB_MAX_TICKS && (ticks * 2) / 60.0f * speed <= 1.0f) ticks *= 2;
    return ticks;
}

}  // namespace tovel::views::ui
