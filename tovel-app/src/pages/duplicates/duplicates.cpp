#include "pages/duplicates/duplicates.hpp"

#include <sys/stat.h>

#include <cstdlib>

#include "tovel/files.hpp"
#include "tovel/time.hpp"
#include "kit/poll_loop.hpp"
#include "kit/widgets.hpp"

namespace tovel::views::duplicates {
namespace fs = std::filesystem;

namespace {


const QStringList CARD_ROLES{"key", "group", "title", "meta", "files", "ticks"};

}  // namespace

std::vector<fs::path> search_roots() {
    const fs::path home = kit::home_or_root();
    std::vector<fs::path> roots;
    for (const char* name : {"Desktop", "Documents", "Downloads", "Movies", "Music", "Pictures",
                             "Library/Mobile Documents/com~apple~CloudDocs"}) {
        const fs::path p = home / name;
        struct stat st;
        if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) roots.push_back(p);
    }
    return roots;
}

QList<QVariantMap> card_rows(const Groups& groups, const std::unordered_set<std::string>& selection,
                             const fs::path& home, std::uint64_t now) {
    QList<QVariantMap> rows;
    const std::size_t shown = std::min<std::size_t>(groups.size(), CARDS_SHOWN);
    for (std::size_t g = 0; g < shown; ++g) {
        const auto& group = groups[g];
        QVariantList files, ticks;
        for (std::size_t i = 0; i < group.files.size(); ++i) {
            const auto& f = group.files[i];
            const std::uint64_t age = now > f.modified ? now - f.modified : 0;
            // Under a day the age is the word "today", which takes no "ago".
            std::string line = "modified " + kit::format_age(age) + (age < 86400 ? "" : " ago");
            if (i == 0) line += " \u00B7 oldest, kept by default";
            files.push_back(QVariantMap{{"id", static_cast<int>(g * 1000 + i)},
                                        {"path", to_qstring(f.path.native())},
                                        {"shown", to_qstring(ops::tilde_path(f.path, home))},
                                        {"age", to_qstring(line)}});
            ticks.push_back(selection.contains(f.path.native()));
        }
        const std::string first = group.files.empty() ? std::string() : files::display_path(group.files[0].path.filename());
        rows.push_back(QVariantMap{
            {"key", group.files.empty() ? QString() : to_qstring(group.files[0].path.native())},
            {"group", static_cast<int>(g)},
            {"title", to_qstring(first)},
            {"meta", to_qstring(std::to_string(group.files.size()) + " copies \u00B7 " + views::kit::format_bytes(group.size) +
                       " each")},
            {"files", files},
            {"ticks", ticks},
        });
    }
    return rows;
}

DuplicatesView::DuplicatesView(QObject* parent)
    : PageView(parent),
      roots_(search_roots()),
      started_(std::chrono::steady_clock::now()),
      finder_(dupes::find_duplicates),
      mover_(move_to_trash),
      cards_(new kit::ListModel(CARD_ROLES, "key", this)) {}

DuplicatesView::~DuplicatesView() {
    // Nobody will read the result: let the worker stop reading the disk.
    if (scan_) scan_->progress.stop();
}

// ---- searching ----

void DuplicatesView::startScan() {
    if (scan_ || trash_) return;
    dupes::DupeProgress progress;
    message_.reset();
    started_ = std::chrono::steady_clock::now();
    auto task = views::kit::spawn_task(*this, [roots = roots_, progress, finder = finder_]() -> views::kit::TaskResult<Groups> {
        return finder(roots, MIN_SIZE, progress);
    });
    scan_.emplace(Search{std::move(task), progress});
    kit::keep_ticking(this);
    notify();
}

bool DuplicatesView::tick() {
    if (scan_) take_scan(scan_->task.poll());
    if (trash_) take_trash(trash_->task.poll());
    notify();
    return scan_ || trash_;
}

void DuplicatesView::take_scan(views::kit::TaskPoll<Groups> poll) {
    if (poll.pending()) return;
    if (const auto* failure = poll.failed()) {
        message_ = *failure;
    } else {
        groups_ = std::move(*poll.ready());
        preselect();
    }
    scan_.reset();
    refresh_cards();
}

void DuplicatesView::take_trash(views::kit::TaskPoll<ops::TrashOutcome> poll) {
    if (poll.pending()) return;
    if (const auto* failure = poll.failed()) {
        message_ = *failure;
    } else {
        const ops::TrashOutcome& outcome = *poll.ready();
        std::unordered_set<std::string> moved;
        for (const auto& p : outcome.trashed) moved.insert(p.native());
        if (groups_) {
            for (auto& g : *groups_)
                std::erase_if(g.files, [&](const dupes::DupeFile& f) { return moved.contains(f.path.native()); });
            std::erase_if(*groups_, [](const dupes::DupeGroup& g) { return g.files.size() < 2; });
        }
        for (const auto& p : moved) selection_.erase(p);
        message_ = outcome.failed.empty()
                       ? "Moved " + std::to_string(moved.size()) + " duplicate(s) to the Trash."
                       : "Moved " + std::to_string(moved.size()) + "; " + std::to_string(outcome.failed.size()) +
                             " couldn't be moved.";
    }
    trash_.reset();
    refresh_cards();
}

// ---- selection ----

void DuplicatesView::preselect() {
    selection_.clear();
    if (groups_)
        for (const auto& g : *groups_)
            for (std::size_t i = 1; i < g.files.size(); ++i) selection_.insert(g.files[i].path.native());
}

void DuplicatesView::toggle(int group, const QString& path) {
    const std::string p = path.toStdString();
    if (selection_.erase(p)) {
        refresh_cards();
        notify();
        return;
    }
    if (!groups_ || group < 0 || static_cast<std::size_t>(group) >= groups_->size()) return;
    std::size_t others = 0;
    for (const auto& f : (*groups_)[static_cast<std::size_t>(group)].files)
        if (f.path.native() != p && !selection_.contains(f.path.native())) ++others;
    if (others > 0) {
        selection_.insert(p);
        message_.reset();
    } else {
        message_ = "Keep at least one copy of each file.";
    }
    refresh_cards();
    notify();
}

void DuplicatesView::select_extras(bool extras) {
    selection_.clear();
    if (extras) preselect();
    refresh_cards();
    notify();
}

void DuplicatesView::selectNone() { select_extras(false); }

kit::TrashItems DuplicatesView::picked() const {
    kit::TrashItems out;
    if (!groups_) return out;
    for (const auto& g : *groups_)
        for (const auto& f : g.files)
            if (selection_.contains(f.path.native())) out.emplace_back(f.path.native(), g.size);
    return out;
}

void DuplicatesView::reveal(const QString& path) { kit::reveal_in_finder(path.toStdString()); }

// ---- moving to the Trash ----

void DuplicatesView::confirmTrash() {
    kit::TrashItems items = picked();
    if (items.empty() || trash_) return;
    std::uint64_t total = 0;
    for (const auto& item : items) total += item.second;
    pending_ = std::move(items);
    emit confirmRequested(to_qstring("Move " + std::to_string(pending_.size()) + " duplicate(s) to the Trash?"),
                          to_qstring("About " + views::kit::format_bytes(total) +
                            " is freed when you empty the Trash. One copy of every file stays where it is."));
}

void DuplicatesView::cancelTrash() { pending_.clear(); }

void DuplicatesView::acceptTrash() {
    kit::TrashItems items = std::exchange(pending_, {});
    // The dialog may have stayed open while something started; one move at a time, never
    // beside a search.
    if (items.empty() || trash_ || scan_) return;
    std::uint64_t total = 0;
    for (const auto& item : items) total += item.second;
    kit::WorkProgress progress(items.size(), total);
    message_.reset();
    auto task = views::kit::spawn_task(
        *this, [items = std::move(items), groups = groups_.value_or(Groups{}), progress,
                mover = mover_]() -> views::kit::TaskResult<ops::TrashOutcome> {
            return trash_keeping_copies(items, groups, progress, mover);
        });
    trash_.emplace(Move{std::move(task), progress});
    kit::keep_ticking(this);
    notify();
}

// ---- drawing ----

QString DuplicatesView::mode() const {
    if (scan_) return QStringLiteral("searching");
    return groups_ ? QStringLiteral("results") : QStringLiteral("idle");
}

bool DuplicatesView::comparing() const { return scan_ && scan_->progress.snapshot().comparing; }

double DuplicatesView::fraction() const { return scan_ ? scan_->progress.snapshot().fraction : 0.0; }

long DuplicatesView::elapsed_seconds() const {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_).count());
}

QString DuplicatesView::heroTitle() const {
    if (!scan_) return QStringLiteral("Find duplicate files");
    const auto snap = scan_->progress.snapshot();
    if (!snap.comparing) return QStringLiteral("Looking for files\u2026");
    return to_qstring("Comparing\u2026 " + std::to_string(static_cast<int>(snap.fraction * 100.0f)) + "%");
}

QString DuplicatesView::heroLine() const {
    if (!scan_)
        return QStringLiteral("Desktop, Documents, Downloads, Movies, Music, Pictures and iCloud Drive. Files of 1 MB "
                              "or more, compared byte for byte.");
    const auto snap = scan_->progress.snapshot();
    const std::string secs = std::to_string(elapsed_seconds()) + "s";
    if (!snap.comparing)
        return to_qstring(views::kit::format_count(snap.files) + " files of 1 MB or more found \u00B7 " + secs);
    return to_qstring(snap.current + " \u00B7 " + secs);
}

QString DuplicatesView::summary() const {
    if (!groups_ || groups_->empty()) return QStringLiteral("No duplicates of 1 MB or more. Nice and tidy.");
    std::uint64_t extra = 0;
    for (const auto& g : *groups_) extra += g.waste();
    return to_qstring(views::kit::format_count(groups_->size()) + " groups \u00B7 " + views::kit::format_bytes(extra) +
             " in extra copies");
}

QString DuplicatesView::trashLabel() const {
    std::uint64_t total = 0;
    for (const auto& item : picked()) total += item.second;
    return to_qstring("Move " + views::kit::format_bytes(total) + " to Trash");
}

QVariantMap DuplicatesView::work() const { return trash_ ? kit::snapshot_map(trash_->progress.snapshot()) : QVariantMap(); }

QAbstractItemModel* DuplicatesView::cards() const { return cards_; }

void DuplicatesView::refresh_cards() {
    cards_->set_rows(groups_ ? card_rows(*groups_, selection_, kit::home_or_root(), time::now_secs())
                             : QList<QVariantMap>());
}

}  // namespace tovel::views::duplicates
