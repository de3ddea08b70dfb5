/*
 * Computes planet positions from orbital elements. `position` looks up an element set by index and
 * evaluates each element at the number of Julian centuries since J2000. `position_of` solves
 * Kepler's equation through `eccentric_anomaly` to get a point in the orbital plane. It then
 * rotates that point by the argument of perihelion, the inclination and the node. `longitude`
 * reduces the rotated point to an angle in [0, 2π) with `angle_of`.
 */
#include "tovel/planets.hpp"

#include <cmath>

namespace tovel::planets {
namespace {

constexpr double DEG = 0.017453292519943295;

}  // namespace

double wrap_degrees(double degrees) {
    // Shifts by 180 so the result lands in [-180, 180): 190 gives fmod(370, 360) = 10, then -170;
    // -190 gives -10, then 350, then 170.
    double r = std::fmod(degrees + 180.0, 360.0);
    if (r < 0.0) r += 360.0;
    return r - 180.0;
}

double eccentric_anomaly(double m, double e) {
    // Newton's method on E - e·sin E = M, starting from M + e·sin M, for at most 12 steps; it
    // stops once a step is below 1e-12, and for e = 0 the first step is already 0.
    double ecc = m + e * std::sin(m);
    for (int step = 0; step < 12; ++step) {
        const double delta = (ecc - e * std::sin(ecc) - m) / (1.0 - e * std::cos(ecc));
        ecc -= delta;
        if (std::abs(delta) < 1e-12) break;
    }
    return ecc;
}

Position position_of(double a, double e, double i, double l, double perihelion, double node) {
    // The mean anomaly is the mean longitude minus the longitude of perihelion, wrapped to ±180°
    // before turning into radians.
    const double m = wrap_degrees(l - perihelion) * DEG;
    const double ecc = eccentric_anomaly(m, e);
    const double xp = a * (std::cos(ecc) - e);
    const double yp = a * std::sqrt(1.0 - e * e) * std::sin(ecc);

    // The argument of perihelion is measured from the node, so the node's longitude is taken off
    // the perihelion's.
    const double w = (perihelion - node) * DEG;
    const double om = node * DEG;
    const double inc = i * DEG;
    const double cw = std::cos(w), sw = std::sin(w);
    const double co = std::cos(om), so = std::sin(om);
    const double ci = std::cos(inc), si = std::sin(inc);
    // The standard rotation Rz(node)·Rx(inclination)·Rz(argument) applied to (xp, yp, 0).
    return {
        (cw * co - sw * so * ci) * xp + (-sw * co - cw * so * ci) * yp,
        (cw * so + sw * co * ci) * xp + (-sw * so + cw * co * ci) * yp,
        (sw * si) * xp + (cw * si) * yp,
    };
}

double angle_of(double x, double y) {
    double r = std::fmod(std::atan2(y, x), TWO_PI);
    if (r < 0.0) r += TWO_PI;
    // A tiny negative angle plus 2π can round up to 2π itself, which is outside the range.
    return r < TWO_PI ? r : 0.0;
}

Position position(std::uint8_t index, double jd) {
    const Elements& el = ELEMENTS[index];
    // Centuries of 36525 days each.
    const double t = (jd - J2000) / 36525.0;
    return position_of(el.a.at(t), el.e.at(t), el.i.at(t), el.l.at(t), el.perihelion.at(t), el.node.at(t));
}

double longitude(std::uint8_t index, double jd) {
    const Position p = position(index, jd);
    return angle_of(p.x, p.y);
}

}  // namespace tovel::planets
