#pragma once
#include <QAbstractItemModel>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kit/progress.hpp"
#include "kit/tasks.hpp"
#include "kit/page_view.hpp"
#include "pages/apps/inventory.hpp"
#include "pages/apps/startup.hpp"
#include "pages/apps/uninstall.hpp"
#include "pages/apps/updates.hpp"

namespace tovel::views::kit {
class ListModel;
}

namespace tovel::views::apps {

enum class Tab : int { Uninstall, Updates, Startup };
enum class SortKey : int { Name, AppSize, LastUsed, Installed };

inline constexpr std::uint64_t DATA_SHOWN_FROM = 100ull * 1024 * 1024;

// The filtered and sorted copy of the list; ties keep the list's order in both directions.
std::vector<AppInfo> visible_apps(const std::vector<AppInfo>& apps, std::string_view query, SortKey key,
                                  bool ascending);
// The second line of a row: version, size, data, and when it was last used.
std::string details_line(const AppInfo& a, bool measuring, std::int64_t now);
// A sort label with its arrow when it is the current key.
std::string sort_label(SortKey key, SortKey current, bool ascending);

// The Apps page: installed applications and their removal, startup items, Homebrew updates.
class AppsView : public PageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")

    Q_PROPERTY(int tab READ tabIndex NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString status READ statusText NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(int sortKey READ sortKey NOTIFY changed)
    Q_PROPERTY(QStringList sortLabels READ sortLabels NOTIFY changed)
    Q_PROPERTY(bool searchOpen READ searchOpen NOTIFY changed)
    Q_PROPERTY(QString query READ queryText NOTIFY changed)
    Q_PROPERTY(QString inventoryLine READ inventoryLine NOTIFY changed)
    Q_PROPERTY(bool firstLoad READ firstLoad NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* apps READ appModel CONSTANT)
    Q_PROPERTY(bool uninstalling READ uninstalling NOTIFY changed)
    Q_PROPERTY(QVariantMap work READ work NOTIFY workChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(QString uninstallLabel READ uninstallLabel NOTIFY changed)
    Q_PROPERTY(bool uninstallEnabled READ uninstallEnabled NOTIFY changed)
    Q_PROPERTY(int updatesState READ updatesState NOTIFY changed)
    Q_PROPERTY(QString updatesHeader READ updatesHeader NOTIFY changed)
    Q_PROPERTY(QString updatesNote READ updatesNote NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* updates READ updateModel CONSTANT)
    Q_PROPERTY(bool startupLoaded READ startupLoaded NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* startup READ startupModel CONSTANT)

public:
    // Where the page's data comes from; tests give their own.
    struct Sources {
        std::function<views::kit::TaskResult<std::vector<AppInfo>>()> load_apps;
        std::function<MeasureMap(std::vector<MeasureInput>)> measure;
        std::function<views::kit::TaskResult<std::vector<Outdated>>()> load_outdated;
        std::function<std::vector<StartupItem>()> load_startup;
        static Sources system();
    };
    // What the Updates tab shows.
    enum UpdatesState { Checking, List, UpToDate, CheckFailed };
    Q_ENUM(UpdatesState)

    explicit AppsView(QObject* parent = nullptr);
    AppsView(Sources sources, QObject* parent = nullptr);
    ~AppsView() override;

    int tabIndex() const { return int(tab_); }
    bool busy() const;
    QString statusText() const { return status_ ? to_qstring(*status_) : QString(); }
    QString errorText() const { return error_ ? to_qstring(*error_) : QString(); }
    int sortKey() const { return int(sort_); }
    QStringList sortLabels() const;
    bool searchOpen() const { return search_open_; }
    QString queryText() const { return search_ ? *search_ : QString(); }
    QString inventoryLine() const;
    bool firstLoad() const { return apps_.empty() && apps_task_.has_value(); }
    QAbstractItemModel* appModel() const;
    bool uninstalling() const { return progress_.has_value(); }
    QVariantMap work() const;
    int selectedCount() const { return int(selection().size()); }
    QString uninstallLabel() const;
    bool uninstallEnabled() const { return !uninstall_task_.has_value(); }
    int updatesState() const;
    QString updatesHeader() const;
    QString updatesNote() const;
    QAbstractItemModel* updateModel() const;
    bool startupLoaded() const { return startup_.has_value(); }
    QAbstractItemModel* startupModel() const;

    // The page was drawn; the first time, one refresh follows just after.
    Q_INVOKABLE void rendered();
    Q_INVOKABLE void setTab(int tab);
    Q_INVOKABLE void refreshPressed();
    Q_INVOKABLE void toggleSearch();
    Q_INVOKABLE void setQuery(const QString& text);
    Q_INVOKABLE void sortBy(int key);
    Q_INVOKABLE void toggleRow(int row);
    Q_INVOKABLE void setChecked(int row, bool checked);
    Q_INVOKABLE void revealApp(int row);
    Q_INVOKABLE void deselect();
    Q_INVOKABLE void confirmUninstall();
    // The OK of the confirmation dialog.
    Q_INVOKABLE void acceptUninstall();
    Q_INVOKABLE void updateAll();
    Q_INVOKABLE void updateOne(int row);
    Q_INVOKABLE void revealStartup(int row);
    Q_INVOKABLE void removeLoginItem(int row);
    Q_INVOKABLE void switchAgent(int row, bool on);

    // Starts the current tab's load unless it runs already.
    void refresh();
    bool tick();

    // For tests.
    const std::vector<AppInfo>& apps() const { return apps_; }
    const std::vector<AppInfo>& visible() const { return visible_; }
    const std::set<std::string>& selected() const { return selected_; }
    const std::optional<std::string>& status() const { return status_; }
    const std::optional<std::string>& error() const { return error_; }
    bool loading_apps() const { return apps_task_.has_value(); }
    bool measuring() const { return measure_task_.has_value(); }
    std::vector<AppInfo> selection() const;

signals:
    void confirmRequested(const QString& title, const QString& body, const QString& ok, const QString& note);
    void workChanged();

private:
    void redraw();
    void start_apps_load();
    void reload_startup();
    std::uint64_t selected_size() const;

    Sources sources_;
    std::vector<AppInfo> apps_;
    std::optional<views::kit::TaskHandle<std::vector<AppInfo>>> apps_task_;
    std::optional<views::kit::TaskHandle<MeasureMap>> measure_task_;
    std::optional<views::kit::TaskHandle<UninstallResult>> uninstall_task_;
    std::optional<kit::WorkProgress> progress_;
    std::optional<kit::WorkSnapshot> drawn_work_;
    std::optional<std::vector<Outdated>> outdated_;
    // Why the last check failed; kept with the list until a check succeeds.
    std::optional<std::string> outdated_failure_;
    std::optional<views::kit::TaskHandle<std::vector<Outdated>>> outdated_task_;
    std::optional<std::vector<StartupItem>> startup_;
    std::optional<views::kit::TaskHandle<std::vector<StartupItem>>> startup_task_;
    std::set<std::string> selected_;
    std::optional<QString> search_;
    std::optional<std::string> status_;
    std::optional<std::string> error_;
    std::vector<AppInfo> visible_;
    std::vector<AppInfo> pending_;
    bool sort_ascending_ = true;
    bool search_open_ = false;
    bool started_ = false;
    Tab tab_ = Tab::Uninstall;
    SortKey sort_ = SortKey::Name;
    kit::ListModel* app_model_;
    kit::ListModel* update_model_;
    kit::ListModel* startup_model_;
};

}  // namespace tovel::views::apps
