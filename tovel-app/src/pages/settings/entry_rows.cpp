/*
 * Presents a ListEditor's entries, held by pointer, as a Qt list model. Each mutating method wraps
 * a change supplied by the caller in Qt's begin and end notifications, so views update only the
 * affected rows. data serves the entry as one line and, when an unclear map was given, the entry's
 * reason.
 */
#include "pages/settings/entry_rows.hpp"

#include "kit/view.hpp"
#include "tovel/text.hpp"

namespace tovel::views::settings {

QString one_line_text(std::string_view text) { return to_qstring(text::visible(text)); }

namespace {
constexpr int REASON_ROLE = Qt::UserRole + 1;
}  // namespace

EntryRows::EntryRows(const std::vector<std::string>* entries, QObject* parent,
                     const std::map<std::string, std::string>* unclear)
    : QAbstractListModel(parent), entries_(entries), unclear_(unclear) {}

void EntryRows::reset(const std::function<void()>& change) {
    // The count is taken before the change, so countChanged fires only when the size actually
    // differs.
    const int before = count();
    beginResetModel();
    change();
    endResetModel();
    if (count() != before) emit countChanged();
}

void EntryRows::remove(int row, const std::function<void()>& change) {
    beginRemoveRows({}, row, row);
    change();
    endRemoveRows();
    emit countChanged();
}

void EntryRows::append(const std::function<void()>& change) {
    // The new row's position is count() before the change, one past the last row, so the change
    // must append exactly one entry.
    beginInsertRows({}, count(), count());
    change();
    endInsertRows();
    emit countChanged();
}

int EntryRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant EntryRows::data(const QModelIndex& index, int role) const {
    // Rows past the end of the vector give an empty value.
    if (!index.isValid() || index.row() >= count()) return {};
    const std::string& entry = (*entries_)[std::size_t(index.row())];
    if (role == Qt::UserRole) return one_line_text(entry);
    if (role != REASON_ROLE) return {};
    // Without an unclear map a default iterator stands in. The check on the next line makes sure
    // it is never compared or dereferenced.
    const auto why = unclear_ ? unclear_->find(entry) : std::map<std::string, std::string>::const_iterator{};
    return unclear_ && why != unclear_->end() ? one_line_text(why->second) : QString();
}

QHash<int, QByteArray> EntryRows::roleNames() const { return {{Qt::UserRole, "text"}, {REASON_ROLE, "reason"}}; }

}  // namespace tovel::views::settings
