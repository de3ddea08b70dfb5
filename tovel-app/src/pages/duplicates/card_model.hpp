#pragma once
#include <QAbstractListModel>
#include <QList>
#include <QStringList>
#include <QVariantMap>

namespace tovel::views::duplicates {

// Rows as maps of named values, keyed by one of them. Setting rows with the same keys in the same
// order reports only the rows that changed; anything else resets the list.
class CardModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    CardModel(QStringList roles, QString key_role, QObject* parent = nullptr);

    void set_rows(const QList<QVariantMap>& rows);
    QVariantMap row(int index) const { return rows_.value(index); }
    int count() const { return static_cast<int>(rows_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count(); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QStringList roles_;
    QString key_;
    QList<QVariantMap> rows_;
};

}  // namespace tovel::views::duplicates
