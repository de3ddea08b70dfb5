#include "kit/trash_flow.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "kit/actions.hpp"
#include "kit/figures.hpp"
#include "kit/page_view.hpp"
#include "kit/tasks.hpp"
#include "kit/widgets.hpp"
#include "tovel/bound.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/ops/trashes.hpp"
#include "tovel/process.hpp"
#include "tovel/utf8.hpp"

namespace fs = std::filesystem;

namespace tovel::views::kit {
namespace {

std::string real_folder(const fs::path& path) {
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    return ops::real_path(folder).value_or(fs::path()).native();
}

// A reason is shown whole on one line, so that a name holding a line end cannot leave only its
// tail. A Python traceback opens with "Traceback …" and ends with the error: of one, the reason is
// the last line that has something on it and is not indented (a traceback's frames are).
std::string reason_line(std::string_view why) {
    constexpr std::string_view TRACEBACK = "Traceback (most recent call last):";
    if (why.find(TRACEBACK) == std::string_view::npos) return one_line(why);
    std::string_view last_said, last_plain;
    for (std::size_t at = 0; at <= why.size();) {
        const std::size_t end = std::min(why.find('\n', at), why.size());
        const std::string_view line = why.substr(at, end - at);
        at = end + 1;
        if (line.find_first_not_of(" \t\r\v\f") == std::string_view::npos) continue;
        last_said = line;
        if (line.front() != ' ' && line.front() != '\t' && !line.starts_with(TRACEBACK)) last_plain = line;
    }
    return one_line(last_plain.empty() ? last_said : last_plain);
}

std::int64_t nanoseconds(const timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// What a folder holds, links not followed: the larger of its blocks and its files' lengths; what
// cannot be read counts nothing. Nothing when a stop comes first.
std::optional<std::uint64_t> bytes_held(const fs::path& folder, std::stop_token stop) {
    std::uint64_t blocks = 0, lengths = 0;
    const auto add = [&](const fs::path& p) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) return;
        blocks += std::uint64_t(st.st_blocks) * 512;
        if (!S_ISDIR(st.st_mode)) lengths += std::uint64_t(st.st_size);
    };
    add(folder);
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (stop.stop_requested()) return std::nullopt;
        add(it->path());
    }
    return std::max(blocks, lengths);
}

// "3.0 MB in the Trash, 1.0 MB left", or what can be said when the folder could not be measured.
std::string partly_text(std::optional<std::uint64_t> freed, std::optional<std::uint64_t> left) {
    if (!freed || !left) return "some of it may already be in the Trash";
    return format_bytes(*freed) + " in the Trash, " + format_bytes(*left) + " left";
}

// Whether the recorded item has left its place: nothing is there any more, or something else is.
// A place that cannot be read now (a folder above it closed, a name too long) is not gone.
bool left_place(const TrashItem& item) {
    struct stat st {};
    if (files::lstat_long(item.path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
    return item.found && (std::uint64_t(st.st_dev) != item.found->device || std::uint64_t(st.st_ino) != item.found->inode);
}

// A move that did not say it went is judged by what is on disk now. The recorded item gone (or
// something else in its place) went; a folder that holds less than it did just before, or an item
// of which the mover moved other names (`names_went`), went in part; else nothing went, and a
// stop that cut it is why. `before` is what the folder held.
void settle(TrashResult& r, const TrashItem& item, std::optional<std::uint64_t> before, const std::string& why,
            bool stopped, bool names_went) {
    if (left_place(item)) {
        r.moved = true;
        return;
    }
    if (names_went) {
        r.how = Unmoved::Partly;
        r.reason = one_line("partly moved: " + partly_text(std::nullopt, std::nullopt) + "; " + reason_line(why));
        r.detail = r.reason + "\n" + why;
        return;
    }
    const auto now = identify(item.path);
    if (now && now->type == S_IFDIR) {
        const auto after = before ? bytes_held(item.path, {}) : std::nullopt;
        r.left = after;
        // Unmeasured, a folder whose move a stop cut may have gone in part.
        if ((before && after && *after < *before) || (!before && stopped)) {
            r.how = Unmoved::Partly;
            if (before && after) r.went = *before - *after;
            r.reason = one_line("partly moved: " + partly_text(r.went, r.left) +
                                (stopped ? std::string(" (stopped)") : "; " + reason_line(why)));
            r.detail = stopped ? r.reason : r.reason + "\n" + why;
            return;
        }
    }
    r.how = stopped ? Unmoved::Stopped : Unmoved::Failed;
    r.detail = stopped ? std::string(STOPPED_WHILE_MOVING) : why;
    r.reason = reason_line(r.detail);
}

// Why an item that could not be recorded when it was found is not moved: gone, something there
// now, or the system's reason it cannot be read (a link loop on the way, a folder that may not be
// entered, a path longer than the system takes).
std::string unfound_reason(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return std::string(CHANGED_SINCE_FOUND);
    if (errno == ENOENT || errno == ENOTDIR) return std::string(NO_LONGER_EXISTS);
    return std::generic_category().message(errno);
}

}  // namespace

std::optional<Identity> identify(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    Identity id;
    id.type = std::uint32_t(st.st_mode & S_IFMT);
    id.device = std::uint64_t(st.st_dev);
    id.inode = std::uint64_t(st.st_ino);
    id.size = std::uint64_t(st.st_size);
#if defined(__APPLE__)
    id.modified_ns = nanoseconds(st.st_mtimespec);
    id.changed_ns = nanoseconds(st.st_ctimespec);
#else
    id.modified_ns = nanoseconds(st.st_mtim);
    id.changed_ns = nanoseconds(st.st_ctim);
#endif
    id.folder = real_folder(path);
    return id;
}

std::optional<std::string> changed_since(const Identity& found, const fs::path& path) {
    const auto now = identify(path);
    if (!now) return unfound_reason(path);
    bool same = now->type == found.type && now->device == found.device && now->inode == found.inode &&
                now->folder == found.folder;
    if (same && found.type != S_IFDIR)
        same = now->size == found.size && now->modified_ns == found.modified_ns && now->changed_ns == found.changed_ns;
    if (!same) return std::string(CHANGED_SINCE_FOUND);
    return std::nullopt;
}

TrashItem found_item(std::string key, fs::path path, std::uint64_t bytes) {
    auto found = identify(path);
    bool floor = false;
    if (found && found->type == S_IFLNK) {
        bytes = ops::link_bytes(path).value_or(0);
    } else {
        floor = !known_size(bytes);
        bytes = known_size(bytes).value_or(0);
    }
    // A folder holding a mount would take what is mounted there along: refused as found, so no
    // question offers it.
    std::optional<std::string> mounted;
    if (found && found->type == S_IFDIR) mounted = ops::mount_goes_with(path, home_or_root());
    TrashItem item{std::move(key), std::move(path), bytes, std::move(found)};
    item.floor = floor;
    item.refused = std::move(mounted);
    return item;
}

TrashItem listed_item(std::string key, fs::path path, std::uint64_t bytes, std::optional<std::string> refused) {
    TrashItem item = found_item(std::move(key), std::move(path), bytes);
    if (refused)
        item.refused = std::move(refused);
    else if (!item.refused)
        item.refused = ops::refused_listing(item.path);
    return item;
}

void add_found_shares(std::vector<TrashItem>& items, const std::string& key, const std::vector<fs::path>& paths,
                      std::uint64_t bytes) {
    const std::uint64_t share = paths.empty() ? 0 : known_size(bytes).value_or(0) / paths.size();
    for (const auto& p : paths) items.push_back(found_item(key, p, share));
}

std::uint64_t TrashResult::freed() const {
    if (moved) return bytes;
    if (partly() && went) return *went;
    return 0;
}

std::uint64_t TrashResult::remaining() const {
    if (moved) return 0;
    if (left) return *left;
    return bytes - std::min(bytes, freed());
}

std::size_t TrashReport::moved() const {
    return std::size_t(std::ranges::count_if(items, [](const TrashResult& r) { return r.moved; }));
}

std::size_t TrashReport::partly() const {
    return std::size_t(std::ranges::count_if(items, [](const TrashResult& r) { return r.partly(); }));
}

std::size_t TrashReport::stopped() const {
    return std::size_t(
        std::ranges::count_if(items, [](const TrashResult& r) { return !r.moved && r.how == Unmoved::Stopped; }));
}

std::uint64_t TrashReport::freed() const {
    std::uint64_t n = 0;
    for (const auto& r : items) n = bound::add_sat(n, r.freed());
    return n;
}

const TrashResult* TrashReport::result_at(const fs::path& path) const {
    const std::string key = ops::path_key(path);
    for (const auto* list : {&items, &left_out})
        for (const auto& r : *list)
            if (ops::path_key(r.path) == key) return &r;
    return nullptr;
}

std::vector<fs::path> TrashReport::moved_paths() const {
    std::vector<fs::path> out;
    for (const auto& r : items)
        if (r.moved) out.push_back(r.path);
    return out;
}

std::vector<std::string> TrashReport::moved_keys() const {
    const auto failed_list = failed_keys();
    const std::set<std::string> failed(failed_list.begin(), failed_list.end());
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto& r : items)
        if (!failed.contains(r.key) && seen.insert(r.key).second) out.push_back(r.key);
    return out;
}

std::vector<std::string> TrashReport::failed_keys() const {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto& r : items)
        if (!r.moved && seen.insert(r.key).second) out.push_back(r.key);
    return out;
}

std::string TrashReport::reason_of(const std::string& key) const {
    for (const auto& r : items)
        if (r.key == key && !r.moved) return r.reason;
    return {};
}

namespace {

// Refused when listed, not recorded when found, or something else now than what was found.
std::optional<std::string> not_as_found(const TrashItem& item) {
    if (item.refused) return item.refused;
    if (!item.found) return unfound_reason(item.path);
    return changed_since(*item.found, item.path);
}

}  // namespace

std::optional<std::string> moved_on(const TrashItem& item) {
    if (auto why = not_as_found(item)) return why;
    // A mount made since the listing counts: the table is read anew.
    const files::FreshMountScope fresh;
    return ops::mount_goes_with(item.path, home_or_root());
}

std::optional<std::string> unmovable(const TrashItem& item, const std::vector<fs::path>& trashes) {
    if (auto why = not_as_found(item)) return why;
    // The trash command itself would take a Trash, or what holds one, and say it went well.
    if (auto refused = ops::trash_refusal(item.path, trashes)) return refused;
    const files::FreshMountScope fresh;
    return ops::mount_goes_with(item.path, home_or_root());
}

TrashMover default_mover() {
    return [](const fs::path& path, const fs::path& home) { return ops::move_to_trash({path}, home); };
}

TrashReport move_items(const std::vector<TrashItem>& items, const WorkProgress& progress, std::stop_token stop,
                       const TrashMover& mover, const std::vector<TrashItem>& left_out) {
    const fs::path home = home_or_root();
    const auto trashes = ops::trash_folders(home);
    TrashReport report;
    report.items.reserve(items.size());
    for (const auto& item : items) {
        TrashResult r{item.key, item.path, item.bytes, false, {}, {}};
        r.floor = item.floor;
        r.linked = item.linked;
        const auto fail = [&](std::string why) {
            r.detail = why;
            r.reason = reason_line(why);
        };
        const auto not_started = [&] {
            fail(std::string(STOPPED_BEFORE_MOVE));
            r.how = Unmoved::Stopped;
        };
        if (stop.stop_requested()) {
            not_started();
            report.items.push_back(std::move(r));
            continue;
        }
        progress.begin(item_label(item.path.native()));
        const auto attempt = [&] {
            if (auto why = unmovable(item, trashes)) {
                fail(*why);
                return;
            }
            // What a folder holds just before, so that a move cut half-way can say what went.
            std::optional<std::uint64_t> before;
            if (item.found->type == S_IFDIR) {
                before = bytes_held(item.path, stop);
                // Measuring takes a while: asked again just before it is handed over.
                if (auto why = moved_on(item)) {
                    fail(*why);
                    return;
                }
            }
            if (stop.stop_requested()) {
                not_started();
                return;
            }
            const ops::TrashOutcome one = mover(item.path, home);
            if (!one.trashed.empty() && one.failed.empty()) {
                r.moved = true;
                return;
            }
            const std::string why =
                one.failed.empty() ? std::string("the Trash did not take it") : one.failed.front().second;
            // Cut by the stop: the tool was ended, not refused.
            settle(r, item, before, why, stop.stop_requested() && why == proc::STOPPED, !one.trashed.empty());
        };
        // Whatever one item meets is its own failure: the rest still go, and what went counts.
        try {
            attempt();
        } catch (const std::exception& e) {
            // What is on disk decides, as for any move: the recorded item gone went.
            r.moved = item.found && left_place(item);
            r.how = Unmoved::Failed;
            if (!r.moved) fail(e.what());
        }
        progress.finish_item(r.freed());
        report.items.push_back(std::move(r));
    }
    // What stays of a key that went in part is measured where it lies: its places differ in size,
    // and each may have grown since it was found.
    std::set<std::string> changed;
    for (const auto& r : report.items)
        if (r.moved || r.partly()) changed.insert(r.key);
    for (auto& r : report.items)
        if (!r.moved && !r.left && changed.contains(r.key)) r.left = bytes_held(r.path, {});
    for (const auto& item : left_out) {
        if (!changed.contains(item.key) || report.result_at(item.path)) continue;
        const std::string why = item.refused.value_or(std::string());
        TrashResult r{item.key, item.path, item.bytes, false, one_line(why), why};
        // Nothing mounted is entered: a place with a volume at or below it stays unmeasured.
        if (!ops::mount_goes_with(item.path, home)) r.left = bytes_held(item.path, {});
        report.left_out.push_back(std::move(r));
    }
    return report;
}

namespace {

// What a stop left whole: "C not moved (stopped)" for moves it cut before any of it went, and
// "S not started (stopped)" for those it kept from starting; each only when there are some.
std::vector<std::string> stopped_parts(const TrashReport& report) {
    std::size_t cut = 0, not_started = 0;
    for (const auto& r : report.items)
        if (!r.moved && r.how == Unmoved::Stopped) ++(r.reason == STOPPED_BEFORE_MOVE ? not_started : cut);
    std::vector<std::string> parts;
    if (cut) parts.push_back(std::to_string(cut) + " " + std::string(STOPPED_WHILE_MOVING));
    if (not_started) parts.push_back(std::to_string(not_started) + " " + std::string(STOPPED_BEFORE_MOVE));
    return parts;
}

}  // namespace

std::vector<std::string> unfinished_parts(const TrashReport& report) {
    std::vector<std::string> parts;
    if (const std::size_t partly = report.partly()) {
        std::uint64_t freed = 0, left = 0;
        bool measured = true;
        for (const auto& r : report.items) {
            if (!r.partly()) continue;
            measured = measured && r.left && r.went;
            freed += r.freed();
            left += r.remaining();
        }
        parts.push_back(std::to_string(partly) + " partly moved (" +
                        partly_text(measured ? std::optional(freed) : std::nullopt,
                                    measured ? std::optional(left) : std::nullopt) +
                        ")");
    }
    for (auto& part : stopped_parts(report)) parts.push_back(std::move(part));
    return parts;
}

std::string outcome_sentence(const TrashReport& report, TrashWording wording) {
    const std::string n = std::to_string(report.moved());
    const std::size_t failed = report.failed();
    const std::string f = std::to_string(failed);
    const std::vector<std::string> unfinished = unfinished_parts(report);
    std::string tail;  // "; 1 partly moved (…); 4 not started (stopped)"
    for (const auto& part : unfinished) tail += "; " + part;
    std::string stops;  // "1 not moved (stopped); 4 not started (stopped)"
    for (const auto& part : stopped_parts(report)) stops += (stops.empty() ? "" : "; ") + part;
    const bool whole = report.unmoved() == 0;
    switch (wording) {
    case TrashWording::Items: {
        std::string text = "Moved " + n + " item(s) to the Trash.";
        // Three at most, each with its path and what became of it.
        const fs::path home = home_or_root();
        const auto list = [&](bool partly) {
            std::string out;
            std::size_t listed = 0;
            for (const auto& r : report.items) {
                if (partly ? !r.partly() : (r.moved || r.how != Unmoved::Failed)) continue;
                if (listed == 3) break;
                if (listed++) out += "; ";
                const std::string why = partly ? partly_text(r.went, r.left)
                                               : r.reason;
                out += ops::tilde_path(r.path, home) + " (" + why + ")";
            }
            return out;
        };
        if (const std::size_t partly = report.partly())
            text += " " + std::to_string(partly) + " partly moved: " + list(true) + ".";
        if (failed) text += " " + f + " could not be moved: " + list(false);
        if (report.stopped()) text += (failed ? ". " : " ") + stops + ".";
        return text;
    }
    case TrashWording::FirstReason: {
        if (whole) return "Moved " + n + " item(s) to the Trash.";
        std::string text = "Moved " + n + tail;
        for (const auto& r : report.items)
            if (!r.moved && r.how == Unmoved::Failed) return text + "; could not move " + f + ": " + r.reason;
        return text + ".";
    }
    case TrashWording::Counted:
    case TrashWording::Duplicates:
    case TrashWording::Done: {
        if (whole)
            return wording == TrashWording::Counted      ? "Moved " + n + " item(s) to the Trash."
                   : wording == TrashWording::Duplicates ? "Moved " + n + " duplicate(s) to the Trash."
                                                         : "Done. Empty the Trash to get the space back.";
        std::string text = "Moved " + n;
        if (report.partly()) text += "; " + unfinished.front();
        if (failed)
            text += "; " + f + " couldn't be moved" +
                    (wording == TrashWording::Done ? std::string(" (the tool may be running)") : std::string());
        if (report.stopped()) text += "; " + stops;
        return text + ".";
    }
    case TrashWording::Freed: {
        SizeSum went;
        std::vector<const std::vector<files::LinkedFile>*> linked;
        for (const auto& r : report.items)
            if (r.moved) {
                went.add(r.bytes, r.floor);
                linked.push_back(&r.linked);
            }
        // A file hard-linked into several of them went once.
        went.bytes -= std::min(went.bytes, files::repeated_bytes(linked));
        // Of sizes all unknown, nothing is said; never "0 B".
        const std::string bytes = went.partial && went.bytes == 0 ? std::string() : ", " + went.text() + ",";
        std::string text = "Moved " + n + " item(s)" + bytes + " to the Trash";
        if (report.partly()) text += "; " + unfinished.front();
        if (failed) text += "; " + f + " skipped";
        if (report.stopped()) text += "; " + stops;
        return text + ".";
    }
    }
    return {};
}

// A stopped move still reports what it moved; the rest says it was stopped.
TrashFlow::TrashFlow(QObject* parent) : Job<TrashReport>(parent) {
    set_progress_interval(PROGRESS_INTERVAL);
    set_stop_keeps_result(true);
    set_changes(true);
}

bool TrashFlow::move(std::vector<TrashItem> items, std::function<void(TrashReport)> on_done, TrashMover mover,
                     std::vector<TrashItem> left_out) {
    if (running() || items.empty()) return false;
    std::uint64_t bytes = 0;
    for (const auto& i : items) bytes = bound::add_sat(bytes, i.bytes);
    progress_.emplace(items.size(), bytes);
    if (!mover) mover = default_mover();
    auto shared_items = std::make_shared<std::vector<TrashItem>>(std::move(items));
    start(
        [items = shared_items, progress = *progress_, mover = std::move(mover),
         left_out = std::move(left_out)](std::stop_token stop) -> TaskResult<TrashReport> {
            return move_items(*items, progress, stop, mover, left_out);
        },
        [this, items = shared_items, on_done = std::move(on_done)](TaskResult<TrashReport> r) {
            progress_.reset();
            // A move that a stopped run would have started never began: each item says so.
            if (!r && r.error() == STOPPED_BY_USER) {
                TrashReport held;
                for (const auto& i : *items)
                    held.items.push_back({i.key, i.path, i.bytes, false, std::string(STOPPED_BEFORE_MOVE),
                                          std::string(STOPPED_BEFORE_MOVE), Unmoved::Stopped});
                r = std::move(held);
            } else if (!r) {
                TrashReport failed;
                for (const auto& i : *items)
                    failed.items.push_back({i.key, i.path, i.bytes, false, reason_line(r.error()), r.error()});
                r = std::move(failed);
            }
            emit progressed();
            on_done(std::move(*r));
        });
    return true;
}

QVariantMap TrashFlow::work() const { return progress_ ? snapshot_map(progress_->snapshot()) : QVariantMap(); }

}  // namespace tovel::views::kit
