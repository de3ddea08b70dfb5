#pragma once
#include <QAbstractItemModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "tovel/ops/installers.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/ops/replies.hpp"
#include "kit/list_model.hpp"
#include "kit/progress.hpp"
#include "kit/tasks.hpp"
#include "kit/page_view.hpp"

namespace tovel::views::purge {

// Installers untouched this long are ticked after a scan.
inline constexpr std::uint64_t OLD_INSTALLER_SECONDS = 1'209'600;  // 14 days

// Whether an installer is ticked when a scan finds it.
bool preselected(const ops::InstallerFile& file);
// The result line of a move to the Trash.
std::string trash_notice(const ops::TrashOutcome& outcome);

// The one running operation.
struct ProjectsJob {
    views::kit::TaskHandle<ops::PurgeReport> task;
};
struct InstallersJob {
    views::kit::TaskHandle<std::vector<ops::InstallerFile>> task;
};
struct TrashJob {
    views::kit::TaskHandle<ops::TrashOutcome> task;
    kit::WorkProgress progress;
    bool tab;  // the tab the move started on
};
using Job = std::variant<ProjectsJob, InstallersJob, TrashJob>;

// An entry of a tab: its full path and size, when known.
struct Entry {
    std::filesystem::path path;
    std::optional<std::uint64_t> size;
};

// The purge page: project build artifacts from the tool's purge preview and installers left in
// download folders, on two tabs; ticked entries go to the Trash.
class PurgeView : public PageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")

    Q_PROPERTY(bool tab READ tab NOTIFY changed)
    Q_PROPERTY(QString job READ job_name NOTIFY changed)
    Q_PROPERTY(QString errorText READ error_text NOTIFY changed)
    Q_PROPERTY(QString noticeText READ notice_text NOTIFY changed)
    Q_PROPERTY(bool hasData READ has_data NOTIFY changed)
    Q_PROPERTY(QVariantMap summary READ summary NOTIFY changed)
    Q_PROPERTY(bool trashEnabled READ trash_enabled NOTIFY changed)
    Q_PROPERTY(QVariantMap work READ work NOTIFY workChanged)
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)

public:
    explicit PurgeView(QObject* parent = nullptr);

    // Drawing.
    bool tab() const { return tab_; }
    QString job_name() const;
    QString error_text() const { return error_ ? QString::fromStdString(*error_) : QString(); }
    QString notice_text() const { return notice_ ? QString::fromStdString(*notice_) : QString(); }
    bool has_data() const { return tab_ ? installers_.has_value() : report_.has_value(); }
    // The card's figures and texts of the shown tab: found, count, selected, listNote, skipped.
    QVariantMap summary() const;
    bool trash_enabled() const { return !job_ && !checked_entries().empty(); }
    QVariantMap work() const;
    QAbstractItemModel* rows() const { return rows_; }

    // Actions.
    Q_INVOKABLE void firstRender();
    Q_INVOKABLE void scan();
    Q_INVOKABLE void setTab(bool installers);
    Q_INVOKABLE void setAll(bool on);
    Q_INVOKABLE void toggle(int index);
    Q_INVOKABLE void reveal(int index);
    Q_INVOKABLE void confirmTrash();
    Q_INVOKABLE void acceptTrash() { start_trash(); }

    void start_trash();
    bool tick();
    // What the tick does with each finished result.
    void take_report(ops::PurgeReport report);
    void take_installers(std::vector<ops::InstallerFile> files);
    void take_trash(const ops::TrashOutcome& outcome, bool tab);

    // For tests.
    const std::optional<ops::PurgeReport>& report() const { return report_; }
    const std::optional<std::vector<ops::InstallerFile>>& installers() const { return installers_; }
    const std::optional<Job>& running() const { return job_; }
    bool ticked(const std::filesystem::path& path) const { return selected_.contains(ops::path_key(path)); }
    std::vector<Entry> entries(bool tab) const;
    std::vector<Entry> checked_entries() const;

signals:
    // Asks the page for the confirmation dialog; acceptTrash() is its confirm.
    void confirmRequested(const QString& title, const QString& body);
    void workChanged();

private:
    QVariantMap row_map(std::size_t index, const std::filesystem::path& home) const;
    void sync_rows();
    void start_polling();

    std::optional<ops::PurgeReport> report_;
    std::optional<std::vector<ops::InstallerFile>> installers_;
    std::set<std::string> selected_;  // by ops::path_key
    std::optional<Job> job_;
    std::optional<std::string> error_;
    std::optional<std::string> notice_;
    bool tab_ = false;  // false: "Project artifacts", true: "Installers"
    bool auto_started_ = false;
    kit::ListModel* rows_;
};

}  // namespace tovel::views::purge
