#pragma once
#include <QAbstractItemModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/actions.hpp"
#include "kit/progress.hpp"
#include "kit/tasks.hpp"
#include "kit/page_view.hpp"
#include "pages/aitools/scan.hpp"

namespace tovel::views::kit {
class ListModel;
}

namespace tovel::views::aitools {

// "Moved 2 item(s), 1.0 MB, to the Trash; 1 skipped."
std::string moved_text(std::size_t moved, std::uint64_t freed, std::size_t skipped);

// The AI tools page: what AI tools left behind, grouped by tool, moved to the Trash on request.
class AiToolsView : public PageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")

    Q_PROPERTY(bool showResults READ showResults NOTIFY changed)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(bool moving READ moving NOTIFY changed)
    Q_PROPERTY(QString status READ statusText NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* rows READ rowModel CONSTANT)
    Q_PROPERTY(bool showList READ showList NOTIFY changed)
    Q_PROPERTY(QString selectedLine READ selectedLine NOTIFY changed)
    Q_PROPERTY(QString trashLabel READ trashLabel NOTIFY changed)
    Q_PROPERTY(bool trashEnabled READ trashEnabled NOTIFY changed)
    Q_PROPERTY(QVariantMap work READ work NOTIFY changed)

public:
    // The scan; tests give their own.
    using Scan = std::function<std::vector<AiItem>()>;

    explicit AiToolsView(QObject* parent = nullptr);
    explicit AiToolsView(Scan scan, QObject* parent = nullptr);
    ~AiToolsView() override;

    // The list shows once a scan has given one; while the next scan runs, the old list stays.
    bool showResults() const { return items_.has_value(); }
    bool scanning() const { return scan_task_.has_value(); }
    bool moving() const { return trash_.has_value(); }
    QString statusText() const { return status_ ? to_qstring(*status_) : QString(); }
    QString summary() const;
    QAbstractItemModel* rowModel() const;
    bool showList() const { return (items_ && !items_->empty()) || scanning(); }
    QString selectedLine() const;
    QString trashLabel() const;
    bool trashEnabled() const { return !selected_.empty() && !trash_; }
    QVariantMap work() const;

    Q_INVOKABLE void scan();
    // By the item's place in the list.
    Q_INVOKABLE void toggle(int item);
    Q_INVOKABLE void confirm();
    // The confirm button of the dialog.
    Q_INVOKABLE void acceptTrash();
    Q_INVOKABLE void reveal(int item);
    Q_INVOKABLE void backToClean();

    // The ticked items as Trash items, in list order.
    kit::TrashItems picked() const;
    void start_trash(kit::TrashItems items);
    bool tick();

    // For tests.
    const std::optional<std::vector<AiItem>>& items() const { return items_; }
    const std::set<std::string>& selected() const { return selected_; }
    const std::optional<std::string>& status() const { return status_; }

signals:
    void confirmRequested(const QString& title, const QString& body, const QString& ok);

private:
    void start_scan_task();
    void redraw();

    Scan scan_;
    std::optional<views::kit::TaskHandle<std::vector<AiItem>>> scan_task_;
    std::optional<kit::TrashMove> trash_;
    std::optional<std::vector<AiItem>> items_;
    std::optional<std::string> status_;
    std::set<std::string> selected_;  // path keys
    kit::TrashItems pending_;
    kit::ListModel* model_;
};

}  // namespace tovel::views::aitools
