/*
 * Tests the home page's sky and water card through their plain functions, with no window: system
 * size, picture dates, the Moon's place, tooltips and pages, the footer date, label placement, hit
 * testing, the card's wording and the painted canvases. sky_at builds the picture boxes and label
 * sizes the way the page lays out its bodies, and expect_clear judges any placement place_labels
 * returns for them. The canvas tests paint into QImages and compare whole images, or single pixels
 * at known points.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <string>
#include <vector>

#include "pages/home/solar.hpp"
#include "pages/home/solar_canvases.hpp"
#include "tovel/planets.hpp"

using namespace tovel;
using namespace tovel::views::home;

// Every case matches the smaller of w − 332 and h − 74, raised to at least 360: 1200×760 gives 760
// − 74 = 686, and 693×435 gives 361 either way, one more than 692 or 434.
TEST(HomeSolar, SystemSizeNeverShrinksBelow360) {
    struct Case {
        float w, h, S;
    } cases[] = {
        {1200, 760, 686}, {880, 560, 486}, {692, 1000, 360}, {1000, 434, 360}, {693, 435, 361}, {2000, 600, 526},
        {100, 100, 360},
    };
    for (const Case& c : cases) EXPECT_EQ(system_size(c.w, c.h), c.S) << c.w << "x" << c.h;
}

// 1797206400 s is 20801 days after the Unix epoch, which is Julian day 2440587.5, so today is
// 2461388.5.
TEST(HomeSolar, TheEntranceStarts150DaysBackAndEndsToday) {
    const double today = 1797206400.0;  // 14 Dec 2026 00:00 UTC
    EXPECT_DOUBLE_EQ(picture_day(today, 1), 2461388.5);
    EXPECT_DOUBLE_EQ(picture_day(today, 0), 2461388.5 - 150);
    // At progress 0.5 the picture is 150 × 0.5³ = 18.75 days back, so the rewind falls off as the
    // cube of what is left.
    EXPECT_DOUBLE_EQ(picture_day(today, 0.5f), 2461388.5 - 150 * 0.125);
    EXPECT_FLOAT_EQ(entrance(0), 0);
    EXPECT_FLOAT_EQ(entrance(1.3f), 0.5f);
    EXPECT_FLOAT_EQ(entrance(9), 1);
}

TEST(HomeSolar, TheMoonFollowsTheAlmanacSeries) {
    // At J2000.0 every term but the constants drops out:
    // 218.32 + 6.29 sin 135° − 1.27 sin 259.3° + 0.66 sin 235.7° + 0.21 sin 269.9° − 0.19 sin 357.5°
    // − 0.11 sin 186.5° = 223.2811°.
    EXPECT_NEAR(moon_longitude(2451545.0), 223.2811 * M_PI / 180, 1e-5);
    // Checked in radians, like the J2000 value above.
    EXPECT_NEAR(moon_longitude(2461388.5), 5.511318, 1e-5);
    // Sizes and the distance from the Earth.
    EXPECT_FLOAT_EQ(moon_size(400, false), 8);
    EXPECT_FLOAT_EQ(moon_size(1000, false), 12);
    // The pointed-at Moon is 1.3 times its resting 12.
    EXPECT_FLOAT_EQ(moon_size(1000, true), 15.6f);
    const Point m = moon_centre({100, 100}, 20, 500, 2451545.0);
    // With S = 500 the Moon sits 500 × 0.016 + 10 = 18 from the Earth's centre; the Earth's size
    // of 20 does not enter the expected distance.
    const double D = 500 * 0.016 + 10, lambda = moon_longitude(2451545.0);
    EXPECT_NEAR(m.x, 100 + D * std::cos(lambda), 1e-9);
    // y is subtracted because screen y grows downward while the longitude turns counter-clockwise.
    EXPECT_NEAR(m.y, 100 - D * std::sin(lambda), 1e-9);
}

TEST(HomeSolar, BodiesTooltipsAndPages) {
    EXPECT_EQ(planet_tooltip(0), "Mercury \u00B7 Optimize: Quick fixes that speed your Mac up");
    EXPECT_EQ(planet_tooltip(5), "Saturn \u00B7 Tools: Homebrew, Leftovers, Services, Developer and Duplicates");
    EXPECT_EQ(body_page(SUN), views::Page::Status);
    EXPECT_EQ(body_page(MOON), views::Page::AiTools);
    EXPECT_EQ(body_page(1), views::Page::Network);
    // Saturn has no page of its own; the page test shows that pressing it offers its tools
    // instead.
    EXPECT_EQ(body_page(5), std::nullopt);
    EXPECT_FLOAT_EQ(planet_size(0, 360, false), 12);  // 360 × 0.024 is below 12
    // Planet 4's size of 62 at S = 1000 grows by the same 1.18 the page test sees on hover.
    EXPECT_FLOAT_EQ(planet_size(4, 1000, true), 62 * 1.18f);
}

// A time before the epoch still reads 1 Jan 1970, and half a second before midnight stays on the
// earlier day, so times are not rounded to the nearest day.
TEST(HomeSolar, FooterDateIsTheUtcDate) {
    struct Case {
        double unix_time;
        const char* date;
    } cases[] = {
        {0, "1 Jan 1970"},
        {-5, "1 Jan 1970"},
        {951782400, "29 Feb 2000"},
        {951782399.9, "28 Feb 2000"},
        {1797206400 - 0.5, "13 Dec 2026"},
        {1797206400, "14 Dec 2026"},
        {4102444800, "1 Jan 2100"},
    };
    for (const Case& c : cases) EXPECT_EQ(footer_date(c.unix_time), c.date) << c.unix_time;
    // The middle dots are preceded by no-break spaces, so a wrapped footer never starts a line
    // with a dot.
    EXPECT_EQ(footer_text(1797206400),
              "Live positions for 14 Dec 2026\u00A0\u00B7 NASA JPL orbital elements\u00A0\u00B7 sizes and distances not to "
              "scale");
}

namespace {

// The sky as the page draws it at system size S on day jd: pictures by body (Saturn's rings make
// it wide) and label sizes near the page's fonts (the Moon's label shows too, as when pointed at).
struct Sky {
    // Both vectors are indexed by body: 0 to 7 for the planets, 8 for the Sun, 9 for the Moon, in
    // the order add is called.
    std::vector<Box> pictures, sizes;
};
Sky sky_at(float S, double jd) {
    Sky sky;
    // Each picture is centred on c, 1.22 d tall and w_factor × d wide; a label is estimated at 7
    // px per label byte or 6 px per name byte, whichever is wider, plus 4, by 30 tall.
    const auto add = [&sky](Point c, float d, double w_factor, std::string_view label, std::string_view name) {
        const double w = w_factor * d, h = 1.22 * d;
        sky.pictures.push_back({c.x - w / 2, c.y - h / 2, w, h});
        sky.sizes.push_back({0, 0, double(std::max(label.size() * 7, name.size() * 6) + 4), 30});
    };
    Point earth;
    for (int r = 0; r < 8; ++r) {
        const Planet& p = PLANETS[std::size_t(r)];
        const Point c = planet_centre(r, S, jd);
        // The Earth's centre is kept because the Moon is placed around it after the loop.
        if (r == 2) earth = c;
        add(c, planet_size(r, S, false), r == 5 ? 2.5 : 1.22, p.label, r == 2 ? "Earth \u00B7 100% water" : p.name);
    }
    // The Sun sits at the system's centre with a diameter of 0.115 S.
    add({S / 2.0, S / 2.0}, 0.115f * S, 1.22, "Status", "Sun");
    add(moon_centre(earth, planet_size(2, S, false), S, jd), moon_size(S, false), 1.22, "AI Tools", "Moon");
    return sky;
}

// Every label placed, inside the area, clear of every picture and of every other label.
void expect_clear(const Sky& sky, const std::vector<Box>& labels, Box area, const std::string& where) {
    // One label per picture; ASSERT returns at once, so the indexing below never reads past the
    // end.
    ASSERT_EQ(labels.size(), sky.pictures.size()) << where;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const Box& l = labels[i];
        EXPECT_FALSE(l.empty()) << where << " body " << i;
        EXPECT_TRUE(l.x >= area.x && l.y >= area.y && l.x + l.w <= area.x + area.w && l.y + l.h <= area.y + area.h)
            << where << " body " << i << " at " << l.x << "," << l.y;
        for (std::size_t j = 0; j < labels.size(); ++j) {
            // Each label is checked against every picture, its own body's included.
            EXPECT_FALSE(l.overlaps(sky.pictures[j])) << where << " label " << i << " on picture " << j;
            if (j > i) {
                // j > i tests each pair of labels once.
                EXPECT_FALSE(l.overlaps(labels[j])) << where << " labels " << i << " and " << j;
            }
        }
    }
}

}  // namespace

// A step of 9.7 days over 40 × 365.25 days from J2000 gives 1507 dates for each size.
TEST(HomeSolar, LabelsNeverCollideAtAnyDate) {
    // The sky areas of the two window sizes, in the system's coordinates.
    struct Size {
        float S;
        Box area;
    } sizes[] = {{686, {-105, -4, 896, 694}}, {486, {-45, -4, 576, 494}}};
    for (const Size& size : sizes)
        for (double jd = 2451545.0; jd < 2451545.0 + 40 * 365.25; jd += 9.7) {
            const Sky sky = sky_at(size.S, jd);
            expect_clear(sky, place_labels(sky.pictures, sky.sizes, size.area), size.area,
                         std::to_string(size.S) + " jd " + std::to_string(jd));
            // Stops at the first failing date so one fault does not report every later sample.
            if (HasFailure()) return;
        }
}

TEST(HomeSolar, LabelsOfPlanetsInALineStillFindRoom) {
    // Every planet on one ray, the Moon beside the Earth: the nearest spots are all taken.
    const float S = 486;
    // The angles are in radians, the last one past half a turn; sizes stay as sky_at set them and
    // only positions move.
    for (const double angle : {0.0, 0.785, 1.571, 3.3}) {
        Sky sky = sky_at(S, 2461388.5);
        for (int r = 0; r < 8; ++r) {
            Box& b = sky.pictures[std::size_t(r)];
            // The same orbit radii the orbit painter uses: for r = 3 at S = 486, R = 486 × 0.262 ≈
            // 127.3.
            const double R = S * (0.13 + 0.044 * r);
            b.x = S / 2 + R * std::cos(angle) - b.w / 2;
            b.y = S / 2 - R * std::sin(angle) - b.h / 2;
        }
        Box& moon = sky.pictures[9];
        // The Moon's box touches the Earth's top-right corner.
        moon.x = sky.pictures[2].x + sky.pictures[2].w;
        moon.y = sky.pictures[2].y - moon.h;
        const Box area{-45, -4, 576, 494};
        expect_clear(sky, place_labels(sky.pictures, sky.sizes, area), area, "angle " + std::to_string(angle));
    }
}

TEST(HomeSolar, APressMeansTheLabelsBodyOrTheNearestPicture) {
    const std::vector<Box> pictures{{0, 0, 100, 100}, {80, 40, 20, 20}, {300, 300, 10, 10}};
    // Body 1 has an empty label, so only its picture can be pressed.
    const std::vector<Box> labels{{0, 100, 60, 30}, {}, {100, 0, 50, 30}};
    struct Case {
        Point at;
        int body;
    } cases[] = {
        {{50, 50}, 0},    // its own picture
        {{90, 50}, 1},    // the small planet over the large one
        {{81, 41}, 0},    // the large one's centre is nearer, relative to its size
        {{10, 110}, 0},   // a label
        {{120, 10}, 2},   // a label far from its picture
        {{305, 305}, 2},  // a lone picture
        {{200, 200}, -1},
    };
    // For (81, 41) the small picture's centre is 12.7 away, 0.64 of its 20; the large one's is
    // 32.3 away, only 0.32 of its 100.
    for (const Case& c : cases) EXPECT_EQ(body_at(pictures, labels, c.at), c.body) << c.at.x << "," << c.at.y;
}

TEST(HomeSolar, WaterCardByDiskAndJunk) {
    // Sizes are binary gibibytes but the card prints them as GB, so 1000 << 30 bytes reads "1000
    // GB".
    const Disk half{500ull << 30, 1000ull << 30};
    struct Case {
        std::optional<Disk> disk;
        std::optional<std::uint64_t> junk;
        WaterCard card;
        // at_least marks junk of which some sizes could not be read; the figures then become
        // floors.
        bool at_least = false;
    } cases[] = {
        {std::nullopt, 1 << 30, {"\u2026", "Free disk space", "Measuring your disk\u2026", false, "", 0, 0}},
        {Disk{0, 0}, std::nullopt, {"\u2026", "Free disk space", "Measuring your disk\u2026", false, "", 0, 0}},
        {half, std::nullopt,
         {"50%", "500 GB free of 1000 GB", "Scan for junk to see how much water you can save.", false,
          "Find water to save", 0, 0.5f}},
        {half, 52'428'799,
         {"50%", "500 GB free of 1000 GB", "No junk left. Your Earth holds all the water it can.", true, "",
          float(double((500ull << 30) + 52'428'799) / double(1000ull << 30)), 0.5f}},
        {half, 52'428'800,
         {"50%", "500 GB free of 1000 GB",
          "50.0 MB of junk is drying your Earth. Clean it and the water rises to 50%.", true, "Save water \u00B7 50.0 MB",
          float(double((500ull << 30) + 52'428'800) / double(1000ull << 30)), 0.5f}},
        {half, 600ull << 30,
         {"50%", "500 GB free of 1000 GB", "600 GB of junk is drying your Earth. Clean it and the water rises to 100%.",
          true, "Save water \u00B7 600 GB", 1, 0.5f}},
        {Disk{0, 1000ull << 30}, 0, {"0%", "0 B free of 1000 GB", "No junk left. Your Earth holds all the water it can.",
                                     true, "", 0, 0}},
        // Junk of a size that could not be read: never "no junk", and the figure is a floor.
        {half, 0,
         {"50%", "500 GB free of 1000 GB",
          "Some junk is of a size that could not be read, so the water it holds is not known.", true,
          "Find water to save", 0.5f, 0.5f},
         true},
        {half, 52'428'799,
         {"50%", "500 GB free of 1000 GB",
          "Some junk is of a size that could not be read, so the water it holds is not known.", true,
          "Find water to save", float(double((500ull << 30) + 52'428'799) / double(1000ull << 30)), 0.5f},
         true},
        {half, 100ull << 30,
         {"50%", "500 GB free of 1000 GB",
          "At least 100 GB of junk is drying your Earth. Clean it and the water rises to at least 60%.", true,
          "Save water \u00B7 at least 100 GB", 0.6f, 0.5f},
         true},
    };
    // A disk of unknown or zero total gives the measuring text; junk under 52,428,800 bytes (50 ×
    // 2²⁰) reads as none, and after is capped at 1, as 600 GiB of junk on 500 free shows.
    for (const Case& c : cases) {
        const WaterCard card = water_card(c.disk, c.junk, c.at_least);
        EXPECT_EQ(card.figure, c.card.figure);
        EXPECT_EQ(card.free_line, c.card.free_line);
        EXPECT_EQ(card.message, c.card.message);
        EXPECT_EQ(card.legend, c.card.legend) << c.card.message;
        EXPECT_EQ(card.button, c.card.button);
        EXPECT_FLOAT_EQ(card.after, c.card.after) << c.card.message;
        EXPECT_FLOAT_EQ(card.level, c.card.level) << c.card.message;
    }
}

namespace {

QImage globe(float level, float after, bool after_line, float t) {
    // A 122-pixel square, transparent, so only what the globe paints is coloured.
    QImage image(122, 122, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint_water_globe(p, QRectF(0, 0, 122, 122), after_line, after, level, t);
    return image;
}

// Bluish means blue exceeds red by more than 40.
bool bluish(QColor c) { return c.blue() > c.red() + 40; }

}  // namespace

TEST(HomeCanvases, TheSameClockPaintsTheSamePicture) {
    EXPECT_EQ(globe(0.4f, 0.7f, true, 3.25f), globe(0.4f, 0.7f, true, 3.25f));
    // A different clock changes the picture, so the water moves with t.
    EXPECT_NE(globe(0.4f, 0.7f, true, 3.25f), globe(0.4f, 0.7f, true, 4.0f));
    QImage a(500, 300, QImage::Format_ARGB32_Premultiplied), b(500, 300, QImage::Format_ARGB32_Premultiplied);
    // Two separate paints of the starfield and orbits must match pixel for pixel.
    for (QImage* image : {&a, &b}) {
        image->fill(Qt::black);
        QPainter p(image);
        paint_starfield(p, QRectF(0, 0, 500, 300), 7.5f);
        paint_orbits(p, QRectF(0, 0, 300, 300), 2, 300, 7.5f);
    }
    EXPECT_EQ(a, b);
}

TEST(HomeCanvases, WaterFillsTheGlobeFromTheBottom) {
    // The globe's radius is 50 around (61, 61): its lowest point inside is near y = 105.
    const QPoint low(61, 105), high(61, 20);
    EXPECT_FALSE(bluish(globe(0, 0, false, 0).pixelColor(low)));
    // A negative level paints no water, like zero.
    EXPECT_FALSE(bluish(globe(-0.5f, 0, false, 0).pixelColor(low)));
    EXPECT_TRUE(bluish(globe(0.3f, 0, false, 0).pixelColor(low)));
    EXPECT_FALSE(bluish(globe(0.3f, 0, false, 0).pixelColor(high)));
    EXPECT_TRUE(bluish(globe(1, 0, false, 0).pixelColor(high)));
}

TEST(HomeCanvases, TheAfterLineShowsOnlyAboveTheWater) {
    const QPointF c(61, 61);
    struct Case {
        bool flag;
        float after, level;
        bool drawn;
    } cases[] = {
        {true, 0.6f, 0.5f, true}, {true, 0.505f, 0.5f, false}, {true, 0.5051f, 0.5f, true}, {true, 0.4f, 0.5f, false},
        {false, 0.9f, 0.5f, false}, {true, 1.0f, 0.0f, false},  // at the very top the line has no length
        {true, 2.0f, -1.0f, false}, {true, 0.3f, -1.0f, true},
    };
    for (const Case& k : cases) EXPECT_EQ(!after_dashes(c, 50, k.flag, k.after, k.level).spans.empty(), k.drawn)
        << k.after << " over " << k.level;
    // Dashes of 0.072 r every 0.12 r across the chord.
    const Dashes d = after_dashes(c, 50, true, 0.5f, 0.2f);
    EXPECT_FLOAT_EQ(d.y, 61);
    // Dashes 3.6 long start every 6 from −50; starts below 50 are −50 + 6k for k = 0 to 16, so 17
    // dashes, the last from 46 to 49.6.
    ASSERT_EQ(d.spans.size(), 17u);
    EXPECT_FLOAT_EQ(d.spans[0].first, -50);
    EXPECT_FLOAT_EQ(d.spans[0].second, -50 + 3.6f);
    EXPECT_FLOAT_EQ(d.spans[16].first, 46);
    EXPECT_FLOAT_EQ(d.spans[16].second, 49.6f);
}

TEST(HomeCanvases, AHoveredPlanetLightsItsOrbit) {
    const auto ring_pixel = [](std::optional<int> hovered, int orbit) {
        QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        paint_orbits(p, QRectF(0, 0, 400, 400), hovered, 400, 0);
        p.end();
        // The sample is the orbit's leftmost point: for orbit 3, R = 400 × 0.262 = 104.8, so x
        // rounds to 95.
        const double R = 400 * (0.13 + 0.044 * orbit);
        return image.pixelColor(int(200 - R + 0.5), 200).lightness();
    };
    // Hovering planet 3 lifts its own ring's lightness by over 20 and leaves orbit 4's unchanged.
    EXPECT_GT(ring_pixel(3, 3), ring_pixel(std::nullopt, 3) + 20);
    EXPECT_EQ(ring_pixel(3, 4), ring_pixel(std::nullopt, 4));
    EXPECT_EQ(ring_pixel(8, 3), ring_pixel(std::nullopt, 3));  // the Sun lights none
}
