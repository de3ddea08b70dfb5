/*
 * Turns network readings into the page's text and rows, and runs those readings as background
 * jobs. refresh starts the connection and traffic readings, each skipped while its previous run is
 * still going; runSpeed starts the speed test. Each job's result lands in connection_, traffic_ or
 * speed_, and the QML-facing getters format those through the free functions here; every
 * completion calls notify so the page rereads them. A figure outside its sane range is shown as
 * kit::NO_FIGURE and named in a "Couldn't read" line, never placed on a scale.
 */
#include "pages/network/network.hpp"

#include <QHash>

#include <algorithm>

#include "kit/figures.hpp"
#include "kit/tasks.hpp"
#include "tovel/bound.hpp"
#include "tovel/text.hpp"

namespace tovel::views::network {
namespace {

// The traffic rows' roles, named once for the model and its rows.
namespace role {
const QString key("key"), name("name"), bytes("bytes"), fraction("fraction");
}  // namespace role

// A round trip no network takes (a minute; ping gives up long before).
constexpr double MAX_LATENCY_MS = 60'000;
// Past any network's responsiveness: a round trip a minute long is the least, one of a
// microsecond (60 million a minute) more than any link gives.
constexpr double MAX_RPM = 60'000'000;

// A throughput in megabits a second a link can move; none when absent or past the one rate bound.
std::optional<double> known_mbps(std::optional<double> mbps) {
    // The rate bound is in bytes a second, so megabits are scaled by 1,000,000/8 first: 100 Mbps
    // is checked as 12,500,000 bytes a second. Absent counts as unknown here, unlike rpm and idle
    // latency, which speed_summary checks only when present.
    if (!mbps || !bound::rate(*mbps * (1'000'000.0 / 8))) return std::nullopt;
    // Adding 0.0 turns a negative zero into plain zero, so it never formats as "-0".
    return *mbps + 0.0;
}

// One speed tile as a label, value and unit map; an unknown value shows the no-figure mark with
// its unit kept.
QVariantMap figure(const char* label, std::optional<double> value, const char* unit) {
    return {{QStringLiteral("label"), QString::fromLatin1(label)},
            {QStringLiteral("value"), to_qstring(value ? kit::format_whole(*value) : std::string(kit::NO_FIGURE))},
            {QStringLiteral("unit"), QString::fromLatin1(unit)}};
}

}  // namespace

// Three outcomes: absent is a reading ("no reply"), present but outside 0 to 60,000 ms is
// unreadable, anything else gets a word. For example, 45 ms is at least 30 and under 100, so it
// reads "45 ms · Moderate lag".
std::string latency_text(std::optional<double> reply) {
    if (!reply) return "no reply";
    const auto ms = kit::sane(reply, 0, MAX_LATENCY_MS);
    if (!ms) return std::string(kit::NO_FIGURE);
    const char* word = *ms >= 100 ? "High lag" : *ms >= 30 ? "Moderate lag" : "Low lag";
    return kit::format_whole(*ms) + " ms \u00B7 " + word;
}

std::optional<double> known_rpm(std::optional<double> rpm) { return kit::sane(rpm, 0, MAX_RPM); }

// Absent means the test gave no figure ("not measured"); present but outside 0 to MAX_RPM means it
// gave a figure that cannot be trusted ("unknown"). Example: 450 RPM is at least 300 but under
// 1000, so "Medium responsiveness".
std::string responsiveness_word(std::optional<double> rpm) {
    if (!rpm) return "Responsiveness not measured";
    const auto known = known_rpm(rpm);
    if (!known) return "Responsiveness unknown";
    if (*known >= 1000) return "High responsiveness";
    if (*known >= 300) return "Medium responsiveness";
    return "Low responsiveness";
}

// An empty interface name means the test used the system's default route.
std::string speed_summary(const SpeedResult& r) {
    const std::string route = r.interface.empty() ? "Default route" : text::visible(r.interface);
    std::vector<std::string> unread;
    if (!known_mbps(r.download_mbps)) unread.emplace_back("download");
    if (!known_mbps(r.upload_mbps)) unread.emplace_back("upload");
    if (r.rpm && !known_rpm(r.rpm)) unread.emplace_back("responsiveness");
    if (r.base_rtt && !kit::sane(r.base_rtt, 0, MAX_LATENCY_MS)) unread.emplace_back("idle latency");
    // No word of the scale beside a figure of the test that could not be read.
    if (!unread.empty()) return route + " \u00B7 Couldn't read: " + text::join(unread, ", ");
    // Reached only when every figure the test gave is in range, so the responsiveness word never
    // sits beside an unreadable figure.
    return route + " \u00B7 " + responsiveness_word(r.rpm);
}

// Six values in a fixed order: interface, IP address, router, DNS, router latency and internet
// latency. The first four are the ones c.unread can name.
std::vector<std::string> connection_values(const Connection& c) {
    std::string dns;
    for (const std::string& server : c.dns) dns += (dns.empty() ? "" : ", ") + server;
    std::vector<std::string> values = {c.port_name + " (" + c.interface + ")", c.ip, c.router, dns,
                                       latency_text(c.router_ms), latency_text(c.internet_ms)};
    // These names must match both the entries of c.unread and the first four positions of values;
    // a name that appears in c.unread blanks the value at its index.
    const char* const rows[] = {"interface", "IP address", "router", "DNS"};
    for (std::size_t i = 0; i < std::size(rows); ++i)
        if (std::ranges::find(c.unread, rows[i]) != c.unread.end()) values[i] = std::string(kit::NO_FIGURE);
    return values;
}

// Adds the two latencies to the fields named in c.unread, but only when ping gave a figure outside
// its range.
std::string connection_unread(const Connection& c) {
    std::vector<std::string> names = c.unread;
    // A latency shown as "--" (ping's reply unread or failed): absent is "no reply", a reading.
    if (c.router_ms && !kit::sane(c.router_ms, 0, MAX_LATENCY_MS)) names.emplace_back("router latency");
    if (c.internet_ms && !kit::sane(c.internet_ms, 0, MAX_LATENCY_MS)) names.emplace_back("internet latency");
    if (names.empty()) return {};
    return "Couldn't read: " + text::join(names, ", ");
}

NetworkView::NetworkView(QObject* parent)
    : PageView(parent),
      traffic_rows_(new kit::ListModel({role::key, role::name, role::bytes, role::fraction}, role::key, this)) {
    // The connection and traffic readings are bounded; the speed test takes its own bound,
    // speed_bound_, in runSpeed.
    conn_job_.set_bound(kit::QUERY_BOUND);
    traffic_job_.set_bound(kit::QUERY_BOUND);
}

QString NetworkView::speedState() const {
    // A running test wins over an older result, so the page shows progress while the result is
    // replaced.
    if (speed_job_.running()) return QStringLiteral("running");
    return speed_ ? QStringLiteral("result") : QStringLiteral("prompt");
}

QVariantList NetworkView::speedFigures() const {
    QVariantList out;
    if (!speed_) return out;
    out << figure("Download", known_mbps(speed_->download_mbps), "Mbps")
        << figure("Upload", known_mbps(speed_->upload_mbps), "Mbps");
    // Download and upload always get a tile, even an empty one. Responsiveness and idle latency
    // get one only when the test reported them.
    if (speed_->rpm) out << figure("Responsiveness", known_rpm(speed_->rpm), "RPM");
    if (speed_->base_rtt) out << figure("Idle latency", kit::sane(speed_->base_rtt, 0, MAX_LATENCY_MS), "ms");
    return out;
}

QString NetworkView::speedSummary() const { return speed_ ? to_qstring(speed_summary(*speed_)) : QString(); }

QStringList NetworkView::connectionValues() const {
    QStringList out;
    if (connection_)
        for (const std::string& v : connection_values(*connection_)) out << to_qstring(v);
    return out;
}

QString NetworkView::connectionUnread() const {
    return connection_ ? to_qstring(connection_unread(*connection_)) : QString();
}

namespace {
std::string bytes_or_none(std::optional<std::uint64_t> bytes) {
    return bytes ? views::kit::format_bytes(*bytes) : std::string(kit::NO_FIGURE);
}
}  // namespace

std::string traffic_bytes(const Traffic& t) {
    const std::string counts = "\u2193 " + bytes_or_none(t.bytes_in) + "  \u2191 " + bytes_or_none(t.bytes_out);
    // The counters restarted at some point, so the totals cover less than the whole period.
    return t.since_reset ? counts + " since a reset" : counts;
}

QList<QVariantMap> traffic_rows(const std::vector<Traffic>& traffic) {
    // Only known totals set the scale: one that cannot be read never takes the whole meter.
    std::uint64_t largest = 0;
    // The largest total is taken over every reading, including those past the twelve shown rows.
    for (const Traffic& t : traffic) largest = std::max(largest, t.total().value_or(0));
    // All totals are unknown or zero: the scale is 1, so every fraction is 0 and nothing divides
    // by zero.
    const float scale = largest == 0 ? 1.0f : float(largest);
    QList<QVariantMap> out;
    QHash<QString, int> seen;
    // At most twelve rows are shown.
    for (std::size_t i = 0; i < traffic.size() && i < 12; ++i) {
        const Traffic& t = traffic[i];
        const QString name = to_qstring(text::visible(t.name));
        out << QVariantMap{
            {role::key, name + QLatin1Char('#') + QString::number(seen[name]++)},
            {role::name, name},
            {role::bytes, to_qstring(traffic_bytes(t))},
            {role::fraction, float(t.total().value_or(0)) / scale},
        };
    }
    return out;
}

// Names each interface whose total could not be read once, in the order they first appear.
std::string traffic_unread(const std::vector<Traffic>& traffic) {
    std::vector<std::string> names;
    for (const Traffic& t : traffic)
        if (const std::string name = text::visible(t.name);
            !t.total() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    if (names.empty()) return {};
    return "Couldn't read the traffic of " + text::join(names, ", ");
}

QString NetworkView::readingText() const {
    if (reading_failed_) return to_qstring("Couldn't read the network settings. " + *reading_failed_);
    return QStringLiteral("Reading network settings\u2026");
}

// A reading that fails is dropped quietly; the card keeps what it showed, or says why it has nothing.
void NetworkView::refresh() {
    if (!conn_job_.running())
        conn_job_.start([]() -> kit::TaskResult<Connection> { return read_connection(); },
                        [this](kit::TaskResult<Connection> r) {
                            if (!r) {
                                // The error is kept only when there is nothing to show yet; an
                                // older reading stays on screen and its error is dropped.
                                if (!connection_) reading_failed_ = r.error();
                                notify();
                                return;
                            }
                            connection_ = std::move(*r);
                            // A good reading clears any earlier error, so readingText stops
                            // reporting it.
                            reading_failed_.reset();
                            notify();
                        });
    // A reading that fails says so where its rows would be: older rows would pass for current.
    if (!traffic_job_.running())
        traffic_job_.start([]() -> kit::TaskResult<std::vector<Traffic>> { return read_traffic(); },
                           [this](kit::TaskResult<std::vector<Traffic>> r) {
                               if (r) {
                                   traffic_ = against(history_, std::move(*r));
                                   traffic_unread_ = to_qstring(traffic_unread(traffic_));
                               } else {
                                   // Old rows are cleared, not kept, so they never pass for
                                   // current.
                                   traffic_.clear();
                                   traffic_unread_ = to_qstring("Couldn't read the traffic. " + one_line(r.error()));
                               }
                               traffic_rows_->set_rows(traffic_rows(traffic_));
                               notify();
                           });
}

void NetworkView::runSpeed() {
    if (speed_job_.running()) return;
    clear_message();
    // The bound is copied into the task so the worker never reads the view's member. On failure
    // speed_ keeps the previous result, and the error goes through set_error.
    speed_job_.start([bound = speed_bound_] { return speed_test(bound); }, [this](kit::TaskResult<SpeedResult> r) {
        if (r)
            speed_ = std::move(*r);
        else
            set_error(r.error());
        notify();
    });
}

}  // namespace tovel::views::network
