#pragma once
#include <QAbstractItemModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/job.hpp"
#include "kit/page_view.hpp"
#include "kit/trash_flow.hpp"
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
// The Remove question's body: what goes and whether the service is stopped, with no state claimed
// that was not read.
std::string remove_question(const launchd::Service& s, const std::string& home);
// "Stopping", "Starting", …
const char* progress_verb(launchd::Action a);

// The services a state is not known of, and why, each failure once.
class Unknowns {
public:
    void add(const std::optional<std::string>& why);
    // "2 running", or with unknowns "at least 2 running (3 not known: why)".
    QString count(std::size_t known, const char* word) const;

private:
    std::size_t count_ = 0;
    std::vector<std::string> why_;
};

// The background services page: other apps' launch agents and daemons, read when the page is
// first shown, with a filter and five actions. Removing goes through the kit's Trash flow: the
// property list is checked against what was read before it goes.
class ServicesView : public tovel::views::PageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")

    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool listed READ listed NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)
    Q_PROPERTY(int filter READ filterIndex NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* rows READ rowModel CONSTANT)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

public:
    // Reads the services of the given home folder; tests give their own folders.
    // Reads the services; what it could not read goes to `unread`.
    using Loader = std::function<std::vector<launchd::Service>(const std::string& home, files::Unreads& unread)>;
    using Applier = std::function<std::expected<void, std::string>(const launchd::Service&, launchd::Action,
                                                                   const std::string& home)>;

    explicit ServicesView(QObject* parent = nullptr);
    ServicesView(Loader load, Applier apply, QObject* parent = nullptr);
    ~ServicesView() override;

    bool busy() const { return reading() || acting(); }
    bool listed() const { return services_.has_value(); }
    QString summary() const;
    QString bannerText() const;
    int filterIndex() const { return int(filter_); }
    QAbstractItemModel* rowModel() const;
    int rowCount() const { return int(visible_.size()); }
    QString emptyText() const;

    Q_INVOKABLE void reload();
    Q_INVOKABLE void setFilter(int filter);
    Q_INVOKABLE void showBroken() { setFilter(int(Filter::Broken)); }
    // A row's link: the row's index in the list and the action's index.
    Q_INVOKABLE void act(int row, int action);
    Q_INVOKABLE void reveal(int row);

    std::vector<launchd::Service> visible() const;

    // For tests.
    const std::optional<std::vector<launchd::Service>>& services() const { return services_; }
    bool reading() const { return load_job_.running(); }
    bool acting() const { return action_job_.running() || trash_.running(); }

protected:
    void first_shown() override { reload(); }

private:
    // A read: the services, and each one's property list as it was found.
    struct Read {
        std::vector<launchd::Service> services;
        std::vector<kit::TrashItem> plists;
        files::Unreads unread;
    };
    void act_on(std::size_t index, launchd::Action action);
    void start_action(std::size_t index, launchd::Action action);
    void remove(std::size_t index);
    void read_again();
    void redraw();

    Loader load_;
    Applier apply_;
    // Indexes into services_ of the rows shown.
    std::vector<std::size_t> visible_;
    // Counted over every service on each redraw, whatever the filter.
    std::size_t running_ = 0, broken_ = 0, disabled_ = 0;
    Unknowns running_unknown_, disabled_unknown_;
    std::optional<std::vector<launchd::Service>> services_;
    std::vector<kit::TrashItem> plists_;
    // Why a removal did not happen, by index into services_; until the next read.
    std::map<std::size_t, std::string> reasons_;
    Filter filter_ = Filter::All;
    kit::ListModel* model_;
    kit::Job<Read> load_job_{this};
    kit::Job<std::optional<std::string>> action_job_{this};  // what a stop left, when stopped
    kit::TrashFlow trash_{this};
};

}  // namespace tovel::views::services
