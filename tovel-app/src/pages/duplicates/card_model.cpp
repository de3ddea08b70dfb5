/*
 * Holds rows as maps from role name to value and offers each role name as a model role numbered
 * Qt::UserRole plus its place in the role list. set_rows compares the new rows' keys with the old
 * ones position by position: any difference, including a new length, resets the whole model, while
 * identical keys in the same order update rows in place, signalling only the roles whose values
 * differ.
 */
#include "pages/duplicates/card_model.hpp"

namespace tovel::views::duplicates {

CardModel::CardModel(QStringList roles, QString key_role, QObject* parent)
    : QAbstractListModel(parent), roles_(std::move(roles)), key_(std::move(key_role)) {}

void CardModel::set_rows(const QList<QVariantMap>& rows) {
    // Example: old keys a,b with new keys a,b update in place; new keys b,a or a,b,c reset.
    bool same_keys = rows.size() == rows_.size();
    for (qsizetype i = 0; same_keys && i < rows.size(); ++i) same_keys = rows[i].value(key_) == rows_[i].value(key_);
    if (!same_keys) {
        const bool count_changes = rows.size() != rows_.size();
        beginResetModel();
        rows_ = rows;
        endResetModel();
        // Emitted after the reset, so count() already reads the new length.
        if (count_changes) emit countChanged();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i] == rows_[i]) continue;
        QList<int> changed;
        for (int r = 0; r < roles_.size(); ++r)
            if (rows[i].value(roles_[r]) != rows_[i].value(roles_[r])) changed.push_back(Qt::UserRole + r);
        rows_[i] = rows[i];
        emit dataChanged(index(int(i)), index(int(i)), changed);
    }
}

QVariant CardModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    // A role outside the listed ones, including the built-in roles below Qt::UserRole, yields an
    // empty value.
    const int r = role - Qt::UserRole;
    if (r < 0 || r >= roles_.size()) return {};
    return rows_[index.row()].value(roles_[r]);
}

QHash<int, QByteArray> CardModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int r = 0; r < roles_.size(); ++r) names.insert(Qt::UserRole + r, roles_[r].toUtf8());
    return names;
}

}  // namespace tovel::views::duplicates
