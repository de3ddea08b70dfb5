#include "pages/purge/purge.hpp"

#include <QColor>
#include <QHash>
#include <QTimer>

#include <algorithm>

#include "kit/theme.hpp"
#include "tovel/utf8.hpp"
#include "kit/actions.hpp"
#include "kit/poll_loop.hpp"
#include "kit/widgets.hpp"

namespace tovel::views::purge {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t TITLE_CHARS = 90;
const QStringList ROLES{"key", "title", "subtitle", "size", "checked", "badges"};

std::uint64_t sum(const std::vector<Entry>& entries) {
    std::uint64_t total = 0;
    for (const auto& e : entries) total += e.size.value_or(0);
    return total;
}

std::string parent_text(const fs::path& path, const fs::path& home) {
    const fs::path parent = path.parent_path();
    return parent.empty() ? std::string() : utf8::decode_lossy(ops::tilde_path(parent, home));
}

}  // namespace

bool preselected(const ops::InstallerFile& file) { return file.age && *file.age >= OLD_INSTALLER_SECONDS; }

std::string trash_notice(const ops::TrashOutcome& outcome) {
    std::string text = "Moved " + std::to_string(outcome.trashed.size()) + " item(s) to the Trash.";
    if (outcome.failed.empty()) return text;
    text += " " + std::to_string(outcome.failed.size()) + " could not be moved: ";
    for (std::size_t i = 0; i < outcome.failed.size() && i < 3; ++i) {
        if (i) text += "; ";
        text += utf8::decode_lossy(outcome.failed[i].first.native()) + " (" + outcome.failed[i].second + ")";
    }
    return text;
}

PurgeView::PurgeView(QObject* parent)
    : PageView(parent), rows_(new kit::ListModel(ROLES, QStringLiteral("key"), this)) {}

// ---- scans, the move and the tick ----

void PurgeView::firstRender() {
    if (auto_started_) return;
    auto_started_ = true;
    QTimer::singleShot(0, this, [this] { scan(); });
}

void PurgeView::scan() {
    if (job_) return;
    error_.reset();
    const fs::path home = kit::home_or_root();
    if (tab_) {
        job_ = InstallersJob{views::kit::spawn_task([home]() -> views::kit::TaskResult<std::vector<ops::InstallerFile>> {
            return ops::scan_installers(home, 2);
        })};
    } else {
        job_ = ProjectsJob{views::kit::spawn_task([home] {
            return views::kit::with_cli([&](const cli::TovelCli& tool) { return tool.purge(home); });
        })};
    }
    start_polling();
    notify();
}

void PurgeView::start_trash() {
    if (job_) return;
    kit::TrashItems items;
    for (const auto& e : checked_entries()) items.emplace_back(e.path.native(), e.size.value_or(0));
    notice_.reset();
    error_.reset();
    auto move = kit::start_trash_move(std::move(items));
    job_ = TrashJob{std::move(move.task), move.progress, tab_};
    start_polling();
    notify();
    emit workChanged();
}

void PurgeView::start_polling() {
    kit::poll_loop(this, [](PurgeView& v) { return v.tick(); });
}

bool PurgeView::tick() {
    if (!job_) return false;
    // Each job's result, or its failure message; pending keeps polling.
    std::optional<std::string> failure;
    bool done = std::visit(
        [&](auto& job) -> bool {
            auto poll = job.task.poll();
            if (poll.pending()) return false;
            if (auto* message = poll.failed()) {
                failure = *message;
                return true;
            }
            using J = std::decay_t<decltype(job)>;
            auto& value = *poll.ready();
            if constexpr (std::is_same_v<J, ProjectsJob>)
                take_report(std::move(value));
            else if constexpr (std::is_same_v<J, InstallersJob>)
                take_installers(std::move(value));
            else
                take_trash(value, job.tab);
            return true;
        },
        *job_);
    if (!done) {
        // Only the move shows progress while it runs; the rows stay as they are.
        if (std::holds_alternative<TrashJob>(*job_)) emit workChanged();
        return true;
    }
    if (failure) error_ = std::move(failure);
    job_.reset();
    notify();
    emit workChanged();
    return false;
}

void PurgeView::take_report(ops::PurgeReport report) {
    for (const auto& item : report.items) selected_.insert(ops::path_key(item.path));
    report_ = std::move(report);
    sync_rows();
    notify();
}

void PurgeView::take_installers(std::vector<ops::InstallerFile> files) {
    for (const auto& file : files)
        if (preselected(file)) selected_.insert(ops::path_key(file.path));
    installers_ = std::move(files);
    sync_rows();
    notify();
}

void PurgeView::take_trash(const ops::TrashOutcome& outcome, bool tab) {
    notice_ = trash_notice(outcome);
    std::set<std::string> moved;
    for (const auto& path : outcome.trashed) moved.insert(ops::path_key(path));
    for (const auto& key : moved) selected_.erase(key);
    const auto gone = [&](const fs::path& p) { return moved.contains(ops::path_key(p)); };
    if (tab && installers_)
        std::erase_if(*installers_, [&](const ops::InstallerFile& f) { return gone(f.path); });
    else if (!tab && report_)
        std::erase_if(report_->items, [&](const ops::PurgeItem& i) { return gone(i.path); });
    sync_rows();
    notify();
}

// ---- selection ----

std::vector<Entry> PurgeView::entries(bool tab) const {
    std::vector<Entry> out;
    if (tab && installers_)
        for (const auto& f : *installers_) out.push_back({f.path, f.size});
    else if (!tab && report_)
        for (const auto& i : report_->items) out.push_back({i.path, i.size});
    return out;
}

std::vector<Entry> PurgeView::checked_entries() const {
    auto out = entries(tab_);
    std::erase_if(out, [&](const Entry& e) { return !ticked(e.path); });
    return out;
}

void PurgeView::setTab(bool installers) {
    if (installers == tab_ || job_) return;
    tab_ = installers;
    error_.reset();
    notice_.reset();
    sync_rows();
    if (!has_data()) scan();
    notify();
}

void PurgeView::setAll(bool on) {
    for (const auto& e : entries(tab_)) {
        if (on)
            selected_.insert(ops::path_key(e.path));
        else
            selected_.erase(ops::path_key(e.path));
    }
    sync_rows();
    notify();
}

void PurgeView::toggle(int index) {
    const auto shown = entries(tab_);
    if (index < 0 || std::size_t(index) >= shown.size()) return;
    const std::string key = ops::path_key(shown[std::size_t(index)].path);
    if (!selected_.erase(key)) selected_.insert(key);
    QVariantMap row = row_map(std::size_t(index), kit::home_or_root());
    row["key"] = rows_->row(index)["key"];
    rows_->set_row(index, row);
    notify();
}

void PurgeView::reveal(int index) {
    const auto shown = entries(tab_);
    if (index >= 0 && std::size_t(index) < shown.size()) kit::reveal_in_finder(shown[std::size_t(index)].path.native());
}

void PurgeView::confirmTrash() {
    const auto checked = checked_entries();
    if (checked.empty()) return;
    const std::string title = "Move " + std::to_string(checked.size()) + " item(s) to the Trash?";
    const std::string body = "About " + views::kit::format_bytes(sum(checked)) +
                             " will be moved to the Trash. Nothing is erased: you can put items back from the "
                             "Trash until you empty it.";
    emit confirmRequested(to_qstring(title), to_qstring(body));
}

// ---- drawing ----

QString PurgeView::job_name() const {
    if (!job_) return {};
    switch (job_->index()) {
    case 0: return QStringLiteral("projects");
    case 1: return QStringLiteral("installers");
    default: return QStringLiteral("trash");
    }
}

QVariantMap PurgeView::summary() const {
    const auto all = entries(tab_);
    const auto checked = checked_entries();
    QVariantMap out{
        {"found", to_qstring(views::kit::format_bytes(sum(all)))},
        {"count", to_qstring(views::kit::format_count(all.size()))},
        {"selected", to_qstring(views::kit::format_bytes(sum(checked)))},
        {"listNote", to_qstring(std::to_string(checked.size()) + " of " + std::to_string(all.size()) + " selected")},
        {"skipped", QString()},
    };
    if (!tab_ && report_ && !report_->skipped.empty()) {
        std::string joined;
        for (const auto& line : report_->skipped) joined += (joined.empty() ? "" : ", ") + line;
        out["skipped"] = to_qstring("Skipped (scan did not complete): " + joined);
    }
    return out;
}

QVariantMap PurgeView::work() const {
    if (job_)
        if (const auto* trash = std::get_if<TrashJob>(&*job_)) return kit::snapshot_map(trash->progress.snapshot());
    return {};
}

QVariantMap PurgeView::row_map(std::size_t index, const fs::path& home) const {
    fs::path path;
    std::string title;
    std::optional<std::uint64_t> size;
    QVariantList badges;
    if (tab_) {
        const auto& f = (*installers_)[index];
        path = f.path;
        title = utf8::decode_lossy(f.path.filename().native());
        size = f.size;
        badges.push_back(QVariantMap{{"text", to_qstring(f.source)}, {"color", kit::theme::colours().text_secondary}});
        if (f.age) {
            const QColor tone = *f.age < OLD_INSTALLER_SECONDS ? kit::theme::colours().text_muted : kit::theme::colours().amber;
            badges.push_back(QVariantMap{{"text", to_qstring(kit::format_age(*f.age))}, {"color", tone}});
        }
    } else {
        const auto& item = report_->items[index];
        path = item.path;
        const fs::path name = item.path.filename();
        title = utf8::decode_lossy(name.empty() ? item.path.native() : name.native());
        size = item.size;
    }
    return {
        {"key", to_qstring(utf8::decode_lossy(path.native()))},
        {"title", to_qstring(views::kit::middle_truncate(title, TITLE_CHARS))},
        {"subtitle", to_qstring(parent_text(path, home))},
        {"size", size ? to_qstring(views::kit::format_bytes(*size)) : QStringLiteral("\u2014")},
        {"checked", ticked(path)},
        {"badges", badges},
    };
}

void PurgeView::sync_rows() {
    QList<QVariantMap> rows;
    const fs::path home = kit::home_or_root();
    const std::size_t n = tab_ ? (installers_ ? installers_->size() : 0) : (report_ ? report_->items.size() : 0);
    rows.reserve(qsizetype(n));
    // A path listed twice still makes two rows with keys of their own.
    QHash<QString, int> seen;
    for (std::size_t i = 0; i < n; ++i) {
        QVariantMap row = row_map(i, home);
        const QString key = row["key"].toString();
        if (const int k = seen[key]++; k > 0) row["key"] = key + QStringLiteral("#") + QString::number(k);
        rows.push_back(std::move(row));
    }
    rows_->set_rows(rows);
}

}  // namespace tovel::views::purge
