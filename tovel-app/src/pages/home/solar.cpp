#include "pages/home/solar.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "kit/tasks.hpp"
#include "tovel/planets.hpp"
#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"

namespace tovel::views::home {

const std::array<Planet, 8> PLANETS{{
    {"Mercury", "Optimize", "Quick fixes that speed your Mac up", 0.024f,
     {0.08f, 0.05f, 0.26f, 0.08f, 0.06f, 0.66f, 0.2f, 0}, 0, Page::Optimize},
    {"Venus", "Network", "Speed test and network details", 0.033f,
     {0.10f, 0.45f, 0.32f, 0.12f, 0.60f, 0.76f, 0.06f, 4}, 1, Page::Network},
    {"Earth", "Clean", "Its water is your free space. Clean junk to raise it", 0.046f,
     {0.60f, 0.70f, 0.20f, 0.57f, 0.65f, 0.52f, 0.22f, 1}, 2, Page::Clean},
    {"Mars", "Apps", "Uninstall apps and what they leave behind", 0.028f,
     {0.02f, 0.55f, 0.22f, 0.04f, 0.55f, 0.58f, 0.2f, 5}, 3, Page::Apps},
    {"Jupiter", "Analyze", "See what fills your disk", 0.062f,
     {0.06f, 0.40f, 0.28f, 0.09f, 0.50f, 0.74f, 0.3f, 2}, 4, Page::Analyze},
    {"Saturn", "Tools", "Homebrew, Leftovers, Services, Developer and Duplicates", 0.05f,
     {0.10f, 0.35f, 0.32f, 0.12f, 0.50f, 0.76f, 0.34f, 2}, 5, Page::Homebrew},
    {"Uranus", "Doctor", "Check your Mac's health", 0.036f,
     {0.50f, 0.40f, 0.32f, 0.50f, 0.50f, 0.74f, 0.2f, 4}, 6, Page::Doctor},
    {"Neptune", "Purge", "Old build folders in your projects", 0.035f,
     {0.63f, 0.65f, 0.24f, 0.61f, 0.60f, 0.60f, 0.22f, 4}, 7, Page::Purge},
}};

const ui::OrbStyle SUN_LOOK{0.02f, 0.85f, 0.40f, 0.11f, 1.00f, 0.62f, 0.1f, 3};
const ui::OrbStyle MOON_LOOK{0.10f, 0.04f, 0.42f, 0.12f, 0.05f, 0.86f, 0.3f, 0};

float system_size(float width, float height) {
    return std::max(360.0f, std::min(width - 32 - 300, height - 58 - 16));
}

float entrance(float seconds) { return std::min(seconds / 2.6f, 1.0f); }

double picture_day(double unix_time, float p) {
    const float k = 1 - p;
    const float cube = k * k * k;
    return unix_time / 86400.0 + 2440587.5 - 150.0 * double(cube);
}

Point planet_centre(int row, float S, double jd) {
    const double lambda = planets::longitude(PLANETS[std::size_t(row)].index, jd);
    const double R = double(S) * (0.13 + 0.044 * row);
    return {S / 2.0 + R * std::cos(lambda), S / 2.0 - R * std::sin(lambda)};
}

float planet_size(int row, float S, bool hovered) {
    const float d = std::max(12.0f, S * PLANETS[std::size_t(row)].size);
    return hovered ? d * 1.18f : d;
}

double moon_longitude(double jd) {
    const double T = (jd - 2451545.0) / 36525.0;
    const auto s = [](double degrees) { return std::sin(degrees * 0.017453292519943295); };
    const double L = 218.32 + 481267.881 * T + 6.29 * s(135.0 + 477198.87 * T) - 1.27 * s(259.3 - 413335.36 * T) +
                     0.66 * s(235.7 + 890534.22 * T) + 0.21 * s(269.9 + 954397.74 * T) -
                     0.19 * s(357.5 + 35999.05 * T) - 0.11 * s(186.5 + 966404.03 * T);
    double lambda = std::fmod(L * 0.017453292519943295, 2 * std::numbers::pi);
    if (lambda < 0) lambda += 2 * std::numbers::pi;
    return lambda;
}

float moon_size(float S, bool hovered) {
    const float m = std::max(8.0f, S * 0.012f);
    return hovered ? m * 1.3f : m;
}

Point moon_centre(Point earth, float earth_size, float S, double jd) {
    const double lambda = moon_longitude(jd);
    const double D = double(S) * 0.016 + earth_size / 2.0;
    return {earth.x + D * std::cos(lambda), earth.y - D * std::sin(lambda)};
}

std::string planet_tooltip(int row) {
    const Planet& p = PLANETS[std::size_t(row)];
    return std::string(p.name) + " \u00B7 " + std::string(p.label) + ": " + std::string(p.tooltip);
}

std::optional<Page> body_page(int body) {
    if (body == SUN) return Page::Status;
    if (body == MOON) return Page::AiTools;
    if (body == 5) return std::nullopt;
    if (body < 0 || body > 7) return std::nullopt;
    return PLANETS[std::size_t(body)].opens;
}

std::string footer_date(double unix_time) {
    static const char* const MONTHS[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Days to the civil date, counting from 1 March of year 0 in 400-year eras.
    const std::int64_t days = std::int64_t(std::floor(std::max(unix_time, 0.0) / 86400));
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char out[48];
    std::snprintf(out, sizeof out, "%lld %s %lld", static_cast<long long>(day), MONTHS[month - 1],
                  static_cast<long long>(year));
    return out;
}

std::string footer_text(double unix_time) {
    return "Live positions for " + footer_date(unix_time) +
           " \u00B7 NASA JPL orbital elements \u00B7 sizes and distances not to scale";
}

namespace {

std::string whole(double value) {
    char out[64];
    std::snprintf(out, sizeof out, "%.0f", value);
    return out;
}

}  // namespace

bool measured(const std::optional<Disk>& disk) { return disk && disk->total != 0; }

float free_percent(const std::optional<Disk>& disk) {
    if (!measured(disk)) return std::nanf("");
    return float(disk->free) / float(disk->total) * 100.0f;
}

WaterCard water_card(const std::optional<Disk>& disk, std::optional<std::uint64_t> junk) {
    WaterCard card;
    if (!measured(disk)) {
        card.figure = "\u2026";
        card.free_line = "Free disk space";
        card.message = "Measuring your disk\u2026";
        return card;
    }
    const float f = float(disk->free) / float(disk->total);
    card.level = f;
    card.figure = whole(f * 100.0f) + "%";
    card.free_line = views::kit::format_bytes(disk->free) + " free of " + views::kit::format_bytes(disk->total);
    if (!junk) {
        card.message = "Scan for junk to see how much water you can save.";
        card.button = "Find water to save";
        return card;
    }
    card.legend = true;
    card.after = std::min(float(double(disk->free) + double(*junk)) / float(disk->total), 1.0f);
    if (*junk < JUNK_WORTH_CLEANING) {
        card.message = "No junk left. Your Earth holds all the water it can.";
    } else {
        const std::string amount = views::kit::format_bytes(*junk);
        card.message = amount + " of junk is drying your Earth. Clean it and the water rises to " +
                       whole(card.after * 100.0f) + "%.";
        card.button = "Save water \u00B7 " + amount;
    }
    return card;
}

Disk parse_df(std::string_view report) {
    const auto lines = text::lines(report);
    if (lines.size() < 2) return {};
    std::vector<std::string_view> fields;
    std::string_view rest = lines[1];
    while (true) {
        std::size_t i = 0;
        while (i < rest.size() && text::is_space(rest[i])) ++i;
        rest.remove_prefix(i);
        if (rest.empty()) break;
        std::size_t j = 0;
        while (j < rest.size() && !text::is_space(rest[j])) ++j;
        fields.push_back(rest.substr(0, j));
        rest.remove_prefix(j);
    }
    const auto kib = [&fields](std::size_t i) -> std::uint64_t {
        if (i >= fields.size()) return 0;
        return text::parse_unsigned(fields[i]).value_or(0) * 1024;
    };
    return {kib(3), kib(1)};
}

Disk disk_space() {
    const char* home = std::getenv("HOME");
    const std::string folder = home && *home ? home : "/";
    auto out = proc::run_text(tools::path(tools::df), {"-k", folder}, {.input = proc::Input::Null});
    if (!out) return {};
    return parse_df(out->out);
}

}  // namespace tovel::views::home
