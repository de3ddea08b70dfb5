#include "pages/settings/entry_rows.hpp"

#include "kit/view.hpp"
#include "tovel/text.hpp"

namespace tovel::views::settings {

QString one_line_text(std::string_view text) { return to_qstring(text::visible(text)); }

EntryRows::EntryRows(const std::vector<std::string>* entries, QObject* parent)
    : QAbstractListModel(parent), entries_(entries) {}

void EntryRows::reset(const std::function<void()>& change) {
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
    beginInsertRows({}, count(), count());
    change();
    endInsertRows();
    emit countChanged();
}

int EntryRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant EntryRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count() || role != Qt::UserRole) return {};
    return one_line_text((*entries_)[std::size_t(index.row())]);
}

QHash<int, QByteArray> EntryRows::roleNames() const { return {{Qt::UserRole, "text"}}; }

}  // namespace tovel::views::settings
