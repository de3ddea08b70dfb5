#pragma once
#include <QAbstractItemModel>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/job.hpp"
#include "kit/page_view.hpp"
#include "kit/trash_flow.hpp"
#include "kit/trash_pick.hpp"
#include "pages/apps/sources.hpp"
#include "pages/apps/uninstall.hpp"

namespace tovel::views::kit {
class ListModel;
}

namespace tovel::views::apps {

enum class SortKey : int { Name, AppSize, LastUsed, Installed };

inline constexpr std::uint64_t DATA_SHOWN_FROM = 100ull * 1024 * 1024;

// The filtered and sorted copy of the list; ties keep the list's order in both directions.
std::vector<AppInfo> visible_apps(const std::vector<AppInfo>& apps, std::string_view query, SortKey key,
                                  bool ascending);
// The second line of a row: version, size, data, and when it was last used.
std::string details_line(const AppInfo& a, bool measuring, std::int64_t now);
// A sort label with its arrow when it is the current key.
std::string sort_label(SortKey key, SortKey current, bool ascending);

// The Uninstall tab: the installed applications, their sizes, the search, the sort, the ticks
// and the move of the ticked applications to the Trash.
class UninstallTabView : public View {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Apps page")

    Q_PROPERTY(bool busy READ busy NOTIFY changed)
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

public:
    UninstallTabView(PageView& page, const AppsSources& sources);
    ~UninstallTabView() override;

    bool busy() const { return load_.running() || measure_.running() || uninstalling(); }
    int sortKey() const { return int(sort_); }
    QStringList sortLabels() const;
    bool searchOpen() const { return search_open_; }
    QString queryText() const { return search_ ? *search_ : QString(); }
    QString inventoryLine() const;
    bool firstLoad() const { return apps_.empty() && load_.running(); }
    QAbstractItemModel* appModel() const;
    bool uninstalling() const { return plan_.running() || trash_.running(); }
    QVariantMap work() const;
    int selectedCount() const { return int(selection().size()); }
    QString uninstallLabel() const;
    bool uninstallEnabled() const { return !uninstalling(); }

    Q_INVOKABLE void toggleSearch();
    Q_INVOKABLE void setQuery(const QString& text);
    Q_INVOKABLE void sortBy(int key);
    Q_INVOKABLE void toggleRow(int row);
    Q_INVOKABLE void setChecked(int row, bool checked);
    Q_INVOKABLE void revealApp(int row);
    Q_INVOKABLE void deselect();
    // Reads the ticked applications' plans, then asks before they go, naming what goes.
    Q_INVOKABLE void confirmUninstall();

    // Reads the list afresh; a read under way is dropped for the new one.
    void load();
    bool loading() const { return load_.running(); }
    bool measuring() const { return measure_.running(); }
    bool has_apps() const { return !apps_.empty(); }

    // For tests.
    const std::vector<AppInfo>& apps() const { return apps_; }
    const std::vector<AppInfo>& visible() const { return visible_; }
    // The ticked applications' bundle paths.
    const std::set<std::string>& selected() const { return pick_.ticks(); }
    std::vector<AppInfo> selection() const;
    // Why the last uninstall left an application's bundle, by bundle path.
    const std::map<std::string, kit::TrashReason>& reasons() const { return pick_.reasons(); }

private:
    // The list and what each bundle was when it was read.
    struct Listed {
        std::vector<AppInfo> apps;
        std::vector<kit::TrashItem> found;
    };

    void redraw();
    void plan_uninstall(std::vector<Chosen> chosen);
    void start_uninstall(const std::vector<Chosen>& chosen, Planned planned);
    void uninstalled(const kit::TrashReport& report, const std::vector<Chosen>& chosen,
                     const std::vector<BundleItem>& bundles, std::vector<Kept> kept, std::vector<std::string> unplanned,
                     std::vector<Left> refused);

    PageView& page_;
    AppsSources sources_;
    std::vector<AppInfo> apps_;
    // Each bundle as it was read, ticked by its path; an application's files share its key.
    kit::TrashPick pick_;
    std::optional<QString> search_;
    std::vector<AppInfo> visible_;
    std::optional<kit::WorkProgress> planning_;
    bool sort_ascending_ = true;
    bool search_open_ = false;
    SortKey sort_ = SortKey::Name;
    kit::ListModel* app_model_;
    // After the state their results touch, so they stop first.
    kit::Job<Listed> load_{this};
    kit::Job<MeasureMap> measure_{this};
    kit::Job<Planned> plan_{this};
    kit::TrashFlow trash_{this};
};

}  // namespace tovel::views::apps
