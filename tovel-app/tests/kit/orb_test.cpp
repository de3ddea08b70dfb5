#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <numbers>

#include "kit/orb.hpp"
#include "kit/ui_clock.hpp"

using namespace tovel::views;

TEST(OrbSurface, FirstMarksAreFixedPerKind) {
    const auto f = ui::orb_features(0);
    ASSERT_FALSE(f.empty());
    EXPECT_NEAR(f[0].latitude, -0.418f, 1e-3);
    EXPECT_NEAR(f[0].longitude, 5.740f, 1e-3);
    EXPECT_NEAR(f[0].size, 0.246f, 1e-3);
    EXPECT_NEAR(f[0].stretch, 1.463f, 1e-3);
    EXPECT_FALSE(f[0].rim);

    const std::pair<std::uint8_t, std::size_t> counts[] = {{0, 41}, {1, 58}, {2, 57}, {3, 60}, {4, 35}, {5, 28}};
    for (const auto& [kind, n] : counts) EXPECT_EQ(ui::orb_features(kind).size(), n) << int(kind);

    const auto spot = ui::orb_features(2).back();
    EXPECT_FLOAT_EQ(spot.latitude, -0.42f);
    EXPECT_FLOAT_EQ(spot.longitude, 1.0f);
    EXPECT_TRUE(spot.rim);
    EXPECT_TRUE(ui::orb_features(0)[7].rim);  // pits follow the seven large marks
}

namespace {

QImage render(const ui::OrbStyle& style, bool busy, int w, int h, float t) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    ui::paint_orb(p, QRectF(0, 0, w, h), style, busy, t);
    return img;
}

}  // namespace

TEST(OrbPainting, SameSurfaceForUnknownKindsAndLeftAlignedOnWideCanvas) {
    ui::OrbStyle seven = ui::ORB_STYLES[4];
    seven.kind = 7;
    EXPECT_EQ(render(seven, false, 61, 61, 3), render(ui::ORB_STYLES[4], false, 61, 61, 3));

    // 200 × 61: the planet sits in the left 61 px square; the rest stays empty
    const QImage wide = render(ui::ORB_STYLES[1], true, 200, 61, 1);
    EXPECT_EQ(wide.copy(0, 0, 61, 61), render(ui::ORB_STYLES[1], true, 61, 61, 1));
    for (int x = 62; x < 200; x += 7)
        for (int y = 0; y < 61; y += 5) ASSERT_EQ(qAlpha(wide.pixel(x, y)), 0) << x << "," << y;
}

TEST(OrbPainting, BusyAddsTheCometAndKeepsAskingForFrames) {
    const QImage idle = render(ui::ORB_STYLES[0], false, 122, 122, 0);
    const QImage busy = render(ui::ORB_STYLES[0], true, 122, 122, 0);
    // at t = 0 the comet's head runs from angle 0 upwards at the right, over the faint glow
    EXPECT_LT(qAlpha(idle.pixel(117, 59)), 20);
    EXPECT_GT(qAlpha(busy.pixel(117, 59)), 100);

    ui::set_paused(true);
    EXPECT_TRUE(ui::orb_wants_frames(true));
    EXPECT_FALSE(ui::orb_wants_frames(false));
    ui::set_paused(false);
    EXPECT_TRUE(ui::orb_wants_frames(false));
}

TEST(OrbPainting, AMarkFacingTheViewerIsDrawnAtTheCentre) {
    // kind 2's spot (latitude -0.42, longitude 1.0) faces the viewer when the turn is -1.0 ...
    // use a style whose spin makes θ = -1 at t = 1; the spot's red then shows below the centre
    ui::OrbStyle style = ui::ORB_STYLES[2];
    style.spin = -1.0f;
    const QImage facing = render(style, false, 244, 244, 1);
    style.spin = -1.0f + std::numbers::pi_v<float>;  // spot turned to the far side
    const QImage away = render(style, false, 244, 244, 1);
    // spot centre: cx + 0, cy + r sin(0.42) = 122 + 100 * 0.4078
    const QColor here = facing.pixelColor(122, 163), there = away.pixelColor(122, 163);
    EXPECT_GT(here.redF() - here.blueF(), there.redF() - there.blueF() + 0.05);
}

TEST(OrbLook, AWholeLookTravelsThroughItsMap) {
    const ui::OrbStyle venus{0.10f, 0.45f, 0.32f, 0.12f, 0.60f, 0.76f, 0.06f, 4};
    EXPECT_EQ(ui::look_from_map(ui::look_map(venus)), venus);
    QVariantMap odd = ui::look_map(venus);
    odd[QStringLiteral("kind")] = 9;
    EXPECT_EQ(ui::look_from_map(odd).kind, 4);
    ui::OrbItem orb;
    EXPECT_EQ(ui::look_from_map(orb.look()), ui::ORB_STYLES[0]);
    orb.setLook(ui::look_map(venus));
    EXPECT_EQ(ui::look_from_map(orb.look()), venus);
}
