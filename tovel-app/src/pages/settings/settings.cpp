/*
 * Drives the Settings page: two list editors (false selects the whitelist, true the purge list),
 * the tool's facts, its run history, and preferences. Each editor is read and saved on a
 * background job. The job's callback moves the result into the member editor and wraps every
 * change in the matching EntryRows call, so the list views stay in step. Info and history load in
 * parallel, and the history table is rebuilt only once loading() is over. Preference getters read
 * through the store; setters write through it and rely on its changed signal to redraw.
 */
#include "pages/settings/settings.hpp"

#include <QStringList>

#include <climits>
#include <filesystem>

#include "kit/actions.hpp"
#include "kit/list_model.hpp"
#include "kit/prefs_store.hpp"
#include "tovel/cli.hpp"
#include "tovel/files.hpp"
#include "tovel/ops/lists.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/text.hpp"
#include "tovel/time.hpp"

namespace tovel::views::settings {
namespace fs = std::filesystem;

namespace {

// The history rows' roles, named once for the model, its rows and the columns drawn from them.
namespace role {
// These names are shared by the row maps, the column map and the model's role list, so all three
// stay consistent.
const QString key("key"), command("command"), started("started"), items("items"), size("size"), failed("failed"),
    preview("preview");
}  // namespace role

}  // namespace

SettingsView::Loaders SettingsView::tool_loaders() {
    return {
        [] {
            // The version falls back to "unknown" and the defaults to an empty list, so only a
            // failure of the tool call itself makes Info fail.
            return views::kit::with_cli([](const cli::TovelCli& tool) -> cli::Result<Info> {
                return Info{tool.version().value_or("unknown"), files::display_path(tool.root),
                            tool.purge_default_paths().value_or(std::vector<std::string>{})};
            });
        },
        [] { return views::kit::with_cli([](const cli::TovelCli& tool) { return tool.history(); }); },
    };
}

SettingsView::SettingsView(QObject* parent) : SettingsView(tool_loaders(), parent) {}

// The EntryRows keep pointers into whitelist_ and purge_, so those editors are only assigned into,
// never replaced as objects.
SettingsView::SettingsView(Loaders loaders, QObject* parent)
    : PageView(parent),
      loaders_(std::move(loaders)),
      whitelist_{ops::whitelist_file(kit::home_or_root())},
      purge_{ops::purge_paths_file(kit::home_or_root())},
      whitelist_rows_(new EntryRows(&whitelist_.entries, this, &whitelist_.unclear)),
      purge_rows_(new EntryRows(&purge_.entries, this)),
      history_rows_(new kit::ListModel(
          {role::key, role::command, role::started, role::items, role::size, role::failed, role::preview}, role::key,
          this)) {
    // Every job is bounded by QUERY_BOUND. The two save jobs are also marked as making changes.
    for (kit::JobBase* job : std::initializer_list<kit::JobBase*>{&read_whitelist_, &read_purge_, &save_whitelist_,
                                                                  &save_purge_, &info_job_, &history_job_})
        job->set_bound(kit::QUERY_BOUND);
    for (kit::JobBase* job : std::initializer_list<kit::JobBase*>{&save_whitelist_, &save_purge_}) job->set_changes(true);
    // The engine's facts and the history are drawn together, once both are in.
    info_job_.set_quiet(true);
    history_job_.set_quiet(true);
}

SettingsView::~SettingsView() = default;

QAbstractItemModel* SettingsView::whitelistRows() const { return whitelist_rows_; }
QAbstractItemModel* SettingsView::purgeRows() const { return purge_rows_; }
QAbstractItemModel* SettingsView::historyRows() const { return history_rows_; }

// The status line shows the last status message or, when there is none, the file's path.
QVariantMap SettingsView::card(bool which) const {
    const ListEditor& e = editor(which);
    return {
        {"count", int(e.entries.size())},
        {"unsaved", e.unsaved()},
        {"line", one_line_text(e.status ? *e.status : files::display_path(e.path))},
        {"unreadable", e.read_error ? one_line_text(*e.read_error) : QString()},
        {"input", e.input ? to_qstring(*e.input) : QString()},
        {"hasInput", e.input.has_value()},
    };
}

// Rebuilds the history model and a matching per-column map from the current report. With no
// report, both come out empty.
void SettingsView::redraw() {
    QList<QVariantMap> runs;
    QStringList started, items, sizes, failed;
    QVariantList preview;
    if (history_) {
        // The time is read on each redraw, so a start is judged against the moment of drawing.
        const auto rows = activity_rows(*history_, std::int64_t(time::now_secs()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& r = rows[i];
            runs.push_back({
                {role::key, int(i)},
                {role::command, one_line_text(r.command)},
                {role::started, one_line_text(r.started)},
                {role::items, to_qstring(items_text(r.items))},
                {role::size, one_line_text(r.size)},
                {role::failed, to_qstring(failed_text(r.failed))},
                {role::preview, r.preview},
            });
            // The columns take the strings already converted for the row just pushed, so a row's
            // text and its column's text cannot differ.
            started << runs.back()[role::started].toString();
            items << runs.back()[role::items].toString();
            sizes << runs.back()[role::size].toString();
            failed << runs.back()[role::failed].toString();
            preview << r.preview;
        }
    }
    history_rows_->set_rows(runs);
    history_columns_ = {{role::started, started},
                        {role::items, items},
                        {role::size, sizes},
                        {role::failed, failed},
                        {role::preview, preview}};
    notify();
}

// ---------------------------------------------------------------- list editors

bool SettingsView::ensure_inputs() {
    // Returns whether either input was created, that is, whether the page must redraw.
    bool made = false;
    for (ListEditor* e : {&whitelist_, &purge_})
        if (!e->input) {
            e->input = std::string();
            made = true;
        }
    return made;
}

void SettingsView::first_shown() {
    // The inputs exist before the reads start, so text typed while a file loads is carried over by
    // read_list's callback.
    ensure_inputs();
    read_list(false);
    read_list(true);
    load_remote();
}

void SettingsView::read_list(bool which) {
    // loaders_.list, when set, replaces ListEditor::load.
    std::function<ListEditor(const fs::path&)> read = loaders_.list;
    if (!read) read = [](const fs::path& path) { return ListEditor::load(path); };
    (which ? read_purge_ : read_whitelist_)
        .start([read = std::move(read), path = editor(which).path]() -> kit::TaskResult<ListEditor> { return read(path); },
               [this, which](kit::TaskResult<ListEditor> list) {
                   ListEditor& e = editor_of(which);
                   // A failed task gives an unread editor, with the task's error as the reason.
                   ListEditor got = list ? std::move(*list) : ListEditor::unread(e.path, list.error());
                   // The input keeps what has been typed meanwhile.
                   got.input = std::move(e.input);
                   // The whole editor is replaced inside a model reset, since its entry count may
                   // change.
                   rows_of(which)->reset([&] { e = std::move(got); });
                   (which ? purge_read_ : whitelist_read_) = true;
                   notify();
               });
}

// The input shows the stored text, so the stored text follows every key; clearing it after an
// Add then clears the input.
void SettingsView::setInput(bool which, const QString& text) {
    auto& e = editor_of(which);
    // Keys are ignored until ensure_inputs has made the input.
    if (!e.input) return;
    e.input = text.toStdString();
    notify();
}

// An Add inserts one row and a Remove takes one out, so a long list keeps its delegates, its
// scroll position and the focused row.
void SettingsView::addEntry(bool which) {
    if (!editable(which)) return;
    ListEditor& e = editor_of(which);
    const std::size_t before = e.entries.size();
    if (!e.add_entry()) return;
    // Only growth means an entry was appended. A refusal or a duplicate just redraws.
    if (e.entries.size() > before) {
        // Taken back out and put in again inside the model's insert, which must come first.
        std::string added = std::move(e.entries.back());
        e.entries.pop_back();
        rows_of(which)->append([&] { e.entries.push_back(std::move(added)); });
    }
    notify();
}

void SettingsView::removeEntry(bool which, int row) {
    ListEditor& e = editor_of(which);
    if (!editable(which) || row < 0 || std::size_t(row) >= e.entries.size()) return;
    // The text is copied because the erases below would invalidate a reference to the entry.
    const std::string text = e.entries[std::size_t(row)];
    // The walk runs backward so each erase leaves the lower indexes valid. Every copy of the text
    // is removed with its own row notification, as ListEditor::remove would remove them all.
    for (std::size_t i = e.entries.size(); i-- > 0;)
        if (e.entries[i] == text)
            rows_of(which)->remove(int(i), [&] { e.entries.erase(e.entries.begin() + std::ptrdiff_t(i)); });
    notify();
}

// The file is written from a copy. The file is read again first, so what was changed in it
// meanwhile is kept; edits made here while it is written stay unsaved. A save that fails changes
// only the status line: the entries stay as the user left them, still unsaved.
void SettingsView::save(bool which) {
    if (!editable(which)) return;
    // The background task works on a copy of the editor (path, saved, entries). sent is filled in
    // when the task runs.
    Saved copy{editor_of(which), {}};
    const std::string_view header = which ? ops::PURGE_PATHS_HEADER : ops::WHITELIST_HEADER;
    (which ? save_purge_ : save_whitelist_)
        .start(
            [copy = std::move(copy), header]() mutable -> kit::TaskResult<Saved> {
                // sent records the entries the save started from, before save replaces them with
                // the list as written.
                copy.sent = copy.editor.entries;
                copy.written = copy.editor.save(header);
                return std::move(copy);
            },
            [this, which](kit::TaskResult<Saved> saved) {
                ListEditor& e = editor_of(which);
                // On failure only status changes, and the current entries stay unsaved.
                if (!saved || !saved->written) {
                    if (saved)
                        e.status = std::move(saved->editor.status);
                    else
                        e.status = "Could not save: " + saved.error();
                    notify();
                    return;
                }
                // Edits made here while the job ran are reconciled with the written list by
                // ops::merge_config_lists, with sent as the common starting point.
                auto entries = ops::merge_config_lists(saved->sent, saved->editor.saved, e.entries);
                auto unclear = std::move(saved->editor.unclear);
                // The model is reset only when the visible list or its reasons differ, so
                // otherwise the view keeps its scroll position and delegates.
                if (entries != e.entries || unclear != e.unclear)
                    rows_of(which)->reset([&] {
                        e.entries = std::move(entries);
                        e.unclear = std::move(unclear);
                    });
                // saved becomes the written list, so unsaved() reports only what differs from it
                // after the merge.
                e.saved = std::move(saved->editor.saved);
                e.status = std::move(saved->editor.status);
                e.read_error = std::move(saved->editor.read_error);
                notify();
            });
}

void SettingsView::reveal(bool which) {
    const auto action = reveal_action(editor(which).path);
    // A path with no parent and no file on disk does nothing.
    if (!action) return;
    if (action->select)
        kit::reveal_in_finder(*this, action->target);
    else
        kit::open_path(*this, action->target);
}

void SettingsView::useDefaults() {
    // Replaces the purge entries with the tool's defaults, each rewritten by tilde_path against
    // home. The file is not saved until Save.
    if (!info_ || !editable(true)) return;
    const std::string home = kit::home_or_root();
    std::vector<std::string> entries;
    for (const auto& d : info_->defaults) entries.push_back(ops::tilde_path(d, home));
    purge_rows_->reset([&] { purge_.entries = std::move(entries); });
    notify();
}

QString SettingsView::defaultsLine() const {
    if (!info_ || info_->defaults.empty()) return {};
    return to_qstring("Defaults: " + text::join(info_->defaults, ", "));
}

// ---------------------------------------------------------------- engine facts and history

void SettingsView::load_remote() {
    // A job that is already running is not started again; its pending callback still delivers the
    // result.
    if (!info_job_.running())
        info_job_.start(loaders_.info, [this](kit::TaskResult<Info> info) {
            if (info)
                info_ = std::move(*info);
            else
                engine_error_ = std::move(info.error());
            // Each callback goes through remote_done, so the table is drawn once, after both jobs
            // are finished.
            remote_done();
        });
    if (!history_job_.running())
        history_job_.start(loaders_.history, [this](kit::TaskResult<model::HistoryReport> report) {
            // A failed history leaves history_ empty, and no error is kept for it; historyNote
            // then reports no history.
            if (report) history_ = std::move(*report);
            remote_done();
        });
    notify();  // "Loading"
}

void SettingsView::remote_done() {
    if (!loading()) redraw();
}

void SettingsView::reload() {
    // Clearing the history first makes the immediate redraw empty the table and historyNote show
    // "Loading" until the new report arrives.
    history_.reset();
    load_remote();
    redraw();
}

QString SettingsView::engineLine() const {
    if (!info_) return QStringLiteral("Locating the Tovel CLI\u2026");
    return to_qstring("Tovel CLI " + info_->version + " \u00B7 " + info_->path);
}

QString SettingsView::historyNote() const {
    // With no report, the note depends on whether the history job is still running.
    if (!history_) return history_job_.running() ? QStringLiteral("Loading `tov history`\u2026") : QStringLiteral("No history available.");
    if (history_->sessions.empty()) return QStringLiteral("No cleanup runs recorded yet.");
    return {};
}

bool SettingsView::hasLog() const {
    return history_ && !history_->sessions.empty() && operations_log(*history_).has_value();
}

// The path comes from the tool's reply; only an absolute one is handed on, so that it can never
// read as an option of the opener.
void SettingsView::openOperationsLog() {
    if (!hasLog()) return;
    const std::string log = *operations_log(*history_);
    if (log.starts_with('/')) kit::reveal_in_finder(*this, log);
}

void SettingsView::openConfigFolder() { kit::open_path(*this, (fs::path(kit::home_or_root()) / ".config/tovel").string()); }
void SettingsView::openLogsFolder() { kit::open_path(*this, (fs::path(kit::home_or_root()) / "Library/Logs/tovel").string()); }
void SettingsView::openLicense() {
    if (info_) kit::open_path(*this, (fs::path(info_->path) / "LICENSE").string());
}

// ---------------------------------------------------------------- preferences

namespace {
prefs::Prefs value_or_defaults(const kit::PrefsStore* store) { return store ? store->value() : prefs::Prefs{}; }
}  // namespace

void SettingsView::set_prefs(kit::PrefsStore* store) {
    // The previous store is disconnected before switching, so its signal no longer redraws this
    // page.
    if (prefs_) disconnect(prefs_, nullptr, this, nullptr);
    prefs_ = store;
    if (store) connect(store, &kit::PrefsStore::changed, this, &SettingsView::notify);
    notify();
}

bool SettingsView::menuBar() const { return value_or_defaults(prefs_).menu_bar; }
bool SettingsView::lowSpaceAlert() const { return value_or_defaults(prefs_).low_space_alert; }
int SettingsView::alertGb() const {
    const auto gb = value_or_defaults(prefs_).alert_gb;
    // The value is clamped because the getter returns an int. For example, a stored 3000000000
    // reads as 2147483647.
    return gb > std::uint64_t(INT_MAX) ? INT_MAX : int(gb);
}

QString SettingsView::prefsNote() const {
    if (!prefs_ || !prefs_->save_failure()) return {};
    return one_line_text("This change holds only until Tidyvane quits: " +
                         ops::tilde_path(prefs_->file(), kit::home_or_root()) + " could not be saved (" +
                         *prefs_->save_failure() + ").");
}

// The store's change signal redraws the page; without a store a switch flipped in QML is put back.
void SettingsView::setMenuBar(bool on) {
    // Both functions return void, so return notify() redraws and leaves. The redraw puts the QML
    // switch back to the default value.
    if (!prefs_) return notify();
    prefs_->update([on](prefs::Prefs& p) { p.menu_bar = on; });
}

void SettingsView::setLowSpaceAlert(bool on) {
    if (!prefs_) return notify();
    prefs_->update([on](prefs::Prefs& p) { p.low_space_alert = on; });
}

void SettingsView::setAlertGb(int gb) {
    // Zero or negative values are ignored. Without a store nothing is written and nothing redraws.
    if (gb <= 0 || !prefs_) return;
    prefs_->update([gb](prefs::Prefs& p) { p.alert_gb = std::uint64_t(gb); });
}

}  // namespace tovel::views::settings
