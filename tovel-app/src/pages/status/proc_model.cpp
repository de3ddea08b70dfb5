/*
 * A Qt list model over rows held as name-to-value maps: role numbers map in order to role names,
 * and data() reads that name from the row's map. set_rows compares row keys position by position
 * to choose between updating changed rows and a full reset.
 */
#include "pages/status/proc_model.hpp"

namespace tovel::views::status {

ProcModel::ProcModel(QStringList roles, QString key_role, QObject* parent)
    : QAbstractListModel(parent), roles_(std::move(roles)), key_role_(std::move(key_role)) {}

void ProcModel::set_rows(const QList<QVariantMap>& rows) {
    // Same keys means the same count and the same key-role value at every position; any insertion,
    // removal or move resets.
    bool same_keys = rows.size() == rows_.size();
    for (qsizetype i = 0; same_keys && i < rows.size(); ++i)
        same_keys = rows[i].value(key_role_) == rows_[i].value(key_role_);
    if (!same_keys) {
        const bool count_changes = rows.size() != rows_.size();
        beginResetModel();
        rows_ = rows;
        endResetModel();
        // countChanged fires only when the number of rows differs.
        if (count_changes) emit countChanged();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Only rows whose maps differ are replaced and signalled, so views redraw just those.
        if (rows[i] == rows_[i]) continue;
        rows_[i] = rows[i];
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

QVariant ProcModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    // Roles start at Qt::UserRole + 1, as in roleNames: UserRole + 3 reads roles_[2]; a name the
    // row lacks gives an empty QVariant.
    const int r = role - Qt::UserRole - 1;
    if (r < 0 || r >= roles_.size()) return {};
    return rows_[index.row()].value(roles_[r]);
}

QHash<int, QByteArray> ProcModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < roles_.size(); ++i) names.insert(Qt::UserRole + 1 + i, roles_[i].toUtf8());
    return names;
}

}  // namespace tovel::views::status
