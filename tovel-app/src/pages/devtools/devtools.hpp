#pragma once
#include <QAbstractItemModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/job.hpp"
#include "kit/pick_page.hpp"
#include "tovel/devcaches.hpp"

namespace tovel::views::kit {
class ListModel;
}

namespace tovel::views::devtools {

// The group being measured and how far the measurement is; the worker writes, the page reads.
struct Measuring {
    std::mutex lock;
    std::string label;
    float fraction = 0;
};

// "Measuring… 5%": the fraction in whole percent, rounded down.
std::string measuring_title(float fraction);
// One Trash item per path of each item, keyed by the item's label, each with what was measured of
// that path (an even share of its item's bytes when only the sum is known), recorded now (on the
// measuring worker).
std::vector<kit::TrashItem> trash_items(const std::vector<devcaches::DevItem>& items);
// The items after a Trash run: moved paths and paths found gone leave, items without paths go,
// and an item that went in part shows what is measured to be left of it, the places it left alone
// with the rest.
void prune(std::vector<devcaches::DevItem>& items, const kit::TrashReport& report);

// The developer cleanup page: measures the developer tools' caches and moves the chosen ones
// to the Trash.
class DevToolsView : public tovel::views::kit::PickPageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")

    Q_PROPERTY(bool measuring READ measuring NOTIFY changed)
    Q_PROPERTY(QString introLine READ introLine CONSTANT)
    Q_PROPERTY(QString measuringTitle READ measuringTitle NOTIFY workChanged)
    Q_PROPERTY(QString measuringLabel READ measuringLabel NOTIFY workChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY workChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY changed)

public:
    // The measurement; tests give their own.
    using Scan = std::function<std::vector<devcaches::DevItem>(
        const std::filesystem::path& home, const std::function<void(std::string_view, float)>& on_progress)>;

    explicit DevToolsView(QObject* parent = nullptr);
    explicit DevToolsView(Scan scan, QObject* parent = nullptr);
    ~DevToolsView() override;

    // A rescan hides the list until its result comes.
    bool showResults() const override { return items_.has_value() && !measuring(); }
    bool measuring() const { return scan_job_.running(); }
    QString introLine() const;
    QString measuringTitle() const;
    QString measuringLabel() const;
    double fraction() const;
    QString summary() const override;
    QAbstractItemModel* rowModel() const override;
    int itemCount() const { return items_ ? int(items_->size()) : 0; }
    QString selectedLine() const override;
    QString trashLabel() const override;

    Q_INVOKABLE void startScan();
    Q_INVOKABLE void toggle(int item);
    // Asks before moving the ticked caches to the Trash.
    Q_INVOKABLE void confirmTrash();
    Q_INVOKABLE void reveal(int item);
    Q_INVOKABLE void openPurge();

    std::vector<devcaches::DevItem> picked() const;

    // For tests.
    const std::optional<std::vector<devcaches::DevItem>>& items() const { return items_; }

private:
    // A measurement's list and what each of its paths was when found.
    struct Found {
        std::vector<devcaches::DevItem> items;
        std::vector<kit::TrashItem> records;
    };
    void moved(const kit::TrashReport& report);
    void redraw() override;

    Scan scan_fn_;
    std::shared_ptr<Measuring> progress_ = std::make_shared<Measuring>();
    std::optional<std::vector<devcaches::DevItem>> items_;
    kit::ListModel* model_;
    kit::Job<Found> scan_job_{this};
};

}  // namespace tovel::views::devtools
