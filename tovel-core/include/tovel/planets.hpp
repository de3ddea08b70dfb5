#pragma once
#include <array>
#include <cstdint>

// Where the planets stand: heliocentric positions from mean orbital elements.
namespace tovel::planets {

// One orbital element: its value at J2000.0 and its rate per Julian century.
struct Element {
    double at_j2000;
    double per_century;
    double at(double centuries) const { return at_j2000 + per_century * centuries; }
};

// Mean orbital elements of one planet (a in AU, e plain, angles in degrees).
struct Elements {
    Element a, e, i, l, perihelion, node;
};

// Planets 0 (Mercury) to 7 (Neptune); 2 is the Earth-Moon barycentre.
// Valid from 1800 to 2050, referred to the mean ecliptic and equinox of J2000.0.
inline constexpr std::array<Elements, 8> ELEMENTS = {{
    {{0.38709927, 0.00000037}, {0.20563593, 0.00001906}, {7.00497902, -0.00594749},
     {252.25032350, 149472.67411175}, {77.45779628, 0.16047689}, {48.33076593, -0.12534081}},
    {{0.72333566, 0.00000390}, {0.00677672, -0.00004107}, {3.39467605, -0.00078890},
     {181.97909950, 58517.81538729}, {131.60246718, 0.00268329}, {76.67984255, -0.27769418}},
    {{1.00000261, 0.00000562}, {0.01671123, -0.00004392}, {-0.00001531, -0.01294668},
     {100.46457166, 35999.37244981}, {102.93768193, 0.32327364}, {0.0, 0.0}},
    {{1.52371034, 0.00001847}, {0.09339410, 0.00007882}, {1.84969142, -0.00813131},
     {-4.55343205, 19140.30268499}, {-23.94362959, 0.44441088}, {49.55953891, -0.29257343}},
    {{5.20288700, -0.00011607}, {0.04838624, -0.00013253}, {1.30439695, -0.00183714},
     {34.39644051, 3034.74612775}, {14.72847983, 0.21252668}, {100.47390909, 0.20469106}},
    {{9.53667594, -0.00125060}, {0.05386179, -0.00050991}, {2.48599187, 0.00193609},
     {49.95424423, 1222.49362201}, {92.59887831, -0.41897216}, {113.66242448, -0.28867794}},
    {{19.18916464, -0.00196176}, {0.04725744, -0.00004397}, {0.77263783, -0.00242939},
     {313.23810451, 428.48202785}, {170.95427630, 0.40805281}, {74.01692503, 0.04240589}},
    {{30.06992276, 0.00026291}, {0.00859048, 0.00005105}, {1.77004347, 0.00035372},
     {-55.12002969, 218.45945325}, {44.96476227, -0.32241464}, {131.78422574, -0.00508664}},
}};

struct Position {
    double x, y, z;
};

inline constexpr double J2000 = 2451545.0;
inline constexpr double TWO_PI = 6.283185307179586;

// Heliocentric position in AU, ecliptic frame of J2000.0, at Julian day jd.
Position position(std::uint8_t index, double jd);

// Heliocentric ecliptic longitude in radians, in [0, 2π).
double longitude(std::uint8_t index, double jd);

// The steps of a position, for callers that hold their own elements.
// Brings an angle in degrees into [-180, 180).
double wrap_degrees(double degrees);
// Solves E - e·sin E = M (radians) by Newton's method.
double eccentric_anomaly(double mean_anomaly, double e);
// Position of a body with elements taken at one instant (angles in degrees).
Position position_of(double a, double e, double i, double l, double perihelion, double node);
// The angle of (x, y) from the x axis, in [0, 2π).
double angle_of(double x, double y);

}  // namespace tovel::planets
