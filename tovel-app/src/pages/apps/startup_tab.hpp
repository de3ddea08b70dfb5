#pragma once
#include <QAbstractItemModel>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

#include "kit/job.hpp"
#include "kit/page_view.hpp"
#include "pages/apps/sources.hpp"
#include "pages/apps/startup.hpp"

namespace tovel::views::kit {
class ListModel;
}

namespace tovel::views::apps {

// The Startup tab: login items and launch agents and daemons; agents switch, login items go.
class StartupTabView : public View {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Apps page")

    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* items READ model CONSTANT)

public:
    StartupTabView(PageView& page, const AppsSources& sources);
    ~StartupTabView() override;

    bool busy() const { return load_.running(); }
    bool loaded() const { return startup_.has_value(); }
    QAbstractItemModel* model() const;

    Q_INVOKABLE void reveal(int row);
    Q_INVOKABLE void removeLoginItem(int row);
    Q_INVOKABLE void switchAgent(int row, bool on);

    // Starts a read unless one runs.
    void load();
    // Forgets the list, so the tab shows its reading state again.
    void forget();
    const std::optional<std::vector<StartupItem>>& items() const { return startup_; }

signals:
    void busyChanged();

private:
    void redraw();
    // Runs the change and the read after it as one job, so the page never waits on a tool.
    void change_then_reload(std::function<void()> change);

    AppsSources sources_;
    std::optional<std::vector<StartupItem>> startup_;
    kit::ListModel* model_;
    kit::Job<std::vector<StartupItem>> load_{this};
};

}  // namespace tovel::views::apps
