#pragma once
#include <QAbstractItemModel>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/job.hpp"
#include "kit/page_view.hpp"
#include "tovel/brew.hpp"

namespace tovel::views::kit {
class ListModel;
}

namespace tovel::views::homebrew {

enum class Filter { All, Updates, Unused, Apps };

// The output lines of a running action, appended by its worker and read by the page.
struct Log {
    std::mutex lock;
    std::vector<std::string> lines;
};

// The action that runs now; its worker appends to the log.
struct Running {
    brew::Action action;
    std::string title;
    std::shared_ptr<Log> log;
};

// How an action ended: a stop is not a failure, and no retry is offered for it.
enum class Ending { Done, Failed, Stopped };

// What the last action ended with; kept until dismissed or the next action starts.
struct Finished {
    std::string title;
    std::vector<std::string> lines;
    Ending ending = Ending::Done;
    brew::Action action;
};

// What an action is called in its progress and result lines ("Upgrade of 2 packages").
std::string action_name(const brew::Action& action);

// The six lines of the Terminal script that reruns a command line.
std::string rerun_script(const std::string& command_line);

// The space a cleanup would free as brew words it, when that reads as a size a disk can hold;
// none otherwise (shown as "--", and left out of the question).
std::optional<std::string> cleanup_figure(const std::optional<std::string>& cleanup);

// What a selection holds for a package: its kind and name, as a formula and a cask may share a name.
std::string package_key(const brew::Package& package);

// The Homebrew page: nothing happens until the user scans; actions run after a confirmation,
// their output shown live, then the inventory is read again.
class HomebrewView : public tovel::views::PageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")

    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool brewInstalled READ brewInstalled NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(int filter READ filterIndex NOTIFY changed)
    Q_PROPERTY(QString upgradeAllLabel READ upgradeAllLabel NOTIFY changed)
    Q_PROPERTY(QString autoremoveLabel READ autoremoveLabel NOTIFY changed)
    Q_PROPERTY(QString cleanupLabel READ cleanupLabel NOTIFY changed)
    Q_PROPERTY(bool hasFinished READ hasFinished NOTIFY changed)
    Q_PROPERTY(bool finishedFailed READ finishedFailed NOTIFY changed)
    Q_PROPERTY(bool finishedStopped READ finishedStopped NOTIFY changed)
    Q_PROPERTY(QString finishedTitle READ finishedTitle NOTIFY changed)
    Q_PROPERTY(QStringList finishedLines READ finishedLines NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* rows READ rowModel CONSTANT)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString selectedLine READ selectedLine NOTIFY changed)
    Q_PROPERTY(QString upgradeSelectedLabel READ upgradeSelectedLabel NOTIFY changed)
    Q_PROPERTY(QString uninstallLabel READ uninstallLabel NOTIFY changed)
    Q_PROPERTY(bool uninstallEnabled READ uninstallEnabled NOTIFY changed)
    Q_PROPERTY(QString jobTitle READ jobTitle NOTIFY changed)
    Q_PROPERTY(QString jobLine READ jobLine NOTIFY workChanged)

public:
    explicit HomebrewView(QObject* parent = nullptr);
    ~HomebrewView() override;

    // Drawing.
    bool loaded() const { return inventory_.has_value(); }
    bool scanning() const { return scan_job_.running(); }
    bool running() const { return action_job_.running(); }
    bool brewInstalled() const { return brew_installed_; }
    QString summary() const;
    int filterIndex() const { return int(filter_); }
    QString upgradeAllLabel() const;
    QString autoremoveLabel() const;
    QString cleanupLabel() const;
    bool hasFinished() const { return finished_.has_value(); }
    bool finishedFailed() const { return finished_ && finished_->ending == Ending::Failed; }
    bool finishedStopped() const { return finished_ && finished_->ending == Ending::Stopped; }
    QString finishedTitle() const;
    QStringList finishedLines() const;
    QAbstractItemModel* rowModel() const;
    int rowCount() const { return int(rows_.size()); }
    QString emptyText() const;
    QString selectedLine() const;
    QString upgradeSelectedLabel() const;
    QString uninstallLabel() const;
    bool uninstallEnabled() const { return !picked().empty(); }
    QString jobTitle() const;
    QString jobLine() const;

    // Actions.
    Q_INVOKABLE void scan();
    Q_INVOKABLE void setFilter(int filter);
    // By the row's key (package_key), never by the name alone.
    Q_INVOKABLE void toggle(const QString& key);
    Q_INVOKABLE void askUpgradeAll();
    Q_INVOKABLE void askAutoremove();
    Q_INVOKABLE void askCleanup();
    Q_INVOKABLE void askUpgradeSelected();
    Q_INVOKABLE void askUninstall();
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void rerunInTerminal();
    Q_INVOKABLE void openSite();

    using PageView::ask;
    // Asks before an action; none is asked while one runs.
    void ask(std::string title, std::string body, std::string ok, brew::Action action, bool destructive = false);
    void start(brew::Action action);

    // Figures of the inventory.
    std::vector<brew::Package> picked() const;
    std::vector<brew::Package> picked_outdated() const;
    std::vector<brew::Package> visible() const;
    std::size_t updates() const;
    std::size_t unused() const;

    // For tests.
    const std::optional<brew::Inventory>& inventory() const { return inventory_; }
    const std::optional<Finished>& finished() const { return finished_; }
    const std::set<std::string>& selected() const { return selected_; }
    Filter filter() const { return filter_; }

protected:
    void each_shown() override { look_for_brew(); }

private:
    void look_for_brew();
    void start_scan();
    void refresh_rows();

    bool brew_installed_;
    std::optional<Running> running_;
    std::optional<Finished> finished_;
    std::vector<brew::Package> rows_;
    std::optional<brew::Inventory> inventory_;
    std::set<std::string> selected_;  // package keys
    Filter filter_ = Filter::All;
    // The picked outdated packages as the selection bar last showed them.
    std::vector<brew::Package> shown_outdated_;
    kit::ListModel* model_;
    kit::Job<brew::Inventory> scan_job_{this};
    kit::Job<std::monostate> action_job_{this};
};

}  // namespace tovel::views::homebrew
