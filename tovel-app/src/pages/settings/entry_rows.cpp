#include "pages/settings/entry_rows.hpp"

#include "kit/view.hpp"

namespace tovel::views::settings {

QString one_line_text(std::string_view text) {
    QString s = to_qstring(text);
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029)
            c = QChar(0x21B5);
        else if (u == u'\t')
            c = QChar(u' ');
        else if (u < 0x20 || u == 0x7F)
            c = QChar(0xFFFD);
    }
    return s;
}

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
