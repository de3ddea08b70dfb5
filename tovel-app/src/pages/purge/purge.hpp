#pragma once
#include <QAbstractItemModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kit/job.hpp"
#include "kit/list_model.hpp"
#include "kit/page_view.hpp"
#include "kit/trash_flow.hpp"
#include "kit/trash_pick.hpp"
#include "tovel/ops/installers.hpp"
#include "tovel/ops/place.hpp"
#include "tovel/ops/replies.hpp"

namespace tovel::views::purge {

// Installers untouched this long are ticked after a scan.
inline constexpr std::uint64_t OLD_INSTALLER_SECONDS = 1'209'600;  // 14 days

// Whether an installer is ticked when a scan finds it.
bool preselected(const ops::InstallerFile& file);

// Where an entry lies when that is not plainly where it was found: through a link, outside the
// place it was found under, or on another volume. Its row names that place, and it is never
// ticked for the user.
struct Lies {
    ops::RealPlace place;
    std::string under;  // the place it was found under, as a row names it: "the home", or its path
};

// What a scan found, each entry recorded as it was then (on the scan's worker), by the place it
// really lies: the entry's path is that place. An entry's Trash key is its path key, so a path
// listed twice, or two spellings of one place, are one item.
template <class T> struct Found {
    T value;
    std::vector<kit::TrashItem> items;
    files::Unreads unread;  // folders the scan could not read
    std::map<std::string, Lies> lies;  // by path key, the entries that lie elsewhere
    std::optional<std::string> roots_unread;  // why the search's roots could not be told: nothing is offered
    std::map<std::string, std::string> waits;  // by path key, the entries offered only on the user's tick, with why
    // By path key, the build folders among those, with what each is and what it holds.
    std::map<std::string, std::string> built;
};
// The roots a project scan searched (ops::purge_roots), or why they could not be read.
using Roots = std::expected<std::vector<std::filesystem::path>, std::string>;
// Each artifact judged once against the roots its search used (ops::judge_purge): a project's
// build folder inside a root is offered ticked, any other folder inside a root only on the user's
// tick, with why; a file, a link, a row outside every root or in one of the user's own places is
// shown with why and never offered; without roots, none is.
Found<ops::PurgeReport> record(ops::PurgeReport report, const Roots& roots);
Found<std::vector<ops::InstallerFile>> record(std::vector<ops::InstallerFile> files, files::Unreads unread = {});

// The error card's titles: a failed scan, and a reveal in Finder that failed.
inline constexpr std::string_view SCAN_FAILED = "Scan failed";
inline constexpr std::string_view REVEAL_FAILED = "Couldn't reveal in Finder";

// An entry of a tab: its full path and size, when known.
struct Entry {
    std::filesystem::path path;
    std::optional<std::uint64_t> size;
    bool refused = false;  // a refused line, or one found gone: shown, never counted
};

// The purge page: project build artifacts from the tool's purge preview and installers left in
// download folders, on two tabs; ticked entries go to the Trash.
class PurgeView : public tovel::views::PageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")

    Q_PROPERTY(bool tab READ tab NOTIFY changed)
    Q_PROPERTY(QString job READ job_name NOTIFY changed)
    Q_PROPERTY(bool hasData READ has_data NOTIFY changed)
    Q_PROPERTY(QVariantMap summary READ summary NOTIFY changed)
    Q_PROPERTY(bool trashEnabled READ trash_enabled NOTIFY changed)
    Q_PROPERTY(QString emptyText READ empty_text NOTIFY changed)
    Q_PROPERTY(QVariantMap work READ work NOTIFY workChanged)
    Q_PROPERTY(tovel::views::kit::ListModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString errorTitle READ error_title NOTIFY messageChanged)

public:
    explicit PurgeView(QObject* parent = nullptr);

    // Drawing.
    bool tab() const { return tab_; }
    QString job_name() const;
    bool has_data() const { return tab_ ? installers_.has_value() : report_.has_value(); }
    // The card's figures and texts of the shown tab: found, count, selected, listNote, skipped.
    QVariantMap summary() const;
    bool trash_enabled() const { return !busy() && !checked_entries().empty(); }
    // What the shown tab says with no rows.
    QString empty_text() const {
        return noneFound(tab_ ? QStringLiteral("No installer files found.")
                              : QStringLiteral("No project artifacts found in the configured scan roots."));
    }
    QVariantMap work() const { return trash_.work(); }
    kit::ListModel* rows() const { return rows_; }
    // What failed, over the error line.
    QString error_title() const { return to_qstring(error_title_); }

    // Actions.
    Q_INVOKABLE void scan();
    Q_INVOKABLE void setTab(bool installers);
    // Ticks or clears every entry of the shown tab ("Select all", "Select none"); ticking passes
    // over an entry left to the user's own tick (waits), which is ticked alone.
    Q_INVOKABLE void setAll(bool on);
    Q_INVOKABLE void toggle(int index);
    Q_INVOKABLE void reveal(int index);
    Q_INVOKABLE void confirmTrash();

    // What each finished job hands over.
    void take_report(Found<ops::PurgeReport> found);
    void take_installers(Found<std::vector<ops::InstallerFile>> found);
    void scan_failed(const std::string& why);
    // A finished move's report, for the tab it started on.
    void take_trash(const kit::TrashReport& report, bool tab);

    // For tests.
    const std::optional<ops::PurgeReport>& report() const { return report_; }
    const std::optional<std::vector<ops::InstallerFile>>& installers() const { return installers_; }
    bool busy() const { return projects_.running() || installers_job_.running() || trash_.running(); }
    bool ticked(const std::filesystem::path& path) const { return pick_.ticked(ops::path_key(path)); }
    // Where an entry lies, when not plainly where it was found; null otherwise.
    const Lies* lies(const std::filesystem::path& path) const;
    // Whether it lies outside the place it was found under or on another volume: never ticked
    // for the user.
    bool held_back(const std::filesystem::path& path) const;
    // Why an entry is offered only on the user's own tick (not recognised); null otherwise.
    const std::string* waits(const std::filesystem::path& path) const;
    std::vector<Entry> entries(bool tab) const;
    // The ticked entries of the shown tab that may go: what the question counts and the move takes.
    std::vector<Entry> checked_entries() const;
    // Moves the ticked entries of the shown tab with this mover (the Trash when none is given).
    void start_trash(kit::TrashMover mover = {});

protected:
    void first_shown() override { scan(); }

private:
    QVariantMap row_map(std::size_t index, const std::filesystem::path& home) const;
    void sync_rows();
    void drop_moved(const kit::TrashReport& report, bool tab);
    void take_notes(std::map<std::string, Lies> lies, std::map<std::string, std::string> waits,
                    std::map<std::string, std::string> built, const std::vector<kit::TrashItem>& items);
    // " Through a link: ~/Documents/node_modules." and " Not recognised as a build folder, ticked
    // by you: ~/code/web/dist.", naming three at most; empty when no checked entry is one. A build
    // folder that waited for what it holds is named apart, with what it is and what it holds.
    std::string through_links(const std::vector<Entry>& checked) const;
    std::string ticked_alone(const std::vector<Entry>& checked) const;

    std::optional<ops::PurgeReport> report_;
    std::optional<std::vector<ops::InstallerFile>> installers_;
    files::Unreads installers_unread_;
    std::map<std::string, Lies> lies_;  // by path key
    std::map<std::string, std::string> waits_;  // by path key
    std::map<std::string, std::string> built_;  // by path key: the build folders among waits_, what each is and holds
    std::optional<std::string> roots_unread_;  // the last project scan's roots could not be read
    // By path key; a path listed twice is one item.
    kit::TrashPick pick_{*this, trash_, kit::TrashWording::Items, [this] {
                             sync_rows();
                             notify();
                         }};
    bool tab_ = false;  // false: "Project artifacts", true: "Installers"
    std::string_view error_title_ = SCAN_FAILED;
    kit::ListModel* rows_;
    kit::Job<Found<ops::PurgeReport>> projects_{this};
    kit::Job<Found<std::vector<ops::InstallerFile>>> installers_job_{this};
    kit::TrashFlow trash_{this};
};

}  // namespace tovel::views::purge
