#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/orb.hpp"
#include "kit/page_view.hpp"
#include "pages/page.hpp"

// The home page's solar system: its bodies, where they stand and how big they are drawn.
namespace tovel::views::home {

struct Planet {
    std::string_view name;
    std::string_view label;  // the page it opens, by name
    std::string_view tooltip;
    float size;  // of the system size
    ui::OrbStyle look;
    std::uint8_t index;  // for planets::longitude; 2 is the water globe, 5 has rings
    Page opens;
};

// Saturn opens a small chooser of these tools instead of one page.
struct Tool {
    Page page;
    std::string_view name;  // the page's display name
};
inline constexpr std::array<Tool, 5> SATURN_TOOLS{{{Page::Homebrew, "Homebrew"},
                                                  {Page::Leftovers, "Leftovers"},
                                                  {Page::Services, "Services"},
                                                  {Page::Developer, "Developer"},
                                                  {Page::Duplicates, "Duplicates"}}};

extern const std::array<Planet, 8> PLANETS;

inline constexpr int SUN = 8;
inline constexpr int MOON = 9;
inline constexpr std::string_view SUN_TOOLTIP = "Sun \u00B7 Status: live CPU, memory, disk and network";
inline constexpr std::string_view MOON_TOOLTIP = "Moon \u00B7 AI Tools: caches and old versions of AI apps";
extern const ui::OrbStyle SUN_LOOK;
extern const ui::OrbStyle MOON_LOOK;

// The side of the square system for the window's content size; never below 360.
float system_size(float width, float height);

// The entrance progress after `seconds`, 0 to 1.
float entrance(float seconds);

// The Julian day the picture shows: today at p = 1, 150 days earlier at p = 0.
double picture_day(double unix_time, float p);

struct Point {
    double x = 0, y = 0;
};

// A planet row's centre in the system area and its drawn size.
Point planet_centre(int row, float S, double jd);
float planet_size(int row, float S, bool hovered);

// The Moon's geocentric ecliptic longitude in radians, 0 to 2π.
double moon_longitude(double jd);
float moon_size(float S, bool hovered);
// Beside the Earth drawn at `earth` with size `earth_size`.
Point moon_centre(Point earth, float earth_size, float S, double jd);

// A box in the system's coordinates.
struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool contains(Point p) const { return !empty() && p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    // Edges that only touch do not overlap.
    bool overlaps(const Box& o) const;
};

// Where each body's label goes: beside its picture, clear of every picture and every other
// label, inside `area`. The pictures and the label sizes are by body; a label of no size gets an
// empty box. Close to the picture when there is room, further out when the sky is crowded.
std::vector<Box> place_labels(const std::vector<Box>& pictures, const std::vector<Box>& label_sizes, Box area);
// The body a press at p means: the one whose label holds p, else the picture that holds p whose
// centre is nearest (pictures may overlap); -1 for none.
int body_at(const std::vector<Box>& pictures, const std::vector<Box>& labels, Point p);

// "{name} · {label}: {tooltip}" for a planet row.
std::string planet_tooltip(int row);
// The page a body opens; none for Saturn, which offers its tools.
std::optional<Page> body_page(int body);

// The footer's date of the unix time, in UTC: "14 Dec 2026".
std::string footer_date(double unix_time);
std::string footer_text(double unix_time);

// The water card, by disk reading and junk.
struct WaterCard {
    std::string figure;
    std::string free_line;
    std::string message;
    bool legend = false;  // also the globe's after-line
    std::string button;   // empty: no button
    float after = 0;      // the water level a clean would give back
    float level = 0;      // the water level shown: none until the disk is measured
    bool operator==(const WaterCard&) const = default;
};

struct Disk {
    std::uint64_t free = 0;
    std::uint64_t total = 0;
};

inline constexpr std::uint64_t JUNK_WORTH_CLEANING = 52'428'800;  // 50 MiB

// `junk_at_least`: part of the junk is of a size that could not be read, so `junk` is a floor.
WaterCard water_card(const std::optional<Disk>& disk, std::optional<std::uint64_t> junk, bool junk_at_least = false);
bool measured(const std::optional<Disk>& disk);
// The free percent; not a number when not measured.
float free_percent(const std::optional<Disk>& disk);

// The volume of the home folder ("/" without HOME), by df; why not when df cannot tell.
std::expected<Disk, std::string> disk_space();

}  // namespace tovel::views::home
