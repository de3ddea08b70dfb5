/*
 * Computes the home sky's solar system without any drawing: the planet table, the system size and
 * entrance timing, body centres and sizes from a Julian day, label placement and press
 * hit-testing, and the water card and footer texts. The Julian day comes from picture_day, which
 * rewinds up to 150 days during the entrance. planet_centre and moon_centre turn it into positions
 * inside an S by S square, and place_labels and body_at work on boxes in that same square.
 * water_card reads the Disk that disk_space returns, plus the optional junk figure.
 */
#include "pages/home/solar.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "kit/figures.hpp"
#include "kit/tasks.hpp"
#include "tovel/ops/df.hpp"
#include "tovel/planets.hpp"

namespace tovel::views::home {

// Rows are in orbit order: a row's place here sets its ring radius in planet_centre, the index
// field picks the body for planets::longitude, and body_page maps body numbers 0 to 7 straight
// onto these rows.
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
    // 32 and 300 come off the width and 58 and 16 off the height before the smaller side is taken.
    // For example, a 1000 by 700 content gives min(668, 626) = 626, and a tiny window still gets
    // 360.
    return std::max(360.0f, std::min(width - 32 - 300, height - 58 - 16));
}

// Linear over 2.6 seconds: 1.3 s gives 0.5, and anything past 2.6 s stays at 1.
float entrance(float seconds) { return std::min(seconds / 2.6f, 1.0f); }

double picture_day(double unix_time, float p) {
    const float k = 1 - p;
    const float cube = k * k * k;
    // An ease-out cubic rewind of 150·(1−p)³ days: p = 0 shows 150 days back, p = 0.5 shows 18.75
    // days back and p = 1 shows now. Unix seconds become days and are shifted onto the Julian day
    // count.
    return unix_time / 86400.0 + 2440587.5 - 150.0 * double(cube);
}

Point planet_centre(int row, float S, double jd) {
    const double lambda = planets::longitude(PLANETS[std::size_t(row)].index, jd);
    // Each row's ring grows by 4.4% of S from 13%: at S = 600, row 0 sits 78 from the centre and
    // row 7 about 262.8. y is subtracted because screen y grows downward, so longitude runs
    // counter-clockwise.
    const double R = double(S) * (0.13 + 0.044 * row);
    return {S / 2.0 + R * std::cos(lambda), S / 2.0 - R * std::sin(lambda)};
}

float planet_size(int row, float S, bool hovered) {
    // Never under 12 pixels, and a hovered planet is drawn 18% larger: Earth at S = 600 is 27.6,
    // or about 32.6 when hovered.
    const float d = std::max(12.0f, S * PLANETS[std::size_t(row)].size);
    return hovered ? d * 1.18f : d;
}

double moon_longitude(double jd) {
    // T counts Julian centuries from the J2000 epoch.
    const double T = (jd - 2451545.0) / 36525.0;
    const auto s = [](double degrees) { return std::sin(degrees * 0.017453292519943295); };
    // A mean longitude plus periodic terms, all in degrees; s converts each argument to radians
    // before taking the sine.
    const double L = 218.32 + 481267.881 * T + 6.29 * s(135.0 + 477198.87 * T) - 1.27 * s(259.3 - 413335.36 * T) +
                     0.66 * s(235.7 + 890534.22 * T) + 0.21 * s(269.9 + 954397.74 * T) -
                     0.19 * s(357.5 + 35999.05 * T) - 0.11 * s(186.5 + 966404.03 * T);
    double lambda = std::fmod(L * 0.017453292519943295, 2 * std::numbers::pi);
    // fmod keeps the sign of its argument, so a negative angle is lifted into 0 to 2π.
    if (lambda < 0) lambda += 2 * std::numbers::pi;
    return lambda;
}

float moon_size(float S, bool hovered) {
    // At least 8, and a hovered Moon is drawn 30% larger.
    const float m = std::max(8.0f, S * 0.012f);
    return hovered ? m * 1.3f : m;
}

Point moon_centre(Point earth, float earth_size, float S, double jd) {
    const double lambda = moon_longitude(jd);
    // The Moon circles just beyond the Earth's drawn edge: at S = 600 with an Earth 27.6 wide, D =
    // 9.6 + 13.8 = 23.4.
    const double D = double(S) * 0.016 + earth_size / 2.0;
    return {earth.x + D * std::cos(lambda), earth.y - D * std::sin(lambda)};
}

bool Box::overlaps(const Box& o) const {
    // Overlap must be deeper than half a unit on both axes, so boxes that share an edge or overlap
    // by less than 0.5 count as apart. For example, x 0..10 and x 9.6..19.6 do not overlap, since
    // 10.1 is not below 10. Empty boxes never overlap anything.
    constexpr double touch = 0.5;
    if (empty() || o.empty()) return false;
    return x + touch < o.x + o.w && o.x + touch < x + w && y + touch < o.y + o.h && o.y + touch < y + h;
}

namespace {

// The places a label may take around its picture, nearest first: below, above, to the sides,
// at the corners; then the same further out.
std::vector<Box> label_spots(const Box& p, double lw, double lh) {
    constexpr double gap = 2;
    const double cx = p.x + p.w / 2, cy = p.y + p.h / 2;
    std::vector<Box> out;
    // Six levels of eight candidates, 48 in all. Each level pushes the above and below spots out
    // by half a label height and the side spots by a full height, so the search tries the tightest
    // spots first.
    for (int level = 0; level < 6; ++level) {
        const double dy = level * lh / 2, dx = level * lh;
        out.push_back({cx - lw / 2, p.y + p.h + dy, lw, lh});
        out.push_back({cx - lw / 2, p.y - lh - dy, lw, lh});
        out.push_back({p.x + p.w + gap + dx, cy - lh / 2, lw, lh});
        out.push_back({p.x - gap - lw - dx, cy - lh / 2, lw, lh});
        out.push_back({cx, p.y + p.h + dy, lw, lh});
        out.push_back({cx - lw, p.y + p.h + dy, lw, lh});
        out.push_back({cx, p.y - lh - dy, lw, lh});
        out.push_back({cx - lw, p.y - lh - dy, lw, lh});
    }
    return out;
}

bool inside(const Box& b, const Box& area) {
    // The whole box must lie within the area; a box touching the area's edge still counts as
    // inside.
    return b.x >= area.x && b.y >= area.y && b.x + b.w <= area.x + area.w && b.y + b.h <= area.y + area.h;
}

}  // namespace

std::vector<Box> place_labels(const std::vector<Box>& pictures, const std::vector<Box>& label_sizes, Box area) {
    // Only the first n bodies can get labels. placed keeps one entry per picture, and any body
    // without a label size, or with an empty label or picture, keeps an empty Box.
    const std::size_t n = std::min(pictures.size(), label_sizes.size());
    std::vector<Box> placed(pictures.size());
    // Each label's spots that clear every picture and the area's edge.
    std::vector<std::size_t> order;
    std::vector<std::vector<Box>> spots(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (label_sizes[i].empty() || pictures[i].empty()) continue;
        for (const Box& s : label_spots(pictures[i], label_sizes[i].w, label_sizes[i].h)) {
            // Spots outside the area or over any picture, its own included, are dropped; clashes
            // between labels are left to the search.
            if (!inside(s, area)) continue;
            if (std::none_of(pictures.begin(), pictures.end(), [&s](const Box& p) { return s.overlaps(p); }))
                spots[i].push_back(s);
        }
        // A label with no fitting spot still joins the order. Sorted first, it makes the exact
        // search fail at once and sends every label to the fallback.
        order.push_back(i);
    }
    // The labels with the fewest spots first: they have the least room. Depth first over the
    // spots, nearest first; a bounded search (it runs each frame), then the fewest overlaps.
    std::stable_sort(order.begin(), order.end(),
                     [&spots](std::size_t a, std::size_t b) { return spots[a].size() < spots[b].size(); });
    std::vector<Box> chosen(n);
    // The budget counts every spot tried across the whole search, not per label. Once it goes
    // negative, each pending level returns false, so a crowded sky costs at most 20000 spot tries
    // per frame.
    long budget = 20000;
    // Checks a spot only against the labels placed at shallower depths; deeper entries of chosen
    // are stale, left over from abandoned branches.
    const auto fits = [&](const Box& s, std::size_t depth) {
        for (std::size_t d = 0; d < depth; ++d)
            if (s.overlaps(chosen[order[d]])) return false;
        return true;
    };
    const auto search = [&](auto&& self, std::size_t depth) -> bool {
        if (depth == order.size()) return true;
        const std::size_t i = order[depth];
        for (const Box& s : spots[i]) {
            if (--budget < 0) return false;
            if (!fits(s, depth)) continue;
            chosen[i] = s;
            // On failure the loop moves on and the next spot overwrites chosen[i], so backtracking
            // needs no undo.
            if (self(self, depth + 1)) return true;
        }
        return false;
    };
    if (!search(search, 0)) {
        // Crowded past every spot: each label takes the spot with the fewest overlaps so far.
        for (std::size_t depth = 0; depth < order.size(); ++depth) {
            const std::size_t i = order[depth];
            std::vector<Box> all = spots[i];
            // When no spot is both inside the area and clear of pictures, all 48 raw spots are
            // tried, ignoring the area and the pictures.
            if (all.empty()) all = label_spots(pictures[i], label_sizes[i].w, label_sizes[i].h);
            std::size_t best = 0, fewest = SIZE_MAX;
            for (std::size_t k = 0; k < all.size(); ++k) {
                std::size_t hits = 0;
                for (std::size_t d = 0; d < depth; ++d) hits += all[k].overlaps(chosen[order[d]]) ? 1 : 0;
                // Strict less-than keeps the earliest, nearest spot among ties. Only labels placed
                // earlier in this pass are counted, not pictures.
                if (hits < fewest) fewest = hits, best = k;
            }
            chosen[i] = all[best];
        }
    }
    for (const std::size_t i : order) placed[i] = chosen[i];
    return placed;
}

int body_at(const std::vector<Box>& pictures, const std::vector<Box>& labels, Point p) {
    // Labels win over pictures, and among overlapping labels the lowest body index wins.
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (labels[i].contains(p)) return int(i);
    int best = -1;
    double nearest = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Box& b = pictures[i];
        if (!b.contains(p)) continue;
        // Relative to the picture's size, so a small planet in front of the Sun keeps its own disc.
        const double dx = p.x - (b.x + b.w / 2), dy = p.y - (b.y + b.h / 2);
        // Distance is measured in half-sizes, with the divisor at least 1. A point 40 from the
        // centre of a 100-wide Sun scores 0.8, and one 5 from the centre of a 20-wide planet
        // scores 0.5, so the planet wins.
        const double d = std::hypot(dx, dy) / std::max(1.0, std::min(b.w, b.h) / 2);
        if (best < 0 || d < nearest) best = int(i), nearest = d;
    }
    return best;
}

std::string planet_tooltip(int row) {
    // Takes a planet row from 0 to 7.
    const Planet& p = PLANETS[std::size_t(row)];
    return std::string(p.name) + " \u00B7 " + std::string(p.label) + ": " + std::string(p.tooltip);
}

std::optional<Page> body_page(int body) {
    if (body == SUN) return Page::Status;
    if (body == MOON) return Page::AiTools;
    // Saturn's row has no single page of its own.
    if (body == 5) return std::nullopt;
    // Any other number outside 0 to 7 has no page either.
    if (body < 0 || body > 7) return std::nullopt;
    return PLANETS[std::size_t(body)].opens;
}

std::string footer_date(double unix_time) {
    static const char* const MONTHS[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Days to the civil date, counting from 1 March of year 0 in 400-year eras.
    const std::int64_t days = std::int64_t(std::floor(std::max(unix_time, 0.0) / 86400));
    // Times before 1970 are clamped to day 0. Traced for unix time 0: z = 719468, era = 4, doe =
    // 135080, yoe = 369, doy = 306 and mp = 10, so day 1, month 1 and year 369 + 1600 + 1, giving
    // 1 Jan 1970.
    const std::int64_t z = days + 719468;
    // The negative branch floors the division, but z never goes negative here because days is
    // clamped at 0.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so 10 and 11 are January and February of the next civil year,
    // which the year line corrects.
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    // 48 bytes hold any day, month name and 64-bit year with room to spare.
    char out[48];
    std::snprintf(out, sizeof out, "%lld %s %lld", static_cast<long long>(day), MONTHS[month - 1],
                  static_cast<long long>(year));
    return out;
}

std::string footer_text(double unix_time) {
    // A no-break space before each dot: a wrapped line never starts with one.
    return "Live positions for " + footer_date(unix_time) +
           "\u00A0\u00B7 NASA JPL orbital elements\u00A0\u00B7 sizes and distances not to scale";
}

// A reading of the disk that can be shown: its size was read and the free space lies within it.
bool measured(const std::optional<Disk>& disk) { return disk && views::kit::sane_part(disk->free, disk->total); }

float free_percent(const std::optional<Disk>& disk) {
    // NaN rather than 0, so an unmeasured disk cannot pass for a full one.
    if (!measured(disk)) return std::nanf("");
    return float(disk->free) / float(disk->total) * 100.0f;
}

WaterCard water_card(const std::optional<Disk>& disk, std::optional<std::uint64_t> junk, bool junk_at_least) {
    WaterCard card;
    // An unmeasured disk shows an ellipsis, with level 0 and no button or legend.
    if (!measured(disk)) {
        card.figure = "\u2026";
        card.free_line = "Free disk space";
        card.message = "Measuring your disk\u2026";
        return card;
    }
    // For example, 100 GB free of 500 GB gives a level of 0.2 and a figure formatted from 20.
    const float f = float(disk->free) / float(disk->total);
    card.level = f;
    card.figure = views::kit::format_percent(f * 100.0f);
    card.free_line = views::kit::format_bytes(disk->free) + " free of " + views::kit::format_bytes(disk->total);
    if (!junk) {
        card.message = "Scan for junk to see how much water you can save.";
        card.button = "Find water to save";
        return card;
    }
    card.legend = true;
    // With 20 GB of junk on that disk, after is 120/500 = 0.24. The min caps it at 1 when free
    // plus junk exceeds the total, and the sum is taken in double.
    card.after = std::min(float(double(disk->free) + double(*junk)) / float(disk->total), 1.0f);
    // Junk of a size that could not be read is never "no junk", and a figure beside it is a floor.
    if (*junk < JUNK_WORTH_CLEANING && junk_at_least) {
        card.message = "Some junk is of a size that could not be read, so the water it holds is not known.";
        card.button = "Find water to save";
    } else if (*junk < JUNK_WORTH_CLEANING) {
        // No button here: the button string stays empty.
        card.message = "No junk left. Your Earth holds all the water it can.";
    } else {
        const std::string amount = views::kit::format_bytes(*junk);
        // floor is lowercase because it sits mid-sentence, while the message's own prefix starts
        // the sentence.
        const std::string floor = junk_at_least ? "at least " : "";
        card.message = (junk_at_least ? "At least " : "") + amount + " of junk is drying your Earth. Clean it and the water rises to " +
                       floor + views::kit::format_percent(card.after * 100.0f) + ".";
        card.button = "Save water \u00B7 " + floor + amount;
    }
    return card;
}

std::expected<Disk, std::string> disk_space() {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to the root volume, and df's error text is passed on as
    // the reason.
    auto volume = ops::df(home && *home ? home : "/");
    if (!volume) return std::unexpected(std::move(volume.error()));
    // df's available figure becomes Disk::free.
    return Disk{volume->available, volume->total};
}

}  // namespace tovel::views::home
