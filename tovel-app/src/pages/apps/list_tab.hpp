#pragma once
#include <QAbstractItemModel>
#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "kit/job.hpp"
#include "kit/view.hpp"

namespace tovel::views::kit {
class ListModel;
}

namespace tovel::views::apps {

// A tab of the Apps page that reads one list in the background and draws it as rows. The tab
// holds its list and, after it, the job whose result fills it.
class ListTab : public tovel::views::View {
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* rows READ model CONSTANT)

public:
    ~ListTab() override;
    virtual bool busy() const = 0;
    virtual bool loaded() const = 0;
    QAbstractItemModel* model() const;

signals:
    void busyChanged();

protected:
    ListTab(QObject* parent, const QStringList& roles);
    // The tab's reading job: bounded as a query, its running is the tab's busy.
    void watch(kit::JobBase& job);
    // Shows these rows and redraws the tab.
    void draw(const QList<QVariantMap>& rows);

private:
    kit::ListModel* model_;
};

}  // namespace tovel::views::apps
