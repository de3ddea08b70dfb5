#pragma once
#include <QAbstractItemModel>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "kit/list_model.hpp"
#include "kit/job.hpp"
#include "kit/page_view.hpp"
#include "pages/network/readers.hpp"

namespace tovel::views::network {

// "no reply", "12 ms · Low lag", or "--" for a round trip no network takes.
std::string latency_text(std::optional<double> ms);
// A responsiveness a network can give; none when absent, not finite, negative or past any.
std::optional<double> known_rpm(std::optional<double> rpm);
// The word under the speed figures: "Responsiveness unknown" for one no network gives.
std::string responsiveness_word(std::optional<double> rpm);
// The line under the speed figures: the route and the responsiveness word; when a throughput is
// missing or unread, or a responsiveness or idle latency given cannot be read, the route and
// "Couldn't read: " with those figures' names instead of any word.
std::string speed_summary(const SpeedResult& r);
// The six connection rows' values, in order; "--" for one that could not be read.
std::vector<std::string> connection_values(const Connection& c);
// Names what of the connection could not be read, the latencies too; empty when all could.
std::string connection_unread(const Connection& c);
// The traffic card's rows: the first twelve processes, each meter against the largest known
// total of the whole list; a count that cannot be read shows "--" and fills no meter.
QList<QVariantMap> traffic_rows(const std::vector<Traffic>& traffic);
// Names the processes whose traffic could not be read; empty when all could.
std::string traffic_unread(const std::vector<Traffic>& traffic);
// A row's counts: "↓ 1.2 KB  ↑ 300 B", "--" for one unknown, and " since a reset" after them when
// they are counted since the process's count went backwards.
std::string traffic_bytes(const Traffic& t);

// The network page: connection details, latency, traffic per process and a speed test. Readings
// run as background jobs: connection and traffic on the first showing and on each refresh, the
// speed test on request; the speed test's failure is the page's error line.
class NetworkView : public tovel::views::PageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")

    Q_PROPERTY(QString speedState READ speedState NOTIFY changed)
    Q_PROPERTY(bool speedBusy READ speedBusy NOTIFY changed)
    Q_PROPERTY(QVariantList speedFigures READ speedFigures NOTIFY changed)
    Q_PROPERTY(QString speedSummary READ speedSummary NOTIFY changed)
    Q_PROPERTY(bool connectionRead READ connectionRead NOTIFY changed)
    Q_PROPERTY(QStringList connectionValues READ connectionValues NOTIFY changed)
    // What of the last connection reading could not be read, said under its rows; empty when all was.
    Q_PROPERTY(QString connectionUnread READ connectionUnread NOTIFY changed)
    // "Reading network settings…" until the first reading, or why it failed.
    Q_PROPERTY(QString readingText READ readingText NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* trafficRows READ trafficRows CONSTANT)
    // What of the last traffic reading could not be read, said under its rows; empty when all was.
    Q_PROPERTY(QString trafficUnread READ trafficUnread NOTIFY changed)

public:
    explicit NetworkView(QObject* parent = nullptr);

    // "prompt", "running" or "result".
    QString speedState() const;
    bool speedBusy() const { return speed_job_.running(); }
    QVariantList speedFigures() const;
    QString speedSummary() const;
    bool connectionRead() const { return connection_.has_value(); }
    QStringList connectionValues() const;
    QString connectionUnread() const;
    QString readingText() const;
    QAbstractItemModel* trafficRows() const { return traffic_rows_; }
    QString trafficUnread() const { return traffic_unread_; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void runSpeed();
    // How long a speed test may run before it is ended (tests shorten it); from the next test.
    void set_speed_bound(std::chrono::milliseconds bound) { speed_bound_ = bound; }

    // For tests.
    const std::optional<Connection>& connection() const { return connection_; }
    const std::vector<Traffic>& traffic() const { return traffic_; }
    const std::optional<SpeedResult>& speed() const { return speed_; }
    bool reading() const { return conn_job_.running() || traffic_job_.running(); }

protected:
    void first_shown() override { refresh(); }

private:
    std::optional<Connection> connection_;
    std::vector<Traffic> traffic_;
    TrafficHistory history_;  // every process's counts as nettop gave them
    std::chrono::milliseconds speed_bound_ = SPEED_BOUND;
    QString traffic_unread_;
    std::optional<SpeedResult> speed_;
    std::optional<std::string> reading_failed_;
    kit::ListModel* traffic_rows_;
    kit::Job<Connection> conn_job_{this};
    kit::Job<std::vector<Traffic>> traffic_job_{this};
    kit::Job<SpeedResult> speed_job_{this};
};

}  // namespace tovel::views::network
