#pragma once
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

#include "pages/clean/progress.hpp"
#include "pages/clean/scan.hpp"
#include "kit/job.hpp"
#include "kit/list_model.hpp"
#include "kit/page_view.hpp"
#include "kit/progress.hpp"
#include "pages/home/junk.hpp"

namespace tovel::views::clean {

// The clean page: scan for junk with the tool's preview, review it in six groups, clean the
// selection for good. Everything the page shows is computed from these fields on each redraw.
class CleanView : public tovel::views::PageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")

    Q_PROPERTY(bool showReview READ showReview NOTIFY changed)
    Q_PROPERTY(QString heroState READ heroState NOTIFY changed)
    Q_PROPERTY(QString heroTitle READ heroTitle NOTIFY changed)
    // The scan's line and percentage and the clean's panel move on the jobs' progress ticks
    // (and with every redraw); nothing else redraws on a tick.
    Q_PROPERTY(QString heroLine READ heroLine NOTIFY workChanged)
    Q_PROPERTY(int percent READ percent NOTIFY workChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool fullDiskAccess READ fullDiskAccess NOTIFY changed)
    Q_PROPERTY(bool hasWork READ hasWork NOTIFY changed)
    Q_PROPERTY(QVariantMap work READ work NOTIFY workChanged)
    Q_PROPERTY(QString readyLine READ readyLine NOTIFY changed)
    // After a clean, the first items it left, each with its path and its own reason.
    Q_PROPERTY(QVariantList skipped READ skipped NOTIFY changed)
    Q_PROPERTY(int skippedMore READ skippedMore NOTIFY changed)
    Q_PROPERTY(QString holdersLine READ holdersLine NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* reviewRows READ reviewRows CONSTANT)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(QString cleanLabel READ cleanLabel NOTIFY changed)
    Q_PROPERTY(bool cleanEnabled READ cleanEnabled NOTIFY changed)

public:
    explicit CleanView(QObject* parent = nullptr);
    // Where the scan's reclaimable total goes for the home page; none keeps it to this page.
    void set_junk(home::Junk* junk) { junk_ = junk; }
    home::Junk* junk() const { return junk_; }

    // Drawing.
    bool showReview() const { return review_ && result_; }
    QString heroState() const;
    QString heroTitle() const;
    QString heroLine() const;
    int percent() const;
    bool busy() const { return scanning() || cleaning(); }
    bool fullDiskAccess() const;
    bool hasWork() const { return work_.has_value(); }
    QVariantMap work() const;
    QString readyLine() const;
    QVariantList skipped() const;
    int skippedMore() const;
    QString holdersLine() const;
    // The six cards, each a map of what its header shows and, when open, its rows.
    QVariantList groups() const;
    // The review as one list: each card's head, then when open its rows (or its empty line) and
    // its foot. Kept in reviewRows while the review shows, so a change touches only its rows.
    QList<QVariantMap> review_list() const;
    QAbstractItemModel* reviewRows() const { return review_rows_; }
    int selectedCount() const { return int(selected_.size()); }
    QString cleanLabel() const;
    bool cleanEnabled() const { return !selected_.empty() && !cleaning(); }

    // Actions.
    Q_INVOKABLE void scan();
    Q_INVOKABLE void openReview();
    Q_INVOKABLE void closeReview();
    Q_INVOKABLE void toggleGroup(int group);
    Q_INVOKABLE void setGroup(int group, bool on);
    Q_INVOKABLE void toggleItem(int id);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void selectNone();
    Q_INVOKABLE void selectRecommended();
    // Asks before cleaning the selection for good.
    Q_INVOKABLE void confirmClean();
    Q_INVOKABLE void quitHolders();
    Q_INVOKABLE void revealItem(int id);
    Q_INVOKABLE void openAiTools();
    Q_INVOKABLE void openFullDiskAccessSettings();

    void start_clean(std::vector<Item> items);
    // What a finished scan does: show it, select what is recommended.
    void accept_scan(ScanResult result);

    // For tests.
    const std::optional<ScanResult>& result() const { return result_; }
    const std::optional<CleanOutcome>& outcome() const { return outcome_; }
    const std::unordered_set<std::size_t>& selected() const { return selected_; }
    std::vector<const Item*> group_items(Group g) const;
    bool scanning() const { return scan_job_.running(); }
    bool cleaning() const { return clean_job_.running(); }

protected:
    // With Full Disk Access the first showing scans by itself.
    void first_shown() override;

private:
    QPointer<home::Junk> junk_;
    QVariantMap group_card(Group g) const;
    void refresh_review();

    std::optional<ScanResult> result_;
    std::optional<CleanOutcome> outcome_;
    std::unordered_set<std::size_t> selected_;
    std::set<Group> expanded_;
    std::optional<kit::WorkProgress> work_;
    std::optional<clean_progress::DryRunTracker> tracker_;
    bool review_ = false;
    kit::ListModel* review_rows_;
    kit::Job<ScanResult> scan_job_{this};
    kit::Job<CleanOutcome> clean_job_{this};
};

}  // namespace tovel::views::clean
