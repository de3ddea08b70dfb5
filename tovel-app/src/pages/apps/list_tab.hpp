#pragma once
#include <QAbstractItemModel>
#include <QList>
#include <QStringList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>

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

    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* rows READ model CONSTANT)
    // The tab's own failure line (an action or a read that failed), and its whole text.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString errorDetail READ error_detail NOTIFY changed)

public:
    ~ListTab() override;
    virtual bool busy() const = 0;
    virtual bool loaded() const = 0;
    QAbstractItemModel* model() const;
    QString error() const { return error_; }
    QString error_detail() const { return error_detail_; }

protected:
    ListTab(QObject* parent, const QStringList& roles, const QString& key);
    // The tab's reading job: long work (its clock and Stop show on the page), its running is the tab's busy.
    void watch(kit::JobBase& job);
    // Shows these rows and redraws the tab.
    void draw(const QList<QVariantMap>& rows);
    // Sets the failure line (one line of the text) and redraws; none clears it.
    void set_error(std::optional<std::string> text);

private:
    kit::ListModel* model_;
    QString error_;
    QString error_detail_;
};

}  // namespace tovel::views::apps
