#include "pages/network/network.hpp"

#include <QHash>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "kit/poll_loop.hpp"

namespace tovel::views::network {
namespace {

using Clock = std::chrono::steady_clock;

QVariantMap figure(const char* label, double value, const char* unit) {
    return {{QStringLiteral("label"), QString::fromLatin1(label)},
            {QStringLiteral("value"), to_qstring(whole(value))},
            {QStringLiteral("unit"), QString::fromLatin1(unit)}};
}

}  // namespace

std::string whole(double value) {
    char out[64];
    std::snprintf(out, sizeof out, "%.0f", value);
    return out;
}

std::string latency_text(std::optional<double> ms) {
    if (!ms) return "no reply";
    const char* word = *ms >= 100 ? "High lag" : *ms >= 30 ? "Moderate lag" : "Low lag";
    return whole(*ms) + " ms \u00B7 " + word;
}

std::string responsiveness_word(std::optional<double> rpm) {
    if (!rpm) return "Responsiveness not measured";
    if (*rpm >= 1000) return "High responsiveness";
    if (*rpm >= 300) return "Medium responsiveness";
    return "Low responsiveness";
}

std::vector<std::string> connection_values(const Connection& c) {
    std::string dns;
    for (const std::string& server : c.dns) dns += (dns.empty() ? "" : ", ") + server;
    return {c.port_name + " (" + c.interface + ")", c.ip, c.router, dns, latency_text(c.router_ms),
            latency_text(c.internet_ms)};
}

NetworkView::NetworkView(QObject* parent)
    : PageView(parent),
      traffic_rows_(new kit::ListModel({QStringLiteral("key"), QStringLiteral("name"), QStringLiteral("bytes"),
                                        QStringLiteral("fraction")},
                                       QStringLiteral("key"), this)) {}

QString NetworkView::speedState() const {
    if (speed_task_) return QStringLiteral("running");
    return speed_ ? QStringLiteral("result") : QStringLiteral("prompt");
}

QVariantList NetworkView::speedFigures() const {
    QVariantList out;
    if (!speed_) return out;
    out << figure("Download", speed_->download_mbps, "Mbps") << figure("Upload", speed_->upload_mbps, "Mbps");
    if (speed_->rpm) out << figure("Responsiveness", *speed_->rpm, "RPM");
    if (speed_->base_rtt) out << figure("Idle latency", *speed_->base_rtt, "ms");
    return out;
}

QString NetworkView::speedSummary() const {
    if (!speed_) return {};
    const std::string route = speed_->interface.empty() ? "Default route" : speed_->interface;
    return to_qstring(route + " \u00B7 " + responsiveness_word(speed_->rpm));
}

QString NetworkView::speedElapsed() const {
    long long secs = 0;
    if (speed_started_) secs = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - *speed_started_).count();
    return QStringLiteral("Measuring download, upload and responsiveness \u00B7 %1s (about 20 s)").arg(secs);
}

QStringList NetworkView::connectionValues() const {
    QStringList out;
    if (connection_)
        for (const std::string& v : connection_values(*connection_)) out << to_qstring(v);
    return out;
}

QList<QVariantMap> traffic_rows(const std::vector<Traffic>& traffic) {
    std::uint64_t largest = 0;
    for (const Traffic& t : traffic) largest = std::max(largest, t.bytes_in + t.bytes_out);
    const float scale = largest == 0 ? 1.0f : float(largest);
    QList<QVariantMap> out;
    QHash<QString, int> seen;
    for (std::size_t i = 0; i < traffic.size() && i < 12; ++i) {
        const Traffic& t = traffic[i];
        const QString name = to_qstring(t.name);
        out << QVariantMap{
            {QStringLiteral("key"), name + QLatin1Char('#') + QString::number(seen[name]++)},
            {QStringLiteral("name"), name},
            {QStringLiteral("bytes"), to_qstring("\u2193 " + views::kit::format_bytes(t.bytes_in) + "  \u2191 " +
                                         views::kit::format_bytes(t.bytes_out))},
            {QStringLiteral("fraction"), float(t.bytes_in + t.bytes_out) / scale},
        };
    }
    return out;
}

// The first readings wait until the page has been drawn once.
void NetworkView::firstRender() {
    if (started_) return;
    started_ = true;
    QTimer::singleShot(0, this, &NetworkView::refresh);
}

void NetworkView::refresh() {
    if (!conn_task_) conn_task_ = views::kit::spawn_task(*this, []() -> views::kit::TaskResult<Connection> { return read_connection(); });
    if (!traffic_task_)
        traffic_task_ = views::kit::spawn_task(*this, []() -> views::kit::TaskResult<std::vector<Traffic>> { return read_traffic(); });
    kit::keep_ticking(this);
}

void NetworkView::runSpeed() {
    if (speed_task_) return;
    speed_error_.reset();
    speed_started_ = Clock::now();
    speed_task_ = views::kit::spawn_task(*this, [] { return speed_test(); });
    kit::keep_ticking(this);
    notify();
}

bool NetworkView::tick() {
    bool changed = false;
    // A reading that failed is dropped quietly; the card keeps what it showed.
    const auto take = [&changed](auto& task, auto&& store) {
        if (!task) return;
        auto poll = task->poll();
        if (auto* value = poll.ready()) {
            store(std::move(*value));
            changed = true;
        }
        if (!poll.pending()) task.reset();
    };
    take(conn_task_, [this](Connection c) { connection_ = std::move(c); });
    take(traffic_task_, [this](std::vector<Traffic> t) {
        traffic_ = std::move(t);
        traffic_rows_->set_rows(traffic_rows(traffic_));
    });
    if (speed_task_) {
        auto poll = speed_task_->poll();
        if (SpeedResult* r = poll.ready()) {
            speed_ = std::move(*r);
            speed_task_.reset();
            notify();
        } else if (const std::string* message = poll.failed()) {
            speed_error_ = *message;
            speed_task_.reset();
            notify();
        } else {
            const auto ms = speed_started_ ? std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 Clock::now() - *speed_started_).count()
                                           : 0;
            if (changed || (speed_started_ && ms % 1000 < 160)) notify();
        }
    } else if (changed) {
        notify();
    }
    return conn_task_ || traffic_task_ || speed_task_;
}

}  // namespace tovel::views::network
