#include "pages/purge/purge.hpp"

#include <QColor>
#include <QHash>

#include <algorithm>
#include <cctype>
#include <functional>
#include <initializer_list>

#include "kit/actions.hpp"
#include "kit/bounds.hpp"
#include "kit/figures.hpp"
#include "kit/ticks.hpp"
#include "kit/theme.hpp"
#include "kit/widgets.hpp"
#include "tovel/files.hpp"
#include "tovel/names.hpp"
#include "tovel/ops/apps.hpp"
#include "tovel/ops/kept.hpp"
#include "tovel/ops/listed.hpp"
#include "tovel/ops/scope.hpp"
#include "tovel/ops/trashes.hpp"
#include "tovel/text.hpp"
#include "tovel/utf8.hpp"

namespace tovel::views::purge {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t TITLE_CHARS = 90;

// The rows' roles, named once for the model and its rows.
namespace role {
const QString key("key"), title("title"), subtitle("subtitle"), size("size"), checked("checked"), badges("badges"),
    reason("reason"), detail("detail"), note("note"), offered("offered");
}  // namespace role

// The known sizes; one that is unknown adds nothing and makes the sum a floor, and a refused
// line adds nothing at all.
kit::SizeSum sum(const std::vector<Entry>& entries) {
    kit::SizeSum total;
    for (const auto& e : entries)
        if (!e.refused) total.add(e.size);
    return total;
}

std::string parent_text(const fs::path& path, const fs::path& home) {
    const fs::path parent = path.parent_path();
    return parent.empty() ? std::string() : text::visible(ops::tilde_path(parent, home));
}

}  // namespace

bool preselected(const ops::InstallerFile& file) { return file.age && *file.age >= OLD_INSTALLER_SECONDS; }

namespace {

// Where an entry lies, judged against the place it was found under; kept when that is not
// plainly where it was found.
void note_lies(std::map<std::string, Lies>& lies, const ops::RealPlace& place, const fs::path& base,
               const fs::path& home) {
    if (!place.linked && !place.held_back()) return;
    const std::string under =
        ops::path_key(base) == ops::path_key(home) ? "the home" : text::visible(ops::tilde_path(base, home));
    lies[ops::path_key(place.path)] = {place, under};
}

// Why an entry that lies at `place` is shown and never offered: a mount point (moving it would
// take a whole volume), or nothing there as listed.
std::optional<std::string> refusal(const ops::RealPlace& place) {
    if (place.mount_point) return std::string(files::IS_A_MOUNT);
    return ops::not_there(place.path);
}

}  // namespace

Found<ops::PurgeReport> record(ops::PurgeReport report, const Roots& roots) {
    const fs::path home = kit::home_or_root();
    // What the app keeps is a refused row, with why, whatever the tool lists.
    const auto kept = ops::KeptPlaces::of_home(home);
    const ops::PurgeTables tables(home);
    // Every row judged by one reading of the mount table.
    const files::MountTableScope mounts;
    std::map<std::string, Lies> lies;
    std::map<std::string, std::string> waits, built;
    const std::vector<fs::path> no_roots;
    // Each artifact judged once, by the place a move would take: what a link on the way leads to.
    // Only what lies inside the roots the search used, never the user's own files; what is no
    // project's build folder waits for the user's tick.
    for (auto& i : report.items) {
        if (i.refused) continue;
        ops::Judged judged = ops::judge_purge(i.path, home, roots ? *roots : no_roots, tables);
        i.path = judged.place.path;
        i.refused = refusal(judged.place);
        if (!i.refused)
            i.refused = roots ? std::move(judged.refused) : std::optional<std::string>(ops::PURGE_ROOTS_UNREAD);
        if (!i.refused) i.refused = kept.reason(i.path);
        if (i.refused) continue;
        note_lies(lies, judged.place, home, home);
        if (judged.held) built[ops::path_key(i.path)] = std::string(judged.kind) + " (" + *judged.held + ")";
        if (judged.unticked) waits[ops::path_key(i.path)] = std::move(*judged.unticked);
    }
    // A refused line stays a row of its own and hides no other row.
    ops::keep_offerable(
        report.items, [](const ops::PurgeItem& i) { return i.path; }, ops::trash_folders(home),
        [](const ops::PurgeItem& i) { return i.refused.has_value(); });
    // A place listed again, refused, is the row it already has.
    std::set<std::string> shown;
    std::erase_if(report.items, [&](const ops::PurgeItem& i) {
        return !shown.insert(ops::path_key(i.path)).second && i.refused;
    });
    // A listed link is only the link, whatever size the tool gave for what it points to; a size
    // no disk can hold is unknown.
    for (auto& i : report.items) {
        const auto link = ops::link_bytes(i.path);
        i.size = link ? link : kit::known_size(i.size);
    }
    std::vector<kit::TrashItem> items;
    for (const auto& i : report.items)
        items.push_back(kit::listed_item(ops::path_key(i.path), i.path, i.size.value_or(0), i.refused));
    return {std::move(report), std::move(items), {}, std::move(lies),
            roots ? std::nullopt : std::optional<std::string>(roots.error()), std::move(waits), std::move(built)};
}

Found<std::vector<ops::InstallerFile>> record(std::vector<ops::InstallerFile> files, files::Unreads unread) {
    const fs::path home = kit::home_or_root();
    const tovel::files::MountTableScope mounts;
    // A folder searched in the home is judged against the home; one outside it (the shared
    // downloads) against the folder holding it.
    std::map<std::string, fs::path> bases;
    for (const auto& [root, label] : ops::installer_roots(home))
        bases[label] = names::within(root, home) ? home : root.parent_path();
    std::map<std::string, Lies> lies;
    std::map<std::string, std::string> refused;
    for (auto& f : files) {
        const auto base = bases.find(f.source);
        const fs::path& under = base == bases.end() ? home : base->second;
        const ops::RealPlace place = ops::real_place(f.path, under);
        f.path = place.path;
        if (auto why = refusal(place))
            refused[ops::path_key(f.path)] = std::move(*why);
        else
            note_lies(lies, place, under, home);
    }
    ops::keep_offerable(
        files, [](const ops::InstallerFile& f) { return f.path; }, ops::trash_folders(home));
    std::vector<kit::TrashItem> items;
    for (const auto& f : files) {
        items.push_back(kit::found_item(ops::path_key(f.path), f.path, f.size));
        if (const auto why = refused.find(items.back().key); why != refused.end()) items.back().refused = why->second;
    }
    return {std::move(files), std::move(items), std::move(unread), std::move(lies)};
}

PurgeView::PurgeView(QObject* parent)
    : PageView(parent),
      rows_(new kit::ListModel(
          {role::key, role::title, role::subtitle, role::size, role::checked, role::badges, role::reason, role::detail,
           role::note, role::offered},
          role::key, this)) {}

// ---- scans and the move ----

void PurgeView::scan() {
    if (busy()) return;
    clear_last_scan();
    const fs::path home = kit::home_or_root();
    if (tab_) {
        installers_job_.start(
            [home]() -> kit::TaskResult<Found<std::vector<ops::InstallerFile>>> {
                files::Unreads unread;
                auto found = ops::scan_installers(home, 2, &unread);
                return record(std::move(found), std::move(unread));
            },
            [this](kit::TaskResult<Found<std::vector<ops::InstallerFile>>> r) {
                if (r)
                    take_installers(std::move(*r));
                else
                    scan_failed(r.error());
            });
    } else {
        projects_.start(
            [home]() -> kit::TaskResult<Found<ops::PurgeReport>> {
                Roots roots = std::unexpected(std::string(ops::PURGE_ROOTS_UNREAD));
                auto report = kit::with_cli([&](const cli::TovelCli& tool) {
                    // The roots as the search reads them, read as it starts.
                    roots = ops::purge_roots(home, [&]() -> std::expected<std::vector<std::string>, std::string> {
                        auto named = tool.purge_default_paths();
                        if (!named) return std::unexpected(named.error().display());
                        return std::move(*named);
                    });
                    return tool.purge(home);
                });
                if (!report) return std::unexpected(report.error());
                return record(std::move(*report), roots);
            },
            [this](kit::TaskResult<Found<ops::PurgeReport>> r) {
                if (r)
                    take_report(std::move(*r));
                else
                    scan_failed(r.error());
            });
    }
}

// A stop is the user's choice, not a failed scan: it is said as it is, under no failure's title.
void PurgeView::scan_failed(const std::string& why) {
    if (why == kit::STOPPED_BY_USER) {
        set_message(why);
    } else {
        error_title_ = SCAN_FAILED;
        set_error(why);
    }
}

void PurgeView::start_trash(kit::TrashMover mover) {
    if (busy()) return;
    std::set<std::string> shown;
    for (const auto& e : entries(tab_)) shown.insert(ops::path_key(e.path));
    auto items = pick_.items();
    std::erase_if(items, [&](const kit::TrashItem& i) { return !shown.contains(i.key); });
    const bool tab = tab_;
    if (pick_.move(std::move(items), [this, tab](const kit::TrashReport& report) { drop_moved(report, tab); },
                   std::move(mover)))
        emit workChanged();
}

void PurgeView::take_report(Found<ops::PurgeReport> found) {
    // A listing the tool did not finish is shown for what it is, with nothing ticked for the user;
    // nor is an artifact whose size is unknown, that lies outside the home or on another volume,
    // or that is not recognised as a build folder.
    take_notes(std::move(found.lies), std::move(found.waits), std::move(found.built), found.items);
    pick_.record_more(std::move(found.items));
    roots_unread_ = std::move(found.roots_unread);
    if (!found.value.failure)
        for (const auto& item : found.value.items)
            if (kit::known_size(item.size) && !held_back(item.path) && !waits(item.path))
                pick_.tick(ops::path_key(item.path), true);
    report_ = std::move(found.value);
    sync_rows();
    notify();
}

void PurgeView::take_installers(Found<std::vector<ops::InstallerFile>> found) {
    take_notes(std::move(found.lies), {}, {}, found.items);
    pick_.record_more(std::move(found.items));
    for (const auto& file : found.value)
        if (preselected(file) && kit::known_size(file.size) && !held_back(file.path))
            pick_.tick(ops::path_key(file.path), true);
    installers_ = std::move(found.value);
    installers_unread_ = std::move(found.unread);
    sync_rows();
    notify();
}

void PurgeView::take_trash(const kit::TrashReport& report, bool tab) {
    pick_.take(report);
    drop_moved(report, tab);
    sync_rows();
    notify();
}

// Each entry a scan records replaces what its place was known as.
void PurgeView::take_notes(std::map<std::string, Lies> lies, std::map<std::string, std::string> waits,
                           std::map<std::string, std::string> built, const std::vector<kit::TrashItem>& items) {
    for (const auto& i : items) {
        lies_.erase(i.key);
        waits_.erase(i.key);
        built_.erase(i.key);
    }
    lies_.merge(lies);
    waits_.merge(waits);
    built_.merge(built);
}

const Lies* PurgeView::lies(const fs::path& path) const {
    const auto it = lies_.find(ops::path_key(path));
    return it == lies_.end() ? nullptr : &it->second;
}

const std::string* PurgeView::waits(const fs::path& path) const {
    const auto it = waits_.find(ops::path_key(path));
    return it == waits_.end() ? nullptr : &it->second;
}

bool PurgeView::held_back(const fs::path& path) const {
    const Lies* l = lies(path);
    return l && l->place.held_back();
}

// What moved leaves the list; what went in part shows what is left of it; what was found gone
// stays a row with why, never ticked nor counted again.
void PurgeView::drop_moved(const kit::TrashReport& report, bool tab) {
    for (const auto& r : report.items) {
        if (r.moved || r.detail != kit::NO_LONGER_EXISTS) continue;
        pick_.add({r.key, r.path, 0, std::nullopt, std::string(kit::NO_LONGER_EXISTS)});
        if (!tab && report_)
            for (auto& i : report_->items)
                if (ops::path_key(i.path) == r.key && !i.refused) i.refused = std::string(kit::NO_LONGER_EXISTS);
    }
    if (tab && installers_)
        kit::keep_what_is_left(
            *installers_, report, [](const ops::InstallerFile& f) { return f.path; },
            [](ops::InstallerFile& f, std::uint64_t left) { f.size = left; });
    else if (!tab && report_)
        kit::keep_what_is_left(
            report_->items, report, [](const ops::PurgeItem& i) { return i.path; },
            [](ops::PurgeItem& i, std::uint64_t left) { i.size = left; });
}

// ---- selection ----

std::vector<Entry> PurgeView::entries(bool tab) const {
    std::vector<Entry> out;
    if (tab && installers_)
        for (const auto& f : *installers_) out.push_back({f.path, f.size, pick_.refused(ops::path_key(f.path))});
    else if (!tab && report_)
        for (const auto& i : report_->items)
            out.push_back({i.path, i.size, i.refused.has_value() || pick_.refused(ops::path_key(i.path))});
    return out;
}

std::vector<Entry> PurgeView::checked_entries() const {
    auto out = entries(tab_);
    // A refused entry never counts, whatever else its key stands for.
    std::erase_if(out, [&](const Entry& e) { return e.refused || !ticked(e.path); });
    return out;
}

void PurgeView::setTab(bool installers) {
    if (installers == tab_ || busy()) return;
    tab_ = installers;
    clear_message();
    sync_rows();
    if (!has_data()) scan();
    notify();
}

void PurgeView::setAll(bool on) {
    for (const auto& e : entries(tab_))
        if (kit::ticked_with_others(on, !e.refused, !tab_ && waits(e.path)))
            pick_.tick(ops::path_key(e.path), on);
    sync_rows();
    notify();
}

void PurgeView::toggle(int index) {
    const auto shown = entries(tab_);
    if (index < 0 || std::size_t(index) >= shown.size()) return;
    pick_.toggle(ops::path_key(shown[std::size_t(index)].path));
    QVariantMap row = row_map(std::size_t(index), kit::home_or_root());
    row[role::key] = rows_->row(index)[role::key];
    rows_->set_row(index, row);
    notify();
}

void PurgeView::reveal(int index) {
    const auto shown = entries(tab_);
    if (index < 0 || std::size_t(index) >= shown.size()) return;
    // A reveal that failed is no failed scan: it is titled as what it is.
    kit::reveal_in_finder(*this, shown[std::size_t(index)].path.native(), [this](const std::string& sentence) {
        error_title_ = REVEAL_FAILED;
        set_error(sentence);
    });
}

void PurgeView::confirmTrash() {
    const auto checked = checked_entries();
    if (checked.empty()) return;
    const std::string title = "Move " + std::to_string(checked.size()) + " item(s) to the Trash?";
    const auto about = sum(checked).about();
    const std::string body = (about ? *about + " will be moved" : std::string("Items of unknown size will be moved")) +
                             " to the Trash." + ticked_alone(checked) + through_links(checked) +
                             " Nothing is erased: you can put items back from the Trash until you empty it.";
    ask({QStringLiteral("purge-confirm"), to_qstring(title), to_qstring(body), QStringLiteral("Move to Trash"), false},
        [this] { start_trash(); });
}

namespace {

// " {one}: ~/a." or " {many}: ~/a, ~/b.", naming what `take` picks of `checked`, three at most,
// each followed by what `more` says of it; empty when it picks none.
template <class Take>
std::string named(const std::vector<Entry>& checked, const char* one, const char* many, Take take,
                  const std::function<std::string(const Entry&)>& more = {}) {
    const fs::path home = kit::home_or_root();
    std::vector<std::string> places;
    for (const auto& e : checked)
        if (take(e)) places.push_back(text::visible(ops::tilde_path(e.path, home)) + (more ? more(e) : std::string()));
    if (places.empty()) return {};
    std::string out = std::string(" ") + (places.size() == 1 ? one : many) + ": ";
    for (std::size_t i = 0; i < places.size() && i < 3; ++i) out += (i ? ", " : "") + places[i];
    if (places.size() > 3) out += " and " + std::to_string(places.size() - 3) + " more";
    return out + ".";
}

}  // namespace

// What moves where a link leads.
std::string PurgeView::through_links(const std::vector<Entry>& checked) const {
    return named(checked, "Through a link", "Through links", [&](const Entry& e) {
        const Lies* l = lies(e.path);
        return l && l->place.linked;
    });
}

// What moves only because the user ticked it: no build folder it knows.
std::string PurgeView::ticked_alone(const std::vector<Entry>& checked) const {
    if (tab_) return {};
    const auto built = [&](const Entry& e) { return built_.find(ops::path_key(e.path)); };
    return named(checked, "Not recognised as a build folder, ticked by you",
                 "Not recognised as build folders, ticked by you",
                 [&](const Entry& e) { return waits(e.path) != nullptr && built(e) == built_.end(); }) +
           named(
               checked, "A build folder held back for what it holds, ticked by you",
               "Build folders held back for what they hold, ticked by you",
               [&](const Entry& e) { return built(e) != built_.end(); }, [&](const Entry& e) { return ", " + built(e)->second; });
}

// ---- drawing ----

QString PurgeView::job_name() const {
    if (projects_.running()) return QStringLiteral("projects");
    if (installers_job_.running()) return QStringLiteral("installers");
    if (trash_.running()) return QStringLiteral("trash");
    return {};
}

QVariantMap PurgeView::summary() const {
    // Every figure counts the entries offered; a refused row says why on its own line.
    auto offered = entries(tab_);
    std::erase_if(offered, [](const Entry& e) { return e.refused; });
    const auto checked = checked_entries();
    QVariantMap out{
        {"found", to_qstring(sum(offered).text())},
        {"count", to_qstring(views::kit::format_count(offered.size()))},
        {"selected", to_qstring(sum(checked).text())},
        {"listNote", to_qstring(std::to_string(checked.size()) + " of " + std::to_string(offered.size()) + " selected")},
        {"skipped", QString()},
        {"failed", QString()},
    };
    std::string failed;
    if (!tab_ && report_ && report_->failure)
        failed = "The purge tool failed, so this list may be incomplete and nothing is selected: " + *report_->failure;
    if (!tab_ && report_ && roots_unread_) {
        std::string why = *roots_unread_ + ", so nothing is offered.";
        why.front() = char(std::toupper(static_cast<unsigned char>(why.front())));
        failed += (failed.empty() ? "" : " ") + text::visible(why);
    }
    out["failed"] = to_qstring(failed);
    if (!tab_ && report_ && !report_->skipped.empty()) {
        const auto& skipped = report_->skipped;
        std::string joined;
        for (const auto& line : skipped.lines) joined += (joined.empty() ? "" : ", ") + text::visible(line);
        if (skipped.more) joined += " and " + views::kit::format_count(skipped.more) + " more";
        out["skipped"] = to_qstring("Skipped (scan did not complete): " + joined);
    }
    return out;
}

QVariantMap PurgeView::row_map(std::size_t index, const fs::path& home) const {
    fs::path path;
    std::string title;
    std::optional<std::uint64_t> size;
    bool refused = false;
    QVariantList badges;
    if (tab_) {
        const auto& f = (*installers_)[index];
        path = f.path;
        title = text::visible(f.path.filename().native());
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
        title = text::visible(name.empty() ? item.path.native() : name.native());
        size = item.size;
        refused = item.refused.has_value();
    }
    refused = refused || pick_.refused(ops::path_key(path));
    // An entry that lies elsewhere says where, and why it was not ticked.
    if (const Lies* l = lies(path)) {
        const auto& colours = kit::theme::colours();
        if (l->place.linked)
            badges.push_back(QVariantMap{{"text", QStringLiteral("through a link")}, {"color", colours.text_muted}});
        if (l->place.outside)
            badges.push_back(QVariantMap{{"text", to_qstring("outside " + l->under)}, {"color", colours.amber}});
        else if (l->place.other_volume)
            badges.push_back(QVariantMap{{"text", QStringLiteral("another volume")}, {"color", colours.amber}});
    }
    const kit::TrashReason* failed = pick_.reason(ops::path_key(path));
    const std::string* waiting = tab_ ? nullptr : waits(path);
    return {
        {role::key, to_qstring(utf8::decode_lossy(path.native()))},
        {role::title, to_qstring(views::kit::middle_truncate(title, TITLE_CHARS))},
        {role::subtitle, to_qstring(parent_text(path, home))},
        {role::size, to_qstring(kit::size_text(size))},
        {role::checked, ticked(path)},
        {role::badges, badges},
        {role::reason, failed ? to_qstring(failed->line) : QString()},
        {role::detail, failed ? to_qstring(failed->detail) : QString()},
        {role::note, waiting ? to_qstring(*waiting) : QString()},
        // A refused row has nothing to tick: it shows only why.
        {role::offered, !refused},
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
        const QString key = row[role::key].toString();
        if (const int k = seen[key]++; k > 0) row[role::key] = key + QStringLiteral("#") + QString::number(k);
        rows.push_back(std::move(row));
    }
    rows_->set_rows(rows);
    set_unread(tab_ ? installers_unread_ : files::Unreads{});
}

}  // namespace tovel::views::purge
