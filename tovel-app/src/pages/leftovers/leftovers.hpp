#pragma once
#include <QAbstractItemModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/job.hpp"
#include "kit/pick_page.hpp"
#include "tovel/leftovers.hpp"

namespace tovel::views::kit {
class ListModel;
}

namespace tovel::views::leftovers {

inline constexpr std::uint64_t RECENT_SECONDS = 2'592'000;  // 30 days
inline constexpr std::string_view TOO_FEW_APPS =
    "Couldn't list the installed apps, so nothing can be called a leftover safely.";

// What a scan found: the leftovers and their Trash items, every path recorded then (on the scan's
// worker) with its own measure, keyed by the group's bundle id.
struct Found {
    std::vector<tovel::leftovers::Leftover> list;
    std::vector<kit::TrashItem> items;
    std::optional<std::string> spotlight_failed;  // then no group is offered
    files::Unreads unread;                        // what could not be read: apps, then Library folders
    bool apps_unread = false;                     // an app's identifier among them: nothing is ticked
};

// What the Library scan gives: the leftovers, and the folders it could not list.
struct Scanned {
    Scanned() = default;
    Scanned(std::vector<tovel::leftovers::Leftover> found, files::Unreads not_read = {})  // NOLINT: a list reads as a whole scan
        : list(std::move(found)), unread(std::move(not_read)) {}
    std::vector<tovel::leftovers::Leftover> list;
    files::Unreads unread;
};
// Said when Spotlight's answer is not wholly known: an installed app may look removed.
std::string spotlight_line(std::string_view why);
// Why each entry is refused then.
std::string unknown_owner(std::string_view why);
// Records each group's entries as found (on the scan's worker), each with its own measure, and
// refuses each entry that may not go: the user's own files, what the app keeps (but the Manage
// Separately folder of an app whose group is among them, its leftover like any other unless it is
// the user's own), an entry holding the user's own files, an application or another user's home
// or that could not be looked through (ops::held_back), or every entry when `unknown_owner` says
// why no group may be called a leftover. A group's figures then count what will go of it (all of
// it when nothing may).
Found record(std::vector<tovel::leftovers::Leftover> list, std::optional<std::string> unknown_owner = std::nullopt);
// "42 MB", "42 MB+" when some of it was not measured, "—" when nothing was.
std::string size_text(const tovel::leftovers::Leftover& l);
// "last changed 3 days ago"; "last changed today" within the day.
std::string changed_text(std::uint64_t age);
// The age line of a leftover; "last change unknown" when its newest change could not be read.
std::string changed_line(const tovel::leftovers::Leftover& l, std::uint64_t now);
// Changed within the last 30 days; an unknown time is not recent.
bool recent(const tovel::leftovers::Leftover& l, std::uint64_t now);
// The first three paths shown from the home folder, then " and {} more".
std::string paths_text(const tovel::leftovers::Leftover& l, const std::string& home);

// The leftovers page: what removed apps left in the Library, moved to the Trash on request.
class LeftoversView : public tovel::views::kit::PickPageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")

    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(bool needsAccess READ needsAccess NOTIFY changed)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY changed)
    Q_PROPERTY(QString emptyLine READ emptyLine NOTIFY changed)

public:
    // The scan's two steps; tests give their own.
    using InstalledIds = std::function<tovel::leftovers::Installed()>;
    using Scan = std::function<Scanned(const std::set<std::string>&)>;

    explicit LeftoversView(QObject* parent = nullptr);
    LeftoversView(InstalledIds ids, Scan scan, QObject* parent = nullptr);

    bool showResults() const override { return leftovers_.has_value() && !scanning(); }
    bool scanning() const { return scan_job_.running(); }
    QString summary() const override;
    bool needsAccess() const;
    QAbstractItemModel* rowModel() const override;
    int rowCount() const { return int(rows_.size()); }
    // What an empty list says: that nothing was left behind only when the whole Library was read.
    QString emptyLine() const;
    QString selectedLine() const override;
    QString trashLabel() const override;

    Q_INVOKABLE void startScan();
    Q_INVOKABLE void toggle(int row);
    Q_INVOKABLE void confirmTrash();
    Q_INVOKABLE void reveal(int row);
    Q_INVOKABLE void openFullDiskAccessSettings();

    std::vector<tovel::leftovers::Leftover> picked() const;
    void accept_scan(Found found, std::uint64_t now);
    // Moves the recorded items of these groups (the Trash when no mover is given); refused while
    // a scan or a move runs.
    void start_trash(std::vector<kit::TrashItem> items, kit::TrashMover mover = {});
    // The recorded items of the picked groups.
    std::vector<kit::TrashItem> picked_items() const;

    // For tests.
    const std::optional<std::vector<tovel::leftovers::Leftover>>& leftovers() const { return leftovers_; }

private:
    void redraw() override;
    void take_trash(const kit::TrashReport& report);

    InstalledIds ids_;
    Scan scan_;
    std::vector<tovel::leftovers::Leftover> rows_;
    std::optional<std::vector<tovel::leftovers::Leftover>> leftovers_;
    std::map<std::string, int> serial_;  // each group's row key, by bundle id
    kit::ListModel* model_;
    kit::Job<Found> scan_job_{this};
};

}  // namespace tovel::views::leftovers
