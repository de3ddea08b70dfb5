#pragma once
#include <QAbstractItemModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/tasks.hpp"
#include "kit/page_view.hpp"
#include "tovel/launchd.hpp"

namespace tovel::views::kit {
class ListModel;
}

namespace tovel::views::services {

enum class Filter { All, Broken, Running, Disabled };

// How a row shows a service's state.
struct Status {
    const char* text;
    const char* color;  // "#rrggbb" or "#aarrggbb"
};
Status status_of(const launchd::Service& s, bool broken);
// The action links a row offers, left to right.
std::vector<launchd::Action> links_of(const launchd::Service& s, bool broken);
// Changes outside the user's own agents folder go through the administrator prompt.
bool needs_password(const launchd::Service& s);
// "Stopping", "Starting", …
const char* progress_verb(launchd::Action a);

// The background services page: other apps' launch agents and daemons, read when the page is
// first made, with a filter and five actions.
class ServicesView : public PageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")

    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool listed READ listed NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(int brokenCount READ brokenCount NOTIFY changed)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)
    Q_PROPERTY(int filter READ filterIndex NOTIFY changed)
    Q_PROPERTY(QString message READ messageText NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* rows READ rowModel CONSTANT)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

public:
    // Reads the services of the given home folder; tests give their own folders.
    using Loader = std::function<std::vector<launchd::Service>(const std::string& home)>;
    using Applier = std::function<std::expected<void, std::string>(const launchd::Service&, launchd::Action,
                                                                   const std::string& home)>;

    explicit ServicesView(QObject* parent = nullptr);
    ServicesView(Loader load, Applier apply, QObject* parent = nullptr);
    ~ServicesView() override;

    bool busy() const { return load_task_ || action_task_; }
    bool listed() const { return services_.has_value(); }
    QString summary() const;
    int brokenCount() const { return int(broken_); }
    QString bannerText() const;
    int filterIndex() const { return int(filter_); }
    QString messageText() const { return message_ ? QString::fromStdString(*message_) : QString(); }
    QAbstractItemModel* rowModel() const;
    int rowCount() const { return int(visible_.size()); }
    QString emptyText() const;

    Q_INVOKABLE void reload();
    Q_INVOKABLE void setFilter(int filter);
    Q_INVOKABLE void showBroken() { setFilter(int(Filter::Broken)); }
    // A row's link: the row's index in the list and the action's index.
    Q_INVOKABLE void act(int row, int action);
    // The OK of the removal dialog.
    Q_INVOKABLE void acceptRemove();
    Q_INVOKABLE void reveal(int row);

    void act(const launchd::Service& service, launchd::Action action);
    bool tick();
    std::vector<launchd::Service> visible() const;

    // For tests.
    const std::optional<std::vector<launchd::Service>>& services() const { return services_; }
    const std::optional<std::string>& message() const { return message_; }
    bool reading() const { return load_task_.has_value(); }
    bool acting() const { return action_task_.has_value(); }

signals:
    // Asks the page to confirm a removal; acceptRemove() is its OK.
    void confirmRequested(const QString& title, const QString& body, const QString& ok);

private:
    void start_action(const launchd::Service& service, launchd::Action action);
    void redraw();

    Loader load_;
    Applier apply_;
    std::optional<views::kit::TaskHandle<std::vector<launchd::Service>>> load_task_;
    std::optional<views::kit::TaskHandle<std::monostate>> action_task_;
    std::vector<launchd::Service> visible_;
    // Counted over every service on each redraw, whatever the filter.
    std::size_t running_ = 0, broken_ = 0, disabled_ = 0;
    std::optional<std::vector<launchd::Service>> services_;
    std::optional<std::string> message_;
    Filter filter_ = Filter::All;
    std::optional<launchd::Service> removing_;
    kit::ListModel* model_;
};

}  // namespace tovel::views::services
