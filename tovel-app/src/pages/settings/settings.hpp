#pragma once
#include <QAbstractItemModel>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "kit/job.hpp"
#include "kit/page_view.hpp"
#include "pages/settings/activity.hpp"
#include "pages/settings/editor.hpp"
#include "pages/settings/entry_rows.hpp"
#include "tovel/model/records.hpp"

namespace tovel::views::kit {
class ListModel;
class PrefsStore;
}

namespace tovel::views::settings {

// The Settings page: editors of the tool's protected paths and purge roots, the tool's facts and
// recent runs, and the menu-bar and low-space preferences. In the methods taking `which`, false
// is the protected paths and true the purge roots.
class SettingsView : public tovel::views::PageView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application object")

    Q_PROPERTY(QVariantMap whitelist READ whitelistCard NOTIFY changed)
    Q_PROPERTY(QVariantMap purge READ purgeCard NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* whitelistRows READ whitelistRows CONSTANT)
    Q_PROPERTY(QAbstractItemModel* purgeRows READ purgeRows CONSTANT)
    Q_PROPERTY(QString defaultsLine READ defaultsLine NOTIFY changed)
    Q_PROPERTY(QString engineError READ engineError NOTIFY changed)
    Q_PROPERTY(QString engineLine READ engineLine NOTIFY changed)
    Q_PROPERTY(bool hasInfo READ hasInfo NOTIFY changed)
    Q_PROPERTY(QString historyNote READ historyNote NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* historyRows READ historyRows CONSTANT)
    // Each column's texts over the shown runs, so that every row and the header share its width.
    Q_PROPERTY(QVariantMap historyColumns READ historyColumns NOTIFY changed)
    Q_PROPERTY(bool hasLog READ hasLog NOTIFY changed)
    Q_PROPERTY(bool menuBar READ menuBar NOTIFY changed)
    Q_PROPERTY(bool lowSpaceAlert READ lowSpaceAlert NOTIFY changed)
    Q_PROPERTY(int alertGb READ alertGb NOTIFY changed)
    // Why the last preference change holds only until the app quits; empty when it was saved.
    Q_PROPERTY(QString prefsNote READ prefsNote NOTIFY changed)

public:
    // The background loads; tests give their own.
    struct Loaders {
        std::function<views::kit::TaskResult<Info>()> info;
        std::function<views::kit::TaskResult<model::HistoryReport>()> history;
        // How one list file is read; none: ListEditor::load.
        std::function<ListEditor(const std::filesystem::path&)> list;
    };
    // Asks the located Tovel tool.
    static Loaders tool_loaders();

    // Edits both list files of HOME ("/" when unset or empty), read on the first showing.
    explicit SettingsView(QObject* parent = nullptr);
    SettingsView(Loaders loaders, QObject* parent = nullptr);
    ~SettingsView() override;

    QVariantMap whitelistCard() const { return card(false); }
    QVariantMap purgeCard() const { return card(true); }
    QAbstractItemModel* whitelistRows() const;
    QAbstractItemModel* purgeRows() const;
    QString defaultsLine() const;
    QString engineError() const { return engine_error_ ? to_qstring(*engine_error_) : QString(); }
    QString engineLine() const;
    bool hasInfo() const { return info_.has_value(); }
    QString historyNote() const;
    QAbstractItemModel* historyRows() const;
    QVariantMap historyColumns() const { return history_columns_; }
    bool hasLog() const;
    bool menuBar() const;
    bool lowSpaceAlert() const;
    int alertGb() const;
    QString prefsNote() const;

    Q_INVOKABLE void setInput(bool which, const QString& text);
    Q_INVOKABLE void addEntry(bool which);
    // Removes the row (and every entry equal to it) by its index.
    Q_INVOKABLE void removeEntry(bool which, int row);
    Q_INVOKABLE void save(bool which);
    Q_INVOKABLE void reveal(bool which);
    Q_INVOKABLE void useDefaults();

    void load_remote();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void openOperationsLog();
    Q_INVOKABLE void openConfigFolder();
    Q_INVOKABLE void openLogsFolder();
    Q_INVOKABLE void openLicense();

    // The preferences the page shows and changes; without a store it shows the defaults.
    void set_prefs(kit::PrefsStore* store);
    Q_INVOKABLE void setMenuBar(bool on);
    Q_INVOKABLE void setLowSpaceAlert(bool on);
    Q_INVOKABLE void setAlertGb(int gb);

    // For tests.
    const ListEditor& editor(bool which) const { return which ? purge_ : whitelist_; }
    const std::optional<model::HistoryReport>& history() const { return history_; }
    // The engine facts or the history are being asked for.
    bool loading() const { return info_job_.running() || history_job_.running(); }
    bool loaded() const { return was_shown(); }
    bool lists_loaded() const { return whitelist_read_ && purge_read_; }

protected:
    // Makes the text inputs' state, reads the list files and asks the tool once.
    void first_shown() override;

private:
    // Makes the text inputs' state where it is missing; whether it made any.
    bool ensure_inputs();
    ListEditor& editor_of(bool which) { return which ? purge_ : whitelist_; }
    QVariantMap card(bool which) const;
    EntryRows* rows_of(bool which) const { return which ? purge_rows_ : whitelist_rows_; }
    // Fills the activity rows from the history and redraws.
    void redraw();
    // Redraws once both remote loads are done.
    void remote_done();
    // Reads one list file on a job of its own: a file that cannot be read (or does not answer
    // within the bound) is said on its own card, and the other list shows its entries.
    void read_list(bool which);
    // Edits wait until the file is read, so that the reading does not undo them.
    bool editable(bool which) const { return which ? purge_read_ : whitelist_read_; }

    Loaders loaders_;
    ListEditor whitelist_;
    ListEditor purge_;
    bool whitelist_read_ = false;
    bool purge_read_ = false;
    std::optional<Info> info_;
    std::optional<model::HistoryReport> history_;
    std::optional<std::string> engine_error_;
    EntryRows* whitelist_rows_;
    EntryRows* purge_rows_;
    kit::ListModel* history_rows_;
    QVariantMap history_columns_;
    QPointer<kit::PrefsStore> prefs_;

    // The list files may be of any size: they are read and written off the UI thread.
    kit::Job<ListEditor> read_whitelist_{this};
    kit::Job<ListEditor> read_purge_{this};
    // A save's result: the editor as saved, the entries it was asked to save, and whether the
    // file was written.
    struct Saved {
        ListEditor editor;
        std::vector<std::string> sent;
        bool written = false;
    };
    kit::Job<Saved> save_whitelist_{this};
    kit::Job<Saved> save_purge_{this};
    kit::Job<Info> info_job_{this};
    kit::Job<model::HistoryReport> history_job_{this};
};

}  // namespace tovel::views::settings
