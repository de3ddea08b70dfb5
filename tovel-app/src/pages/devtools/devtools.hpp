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

#include "kit/actions.hpp"
#include "kit/progress.hpp"
#include "kit/tasks.hpp"
#include "kit/page_view.hpp"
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
// One Trash item per path of each picked item, each with an even share of its item's bytes.
kit::TrashItems trash_pairs(const std::vector<devcaches::DevItem>& picked);
// The items after a Trash run: moved paths leave, items without paths go; sizes stay.
void prune(std::vector<devcaches::DevItem>& items, const std::vector<std::filesystem::path>& trashed);
// The line a finished Trash run leaves.
std::string outcome_text(std::size_t trashed, std::size_t failed);

// The developer cleanup page: measures the developer tools' caches and moves the chosen ones
// to the Trash.
class DevToolsView : public PageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")

    Q_PROPERTY(bool showResults READ showResults NOTIFY changed)
    Q_PROPERTY(bool measuring READ measuring NOTIFY changed)
    Q_PROPERTY(bool moving READ moving NOTIFY changed)
    Q_PROPERTY(QString introLine READ introLine CONSTANT)
    Q_PROPERTY(QString measuringTitle READ measuringTitle NOTIFY changed)
    Q_PROPERTY(QString measuringLabel READ measuringLabel NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(QString message READ messageText NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* rows READ rowModel CONSTANT)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY changed)
    Q_PROPERTY(QString selectedLine READ selectedLine NOTIFY changed)
    Q_PROPERTY(QString trashLabel READ trashLabel NOTIFY changed)
    Q_PROPERTY(bool trashEnabled READ trashEnabled NOTIFY changed)
    Q_PROPERTY(QVariantMap work READ work NOTIFY changed)

public:
    // The measurement; tests give their own.
    using Scan = std::function<std::vector<devcaches::DevItem>(
        const std::filesystem::path& home, const std::function<void(std::string_view, float)>& on_progress)>;

    explicit DevToolsView(QObject* parent = nullptr);
    explicit DevToolsView(Scan scan, QObject* parent = nullptr);
    ~DevToolsView() override;

    // A rescan hides the list until its result comes.
    bool showResults() const { return items_.has_value() && !scan_; }
    bool measuring() const { return scan_.has_value(); }
    bool moving() const { return trash_.has_value(); }
    QString introLine() const;
    QString measuringTitle() const;
    QString measuringLabel() const;
    double fraction() const;
    QString messageText() const { return message_ ? to_qstring(*message_) : QString(); }
    QString summary() const;
    QAbstractItemModel* rowModel() const;
    int itemCount() const { return items_ ? int(items_->size()) : 0; }
    QString selectedLine() const;
    QString trashLabel() const;
    bool trashEnabled() const { return !picked().empty(); }
    QVariantMap work() const;

    Q_INVOKABLE void startScan();
    Q_INVOKABLE void toggle(int item);
    Q_INVOKABLE void confirmTrash();
    // The confirm button of the dialog.
    Q_INVOKABLE void acceptTrash();
    Q_INVOKABLE void reveal(int item);
    Q_INVOKABLE void openPurge();

    std::vector<devcaches::DevItem> picked() const;
    void start_trash(kit::TrashItems items);
    bool tick();

    // For tests.
    const std::optional<std::vector<devcaches::DevItem>>& items() const { return items_; }
    const std::set<std::string>& selected() const { return selected_; }
    const std::optional<std::string>& message() const { return message_; }

signals:
    void confirmRequested(const QString& title, const QString& body, const QString& ok);

private:
    void redraw();

    struct Scanning {
        views::kit::TaskHandle<std::vector<devcaches::DevItem>> task;
        std::shared_ptr<Measuring> progress;
    };
    Scan scan_fn_;
    std::optional<Scanning> scan_;
    std::optional<kit::TrashMove> trash_;
    std::optional<std::vector<devcaches::DevItem>> items_;
    std::set<std::string> selected_;  // labels
    std::optional<std::string> message_;
    kit::TrashItems pending_;
    kit::ListModel* model_;
};

}  // namespace tovel::views::devtools
