#pragma once
#include <QAbstractItemModel>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "tovel/dupes.hpp"
#include "tovel/ops/paths.hpp"
#include "pages/duplicates/keep.hpp"
#include "kit/actions.hpp"
#include "kit/list_model.hpp"
#include "kit/progress.hpp"
#include "kit/tasks.hpp"
#include "kit/page_view.hpp"

namespace tovel::views::duplicates {

using Groups = std::vector<dupes::DupeGroup>;
// The search a view runs: (roots, minimum size, shared progress) -> groups.
using Finder = std::function<Groups(const std::vector<std::filesystem::path>&, std::uint64_t, dupes::DupeProgress)>;

inline constexpr std::uint64_t MIN_SIZE = 1'048'576;
inline constexpr int CARDS_SHOWN = 500;

// The folders searched under a home folder: those of the personal folders and iCloud Drive that
// exist now (a link to a folder counts). HOME, or "/" when it is unset or empty.
std::vector<std::filesystem::path> search_roots();

// The list's rows: one card for each of the first 500 groups, with its files and their ticks.
QList<QVariantMap> card_rows(const Groups& groups, const std::unordered_set<std::string>& selection,
                             const std::filesystem::path& home, std::uint64_t now);

// The duplicates page: search the personal folders for identical files of 1 MB or more, keep at
// least one copy of each, move the ticked others to the Trash.
class DuplicatesView : public PageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")

    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(bool moving READ moving NOTIFY changed)
    Q_PROPERTY(bool comparing READ comparing NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(QString heroTitle READ heroTitle NOTIFY changed)
    Q_PROPERTY(QString heroLine READ heroLine NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(QString trashLabel READ trashLabel NOTIFY changed)
    Q_PROPERTY(QVariantMap work READ work NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* cards READ cards CONSTANT)

public:
    explicit DuplicatesView(QObject* parent = nullptr);
    ~DuplicatesView() override;

    // Drawing.
    QString mode() const;  // "idle", "searching" or "results"
    bool moving() const { return trash_.has_value(); }
    bool comparing() const;
    double fraction() const;
    QString heroTitle() const;
    QString heroLine() const;
    QString message() const { return message_ ? QString::fromStdString(*message_) : QString(); }
    QString summary() const;
    int selectedCount() const { return static_cast<int>(picked().size()); }
    QString trashLabel() const;
    QVariantMap work() const;
    QAbstractItemModel* cards() const;

    // Actions.
    Q_INVOKABLE void startScan();
    Q_INVOKABLE void toggle(int group, const QString& path);
    Q_INVOKABLE void selectExtras() { select_extras(true); }
    Q_INVOKABLE void selectNone();
    Q_INVOKABLE void confirmTrash();
    // The confirmation dialog's answer.
    Q_INVOKABLE void acceptTrash();
    Q_INVOKABLE void cancelTrash();
    Q_INVOKABLE void reveal(const QString& path);

    void select_extras(bool extras);
    // The ticked copies that are in a group, with the group's size, in group and file order.
    kit::TrashItems picked() const;
    // Takes finished results; false once nothing is pending.
    bool tick();
    // What the tick does with one poll of each task.
    void take_scan(views::kit::TaskPoll<Groups> poll);
    void take_trash(views::kit::TaskPoll<ops::TrashOutcome> poll);

    // The work behind the tasks; tests put in their own.
    void set_finder(Finder finder) { finder_ = std::move(finder); }
    void set_mover(Mover mover) { mover_ = std::move(mover); }

    // For tests.
    const std::vector<std::filesystem::path>& roots() const { return roots_; }
    const std::optional<Groups>& groups() const { return groups_; }
    const std::unordered_set<std::string>& selection() const { return selection_; }
    bool searching() const { return scan_.has_value(); }

signals:
    // Asks the page to show the confirmation dialog; acceptTrash() is its confirm.
    void confirmRequested(const QString& title, const QString& body);

private:
    struct Search {
        views::kit::TaskHandle<Groups> task;
        dupes::DupeProgress progress;
    };
    struct Move {
        views::kit::TaskHandle<ops::TrashOutcome> task;
        kit::WorkProgress progress;
    };

    void preselect();
    void refresh_cards();
    long elapsed_seconds() const;

    std::vector<std::filesystem::path> roots_;
    std::optional<Search> scan_;
    std::optional<Groups> groups_;
    std::unordered_set<std::string> selection_;
    std::optional<Move> trash_;
    std::optional<std::string> message_;
    std::chrono::steady_clock::time_point started_;
    kit::TrashItems pending_;  // what the open dialog asks about
    Finder finder_;
    Mover mover_;
    kit::ListModel* cards_;
};

}  // namespace tovel::views::duplicates
