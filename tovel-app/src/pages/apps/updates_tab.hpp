#pragma once
#include <QAbstractItemModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/job.hpp"
#include "kit/page_view.hpp"
#include "pages/apps/sources.hpp"
#include "pages/apps/updates.hpp"

namespace tovel::views::kit {
class ListModel;
}

namespace tovel::views::apps {

// The Updates tab: outdated Homebrew formulae and casks, upgraded in Terminal.
class UpdatesTabView : public View {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Apps page")

    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(int state READ state NOTIFY changed)
    Q_PROPERTY(QString header READ header NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* updates READ updateModel CONSTANT)

public:
    // What the tab shows.
    enum State { Checking, List, UpToDate, CheckFailed };
    Q_ENUM(State)

    UpdatesTabView(PageView& page, const AppsSources& sources);
    ~UpdatesTabView() override;

    bool busy() const { return load_.running(); }
    int state() const;
    QString header() const;
    QString note() const;
    QAbstractItemModel* updateModel() const;

    Q_INVOKABLE void updateAll();
    Q_INVOKABLE void updateOne(int row);

    // Starts a check unless one runs.
    void load();
    // Forgets the list, so the tab shows its check again.
    void forget();
    bool loaded() const { return outdated_.has_value(); }

signals:
    void busyChanged();

private:
    void redraw();

    PageView& page_;
    AppsSources sources_;
    std::optional<std::vector<Outdated>> outdated_;
    // Why the last check failed; kept with the list until a check succeeds.
    std::optional<std::string> failure_;
    kit::ListModel* model_;
    kit::Job<std::vector<Outdated>> load_{this};
};

}  // namespace tovel::views::apps
