#pragma once
#include <QAbstractListModel>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::views::settings {

// A name or path as one line (text::visible).
QString one_line_text(std::string_view text);

// The rows of one list editor for a ListView: a view of the editor's entries that is told of
// each change, so that an Add or a Remove moves one row and a list of any length costs only the
// rows on screen. Roles: "text", and "reason": why an entry stands for nothing, or empty.
class EntryRows : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // `entries` (and `unclear`, the entries that stand for nothing with why, when given) must
    // outlive the model.
    EntryRows(const std::vector<std::string>* entries, QObject* parent = nullptr,
              const std::map<std::string, std::string>* unclear = nullptr);

    int count() const { return int(entries_->size()); }
    // Runs `change`, which may replace the whole list.
    void reset(const std::function<void()>& change);
    // Runs `change`, which removes the entry at `row`.
    void remove(int row, const std::function<void()>& change);
    // Runs `change`, which appends one entry.
    void append(const std::function<void()>& change);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    const std::vector<std::string>* entries_;
    const std::map<std::string, std::string>* unclear_;
};

}  // namespace tovel::views::settings
