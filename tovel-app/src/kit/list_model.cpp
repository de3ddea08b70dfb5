/*
 * Keeps keyed QVariantMap rows behind a QAbstractListModel and updates them in place. set_rows
 * diffs the old rows against the new list in three passes: drop rows whose key vanished, walk the
 * new order keeping, moving or inserting, then trim what is left over. Role numbers are
 * Qt::UserRole plus the role's index in the role list, shared by data, roleNames and
 * changed_roles.
 */
#include "kit/list_model.hpp"

#include <QSet>
#include <utility>

namespace tovel::views::kit {

ListModel::ListModel(QStringList roles, QString key_role, QObject* parent)
    : QAbstractListModel(parent), roles_(std::move(roles)), key_role_(std::move(key_role)) {}

QString ListModel::key_of(const QVariantMap& row) const { return row.value(key_role_).toString(); }

// Role numbers match roleNames(); a role missing from both maps compares equal, as two invalid
// QVariants.
QList<int> ListModel::changed_roles(const QVariantMap& before, const QVariantMap& after) const {
    QList<int> changed;
    for (int i = 0; i < roles_.size(); ++i)
        if (before.value(roles_[i]) != after.value(roles_[i])) changed.append(Qt::UserRole + i);
    return changed;
}

void ListModel::set_rows(const QList<QVariantMap>& rows) {
    const int before = count();
    if (rows_.isEmpty() || rows.isEmpty()) {
        // Filling an empty list or emptying a full one: one signal for the lot.
        if (!rows_.isEmpty()) {
            beginRemoveRows({}, 0, count() - 1);
            rows_.clear();
            endRemoveRows();
        }
        if (!rows.isEmpty()) {
            beginInsertRows({}, 0, int(rows.size()) - 1);
            rows_ = rows;
            endInsertRows();
        }
        // Only a real size change is announced: replacing 3 rows with 3 others removes and inserts
        // but emits no countChanged.
        if (count() != before) emit countChanged();
        return;
    }

    // 1. Rows whose key is gone, removed in runs from the end.
    QSet<QString> wanted;
    for (const QVariantMap& r : rows) wanted.insert(key_of(r));
    // Scans backwards so removing a run never shifts indices still to visit; with keys a,b,c,d and
    // wanted {a,d}, end=2 finds c, start walks to 1, rows 1..2 go in one removal, and end resumes
    // at 0.
    for (int end = count() - 1; end >= 0;) {
        if (wanted.contains(key_of(rows_[end]))) { --end; continue; }
        int start = end;
        while (start > 0 && !wanted.contains(key_of(rows_[start - 1]))) --start;
        beginRemoveRows({}, start, end);
        rows_.remove(start, end - start + 1);
        endRemoveRows();
        end = start - 1;
    }

    // 2. Walk the new order: keep, move into place, or insert runs of new keys.
    QHash<QString, int> present;  // how many current rows carry each key
    // A count rather than a set, since keys may repeat; it drops as each row with that key is
    // placed.
    for (const QVariantMap& r : rows_) ++present[key_of(r)];
    for (int i = 0; i < rows.size();) {
        const QString key = key_of(rows[i]);
        // Same key at the same position: the row stays where it is (its delegate survives) and
        // only the roles whose values differ are reported.
        if (i < count() && key_of(rows_[i]) == key) {
            const QList<int> roles = changed_roles(rows_[i], rows[i]);
            rows_[i] = rows[i];
            if (!roles.isEmpty()) emit dataChanged(index(i), index(i), roles);
            --present[key];
            ++i;
            continue;
        }
        int from = -1;
        // Only rows after i are searched, since rows before i are already placed; a zero count
        // skips the scan.
        if (present.value(key) > 0)
            for (int j = i + 1; j < count(); ++j)
                if (key_of(rows_[j]) == key) { from = j; break; }
        if (from >= 0) {
            // Moving a row up from j to i gives i as the destination, the index before which it
            // lands, which matches QList::move(from, i).
            beginMoveRows({}, from, from, {}, i);
            rows_.move(from, i);
            endMoveRows();
            continue;  // compared on the next turn
        }
        // Consecutive new keys with no current row go in as one insert: new order x,y,a where only
        // a exists inserts x and y as rows i..i+1 with one signal.
        int end = i;
        while (end + 1 < rows.size() && present.value(key_of(rows[end + 1])) == 0) ++end;
        beginInsertRows({}, i, end);
        for (int k = i; k <= end; ++k) rows_.insert(k, rows[k]);
        endInsertRows();
        i = end + 1;
    }

    // 3. Left-over rows (duplicate keys that the new list has fewer of).
    if (count() > rows.size()) {
        // Positions 0..rows.size()-1 now hold the new list in order, so everything past it goes in
        // one removal.
        beginRemoveRows({}, int(rows.size()), count() - 1);
        rows_.resize(rows.size());
        endRemoveRows();
    }
    if (count() != before) emit countChanged();
}

void ListModel::set_row(int i, const QVariantMap& row) {
    // Out-of-range indices are ignored without a signal.
    if (i < 0 || i >= count()) return;
    const QList<int> roles = changed_roles(rows_[i], row);
    rows_[i] = row;
    if (!roles.isEmpty()) emit dataChanged(index(i), index(i), roles);
}

QVariantMap ListModel::row(int i) const { return i >= 0 && i < count() ? rows_[i] : QVariantMap(); }

// Linear scan returning the first match, so with duplicate keys later rows are never found.
int ListModel::indexOf(const QVariant& key) const {
    const QString k = key.toString();
    for (int i = 0; i < count(); ++i)
        if (key_of(rows_[i]) == k) return i;
    return -1;
}

int ListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant ListModel::data(const QModelIndex& index, int role) const {
    const int r = role - Qt::UserRole;
    // Role numbers below Qt::UserRole make r negative and return an invalid QVariant, as do
    // unknown rows.
    if (!index.isValid() || index.row() >= count() || r < 0 || r >= roles_.size()) return {};
    return rows_[index.row()].value(roles_[r]);
}

QHash<int, QByteArray> ListModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < roles_.size(); ++i) names.insert(Qt::UserRole + i, roles_[i].toUtf8());
    return names;
}

}  // namespace tovel::views::kit
