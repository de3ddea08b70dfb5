#pragma once
#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tovel::views::kit {

// Rows of a page as a list model. Each row is a map from role name to value; one role is the
// row's key. set_rows() turns the old rows into the new ones with the fewest signals a view
// needs (removes, moves, inserts, and dataChanged for the rows whose values changed), so a
// ListView keeps its delegates, its scroll position and the focused row across updates.
class ListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    ListModel(QStringList roles, QString key_role, QObject* parent = nullptr);

    void set_rows(const QList<QVariantMap>& rows);
    void set_row(int index, const QVariantMap& row);
    QVariantMap row(int index) const;
    int count() const { return int(rows_.size()); }

    // The index of the row with this key, or -1.
    Q_INVOKABLE int indexOf(const QVariant& key) const;
    Q_INVOKABLE QVariantMap get(int index) const { return row(index); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QString key_of(const QVariantMap& row) const;
    QList<int> changed_roles(const QVariantMap& before, const QVariantMap& after) const;

    QStringList roles_;
    QString key_role_;
    QList<QVariantMap> rows_;
};

}  // namespace tovel::views::kit
