/*
 * Reads the installed applications and what the page shows about them. load_apps takes the tool's
 * list, asks mdls once for every bundle's two Spotlight dates through spotlight_dates, and adds
 * each bundle's version, menu-bar flag and icon. measure sizes each bundle and its data folders
 * with du and takes their newest modification time as last activity. Date parsing and age text use
 * 128-bit arithmetic so absurd inputs cannot wrap.
 */
#include "pages/apps/inventory.hpp"

#include <sys/stat.h>

#include <charconv>
#include <limits>

#include "kit/actions.hpp"
#include "kit/icons.hpp"
#include "tovel/bound.hpp"
#include "tovel/ops/du.hpp"
#include "tovel/process.hpp"
#include "tovel/text.hpp"
#include "tovel/time.hpp"
#include "tovel/tools.hpp"
#include "tovel/utf8.hpp"

namespace tovel::views::apps {
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t DAY = 86'400;

// Wide enough that no date or age sum of 64-bit parts can wrap.
__extension__ typedef __int128 Wide;

// A signed decimal with an optional sign and digits only.
std::optional<std::int64_t> parse_signed(std::string_view s) {
    // One leading sign is allowed and the magnitude is read unsigned, so a negative's limit is one
    // past the largest int64: "-9223372036854775808" parses, "9223372036854775808" does not.
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Rejects a bare sign and a doubled one such as "--5".
    if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    const std::uint64_t limit = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    if (n > limit) return std::nullopt;
    // 0 - n wraps in unsigned arithmetic, and the conversion back gives -n, the most negative
    // value included.
    return negative ? std::int64_t(0 - n) : std::int64_t(n);
}

std::vector<std::optional<std::int64_t>> pieces(std::string_view s, char sep) {
    std::vector<std::optional<std::int64_t>> out;
    // At most three pieces; "12:30" gives two, which the caller rejects.
    for (std::size_t i = 0; i < 3; ++i) {
        const auto at = s.find(sep);
        out.push_back(parse_signed(s.substr(0, at)));
        if (at == std::string_view::npos) break;
        s.remove_prefix(at + 1);
    }
    return out;
}

// Days since 1970-01-01 of a proleptic Gregorian date, in wide arithmetic.
Wide days_from_civil(Wide y, Wide m, Wide d) {
    // January and February count with the year before so the leap day falls last; 1970-01-01
    // traces to era 4, yoe 369, doy 306, doe 135080, and 4·146097 + 135080 − 719468 = 0.
    y -= m <= 2 ? 1 : 0;
    const Wide era = (y >= 0 ? y : y - 399) / 400;
    const Wide yoe = y - era * 400;
    const Wide mp = (m + 9) % 12;
    const Wide doy = (153 * mp + 2) / 5 + d - 1;
    const Wide doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The newest modification time of a path in whole seconds; nothing when unreadable or before 1970.
std::optional<std::int64_t> mtime(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || st.st_mtime < 0) return std::nullopt;
    return std::int64_t(st.st_mtime);
}

}  // namespace

std::optional<std::int64_t> parse_mdls_date(std::string_view text) {
    const std::string_view t = text::trim(text);
    const auto space = t.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view date = t.substr(0, space);
    std::string_view rest = t.substr(space + 1);
    // The time is the first word after the date; anything after it, such as the zone "+0000", is
    // not read, and a date with no time gives nothing.
    std::size_t b = 0;
    while (b < rest.size() && text::is_space(rest[b])) ++b;
    std::size_t e = b;
    while (e < rest.size() && !text::is_space(rest[e])) ++e;
    if (b == e) return std::nullopt;
    const auto ymd = pieces(date, '-');
    const auto hms = pieces(rest.substr(b, e - b), ':');
    if (ymd.size() < 3 || hms.size() < 3) return std::nullopt;
    for (const auto& v : ymd)
        if (!v) return std::nullopt;
    for (const auto& v : hms)
        if (!v) return std::nullopt;
    // Unchecked values may be absurd; wide arithmetic and one range check keep that from wrapping.
    const Wide secs = days_from_civil(*ymd[0], *ymd[1], *ymd[2]) * DAY + Wide(*hms[0]) * 3600 +
                          Wide(*hms[1]) * 60 + *hms[2];
    if (secs < std::numeric_limits<std::int64_t>::min() || secs > std::numeric_limits<std::int64_t>::max())
        return std::nullopt;
    return std::int64_t(secs);
}

std::vector<std::string> split_mdls(std::string_view output) {
    std::vector<std::string> values;
    // No output is no values, not one empty value; "a\0\0b" gives "a", "", "b", and "a\0b\0" gives
    // two.
    if (output.empty()) return values;
    std::size_t start = 0;
    for (;;) {
        const auto nul = output.find('\0', start);
        if (nul == std::string_view::npos) {
            values.emplace_back(output.substr(start));
            break;
        }
        values.emplace_back(output.substr(start, nul - start));
        start = nul + 1;
        if (start == output.size()) break;
    }
    return values;
}

MdlsRun mdls_runner() {
    return [](const std::vector<std::string>& paths) -> std::optional<std::string> {
        // The paths follow the options; spotlight_dates reads the reply as two values per path, in
        // the paths' order.
        std::vector<std::string> args{"-name", "kMDItemLastUsedDate", "-name", "kMDItemDateAdded", "-raw"};
        args.insert(args.end(), paths.begin(), paths.end());
        auto out = proc::run_text(tools::path(tools::mdls), args);
        // A failed run's values may be cut short or shifted: none of them is taken.
        if (!out || out->code != 0) return std::nullopt;
        return std::move(out->out);
    };
}

std::vector<Dates> spotlight_dates(const std::vector<std::string>& paths, const MdlsRun& run) {
    std::vector<Dates> dates(paths.size());
    if (paths.empty()) return dates;
    const auto all = run(paths);
    // When mdls cannot start every date stays unknown, with no per-application retry.
    if (!all) return dates;
    const auto values = split_mdls(*all);
    // Three paths need six values; the first of each pair is taken as added, the second as last
    // used.
    if (values.size() == 2 * paths.size()) {
        for (std::size_t i = 0; i < paths.size(); ++i)
            dates[i] = {parse_mdls_date(values[2 * i]), parse_mdls_date(values[2 * i + 1])};
        return dates;
    }
    // The fallback costs one more mdls run per application.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto one = run({paths[i]});
        if (!one) continue;
        const auto v = split_mdls(*one);
        if (v.size() == 2) dates[i] = {parse_mdls_date(v[0]), parse_mdls_date(v[1])};
    }
    return dates;
}

views::kit::TaskResult<std::vector<AppInfo>> load_apps() {
    auto listed = views::kit::with_cli([](const cli::TovelCli& tool) { return tool.installed_apps(); });
    if (!listed) return std::unexpected(std::move(listed.error()));
    std::vector<AppInfo> apps;
    if (listed->empty()) return apps;
    std::vector<std::string> paths;
    for (const auto& a : *listed) paths.push_back(a.path);
    const auto dates = spotlight_dates(paths, mdls_runner());
    for (std::size_t i = 0; i < listed->size(); ++i) {
        AppInfo info;
        info.app = std::move((*listed)[i]);
        // A bundle without a short version string shows an empty version; LSUIElement "1" or
        // "true" marks a menu-bar app.
        info.version = icons::plist_value(info.app.path, "CFBundleShortVersionString").value_or("");
        const auto ui_element = icons::plist_value(info.app.path, "LSUIElement");
        info.menu_bar_app = ui_element == "1" || ui_element == "true";
        info.icon = icons::app_icon_png(info.app.path);
        info.added = dates[i].added;
        info.last_used = dates[i].last_used;
        apps.push_back(std::move(info));
    }
    return apps;
}

MeasureMap measure(std::vector<MeasureInput> inputs) { return measure(std::move(inputs), kit::home_or_root()); }

MeasureMap measure(std::vector<MeasureInput> inputs, const fs::path& home) {
    MeasureMap map;
    const fs::path support = home / "Library/Application Support";
    for (auto& [path, bundle_id, name] : inputs) {
        Measured m;
        // An unreadable bundle leaves its size unknown rather than zero.
        if (const auto usage = ops::du(path)) {
            m.app_size = usage->bytes;  // unknown when du's reply gave no size
            m.app_partial = usage->partial();
        }
        std::vector<fs::path> folders;
        // Data may sit in Application Support under the name or the bundle identifier, and in the
        // container under the identifier.
        if (!name.empty()) folders.push_back(support / name);
        if (!bundle_id.empty()) {
            folders.push_back(support / bundle_id);
            folders.push_back(home / "Library/Containers" / bundle_id);
        }
        std::vector<fs::path> dated;
        for (const auto& f : folders) {
            if (const auto usage = ops::du(f)) {
                // Sizes add saturating; data_size stays unknown unless some folder gave a size,
                // and one partial folder marks the whole sum partial.
                if (usage->bytes) m.data_size = bound::add_sat(m.data_size.value_or(0), *usage->bytes);
                m.data_partial = m.data_partial || usage->partial();
            }
            // Each folder is dated whether or not du could read it; a missing one simply gives no
            // time.
            dated.push_back(f);
        }
        // The preferences file counts for activity only, not for size.
        if (!bundle_id.empty()) dated.push_back(home / "Library/Preferences" / (bundle_id + ".plist"));
        for (const auto& p : dated)
            if (const auto t = mtime(p); t && (!m.activity || *t > *m.activity)) m.activity = t;
        // A duplicate path keeps only the last input's result.
        map.insert_or_assign(std::move(path), m);
    }
    return map;
}

std::string ago(std::int64_t time, std::int64_t now) {
    // Wide so a time far from now cannot overflow the difference; a negative age, a time ahead of
    // now, falls under "just now".
    const Wide age = Wide(now) - time;
    if (age < 3600) return "just now";
    if (age < DAY) {
        const auto hours = std::int64_t(age / 3600);
        // 7200 s gives "2 hours ago", 3600 s "1 hour ago".
        return std::to_string(hours) + (hours == 1 ? " hour ago" : " hours ago");
    }
    // The age is at least a day here, so only its upper end needs a cap.
    const auto capped = age > Wide(std::numeric_limits<std::uint64_t>::max())
                            ? std::numeric_limits<std::uint64_t>::max()
                            : std::uint64_t(age);
    const std::string words = kit::format_age(capped);
    return words == "1 day" ? "yesterday" : words + " ago";
}

}  // namespace tovel::views::apps
