#pragma once
#include <QAbstractItemModel>
#include <QList>
#include <QStringList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <map>
#include <set>
#include <vector>

#include "kit/job.hpp"
#include "kit/list_model.hpp"
#include "kit/page_view.hpp"
#include "kit/trash_flow.hpp"
#include "kit/trash_pick.hpp"
#include "pages/duplicates/keep.hpp"
#include "tovel/dupes.hpp"

namespace tovel::views::duplicates {

using Groups = std::vector<dupes::DupeGroup>;
// The search a view runs: (roots, minimum size, shared progress) -> groups.
using Finder = std::function<Groups(const std::vector<std::filesystem::path>&, std::uint64_t, dupes::DupeProgress)>;

inline constexpr std::uint64_t MIN_SIZE = 1'048'576;
inline constexpr int CARDS_SHOWN = 500;

// The folders searched under a home folder: those of the personal folders and iCloud Drive that
// exist now (a link to a folder counts). HOME, or "/" when it is unset or empty.
std::vector<std::filesystem::path> search_roots();

// The list's rows: one card for each of the first 500 groups, with its copies, their ticks and
// why the last move left them (both by copy id).
QList<QVariantMap> card_rows(const Found& groups, const std::set<std::string>& ticks,
                             const std::map<std::string, kit::TrashReason>& reasons,
                             const std::filesystem::path& home, std::uint64_t now);

// The duplicates page: search the personal folders for identical files of 1 MB or more, keep at
// least one copy of each, move the ticked others to the Trash.
class DuplicatesView : public tovel::views::PageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")

    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(bool moving READ moving NOTIFY changed)
    Q_PROPERTY(bool comparing READ comparing NOTIFY workChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY workChanged)
    Q_PROPERTY(QString heroTitle READ heroTitle NOTIFY workChanged)
    Q_PROPERTY(QString heroLine READ heroLine NOTIFY workChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(QString trashLabel READ trashLabel NOTIFY changed)
    Q_PROPERTY(QVariantMap work READ work NOTIFY workChanged)
    Q_PROPERTY(QAbstractItemModel* cards READ cards CONSTANT)

public:
    explicit DuplicatesView(QObject* parent = nullptr);

    // Drawing.
    QString mode() const;  // "idle", "searching" or "results"
    bool moving() const { return trash_.running(); }
    bool searching() const { return scan_.running(); }
    bool comparing() const;
    double fraction() const;
    QString heroTitle() const;
    QString heroLine() const;
    QString summary() const;
    int selectedCount() const { return static_cast<int>(picked_count_); }
    QString trashLabel() const;
    QVariantMap work() const { return trash_.work(); }
    QAbstractItemModel* cards() const { return cards_; }

    // Actions; a copy is named by its id.
    Q_INVOKABLE void startScan();
    Q_INVOKABLE void toggle(const QString& id);
    Q_INVOKABLE void selectExtras() { select_extras(true); }
    Q_INVOKABLE void selectNone() { select_extras(false); }
    Q_INVOKABLE void confirmTrash();
    Q_INVOKABLE void reveal(const QString& id);

    void select_extras(bool extras);
    // The recorded items of the ticked copies, in group and copy order.
    std::vector<kit::TrashItem> picked() const;
    // What each finished job hands over.
    void take_scan(kit::TaskResult<Found> result);
    void take_trash(const kit::TrashReport& report, NamesGone* gone = nullptr);
    // Moves these copies, each only while another of its group stays; `move` is the Trash when
    // none is given. Refused while a search or a move runs.
    void start_trash(std::vector<kit::TrashItem> items, kit::TrashMover move = {});

    // The search behind the view; tests put in their own.
    void set_finder(Finder finder) { finder_ = std::move(finder); }

    // For tests.
    const std::vector<std::filesystem::path>& roots() const { return roots_; }
    const std::optional<Found>& groups() const { return groups_; }
    const std::set<std::string>& selection() const { return pick_.ticks(); }
    const kit::TrashPick& pick() const { return pick_; }

private:
    void preselect();
    void refresh_cards();
    void drop_moved(const kit::TrashReport& report, NamesGone* gone);
    const Copy* copy(const std::string& id, std::size_t* group = nullptr) const;

    std::vector<std::filesystem::path> roots_;
    std::optional<Found> groups_;
    // The ticked copies' count and bytes, kept with the cards: the footer reads them often.
    std::size_t picked_count_ = 0;
    std::uint64_t picked_bytes_ = 0;
    dupes::DupeProgress progress_;
    Finder finder_;
    kit::ListModel* cards_;
    kit::Job<Found> scan_{this};
    kit::TrashFlow trash_{this};
    kit::TrashPick pick_{*this, trash_, kit::TrashWording::Duplicates, [this] {
                             refresh_cards();
                             notify();
                         }};  // by copy id
};

}  // namespace tovel::views::duplicates
