/*
 * Tests planet positions and time helpers. Planet tests cover the J2000 base elements, how
 * anomalies and angles wrap into their ranges, the Kepler solver, the rotation into ecliptic
 * coordinates, and longitudes at a known date and across many years. Clock tests expect whole
 * seconds that clamp to zero before the epoch, and file ages that are empty exactly when the time
 * lies after now.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "tovel/planets.hpp"
#include "tovel/time.hpp"

using namespace tovel;

namespace {

constexpr double PI = std::numbers::pi;

double degrees(double radians) { return radians * 180.0 / PI; }

}  // namespace

TEST(Planets, AtJ2000TheElementsAreTheTableValues) {
    // At J2000 position must match position_of fed the at_j2000 values bit for bit, hence
    // EXPECT_EQ rather than a tolerance.
    for (std::uint8_t i = 0; i < 8; ++i) {
        const auto& el = planets::ELEMENTS[i];
        const auto got = planets::position(i, planets::J2000);
        const auto want = planets::position_of(el.a.at_j2000, el.e.at_j2000, el.i.at_j2000, el.l.at_j2000,
                                               el.perihelion.at_j2000, el.node.at_j2000);
        EXPECT_EQ(got.x, want.x) << int(i);
        EXPECT_EQ(got.y, want.y) << int(i);
        EXPECT_EQ(got.z, want.z) << int(i);
    }
    // Earth's mean anomaly then lies inside the range and is left as it is.
    const auto& earth = planets::ELEMENTS[2];
    // Earth's l minus perihelion is about −2.47 degrees, already in range, so wrap_degrees returns
    // it unchanged.
    EXPECT_NEAR(planets::wrap_degrees(earth.l.at(0) - earth.perihelion.at(0)), -2.47311027, 1e-12);
}

TEST(Planets, MeanAnomalyWrapsIntoMinus180To180) {
    // The range is half-open: 180 and 540 become −180 while 179.5 stays. 149472.5 is 415 whole
    // turns plus 72.5.
    const std::pair<double, double> cases[] = {
        {0, 0},      {180, -180}, {-180, -180}, {540, -180}, {190, -170},
        {-190, 170}, {359.5, -0.5}, {-2.5, -2.5}, {179.5, 179.5}, {149472.5, 72.5},
    };
    for (const auto& [in, out] : cases) EXPECT_NEAR(planets::wrap_degrees(in), out, 1e-9) << in;
}

TEST(Planets, KeplerSolverSolvesTheEquation) {
    // Without eccentricity the first step changes nothing.
    for (const double m : {-3.0, -0.5, 0.0, 1.0, 3.1}) EXPECT_EQ(planets::eccentric_anomaly(m, 0.0), m);
    for (const double e : {0.0086, 0.0167, 0.2056, 0.6, 0.9})
        for (const double m : {-3.1, -1.0, -0.01, 0.0, 0.1, 1.5, 3.1}) {
            const double ecc = planets::eccentric_anomaly(m, e);
            EXPECT_NEAR(ecc - e * std::sin(ecc), m, 1e-12) << "e=" << e << " M=" << m;
        }
}

TEST(Planets, OrbitIsRotatedIntoTheEclipticFrame) {
    struct Case { double a, e, i, l, peri, node, x, y, z; };
    // In the node case the mean anomaly is l − peri = 90, which places the planet at (0, 2) in its
    // plane. The expected (−2, 0) is that point turned a further 90 degrees by the node.
    const Case cases[] = {
        {2, 0, 0, 0, 0, 0, 2, 0, 0},         // at perihelion on the x axis
        {2, 0, 0, 90, 0, 0, 0, 2, 0},        // a quarter orbit on
        {2, 0, 90, 90, 0, 0, 0, 0, 2},       // tilted upright about the node line
        {2, 0, 0, 180, 90, 90, -2, 0, 0},    // node turned a quarter
        {1, 0.5, 0, 0, 0, 0, 0.5, 0, 0},     // eccentric: perihelion at a(1 - e)
        {1, 0.5, 0, 180, 0, 0, -1.5, 0, 0},  // aphelion at a(1 + e)
    };
    for (const auto& c : cases) {
        const auto p = planets::position_of(c.a, c.e, c.i, c.l, c.peri, c.node);
        EXPECT_NEAR(p.x, c.x, 1e-12) << c.l << " " << c.i << " " << c.node;
        EXPECT_NEAR(p.y, c.y, 1e-12) << c.l << " " << c.i << " " << c.node;
        EXPECT_NEAR(p.z, c.z, 1e-12) << c.l << " " << c.i << " " << c.node;
    }
}

TEST(Planets, AnglesLieInZeroToTwoPi) {
    struct Case { double x, y, angle; };
    const Case cases[] = {
        {1, 0, 0}, {0, 1, PI / 2}, {-1, 0, PI}, {0, -1, 1.5 * PI}, {1, -1e-9, 2 * PI - 1e-9}, {1, 1e-9, 1e-9},
    };
    for (const auto& c : cases) EXPECT_NEAR(planets::angle_of(c.x, c.y), c.angle, 1e-15) << c.x << "," << c.y;
    // So close below the axis that adding 2π rounds up to 2π itself.
    const double tiny = planets::angle_of(1, -1e-300);
    EXPECT_GE(tiny, 0.0);
    // The strict bound requires angle_of to keep this case below 2π rather than return 2π itself.
    EXPECT_LT(tiny, planets::TWO_PI);
}

TEST(Planets, LongitudesMatchWhereThePlanetsStood) {
    // Heliocentric ecliptic longitudes in degrees on 2000-01-01 12:00 TT.
    struct Case { double jd; double lon[8]; };
    const Case cases[] = {
        {2451545.0, {253.8, 182.6, 100.4, 359.4, 36.3, 45.7, 316.4, 303.9}},
    };
    for (const auto& c : cases)
        for (std::uint8_t i = 0; i < 8; ++i) {
            // std::remainder wraps the gap into [−180, 180], so 359.9 against 0.1 counts as 0.2
            // degrees off.
            double diff = std::remainder(degrees(planets::longitude(i, c.jd)) - c.lon[i], 360.0);
            EXPECT_LT(std::abs(diff), 0.5) << "planet " << int(i) << " at " << c.jd;
        }

    // Across the table's years every longitude is in range and every distance near the orbit.
    for (double jd = 2378497.0; jd <= 2470000.0; jd += 397.3)
        for (std::uint8_t i = 0; i < 8; ++i) {
            const double lon = planets::longitude(i, jd);
            EXPECT_GE(lon, 0.0);
            EXPECT_LT(lon, planets::TWO_PI);
            const auto p = planets::position(i, jd);
            const double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            const double a = planets::ELEMENTS[i].a.at_j2000, e = planets::ELEMENTS[i].e.at_j2000;
            // A 1% margin on a(1 − e) and a(1 + e) leaves room for elements that drift from their
            // J2000 values.
            EXPECT_GT(r, a * (1 - e) * 0.99) << int(i);
            EXPECT_LT(r, a * (1 + e) * 1.01) << int(i);
        }
}

// Seconds are truncated, so 1999 ms gives 1; any time before the epoch, even by 1 ns, gives 0.
TEST(Clock, WholeSecondsSinceTheEpochAndZeroBefore) {
    using namespace std::chrono;
    const system_clock::time_point epoch{};
    const std::pair<system_clock::time_point, std::uint64_t> cases[] = {
        {epoch, 0},
        {epoch + milliseconds(1999), 1},
        {epoch + seconds(1797000000) + milliseconds(999), 1797000000},
        {epoch - nanoseconds(1), 0},
        {epoch - hours(24 * 365), 0},
    };
    for (const auto& [when, secs] : cases)
        EXPECT_EQ(time::secs_since_epoch(when), secs) << when.time_since_epoch().count();

    const auto before = time::secs_since_epoch(system_clock::now());
    const auto now = time::now_secs();
    EXPECT_LE(before, now);
    EXPECT_LE(now, time::secs_since_epoch(system_clock::now()));
}

TEST(Clock, AgesOfFileTimesToTheEndsOfTheirRange) {
    using namespace std::chrono;
    // now is 1,800,000,000.5 s. Ages drop the fraction, so a time 0.9 s earlier has age 0 and −1 s
    // gives 1,800,000,001.
    const auto now = system_clock::time_point(seconds(1'800'000'000) + milliseconds(500));
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    struct Case {
        timespec t;
        std::optional<std::uint64_t> age;
    };
    const Case cases[] = {
        {{1'800'000'000, 0}, 0},
        {{1'800'000'000, 500'000'000}, 0},
        {{1'800'000'000, 500'000'001}, std::nullopt},  // half a second and a little later
        {{1'799'999'999, 600'000'000}, 0},
        {{1'799'999'000, 0}, 1000},
        {{13'569'465'600, 0}, std::nullopt},  // the year 2400
        {{max, 999'999'999}, std::nullopt},
        {{-1, 0}, 1'800'000'001},
        {{min, 0}, static_cast<std::uint64_t>(max) + 1 + 1'800'000'000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(time::age_secs(c.t, now), c.age) << c.t.tv_sec << "." << c.t.tv_nsec;
        // is_after must be true exactly where age_secs gives nothing, even one nanosecond past
        // now.
        EXPECT_EQ(time::is_after(c.t, now), !c.age) << c.t.tv_sec << "." << c.t.tv_nsec;
    }
}
