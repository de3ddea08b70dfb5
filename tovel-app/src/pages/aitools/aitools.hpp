#pragma once
#include <QAbstractItemModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/job.hpp"
#include "kit/pick_page.hpp"
#include "pages/aitools/scan.hpp"

namespace tovel::views::kit {
class ListModel;
}

namespace tovel::views::aitools {

// The AI tools page: what AI tools left behind, grouped by tool, moved to the Trash on request.
class AiToolsView : public tovel::views::kit::PickPageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")

    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(bool showList READ showList NOTIFY changed)

public:
    // The scan; tests give their own.
    using Scan = std::function<Scanned()>;

    explicit AiToolsView(QObject* parent = nullptr);
    explicit AiToolsView(Scan scan, QObject* parent = nullptr);
    ~AiToolsView() override;

    // The list shows once a scan has given one; while the next scan runs, the old list stays.
    bool showResults() const override { return items_.has_value(); }
    bool scanning() const { return scan_job_.running(); }
    QString summary() const override;
    QAbstractItemModel* rowModel() const override;
    bool showList() const { return (items_ && !items_->empty()) || scanning(); }
    QString selectedLine() const override;
    QString trashLabel() const override;

    Q_INVOKABLE void scan();
    // By the item's place in the list.
    Q_INVOKABLE void toggle(int item);
    // Asks before moving the ticked items to the Trash.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void reveal(int item);
    Q_INVOKABLE void backToClean();

    // The ticked items as recorded when found, in list order.
    std::vector<kit::TrashItem> picked() const;

    // For tests.
    const std::optional<std::vector<AiItem>>& items() const { return items_; }

private:
    // Whether a ticked item could not be wholly read, so its bytes are at least what they show.
    bool ticked_partial() const;
    // A scan's list and, beside each item, what it was when found.
    struct Found {
        std::vector<AiItem> items;
        std::vector<kit::TrashItem> records;
        files::Unreads unread;
    };
    void start_scan_job();
    void moved(const kit::TrashReport& report);
    void redraw() override;

    Scan scan_;
    std::optional<std::vector<AiItem>> items_;
    std::vector<AiItem> left_behind_;  // what the last move left, kept through the scan after it
    kit::ListModel* model_;
    kit::Job<Found> scan_job_{this};
};

}  // namespace tovel::views::aitools
