#include "pages/settings/activity.hpp"

#include <algorithm>

#include "tovel/bound.hpp"
#include "tovel/parse.hpp"

namespace tovel::views::settings {
namespace {

// 2001-01-01, the start of the Mac's own clock: no run started before it.
constexpr std::int64_t EARLIEST_RUN = 978'307'200;
// A start written in local time without its zone may read up to a day ahead of the clock.
constexpr std::int64_t ZONE_SLACK = 86'400;

const model::Json* member(const model::Json& run, const char* key) {
    if (!run.is_object()) return nullptr;
    const auto it = run.find(key);
    return it == run.end() ? nullptr : &*it;
}

std::string text_of(const model::Json& run, const char* key) {
    const model::Json* v = member(run, key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

// A whole number of at least 0 within the count bound; anything else given is unknown.
RunCount count_of(const model::Json& run, const char* key) {
    const model::Json* v = member(run, key);
    if (!v) return {};
    RunCount count{true, std::nullopt};
    if (v->is_number_unsigned())
        count.value = bound::count(v->get<std::uint64_t>());
    else if (v->is_number_integer() && v->get<std::int64_t>() >= 0)
        count.value = bound::count(std::uint64_t(v->get<std::int64_t>()));
    return count;
}

// The digits of `s` from `at`, exactly `n` of them; moves `at` past them.
std::optional<int> digits(std::string_view s, std::size_t& at, std::size_t n) {
    if (s.size() < at + n) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        value = value * 10 + (s[i] - '0');
    }
    at += n;
    return value;
}

bool take(std::string_view s, std::size_t& at, char c) {
    if (at >= s.size() || s[at] != c) return false;
    ++at;
    return true;
}

std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * ((m + 9) % 12) + 2) / 5 + d - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

int days_in_month(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

// "2026-12-01", "2026-12-01 10:00", "2026-12-01T10:00:05.25Z", "2026-12-01 10:00:05+02:00": a date
// of the calendar and a time of the day, in seconds since 1970 (a missing zone read as UTC).
std::optional<std::int64_t> parse_start(std::string_view s) {
    std::size_t at = 0;
    const auto y = digits(s, at, 4);
    if (!y || !take(s, at, '-')) return std::nullopt;
    const auto mo = digits(s, at, 2);
    if (!mo || !take(s, at, '-')) return std::nullopt;
    const auto d = digits(s, at, 2);
    if (!d || *mo < 1 || *mo > 12 || *d < 1 || *d > days_in_month(*y, *mo)) return std::nullopt;
    std::int64_t secs = days_from_civil(*y, *mo, *d) * 86'400;
    if (at == s.size()) return secs;
    if (!take(s, at, ' ') && !take(s, at, 'T')) return std::nullopt;
    const auto h = digits(s, at, 2);
    if (!h || !take(s, at, ':')) return std::nullopt;
    const auto mi = digits(s, at, 2);
    if (!mi || *h > 23 || *mi > 59) return std::nullopt;
    secs += *h * 3600 + *mi * 60;
    if (take(s, at, ':')) {
        const auto sec = digits(s, at, 2);
        if (!sec || *sec > 60) return std::nullopt;
        secs += *sec;
        if (take(s, at, '.')) {
            const std::size_t from = at;
            while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
            if (at == from) return std::nullopt;
        }
    }
    if (at == s.size() || (take(s, at, 'Z') && at == s.size())) return secs;
    const bool ahead = s[at] == '+';
    if (!take(s, at, '+') && !take(s, at, '-')) return std::nullopt;
    const auto zh = digits(s, at, 2);
    take(s, at, ':');
    const auto zm = digits(s, at, 2);
    if (!zh || !zm || *zh > 14 || *zm > 59 || at != s.size()) return std::nullopt;
    const std::int64_t offset = *zh * 3600 + *zm * 60;
    return ahead ? secs - offset : secs + offset;
}

// A start the run can have had: a date and time, since the Mac's clock began and not after now.
std::string started_of(const model::Json& run, std::int64_t now) {
    const model::Json* v = member(run, "started_at");
    if (!v) return {};
    if (v->is_string()) {
        const std::string text = v->get<std::string>();
        const auto at = parse_start(text);
        if (at && *at >= EARLIEST_RUN && *at <= now + ZONE_SLACK) return text;
    }
    return std::string(UNKNOWN);
}

// A size as text that reads as a size a disk can hold.
std::string size_of(const model::Json& run) {
    const model::Json* v = member(run, "size");
    if (!v) return {};
    if (v->is_string()) {
        std::string text = v->get<std::string>();
        if (bound::bytes(parse::parse_human_size(text))) return text;
    }
    return std::string(UNKNOWN);
}

}  // namespace

std::vector<ActivityRow> activity_rows(const model::HistoryReport& report, std::int64_t now) {
    std::vector<ActivityRow> rows;
    const std::size_t shown = std::min(report.sessions.size(), SHOWN_RUNS);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& run = report.sessions[i];
        ActivityRow row{text_of(run, "command"), started_of(run, now), count_of(run, "items"), size_of(run),
                        count_of(run, "failed_tasks"), false};
        row.preview = row.command.find("dry-run") != std::string::npos;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string items_text(const RunCount& items) {
    if (!items.given) return {};
    return (items.value ? std::to_string(*items.value) : std::string(UNKNOWN)) + " items";
}

std::string failed_text(const RunCount& failed) {
    if (!failed.given) return {};
    if (!failed.value) return std::string(UNKNOWN) + " failed";
    return *failed.value > 0 ? std::to_string(*failed.value) + " failed" : std::string();
}

std::optional<std::string> operations_log(const model::HistoryReport& report) {
    const auto it = report.logs.find("operations");
    if (it == report.logs.end() || !it->second.is_string()) return std::nullopt;
    return it->second.get<std::string>();
}

}  // namespace tovel::views::settings
