#pragma once
#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantMap>

namespace tovel::views::status {

// The table's rows for the list: rows whose keys stay in place get dataChanged, anything else
// resets the list.
class ProcModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    ProcModel(QStringList roles, QString key_role, QObject* parent = nullptr);
    void set_rows(const QList<QVariantMap>& rows);
    QVariantMap row(int index) const { return rows_.value(index); }
    int count() const { return int(rows_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count(); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QStringList roles_;
    QString key_role_;
    QList<QVariantMap> rows_;
};

}  // namespace tovel::views::status
