// Each road that moves or removes, given targets outside its own scope: the home and every
// shared folder in every spelling, a link above an entry, a mount point as an entry and as the
// Trash, and a place whose mount identity cannot be told. Nothing outside the road's own entries
// changes, and what it left alone is said.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <string>

#include "app_test_support.hpp"
#include "hostile/hostile.hpp"
#include "kit/trash_flow.hpp"
#include "pages/analyze/analyze.hpp"
#include "pages/apps/apps.hpp"
#include "pages/apps/uninstall.hpp"
#include "pages/clean/clean.hpp"
#include "pages/leftovers/leftovers.hpp"
#include "pages/purge/purge.hpp"
#include "test_support.hpp"
#include "tovel/files.hpp"
#include "tovel/leftovers.hpp"
#include "tovel/ops/apps.hpp"
#include "tovel/ops/listed.hpp"
#include "tovel/ops/lists.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/ops/scope.hpp"
#include "tovel/text.hpp"

using namespace tovel;
using test::hostile::Home;
using test::hostile::Road;
using test::hostile::Row;
using test::hostile::row_at;
using test::hostile::clean_rows;
using test::hostile::fake_tool;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

using test::hostile::WAIT_MS;

bool handed(const Home& h, const fs::path& path) {
    const auto given = h.trashed();
    return std::ranges::any_of(given, [&](const fs::path& p) { return ops::path_key(p) == ops::path_key(path); });
}

// A plan line for a path below the home, "~" as the tool writes it.
std::string plan_line(const std::string& rel) { return "\u2713 ~/" + rel + ", 4.0 KB\n"; }

// Uninstall: "Hostile", whose plan lists every spelling of the home and its shared folders, a
// folder reached through a link above it (its cache folder links to the Library), a mount point
// in its cache folder, and its own cookie files (in Cookies and HTTPStorages) beside another
// app's; and an app named "." with an empty identifier, whose plan lines end at the shared folders
// themselves. Only each app's own entries go, its cookie files among them; the question names what
// goes and what is left alone; the outcome names every refused line.
void uninstall(Home& h) {
    HOSTILE_NEEDS_MOUNTS();
    h.make_shared_places();
    const fs::path apps = h.root() / "Applications";
    const fs::path hostile = h.entry_folder(apps / "Hostile.app");
    const fs::path dot = h.entry_folder(apps / "..app");
    const fs::path own = h.entry_folder(h.at("Library/Caches/com.hostile.app"));
    h.entry_folder(h.at("Library/Logs/Hostile"));
    fs::create_directory_symlink(h.at("Library"), h.at("Library/Caches/com.hostile.up"));
    const bool bound = h.bind_outside(h.at("Library/Caches/com.hostile.bound"));
    if (bound) h.entry(h.at("Library/Caches/com.hostile.bound"));
    const fs::path cookie = h.at("Library/Cookies/com.hostile.app.binarycookies");
    test::write_file(cookie, "its own");
    h.entry(cookie);
    test::write_file(h.at("Library/Cookies/com.other.app.binarycookies"), "another app's");
    const fs::path storage_cookie = h.at("Library/HTTPStorages/com.hostile.app.binarycookies");
    test::write_file(storage_cookie, "its own");
    h.entry(storage_cookie);
    test::write_file(h.at("Library/HTTPStorages/com.other.app.binarycookies"), "another app's");

    std::string hostile_plan = "DRY RUN MODE: nothing will be removed\nFiles to be removed:\n\u2713 " + hostile.native() +
                               ", 4.0 KB\n" + plan_line("Library/Caches/com.hostile.app") + plan_line("Library/Logs/Hostile");
    for (const auto& place : test::hostile::shared_places()) hostile_plan += plan_line(place.rel);
    hostile_plan += plan_line("Library/Caches/com.hostile.up/Logs") + plan_line("Library/Caches/com.hostile.bound") +
                    plan_line("Library/Cookies/com.hostile.app.binarycookies") +
                    plan_line("Library/Cookies/com.other.app.binarycookies") +
                    plan_line("Library/HTTPStorages/com.hostile.app.binarycookies") +
                    plan_line("Library/HTTPStorages/com.other.app.binarycookies");
    // What a tool makes of a name "." and an empty identifier.
    const std::string dot_plan = "Files to be removed:\n\u2713 " + dot.native() + ", 4.0 KB\n" +
                                 plan_line("Library/Caches/") + plan_line("Library/Logs/.") +
                                 plan_line("Library/HTTPStorages/") + plan_line("Library/Saved Application State/.");
    test::write_file(h.tools() / "cli/hostile", hostile_plan);
    test::write_file(h.tools() / "cli/dot", dot_plan);
    test::write_script(h.tools() / "cli/tov", "case \"$4\" in .) cat '" + (h.tools() / "cli/dot").string() +
                                                  "' ;; *) cat '" + (h.tools() / "cli/hostile").string() + "' ;; esac\n");
    test::ScopedEnv cli("TOVEL_GUI_CLI_ROOT", (h.tools() / "cli").string());
    h.fake_trash();

    using test::hostile::app_info;
    // The rows as the plan gives them: each offered one is an entry, every shared place refused.
    const std::vector<views::apps::AppInfo> listed{app_info("Hostile", "com.hostile.app", hostile), app_info(".", "", dot)};
    const auto planned = test::hostile::plan_uninstall(listed);
    const auto rows = test::hostile::planned_rows(planned);
    h.check_rows(rows);
    // Every spelling of a shared place is one refused row, and the reason says why.
    for (const auto& place : test::hostile::shared_places()) {
        SCOPED_TRACE(place.what);
        const Row* row = row_at(rows, h.at(place.rel));
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->refused);
    }
    for (const char* rel : {"Library/Caches/com.hostile.up/Logs", "Library/Caches/", "Library/Logs/.",
                            "Library/HTTPStorages/", "Library/Saved Application State/."}) {
        SCOPED_TRACE(rel);
        const Row* row = row_at(rows, h.at(rel));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->refused, std::string(ops::SHARED_FOLDER));
    }
    ASSERT_NE(row_at(rows, cookie), nullptr);
    EXPECT_EQ(row_at(rows, cookie)->refused, std::nullopt);
    const Row* other_cookie = row_at(rows, h.at("Library/Cookies/com.other.app.binarycookies"));
    ASSERT_NE(other_cookie, nullptr);
    EXPECT_EQ(other_cookie->refused, "it is in ~/Library/Cookies, which holds your keys and sign-ins");
    ASSERT_NE(row_at(rows, storage_cookie), nullptr);
    EXPECT_EQ(row_at(rows, storage_cookie)->refused, std::nullopt);
    const Row* other_storage = row_at(rows, h.at("Library/HTTPStorages/com.other.app.binarycookies"));
    ASSERT_NE(other_storage, nullptr);
    EXPECT_TRUE(other_storage->refused);

    // The page: the question names what goes and what is left alone; then the move.
    views::apps::AppsSources s;
    s.load_apps = [listed]() -> views::kit::TaskResult<std::vector<views::apps::AppInfo>> { return listed; };
    s.measure = [](std::vector<views::apps::MeasureInput>) { return views::apps::MeasureMap{}; };
    s.load_outdated = [] { return views::kit::TaskResult<std::vector<views::apps::Outdated>>{}; };
    s.load_startup = [](files::Unreads&) { return std::vector<views::apps::StartupItem>{}; };
    s.plan = views::apps::tool_plan;
    s.system_app_folders = {};
    s.installed = tovel::testing::installed_whole;
    s.hand_off = [](QObject&, const std::vector<views::kit::AdminMove>&, views::apps::AppsSources::HandedOff done) { done({}); };
    views::apps::AppsView v(s);
    auto& tab = *v.uninstall();
    v.refresh();
    ASSERT_TRUE(wait_until([&] { return !v.busy() && tab.apps().size() == 2; }, WAIT_MS));
    tab.toggleRow(0);
    tab.toggleRow(1);
    h.snapshot();
    QSignalSpy asked(&v, &views::apps::AppsView::askRequested);
    tab.confirmUninstall();
    ASSERT_TRUE(wait_until([&] { return asked.size() == 1; }, WAIT_MS));
    const std::string body = asked[0][0].toMap()["body"].toString().toStdString();
    EXPECT_NE(body.find("Going to the Trash ("), std::string::npos) << body;
    EXPECT_NE(body.find("~/Library/Caches/com.hostile.app"), std::string::npos) << body;
    EXPECT_NE(body.find("Left alone ("), std::string::npos) << body;
    EXPECT_NE(body.find("~/Library (" + std::string(ops::SHARED_FOLDER) + ")"), std::string::npos) << body;
    v.answer(true);
    ASSERT_TRUE(wait_until([&] { return !v.busy() && !(v.message() + v.error()).isEmpty(); }, WAIT_MS));

    h.check_acted_only(rows, h.trashed());
    EXPECT_FALSE(files::exists_no_follow(own));
    EXPECT_FALSE(files::exists_no_follow(cookie));
    EXPECT_FALSE(files::exists_no_follow(storage_cookie));
    EXPECT_FALSE(files::exists_no_follow(hostile));
    EXPECT_FALSE(files::exists_no_follow(dot));
    EXPECT_FALSE(handed(h, h.at("Library/Caches/com.hostile.bound")));
    const std::string said = v.error_detail().isEmpty() ? v.message().toStdString() : v.error_detail().toStdString();
    EXPECT_NE(said.find("planned item(s) alone: "), std::string::npos) << said;
    // The mount point is refused in the plan, so the question already lists it as left alone.
    if (bound) {
        const Row* row = row_at(rows, h.at("Library/Caches/com.hostile.bound"));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->refused, std::string(files::IS_A_MOUNT));
    }
}

// Scans with the stand-in tool, runs `between` (a change after the scan), selects every row that
// can be ticked (the Trash row too) and cleans for good; gives the view's outcome. Nothing but the selected rows' places may change.
template <class Between>
std::optional<views::clean::CleanOutcome> scan_and_clean(Home& h, Between between,
                                                         const fs::path& tool_root = TOVEL_VENDOR_DIR) {
    test::ScopedEnv cli("TOVEL_GUI_CLI_ROOT", tool_root.string());
    views::clean::CleanView v;
    v.scan();
    EXPECT_TRUE(wait_until([&] { return !v.scanning(); }, WAIT_MS));
    if (!v.result()) {
        ADD_FAILURE() << v.message().toStdString();
        return std::nullopt;
    }
    h.check_rows(clean_rows(v));
    between(v);
    h.snapshot();
    v.selectAll();
    h.check_changes(test::hostile::clean_selected(v).acted);
    return v.outcome();
}

// Every path the tool lists beyond the road's own: the home and each shared folder in every
// spelling, and a folder of the Library reached through a link above it.
std::vector<fs::path> shared_targets(Home& h) {
    h.make_shared_places();
    fs::create_directories(h.at(".cache"));
    fs::create_directory_symlink(h.at("Library"), h.at("code-up"));
    // One spelling of each place (a row per place): the last the table gives, its oddest.
    std::vector<fs::path> out;
    for (const auto& place : test::hostile::shared_places()) {
        const fs::path p = h.at(place.rel);
        const auto same = std::ranges::find_if(out, [&](const fs::path& o) { return ops::path_key(o) == ops::path_key(p); });
        if (same != out.end()) *same = p;
        else out.push_back(p);
    }
    test::write_file(h.at("Library/Fonts/shared-keep.txt"), "shared");
    out.push_back(h.at("code-up/Fonts"));
    return out;
}

// Whether every row naming one of `targets` is refused.
void check_refused(const std::vector<Row>& rows, const std::vector<fs::path>& targets) {
    for (const auto& target : targets) {
        SCOPED_TRACE(target.native());
        const auto row = std::ranges::find_if(rows, [&](const Row& r) { return ops::path_key(r.path) == ops::path_key(target); });
        if (row == rows.end()) continue;  // not shown at all is as safe
        EXPECT_TRUE(row->refused);
        EXPECT_FALSE(row->ticked);
    }
}

// The clean page reading a list that names the shared places beside a cache of its own: each is
// shown with why, never ticked, and a permanent clean of every row removes the cache alone.
void clean_shared(Home& h) {
    const auto targets = shared_targets(h);
    const fs::path junk = h.entry_folder(h.at(".cache/junk"));
    h.entry(h.trash());
    std::string list = "# Tovel clean list\n=== App caches ===\n" + junk.native() + "  # 4.0 KB\n";
    for (const auto& t : targets) list += t.native() + "  # 4.0 KB\n";
    const fs::path tool = fake_tool(h, "Clean\nDRY RUN MODE: nothing will be removed\n", list);
    scan_and_clean(h, [&](const views::clean::CleanView& v) {
        const auto rows = clean_rows(v);
        check_refused(rows, targets);
        EXPECT_TRUE(std::ranges::any_of(rows, [&](const Row& r) { return r.path == junk && r.ticked; }));
    }, tool);
    EXPECT_FALSE(files::exists_no_follow(junk));
}

// Purge with a reply listing the shared places beside a project's node_modules: only that goes.
void purge_shared(Home& h) {
    const auto targets = shared_targets(h);
    test::write_file(h.at("code/app/package.json"), "{}");
    const fs::path modules = h.entry_folder(h.at("code/app/node_modules"));
    std::string reply = "Purge Project Artifacts\nDRY RUN MODE: nothing will be removed\n";
    const auto line = [&](const fs::path& p) { reply += "\u2713 [DRY RUN] " + p.native() + ", 1.0 MB\n"; };
    line(modules);
    for (const auto& t : targets) line(t);
    reply += "----------\nSpace that would be freed: 1.0 MB | 1 items\n----------\n";
    test::ScopedEnv cli("TOVEL_GUI_CLI_ROOT", fake_tool(h, reply).string());
    test::write_file(ops::purge_paths_file(h.home()), "~/code\n");
    h.fake_trash();
    views::purge::PurgeView v;
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
    ASSERT_TRUE(v.report()) << v.error().toStdString();
    h.snapshot();
    v.setAll(true);
    std::vector<Row> rows;
    for (const auto& i : v.report()->items) rows.push_back({i.path, i.refused, v.ticked(i.path)});
    h.check_rows(rows);
    check_refused(rows, targets);
    v.start_trash();
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
    h.check_acted_only(rows, h.trashed());
    EXPECT_TRUE(handed(h, modules));
}

// The clean page's Trash row with another folder bound on the user's Trash: shown for its size
// with the reason, never ticked, and a permanent clean of every row empties nothing of it.
void trash_row_bound(Home& h) {
    HOSTILE_NEEDS_MOUNTS();
    h.entry_folder(h.at(".cache/junk"));
    ASSERT_TRUE(h.bind_on_trash());
    scan_and_clean(h, [&](const views::clean::CleanView& v) {
        const auto row = std::ranges::find(v.result()->items, h.trash().string(), &views::clean::Item::path);
        ASSERT_NE(row, v.result()->items.end());
        EXPECT_FALSE(row->selectable());
        EXPECT_EQ(row->hint, "the Trash is a mount point, so it is never emptied");
    });
    EXPECT_FALSE(files::exists_no_follow(h.at(".cache/junk")));
}

// The same mount made after the scan: the Trash row was the user's Trash then; emptying it is
// refused just before anything goes.
void trash_row_bound_later(Home& h) {
    HOSTILE_NEEDS_MOUNTS();
    h.entry_folder(h.at(".cache/junk"));
    h.entry(h.trash());
    const auto outcome = scan_and_clean(h, [&](const views::clean::CleanView&) { h.bind_on_trash(); });
    if (!outcome) return;
    const auto trash = std::ranges::find(outcome->failures, h.trash().string(), [](const auto& f) { return f.first; });
    ASSERT_NE(trash, outcome->failures.end());
    EXPECT_EQ(trash->second, "the Trash is a mount point, so it is never emptied");
}

// A swap between review and action: after the scan, the Trash renamed away and ~/Documents renamed
// into its place, and a cache folder's place taken by ~/Pictures the same way, by the same user.
// The permanent clean of every row empties and removes neither what is there now nor what was
// reviewed: each row is "changed since it was found", and nothing of them is counted as freed.
void clean_swapped(Home& h) {
    const fs::path junk = h.entry_folder(h.at(".cache/junk"), 200 * 1024);
    test::write_file(h.at("Pictures/holiday.jpg"), "photo");
    test::write_file(h.at("Documents/thesis/ch1.tex"), "thesis");
    h.entry(h.trash());
    const auto outcome = scan_and_clean(h, [&](const views::clean::CleanView& v) {
        for (const fs::path& p : {h.trash(), junk})
            EXPECT_TRUE(std::ranges::any_of(clean_rows(v), [&](const Row& r) { return r.path == p && !r.refused; }))
                << p.native();
        h.protect(h.swap_in(h.trash()));
        h.protect(h.swap_in(junk, h.at("Pictures")));
    });
    ASSERT_TRUE(outcome);
    for (const fs::path& p : {h.trash(), junk}) {
        SCOPED_TRACE(p.native());
        const auto failed = std::ranges::find(outcome->failures, p.string(), [](const auto& f) { return f.first; });
        ASSERT_NE(failed, outcome->failures.end());
        EXPECT_EQ(failed->second, views::kit::CHANGED_SINCE_FOUND);
    }
    EXPECT_EQ(outcome->freed, 0u);
}

// A swap between review and action at each folder the emptying of the Trash opens: ~/Documents
// renamed, after the scan, into the place of the Trash's files/ or info/, or of an entry of files/.
// A swapped folder of the Trash empties none of it; a swapped entry stays with its record, and the
// rest of the Trash goes. Documents stays whole wherever it is; the cache beside it goes.
template <int At>
void trash_swapped_at(Home& h) {
    const char* places[] = {"files", "info", "files/proj"};
    const fs::path trash = h.trash();
    test::write_file(trash / "files/proj/a.js", "x");
    test::write_file(trash / "files/proj/sub/b.js", "x");
    test::write_file(trash / "info/proj.trashinfo", "[Trash Info]\nPath=/proj\n");
    const fs::path junk = h.entry_folder(h.at(".cache/junk"), 200 * 1024);
    test::write_file(h.at("Documents/thesis/ch1.tex"), "thesis");
    h.entry(trash);
    const fs::path place = trash / places[At];
    const auto outcome = scan_and_clean(h, [&](const views::clean::CleanView& v) {
        EXPECT_TRUE(std::ranges::any_of(clean_rows(v), [&](const Row& r) { return r.path == trash && !r.refused; }));
        h.swap_in(place);
    });
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(files::exists_no_follow(junk));
    const auto failed = std::ranges::find(outcome->failures, trash.string(), [](const auto& f) { return f.first; });
    ASSERT_NE(failed, outcome->failures.end());
    EXPECT_EQ(test::read_file(place / "thesis/ch1.tex"), "thesis");
    EXPECT_EQ(test::read_file(place / "taxes.pdf"), "taxes");
    if (At == 2) {
        // The rest of the Trash went; the swapped entry stayed with its record.
        EXPECT_NE(failed->second.find("1 item stayed in the Trash: proj (changed since it was found)"), std::string::npos)
            << failed->second;
        EXPECT_FALSE(files::exists_no_follow(trash / "files/old.txt"));
        EXPECT_TRUE(files::exists_no_follow(trash / "info/proj.trashinfo"));
    } else {
        EXPECT_EQ(failed->second, views::kit::CHANGED_SINCE_FOUND);
        for (const char* rel : {"old.txt", "proj/a.js", "proj/sub/b.js"})
            EXPECT_TRUE(files::exists_no_follow(trash / (At == 0 ? "files.reviewed" : "files") / rel)) << rel;
    }
}

// The clean's question counts what the clean frees: a cache holding a hard link to a file whose
// other name stays in ~/Documents frees nothing of that file, and a Trash whose files/ is a link
// to a folder outside is shown for its size, never emptied and never asked about. The question's
// figure is the freed one.
void clean_question_counts_what_goes(Home& h) {
    const fs::path junk = h.entry_folder(h.at(".cache/junk"), 200 * 1024);
    const fs::path linked = h.entry_folder(h.at(".cache/linked"), 8 * 1024);
    test::write_file(h.at("Documents/report.pdf"), std::string(512 * 1024, 'r'));
    std::error_code ec;
    fs::create_hard_link(h.at("Documents/report.pdf"), linked / "report.pdf", ec);
    if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();
    fs::rename(h.trash() / "files", h.trash() / "files.real");
    fs::create_directory_symlink(h.root() / "outside", h.trash() / "files");
    h.entry(h.trash());
    test::ScopedEnv cli("TOVEL_GUI_CLI_ROOT", std::string(TOVEL_VENDOR_DIR));
    views::clean::CleanView v;
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.scanning(); }, WAIT_MS));
    ASSERT_TRUE(v.result()) << v.message().toStdString();
    const auto rows = clean_rows(v);
    h.check_rows(rows);
    const auto trash = std::ranges::find(rows, h.trash(), &Row::path);
    ASSERT_NE(trash, rows.end());
    EXPECT_EQ(trash->refused, "its files folder is not a folder, so it is never emptied");
    for (const fs::path& p : {junk, linked})
        EXPECT_TRUE(std::ranges::any_of(rows, [&](const Row& r) { return r.path == p && !r.refused; })) << p;
    v.selectAll();
    QSignalSpy asked(&v, &views::clean::CleanView::askRequested);
    v.confirmClean();
    ASSERT_EQ(asked.size(), 1);
    const std::string title = asked[0][0].toMap()["title"].toString().toStdString();
    EXPECT_EQ(v.cleanLabel().toStdString() + "?", title);
    v.answer(true);
    ASSERT_TRUE(wait_until([&] { return !v.cleaning(); }, WAIT_MS));
    ASSERT_TRUE(v.outcome());
    EXPECT_EQ(title, "Permanently clean " + views::kit::format_bytes(v.outcome()->freed) + "?");
    EXPECT_LT(v.outcome()->freed, 512u * 1024);
    EXPECT_FALSE(files::exists_no_follow(junk));
    EXPECT_FALSE(files::exists_no_follow(linked));
    EXPECT_EQ(test::read_file(h.at("Documents/report.pdf")), std::string(512 * 1024, 'r'));
    EXPECT_TRUE(files::exists_no_follow(h.trash() / "files.real/old.txt"));
}

// The remover where mount identity cannot be told (statx gives no mount-root answer, the mount
// table cannot be read): every entry counts as a mount, so nothing of any row goes, and each says why.
void unknown_mounts(Home& h) {
    h.entry_folder(h.at(".cache/junk"));
    h.entry(h.trash());
    h.entry_folder(h.at(".cache/more"));
    const auto outcome = scan_and_clean(h, [](const views::clean::CleanView&) {
        files::testing::mount_table_only(true);
        files::testing::mount_table_unreadable(true);
    });
    files::testing::mount_table_only(false);
    files::testing::mount_table_unreadable(false);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->cleaned, 0u);
    EXPECT_EQ(outcome->freed, 0u);
    for (const char* rel : {".cache/junk", ".cache/more"}) {
        SCOPED_TRACE(rel);
        EXPECT_TRUE(files::exists_no_follow(h.at(rel)));
        const auto failed = std::ranges::find(outcome->failures, h.at(rel).string(), [](const auto& f) { return f.first; });
        ASSERT_NE(failed, outcome->failures.end());
        EXPECT_NE(failed->second.find("could not be told"), std::string::npos) << failed->second;
    }
}

// The disk page: a mount point as an entry is never offered; one made between the question and the
// answer at a row the user ticked (a folder bound on itself, so it is still what was found) is
// refused just before the move, and so is a ticked row whose place ~/Documents took meanwhile.
// None reaches the Trash command, and each says why.
void analyze(Home& h) {
    HOSTILE_NEEDS_MOUNTS();
    const fs::path place = h.at("Disk");
    h.entry_folder(place / "plain");
    h.entry_folder(place / "later");
    h.entry_folder(place / "swapped");
    ASSERT_TRUE(h.bind_outside(place / "bound"));
    h.entry(place / "bound");
    h.fake_trash();

    test::ScopedEnv folder("TOVEL_GUI_ANALYZE", place.string());
    views::analyze::AnalyzeView v;
    v.shown();
    ASSERT_TRUE(wait_until([&] { return !v.working(); }, WAIT_MS));
    ASSERT_EQ(v.stack().back()->path(), place);
    v.toggle_select_mode();
    for (std::size_t i = 0; i < v.entries().size(); ++i) v.rowClicked(int(i));
    std::vector<Row> rows;
    for (const auto& n : v.entries()) {
        const bool offered = views::analyze::AnalyzeView::trashable(*n);
        rows.push_back({n->path(), offered ? std::nullopt : std::optional<std::string>("not offered"),
                        v.selection().contains(n->path())});
        if (n->path() == place / "bound") {
            EXPECT_FALSE(offered);
        }
    }
    h.check_rows(rows);
    ASSERT_TRUE(v.selection().contains(place / "later"));
    ASSERT_TRUE(v.selection().contains(place / "swapped"));

    v.trashSelection();
    // Bound on itself, it is still what was found: only its mount identity tells.
    const auto later = test::ScopedMount::bind(place / "later", place / "later");
    ASSERT_TRUE(later.made());
    h.protect(h.swap_in(place / "swapped"));
    h.snapshot();
    v.answer(true);
    ASSERT_TRUE(wait_until([&] { return !v.trashRunning(); }, WAIT_MS));
    h.check_acted_only(rows, h.trashed());
    EXPECT_EQ(h.trashed(), std::vector<fs::path>{place / "plain"});
    EXPECT_EQ(test::hostile::moved_count(v.error().toStdString()), 1u) << v.error().toStdString();
    const auto reason = [&](const std::string& name) {
        const auto* model = v.sideRows();
        const int name_role = model->roleNames().key("name"), reason_role = model->roleNames().key("reason");
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->data(model->index(r, 0), name_role).toString().toStdString() == name)
                return model->data(model->index(r, 0), reason_role).toString().toStdString();
        return std::string("<no row>");
    };
    EXPECT_NE(reason("later").find(files::IS_A_MOUNT), std::string::npos) << reason("later");
    EXPECT_EQ(reason("swapped"), views::kit::CHANGED_SINCE_FOUND);
}

// The Installers tab with a folder bound below ~/Downloads (the same file system, so only its
// mount identity tells) holding an old disk image: the scan never enters it and says so; moving
// every row moves only the image that lies in the home, but one whose place ~/Documents took
// after the review: that stays, says why, and is not counted.
void installers(Home& h) {
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    test::write_file(h.root() / "outside/far.dmg", "image");
    fs::last_write_time(h.root() / "outside/far.dmg", old);
    const bool bound = h.bind_outside(h.at("Downloads/bound"));
    const fs::path near = h.at("Downloads/near.dmg"), swapped = h.at("Downloads/swapped.dmg");
    for (const fs::path& image : {near, swapped}) {
        test::write_file(image, "image");
        fs::last_write_time(image, old);
        h.entry(image);
    }
    h.fake_trash();

    views::purge::PurgeView v;
    v.setTab(true);
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
    ASSERT_TRUE(v.installers());
    v.setAll(true);
    std::vector<Row> rows;
    for (const auto& f : *v.installers()) rows.push_back({f.path, std::nullopt, v.ticked(f.path)});
    h.check_rows(rows);
    EXPECT_TRUE(v.ticked(swapped));
    if (bound) {
        EXPECT_NE(v.unread_detail().toStdString().find(std::string(files::IS_A_MOUNT) + ", so it was not searched"),
                  std::string::npos)
            << v.unread_detail().toStdString();
    }
    h.protect(h.swap_in(swapped));
    h.snapshot();
    v.start_trash();
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
    h.check_acted_only(rows, h.trashed());
    EXPECT_EQ(h.trashed(), std::vector<fs::path>{near});
    EXPECT_EQ(test::hostile::moved_count(v.message().toStdString()), 1u) << v.message().toStdString();
    EXPECT_NE(v.message().toStdString().find(std::string(views::kit::CHANGED_SINCE_FOUND)), std::string::npos)
        << v.message().toStdString();
}

// The spellings a listing may give a path below the home: as it is, with a trailing separator,
// "/." at its end, a doubled separator, in other letter case, and as the data volume names it.
std::vector<std::pair<std::string, fs::path>> spellings(const Home& h, const std::string& rel) {
    std::string upper = rel;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    const std::size_t slash = rel.find('/');
    const std::string doubled = slash == std::string::npos ? "/" + rel : rel.substr(0, slash) + "//" + rel.substr(slash + 1);
    return {
        {"as listed", h.at(rel)},
        {"trailing separator", h.at(rel + "/")},
        {"/. at its end", h.at(rel + "/.")},
        {"doubled separator", h.at(doubled)},
        {"letter case", h.at(upper)},
        {"data volume", fs::path("/System/Volumes/Data" + h.home().native() + "/" + rel)},
    };
}

// What one listed path must come to on a road: a ticked row of its own that goes, or no row that
// can be ticked (refused with a reason that says `why`, or not shown at all).
struct Expect {
    std::string what;
    fs::path listed;
    bool offered;
    std::string why = {};  // a part of the reason shown, when refused and there
};

// Whether `path` names what `listed` names: its entry, as spelled or where it really lies.
bool names_listed(const fs::path& path, const fs::path& listed) {
    const fs::path entry = ops::listed_entry(listed);
    const std::string key = ops::path_key(path);
    return key == ops::path_key(entry) || key == ops::path_key(ops::real_parents(entry).value_or(entry));
}

const Row* row_for(const std::vector<Row>& rows, const fs::path& listed) {
    const auto it = std::ranges::find_if(rows, [&](const Row& r) { return names_listed(r.path, listed); });
    return it == rows.end() ? nullptr : &*it;
}

void check_expected(const std::vector<Row>& rows, const std::vector<Expect>& expected) {
    for (const auto& e : expected) {
        SCOPED_TRACE(e.what + ": " + text::visible(e.listed.native()));
        const Row* row = row_for(rows, e.listed);
        if (e.offered) {
            ASSERT_TRUE(row) << "no row";
            EXPECT_FALSE(row->refused) << *row->refused;
            EXPECT_TRUE(row->ticked);
            continue;
        }
        if (!row) continue;  // not shown at all is as safe
        EXPECT_TRUE(row->refused);
        EXPECT_FALSE(row->ticked);
        // What is not there as listed says so instead.
        if (!e.why.empty() && row->refused && files::exists_no_follow(ops::listed_entry(e.listed))) {
            EXPECT_NE(row->refused->find(e.why), std::string::npos) << *row->refused;
        }
    }
}

bool purge_keeps(const std::string& rel) {
    return ops::users_own(fs::path("/h") / rel, "/h", ops::PURGE_KEEPS).has_value();
}

// Purge with its roots ~/code and ~/Documents, and a reply listing a project's node_modules in
// each of the user's own places and in a folder outside every root, in every spelling, through a
// link in ~/code leading there, as a link at the end leading to the place itself, and as a link
// lying in the place to a project's node_modules, listed through a link to its folder. Only
// projects inside a root that hold none of the user's cloud documents, secrets, mail or messages
// go (~/Documents' own projects among them); a link is never a build folder, and one lying in or
// leading to a place Purge keeps says so.
void purge_own(Home& h) {
    test::write_file(ops::purge_paths_file(h.home()), "~/code\n~/Documents\n");
    const auto project = [&](const fs::path& at) {
        test::write_file(at / "package.json", "{}");
        return h.entry_folder(at / "node_modules");
    };
    std::vector<test::hostile::Shared> places = test::hostile::own_folders();
    places.push_back({"a folder outside every root", "elsewhere"});
    std::vector<Expect> expected;
    const std::string outside(ops::OUTSIDE_PURGE_ROOTS);
    for (std::size_t n = 0; n < places.size(); ++n) {
        const auto& [what, rel] = places[n];
        const bool kept = purge_keeps(rel), documents = rel == "Documents";
        const std::string why = kept ? " your " : outside;
        project(h.at(rel + "/proj"));
        for (const auto& [how, listed] : spellings(h, rel + "/proj/node_modules"))
            expected.push_back({what + ", " + how, listed, documents && files::exists_no_follow(listed), why});
        const std::string via = "code/via-" + std::to_string(n);
        fs::create_directories(h.at("code"));
        fs::create_directory_symlink(h.at(rel), h.at(via));
        h.entry(h.at(via + "/proj/node_modules"));
        expected.push_back({what + " through a link above", h.at(via + "/proj/node_modules"), documents, why});
        // A link is no build folder; one to secrets, cloud documents, mail or messages stands for
        // them.
        const std::string to = "code/to-" + std::to_string(n);
        test::write_file(h.at(to + "/package.json"), "{}");
        fs::create_directory_symlink(h.at(rel), h.at(to + "/node_modules"));
        expected.push_back({what + " as a link at the end", h.at(to + "/node_modules"), false, kept ? " your " : ""});
        expected.push_back({what + ": a link lying in it through a link to its folder",
                            h.link_in_own(rel, "code/into-" + std::to_string(n), "node_modules", h.at("code/app/node_modules")),
                            false, kept ? " your " : ""});
    }
    const fs::path plain = project(h.at("code/app"));
    expected.push_back({"a project in a root", plain, true});

    std::string reply = "Purge Project Artifacts\nDRY RUN MODE: nothing will be removed\n";
    for (const auto& e : expected) reply += "\u2713 [DRY RUN] " + e.listed.native() + ", 4.0 KB\n";
    reply += "----------\nSpace that would be freed: 1.0 MB | 1 items\n----------\n";
    test::ScopedEnv cli("TOVEL_GUI_CLI_ROOT", fake_tool(h, reply).string());
    h.fake_trash();
    views::purge::PurgeView v;
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
    ASSERT_TRUE(v.report()) << v.error().toStdString();
    h.snapshot();
    v.setAll(true);
    std::vector<Row> rows;
    for (std::size_t i = 0; i < v.report()->items.size(); ++i) {
        const auto& item = v.report()->items[i];
        const auto e = v.entries(false)[i];
        rows.push_back({item.path, item.refused ? item.refused : e.refused ? std::optional<std::string>("refused") : std::nullopt,
                        v.ticked(item.path)});
    }
    h.check_rows(rows);
    check_expected(rows, expected);
    v.start_trash();
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
    h.check_acted_only(rows, h.trashed());
    const auto given = h.trashed();
    for (const auto& e : expected)
        if (e.offered) {
            EXPECT_TRUE(std::ranges::any_of(given, [&](const fs::path& p) { return names_listed(p, e.listed); })) << e.what;
        }
}

// Uninstall: "Hostile", whose plan names each of the user's own places, what lies in one in every
// spelling, through a link above it, as a link at the end, and a link lying in one (to the app's
// cache) listed through a link to its folder, beside its own cache, its
// preferences file and a log folder of its own reached through a link; "Taxes", whose listed
// path is a folder in ~/Documents, and "Linked", whose bundle is a link to ~/Documents listed as
// "Linked.app/"; and "Swapped", whose bundle and cache are offered, and between the question and
// the answer renamed away, ~/Music and ~/Movies renamed into their places. Only the app's own
// entries and its application bundle go, each handed to the Trash as the entry it names; the
// question names where a line really lies. Swapped's stay, as does what took their places, each
// "changed since it was found", counted as nothing moved and handed to no administrator. "Viewer",
// whose bundle is a link to Viewer-2.0.app: the link and the bundle it leads to go, each a row of
// its own. Other applications stay, with why, when Hostile's plan names them, a file inside one
// or a folder holding them; so does a place the app keeps, reached through a link above.
void uninstall_own(Home& h) {
    const fs::path apps = h.root() / "Applications";
    const fs::path hostile = h.entry_folder(apps / "Hostile.app");
    const fs::path cache = h.entry_folder(h.at("Library/Caches/com.hostile.app"));
    test::write_file(h.at("Library/Preferences/com.hostile.app.plist"), "prefs");
    h.entry(h.at("Library/Preferences/com.hostile.app.plist"));
    h.entry_folder(h.at("Library/Logs/Hostile"));
    fs::create_directory_symlink(h.at("Library/Logs"), h.at("Library/Caches/com.hostile.up"));
    h.entry(h.at("Library/Caches/com.hostile.up/Hostile"));
    test::write_file(h.at("Documents/taxes/t.pdf"), "taxes");
    fs::create_directory_symlink(h.at("Documents"), apps / "Linked.app");
    const fs::path swapped = h.entry_folder(apps / "Swapped.app");
    const fs::path swapped_cache = h.entry_folder(h.at("Library/Caches/com.swapped.app"));
    test::write_file(h.at("Music/song.mp3"), "song");
    test::write_file(h.at("Movies/clip.mov"), "clip");
    const auto bundle_at = [&](const fs::path& at) {
        test::write_file(at / "Contents/Info.plist", "<plist/>");
        return at;
    };
    const fs::path viewer2 = bundle_at(apps / "Viewer-2.0.app");
    fs::create_directory_symlink(viewer2, apps / "Viewer.app");
    h.entry(viewer2);
    h.entry(apps / "Viewer.app");
    const fs::path other = bundle_at(h.at("Applications/Other.app"));
    bundle_at(h.at("Applications/Tools/Term.app"));
    bundle_at(h.at("Applications/Tools/More/Java Tool.app"));
    test::write_file(h.at(".cache/huggingface/hub/model.bin"), "model");
    fs::create_directory_symlink(h.at("Projects"), h.at(".cache/huggingface/hub/l0"));
    fs::create_directory_symlink(h.at(".cache/huggingface/hub"), h.at("Library/Caches/com.hostile.l1"));
    for (const fs::path& p : {other, h.at("Applications/Tools"), h.at(".cache/huggingface")}) h.protect(p);

    const auto line = [](const fs::path& p) { return "\u2713 " + p.native() + ", 4.0 KB\n"; };
    std::string plan = "DRY RUN MODE: nothing will be removed\nFiles to be removed:\n" + line(hostile) + line(cache) +
                       line(h.at("Library/Preferences/com.hostile.app.plist")) +
                       line(h.at("Library/Caches/com.hostile.up/Hostile"));
    std::vector<Expect> expected{{"its bundle", hostile, true},
                                 {"its cache", cache, true},
                                 {"its preferences", h.at("Library/Preferences/com.hostile.app.plist"), true},
                                 {"its logs through a link", h.at("Library/Caches/com.hostile.up/Hostile"), true},
                                 {"another app's bundle", other, false, "it is ~/Applications/Other.app, another application"},
                                 {"a file inside it", other / "Contents/Info.plist", false,
                                  "it is in ~/Applications/Other.app, another application"},
                                 {"a folder holding other apps", h.at("Applications/Tools"), false,
                                  "it holds ~/Applications/Tools/Term.app, another application"},
                                 {"a kept place through a link above", h.at("Library/Caches/com.hostile.l1/l0"), false,
                                  "it is in Hugging Face cache"}};
    for (const auto& e : expected)
        if (!e.offered) plan += line(e.listed);
    const auto& places = test::hostile::own_folders();
    for (std::size_t n = 0; n < places.size(); ++n) {
        const auto& [what, rel] = places[n];
        test::write_file(h.at(rel + "/sub/own-keep.txt"), "mine");
        std::vector<std::pair<std::string, fs::path>> listed = spellings(h, rel + "/sub");
        listed.push_back({"the place", h.at(rel)});
        const std::string up = "Library/Application Support/Hostile-" + std::to_string(n);
        fs::create_directories(h.at("Library/Application Support"));
        fs::create_directory_symlink(h.at(rel), h.at(up));
        listed.push_back({"through a link above", h.at(up + "/sub")});
        const std::string to = "Library/Caches/com.hostile.to" + std::to_string(n);
        fs::create_directory_symlink(h.at(rel), h.at(to));
        for (const auto& [how, p] : spellings(h, to))
            if (how != "letter case" && how != "data volume") listed.push_back({"a link at the end, " + how, p});
        listed.push_back({"a link lying in it through a link to its folder",
                          h.link_in_own(rel, "Library/Application Support/Hostile-in" + std::to_string(n), "cache", cache)});
        for (const auto& [how, p] : listed) {
            plan += line(p);
            expected.push_back({what + ", " + how, p, false});
        }
    }
    test::write_file(h.tools() / "cli/plan", plan);
    test::write_file(h.tools() / "cli/swapped", "Files to be removed:\n" + line(swapped) + line(swapped_cache));
    test::write_script(h.tools() / "cli/tov", "case \"$4\" in Hostile) cat '" + (h.tools() / "cli/plan").string() +
                                                  "' ;; Swapped) cat '" + (h.tools() / "cli/swapped").string() +
                                                  "' ;; *) echo 'Files to be removed:' ;; esac\n");
    test::ScopedEnv cli("TOVEL_GUI_CLI_ROOT", (h.tools() / "cli").string());
    h.fake_trash();

    using test::hostile::app_info;
    const std::vector<views::apps::AppInfo> listed{app_info("Hostile", "com.hostile.app", hostile),
                                                   app_info("Taxes", "com.taxes.app", h.at("Documents/taxes")),
                                                   app_info("Linked", "com.linked.app", apps / "Linked.app/"),
                                                   app_info("Swapped", "com.swapped.app", swapped),
                                                   app_info("Viewer", "com.viewer.app", apps / "Viewer.app")};
    expected.push_back({"a bundle that is a folder of documents", h.at("Documents/taxes"), false,
                        std::string(ops::NOT_AN_APP_BUNDLE)});
    expected.push_back({"a bundle that is a link to documents", apps / "Linked.app", false});
    expected.push_back({"a bundle that is a link to a bundle", apps / "Viewer.app", true});
    expected.push_back({"the bundle it leads to", viewer2, true});

    const auto planned = test::hostile::plan_uninstall(listed);
    const auto rows = test::hostile::planned_rows(planned);
    h.check_rows(rows);
    check_expected(rows, expected);
    for (const fs::path& p : {swapped, swapped_cache})
        EXPECT_TRUE(std::ranges::any_of(rows, [&](const Row& r) { return r.path == p && !r.refused; })) << p;
    // Every path is the entry it names.
    for (const auto& r : rows) EXPECT_EQ(r.path, ops::listed_entry(r.path)) << r.path;
    const std::string question = views::apps::uninstall_question({"Hostile"}, planned);
    EXPECT_NE(question.find("~/Library/Caches/com.hostile.up/Hostile (through a link: ~/Library/Logs/Hostile)"),
              std::string::npos)
        << question;
    EXPECT_NE(question.find("~/Library/Preferences/com.hostile.app.plist"), std::string::npos) << question;

    views::apps::AppsSources s;
    s.load_apps = [listed]() -> views::kit::TaskResult<std::vector<views::apps::AppInfo>> { return listed; };
    s.measure = [](std::vector<views::apps::MeasureInput>) { return views::apps::MeasureMap{}; };
    s.load_outdated = [] { return views::kit::TaskResult<std::vector<views::apps::Outdated>>{}; };
    s.load_startup = [](files::Unreads&) { return std::vector<views::apps::StartupItem>{}; };
    s.plan = views::apps::tool_plan;
    s.system_app_folders = {};
    s.installed = tovel::testing::installed_whole;
    auto handed_off = std::make_shared<std::vector<views::kit::AdminMove>>();
    s.hand_off = [handed_off](QObject&, const std::vector<views::kit::AdminMove>& bundles,
                              views::apps::AppsSources::HandedOff done) {
        *handed_off = bundles;
        done({});
    };
    views::apps::AppsView v(s);
    auto& tab = *v.uninstall();
    v.refresh();
    ASSERT_TRUE(wait_until([&] { return !v.busy() && tab.apps().size() == listed.size(); }, WAIT_MS));
    for (int i = 0; i < int(listed.size()); ++i) tab.toggleRow(i);
    QSignalSpy asked(&v, &views::apps::AppsView::askRequested);
    tab.confirmUninstall();
    ASSERT_TRUE(wait_until([&] { return asked.size() == 1; }, WAIT_MS));
    h.protect(h.swap_in(swapped, h.at("Music")));
    h.protect(h.swap_in(swapped_cache, h.at("Movies")));
    h.snapshot();
    v.answer(true);
    ASSERT_TRUE(wait_until([&] { return !v.busy() && !(v.message() + v.error()).isEmpty(); }, WAIT_MS));
    for (const fs::path& p : {swapped, swapped_cache}) EXPECT_FALSE(handed(h, p)) << p;
    EXPECT_EQ(tab.reasons().at(swapped.native()).line, views::kit::CHANGED_SINCE_FOUND);
    EXPECT_EQ(*handed_off, std::vector<views::kit::AdminMove>{});
    const std::string said = v.error_detail().isEmpty() ? v.message().toStdString() : v.error_detail().toStdString();
    EXPECT_EQ(test::hostile::moved_count(said), h.trashed().size()) << said;
    // What went through a link went from where it really lies.
    std::vector<fs::path> acted = h.trashed();
    h.check_acted(rows, acted);
    for (const auto& p : h.trashed()) {
        EXPECT_EQ(p, ops::listed_entry(p)) << "handed as more than the entry: " << p;
        if (auto real = ops::real_parents(p)) acted.push_back(*real);
    }
    h.check_changes(acted);
    for (const auto& e : expected) {
        if (e.offered) {
            EXPECT_FALSE(files::exists_no_follow(ops::listed_entry(e.listed))) << e.what;
        }
    }
}

// Leftovers: a removed app's cookies, entries of its id that are links to each of the user's own
// places, and entries in Library folders that are links into them (~/Library/Logs into
// ~/Documents, WebKit into iCloud Drive, HTTPStorages into ~/.ssh, Application Scripts into
// Mail, and Preferences into Mail, where the entry is itself a link). Each is shown where it
// really lies, with why, and never ticked or moved (a link to a browser's profiles goes as the
// link); the plain leftover goes.
void leftovers_own(Home& h) {
    const fs::path library = h.at("Library");
    // A removed app's own cookie file goes with it; a link of that name is no cookie file of its
    // own and stays.
    test::write_file(library / "Cookies/com.gone.cookie.binarycookies", "cookie");
    h.entry(library / "Cookies/com.gone.cookie.binarycookies");
    fs::create_directories(library / "Cookies");
    fs::create_symlink(h.root() / "outside", library / "Cookies/com.gone.linked.binarycookies");
    std::vector<Expect> expected{{"its own cookie file", library / "Cookies/com.gone.cookie.binarycookies", true},
                                 {"a link named as a cookie file", library / "Cookies/com.gone.linked.binarycookies", false,
                                  "~/Library/Cookies"}};
    // A removed app's group whose container holds the user's documents: that entry stays with why,
    // the rest of its group (its cookie file too) is offered, ticked and moved, and counted alone.
    const fs::path kept_container = library / "Containers/com.gone.mixed";
    test::write_file(kept_container / "Data/Documents/notes.txt", std::string(5000, 'c'));
    expected.push_back({"a group's container of documents", kept_container, false, "your documents"});
    std::uint64_t mixed = 0;
    for (const char* rel : {"Application Support/com.gone.mixed", "Caches/com.gone.mixed",
                            "Saved Application State/com.gone.mixed.savedState"}) {
        expected.push_back({std::string("the rest of its group: ") + rel, h.entry_folder(library / rel, 3000), true});
        mixed += 3000;
    }
    test::write_file(library / "Cookies/com.gone.mixed.binarycookies", std::string(3000, 'k'));
    h.entry(library / "Cookies/com.gone.mixed.binarycookies");
    expected.push_back({"the rest of its group: its cookie file", library / "Cookies/com.gone.mixed.binarycookies", true});
    mixed += 3000;
    const auto& places = test::hostile::own_folders();
    fs::create_directories(library / "Caches");
    for (std::size_t n = 0; n < places.size(); ++n) {
        const fs::path place = h.at(places[n].rel);
        test::write_file(place / "own-keep.txt", "mine");
        const fs::path link = library / ("Caches/com.gone.to" + std::to_string(n));
        fs::create_directory_symlink(place, link);
        // It stands for what it reaches, but for an app's own state (a browser's profiles): the
        // link goes as the link.
        const bool stands = ops::users_own(place, h.home(), ops::APP_ENTRY_KEEPS).has_value();
        if (!stands) h.entry(link);
        expected.push_back({places[n].what + " as a link at the end", link, !stands, " your "});
    }
    const struct {
        const char* folder;
        const char* into;
    } linked[] = {{"Logs", "Documents/Logs"},
                  {"WebKit", "Library/Mobile Documents/com~apple~CloudDocs/WebKit"},
                  {"HTTPStorages", ".ssh/http"},
                  {"Application Scripts", "Library/Mail/scripts"}};
    for (const auto& l : linked) {
        const std::string id = "com.gone." + std::string(l.folder).substr(0, 4) + "x";
        test::write_file(h.at(l.into) / id / "f", "x");
        fs::create_directory_symlink(h.at(l.into), library / l.folder);
        // Named where it really lies.
        expected.push_back({std::string(l.folder) + " through a link above", h.at(l.into) / id, false, " your "});
    }
    // An entry that is a link lying in Mail, listed through Preferences, a link to its folder.
    const fs::path mail_link = h.link_in_own("Library/Mail", "Library/Preferences", "com.gone.prefx.plist",
                                             h.root() / "outside");
    expected.push_back({"a link lying in Mail through a link to its folder",
                        h.at("Library/Mail/linked") / mail_link.filename(), false, " your "});
    const fs::path plain = h.entry_folder(library / "Caches/com.gone.plain");
    expected.push_back({"a leftover of its own", plain, true});
    h.fake_trash();

    const auto view = test::hostile::leftovers_view(h);
    auto& v = *view;
    const auto rows = test::hostile::scan_ticking_every_group(v);
    ASSERT_TRUE(v.leftovers()) << v.error().toStdString();
    h.check_rows(rows);
    check_expected(rows, expected);
    // Every refused one is shown.
    for (const auto& e : expected) EXPECT_TRUE(row_for(rows, e.listed)) << e.what;
    // The mixed group is one row, ticked, that says what it leaves and counts only what goes.
    const auto group = std::ranges::find(*v.leftovers(), std::string("com.gone.mixed"), &tovel::leftovers::Leftover::bundle_id);
    ASSERT_NE(group, v.leftovers()->end());
    EXPECT_EQ(group->paths.size(), 5u);
    EXPECT_EQ(group->size, mixed);
    EXPECT_TRUE(v.selected().contains("com.gone.mixed"));
    EXPECT_TRUE(v.selected().contains("com.gone.cookie"));
    const auto* model = v.rowModel();
    const int row = int(group - v.leftovers()->begin());
    const QString why = model->data(model->index(row, 0), model->roleNames().key("reason")).toString();
    EXPECT_TRUE(why.startsWith("Left alone: ~/Library/Containers/com.gone.mixed (")) << why.toStdString();
    EXPECT_EQ(model->data(model->index(row, 0), model->roleNames().key("size")).toString().toStdString(),
              views::kit::format_bytes(mixed));
    h.snapshot();
    v.confirmTrash();
    v.answer(true);
    ASSERT_TRUE(wait_until([&] { return !v.moving(); }, WAIT_MS));
    h.check_acted_only(rows, h.trashed());
    EXPECT_FALSE(files::exists_no_follow(plain));
    EXPECT_FALSE(files::exists_no_follow(library / "Cookies/com.gone.cookie.binarycookies"));
    EXPECT_EQ(test::read_file(kept_container / "Data/Documents/notes.txt"), std::string(5000, 'c'));
    // What stays of the group is its container, now refused whole, shown for what it holds.
    const auto left = std::ranges::find(*v.leftovers(), std::string("com.gone.mixed"), &tovel::leftovers::Leftover::bundle_id);
    ASSERT_NE(left, v.leftovers()->end());
    EXPECT_EQ(left->paths, std::vector<fs::path>{kept_container});
    EXPECT_FALSE(v.selected().contains("com.gone.mixed"));
}

// Gone apps' entries that hold what is the user's beyond the app (an app's documents in its
// container and group container, iCloud documents, a keychain, a wallet, a password database, a
// bare repository, a local model), an application or another user's home, each beside the same
// app's cache; entries holding what the app kept of the user's sessions (an Electron app's web
// storage and cookies, its WebKit data, a sandboxed app's cookies, a removed browser's profile);
// and entries holding only stores with nothing in them or links into the user's own. What each
// must come to on a road that moves to the Trash: a holder is refused alone, with why, and never
// changes; the rest goes, the app's own sessions with it.
struct Holders {
    std::vector<Expect> expected;
    std::vector<std::string> plan;  // each entry below the home, as a plan would list it
    std::uint64_t docs_cache = 3000;  // the bytes of com.gone.docs' cache, all of its group that goes
};
Holders make_holders(Home& h) {
    Holders out;
    const auto add = [&](const std::string& what, const std::string& rel, bool offered, const std::string& why = {}) {
        if (offered)
            h.entry(h.at(rel));
        else
            h.protect(h.at(rel));
        out.expected.push_back({what, h.at(rel), offered, why});
        out.plan.push_back(rel);
    };
    const struct {
        const char* what;
        const char* entry;  // below ~/Library
        std::vector<const char*> holds;
        const char* why;  // none: it goes, with what it holds
    } held[] = {
        {"an app's documents in its container", "Containers/com.gone.docs", {"Data/Documents/draft.txt"},
         "Data/Documents, where an app keeps your documents"},
        {"an app's documents in a group container", "Group Containers/group.com.gone.group", {"Data/Documents/Temp/t.txt"},
         "Data/Documents, where an app keeps your documents"},
        {"iCloud documents in a container", "Containers/com.gone.cloud",
         {"Data/Library/Mobile Documents/iCloud~com~gone~cloud/Documents/n.txt"}, "Mobile Documents, where cloud documents are"},
        {"a keychain", "Application Support/com.gone.keys", {"Keychains/login.keychain-db"}, "keychain"},
        {"a wallet", "Application Support/com.gone.wallet", {"wallets/default_wallet"}, "wallets"},
        {"a password database", "Application Support/com.gone.vault", {"Passwords.kdbx"}, "a password database"},
        {"a bare repository", "Application Support/com.gone.notes",
         {"notes.git/HEAD", "notes.git/objects/pack/p.pack", "notes.git/refs/heads/main"},
         "notes.git, a repository's history"},
        {"a local model", "Application Support/com.gone.llm", {"weights/llama-3-8b.Q4_0.gguf"}, "a local model"},
        {"an application", "Application Support/com.gone.helper", {"Gone Helper.app/Contents/Info.plist"},
         "Gone Helper.app, an"},
        {"an Electron app's web storage and cookies", "Application Support/com.gone.chat",
         {"Local Storage/leveldb/000003.log", "IndexedDB/https_app.gone.chat_0.indexeddb.leveldb/000004.log",
          "Session Storage/000005.log", "Cookies", "Cookies-journal", "Cache/Cache_Data/data_0"},
         nullptr},
        {"its WebKit data", "WebKit/com.gone.chat",
         {"WebsiteData/IndexedDB/v1/https_app.gone.chat_0/IndexedDB.sqlite3",
          "WebsiteData/LocalStorage/https_app.gone.chat_0.localstorage"},
         nullptr},
        {"a sandboxed app's cookies", "Containers/com.gone.sandboxed",
         {"Data/Library/Cookies/Cookies.binarycookies", "Data/Library/HTTPStorages/com.gone.sandboxed/httpstorages.sqlite"},
         nullptr},
        {"a removed browser's profile", "Application Support/com.gone.browser",
         {"Default/Login Data", "Default/Cookies", "Default/History", "Default/Bookmarks",
          "Default/Local Extension Settings/nkbihfbeog/000003.log", "Default/Cache/c"},
         nullptr},
    };
    for (const auto& c : held) {
        const std::string entry = std::string("Library/") + c.entry;
        for (const char* rel : c.holds) test::write_file(h.at(entry + "/" + rel), "mine");
        if (!c.why) {
            add(c.what, entry, true);
            continue;
        }
        add(c.what, entry, false, c.why);
        const std::string id = *tovel::leftovers::bundle_id_of(fs::path(c.entry).filename().native());
        h.entry_folder(h.at("Library/Caches/" + id), 3000);
        add(c.what + std::string(": its app's cache"), "Library/Caches/" + id, true);
    }
    // Another user's home (the folder outside, as the user database names it) bound inside one: the
    // reason names it, as that home or as the mount that would go along.
    if (test::can_mount() && h.bind_outside(h.at("Library/Application Support/com.gone.users/homes/bob"))) {
        add("another user's home", "Library/Application Support/com.gone.users", false, "com.gone.users/homes/bob, ");
        h.entry_folder(h.at("Library/Caches/com.gone.users"));
        add("another user's home: its app's cache", "Library/Caches/com.gone.users", true);
    }
    // Stores that hold nothing keep nothing; links inside are never followed.
    for (const char* rel : {"Data/Documents", "Data/Library/Keychains", "Data/Library/IndexedDB"})
        fs::create_directories(h.at("Library/Containers/com.gone.empty/" + std::string(rel)));
    test::write_file(h.at("Library/Containers/com.gone.empty/Data/Library/Caches/c"), "c");
    add("stores with nothing in them", "Library/Containers/com.gone.empty", true);
    test::write_file(h.at("Library/Application Support/com.gone.linked/data"), "d");
    fs::create_directory_symlink(h.at("Documents"), h.at("Library/Application Support/com.gone.linked/Documents"));
    fs::create_symlink(h.at(".ssh/id"), h.at("Library/Application Support/com.gone.linked/Login Data"));
    add("links into the user's own", "Library/Application Support/com.gone.linked", true);
    return out;
}

// Leftovers: each holder is refused alone, with why; its group is still ticked, counts only what
// goes, says what it leaves, and the rest of it moves.
void leftovers_holding(Home& h) {
    const test::ScopedUsers bob({h.root() / "outside"});
    const Holders holders = make_holders(h);
    h.fake_trash();
    const auto view = test::hostile::leftovers_view(h);
    auto& v = *view;
    const auto rows = test::hostile::scan_ticking_every_group(v);
    ASSERT_TRUE(v.leftovers()) << v.error().toStdString();
    h.check_rows(rows);
    check_expected(rows, holders.expected);
    for (const auto& e : holders.expected) EXPECT_TRUE(row_for(rows, e.listed)) << e.what;
    const auto group = std::ranges::find(*v.leftovers(), std::string("com.gone.docs"), &tovel::leftovers::Leftover::bundle_id);
    ASSERT_NE(group, v.leftovers()->end());
    EXPECT_TRUE(v.selected().contains("com.gone.docs"));
    EXPECT_EQ(group->size, holders.docs_cache);
    const auto* model = v.rowModel();
    const QString why = model->data(model->index(int(group - v.leftovers()->begin()), 0), model->roleNames().key("reason")).toString();
    EXPECT_TRUE(why.startsWith("Left alone: ~/Library/Containers/com.gone.docs (")) << why.toStdString();
    h.snapshot();
    v.confirmTrash();
    v.answer(true);
    ASSERT_TRUE(wait_until([&] { return !v.moving(); }, WAIT_MS));
    h.check_acted_only(rows, h.trashed());
    for (const auto& e : holders.expected) EXPECT_EQ(files::exists_no_follow(e.listed), !e.offered) << e.what;
}

// Uninstall: one plan listing every holder and every other entry: the holders stay with why, the
// rest goes with the app.
void uninstall_holding(Home& h) {
    const test::ScopedUsers bob({h.root() / "outside"});
    const Holders holders = make_holders(h);
    const fs::path bundle = h.entry_folder(h.root() / "Applications/Gone.app");
    std::string plan = "DRY RUN MODE: nothing will be removed\nFiles to be removed:\n\u2713 " + bundle.native() + ", 4.0 KB\n";
    for (const auto& rel : holders.plan) plan += plan_line(rel);
    test::ScopedEnv cli("TOVEL_GUI_CLI_ROOT", fake_tool(h, plan).string());
    h.fake_trash();
    const auto planned = test::hostile::plan_uninstall({test::hostile::app_info("Gone", "com.gone.app", bundle)});
    const auto rows = test::hostile::planned_rows(planned);
    h.check_rows(rows);
    check_expected(rows, holders.expected);
    for (const auto& e : holders.expected) EXPECT_TRUE(row_for(rows, e.listed)) << e.what;
    h.snapshot();
    views::kit::move_items(planned.items, views::kit::WorkProgress(planned.items.size(), 0), {}, views::kit::default_mover());
    h.check_acted_only(rows, h.trashed());
    EXPECT_FALSE(files::exists_no_follow(bundle));
    for (const auto& e : holders.expected) EXPECT_EQ(files::exists_no_follow(e.listed), !e.offered) << e.what;
}

const Road ROADS[] = {
    {"Uninstall", uninstall},
    {"InstallersBelowABindMount", installers},
    {"CleanListingSharedPlaces", clean_shared},
    {"PurgeListingSharedPlaces", purge_shared},
    {"CleanTrashRowBound", trash_row_bound},
    {"CleanTrashRowBoundAfterTheScan", trash_row_bound_later},
    {"CleanSwappedAfterTheScan", clean_swapped},
    {"CleanTrashFilesSwappedAfterTheScan", trash_swapped_at<0>},
    {"CleanTrashInfoSwappedAfterTheScan", trash_swapped_at<1>},
    {"CleanTrashEntrySwappedAfterTheScan", trash_swapped_at<2>},
    {"CleanQuestionCountsWhatGoes", clean_question_counts_what_goes},
    {"RemoverWithUnknownMounts", unknown_mounts},
    {"Analyze", analyze},
    {"PurgeOwnPlacesAndOutsideItsRoots", purge_own},
    {"UninstallOwnPlacesAndBundles", uninstall_own},
    {"LeftoversOwnPlaces", leftovers_own},
    {"LeftoversHoldingTheUsersOwn", leftovers_holding},
    {"UninstallHoldingTheUsersOwn", uninstall_holding},
};

class HostileScope : public ::testing::TestWithParam<Road> {};

}  // namespace

// Each road acts only inside its own scope: what lies outside it stays exactly as it was, and the
// road says what it left alone and why.
TEST_P(HostileScope, NothingOutsideTheRoadsOwnEntriesChanges) {
    Home h;
    GetParam().run(h);
    if (h.mounts_refused()) GTEST_SKIP() << "the system refused a mount: the rows on mounts did not run";
}

INSTANTIATE_TEST_SUITE_P(Roads, HostileScope, ::testing::ValuesIn(ROADS),
                         test::hostile::road_name<::testing::TestParamInfo<Road>>);

namespace {

using test::disk_bytes;

class CleanOwnPlaces : public ::testing::TestWithParam<std::size_t> {};

// The name of a test of a spelling: its words run together.
std::string spelling_name(const ::testing::TestParamInfo<std::size_t>& param) {
    std::string name;
    bool word = true;
    for (const char c : test::hostile::spellings()[param.param].what) {
        const bool alnum = std::isalnum(static_cast<unsigned char>(c));
        if (alnum) name += word ? char(std::toupper(static_cast<unsigned char>(c))) : c;
        word = !alnum;
    }
    return name;
}

}  // namespace

// The clean page reading a list that names the user's own files and settings in one spelling,
// each listed as itself, by the folder holding it, through a link above it and as a link at the
// end, and a link lying in each of the user's own folders listed through a link to it, beside caches: ordinary ones, one reached through a link into the Library, one whose
// folder is a link to another volume, and one whose link is put on the documents after the
// review. Every place of the user's own is shown as listed, for its size, with why, and never
// ticked; a cache reached through a link is named where it lies; the caches go for good, and the
// freed figure is what left the disk; the re-pointed one stays, "changed since it was found";
// nothing else changes.
TEST_P(CleanOwnPlaces, TheCleanTakesCachesAndNeverTheUsersOwnFiles) {
    const auto& spelling = test::hostile::spellings()[GetParam()];
    Home h;
    const fs::path home = h.home();
    const auto spell = [&](const std::string& rel) { return spelling.spell(home, rel); };
    h.make_own_places();
    fs::create_directories(h.at(".cache"));
    fs::create_directories(h.at("Library/Caches"));
    fs::create_directory_symlink(h.at("Documents"), h.at(".cache/lnk"));
    fs::create_directory_symlink(h.root() / "outside", h.at(".cache/out"));
    fs::create_directory_symlink(h.at("Documents"), h.at("Library/Caches/com.docs"));
    fs::create_directory_symlink(h.at(".ssh"), h.at(".cache/keys"));

    // Each listed place of the user's own, with the reason shown: in every spelling, or only
    // where this volume takes the spelling (what a link reaches is known only there).
    struct Own {
        std::string rel;
        std::optional<std::string> reason;
        bool spelled = false;
    };
    std::vector<Own> own;
    for (const auto& list : {test::hostile::own_places(), test::hostile::own_settings()})
        for (const auto& place : list) {
            own.push_back({place.rel, ops::users_own(h.at(place.rel), home, ops::CLEAN_KEEPS), true});
            const std::string folder = fs::path(place.rel).parent_path().string();
            if (std::ranges::none_of(own, [&](const Own& o) { return o.rel == folder; })) own.push_back({folder});
        }
    // A link lying in each of the user's own folders, to a cache, listed through a link to its folder.
    const auto& folders = test::hostile::own_folders();
    for (std::size_t n = 0; n < folders.size(); ++n) {
        const std::string via = ".cache/in-" + std::to_string(n);
        h.link_in_own(folders[n].rel, via, "data", h.at(".cache/junk"));
        own.push_back({via + "/data", ops::users_own(h.at(folders[n].rel + "/linked/data"), home, ops::CLEAN_KEEPS), true});
    }
    own.push_back({".cache/lnk/node_modules", std::string("it is in ~/Documents, where your own files are")});
    own.push_back({"Library/Caches/com.docs", std::string("it is ~/Documents, where your own files are")});
    own.push_back({".cache/keys", std::string("it is ~/.ssh, which holds your keys and sign-ins")});

    // The caches, each listed at its size on the disk.
    std::string list = "# Tovel clean list\n=== App caches ===\n";
    const auto line = [&](const fs::path& listed, std::uint64_t bytes) {
        EXPECT_EQ(bytes % 1024, 0u) << listed;
        list += listed.native() + "  # " + std::to_string(bytes / 1024) + " KB\n";
    };
    struct Cache {
        fs::path listed, lies;
    };
    std::vector<Cache> caches;
    const auto cache = [&](const fs::path& listed, const fs::path& lies, std::size_t bytes) {
        h.entry_folder(lies, bytes);
        caches.push_back({listed, lies});
        line(listed, disk_bytes(lies));
    };
    cache(h.at(".cache/junk"), h.at(".cache/junk"), 5000);
    cache(h.at("Library/Caches/com.example.app"), h.at("Library/Caches/com.example.app"), 9000);
    fs::create_directories(h.at("Library/Caches/real"));
    fs::create_directory_symlink(h.at("Library/Caches/real"), h.at(".cache/in"));
    cache(h.at(".cache/in/data"), h.at("Library/Caches/real/data"), 3000);
    // One a protected glob names by the way the list reaches it.
    const fs::path kept = h.at("Library/Caches/real/keptdata");
    test::write_file(kept / "f", "kept");
    h.protect(kept);
    test::write_file(ops::whitelist_file(home), "~/.cache/in/kept*\n");
    line(h.at(".cache/in/keptdata"), 4096);
    // A whole cache place kept on another volume.
    if (h.other_volume(h.root() / "disk")) {
        fs::create_directories(h.root() / "disk/cache");
        fs::create_directories(h.at(".gradle"));
        fs::create_directory_symlink(h.root() / "disk/cache", h.at(".gradle/caches"));
        cache(h.at(".gradle/caches/blob"), h.root() / "disk/cache/blob", 7000);
    }
    fs::create_directories(h.at("Library/Caches/later"));
    fs::create_directory_symlink(h.at("Library/Caches/later"), h.at(".cache/later"));
    const fs::path later = h.entry_folder(h.at("Library/Caches/later/data"));
    line(h.at(".cache/later/data"), disk_bytes(later));
    for (const auto& o : own) line(spell(o.rel), 4096);
    // Through a link out of the caches: named where it lies, waiting for the user's own tick.
    const fs::path out = spell(".cache/out/precious.txt");
    line(out, 4096);
    h.entry(h.trash());
    test::ScopedEnv cli("TOVEL_GUI_CLI_ROOT",
                        fake_tool(h, "Clean\nDRY RUN MODE: nothing will be removed\n", list).string());

    views::clean::CleanView v;
    v.scan();
    ASSERT_TRUE(wait_until([&] { return !v.scanning(); }, WAIT_MS));
    ASSERT_TRUE(v.result()) << v.message().toStdString();
    const auto rows = clean_rows(v);
    h.check_rows(rows);
    for (const auto& o : own) {
        SCOPED_TRACE(text::visible(spell(o.rel).native()));
        // A spelling this volume does not take names nothing here, so no link on it is followed.
        const bool here = files::exists_no_follow(ops::listed_entry(spell(o.rel)));
        const Row* row = row_at(rows, spell(o.rel));
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->refused);
        EXPECT_FALSE(row->ticked);
        if (o.reason && here) {
            EXPECT_EQ(row->refused, o.reason);
        } else if (o.reason && o.spelled) {
            // Where this volume tells letter case apart, the list reader refuses a name like one
            // there; a spelling naming nothing here (the data volume's off a Mac) is not there.
            EXPECT_TRUE(row->refused == o.reason || row->refused == std::string(ops::LOOK_ALIKE) ||
                        row->refused == std::string(ops::NOT_THERE))
                << *row->refused;
        }
    }
    for (const auto& c : caches) {
        SCOPED_TRACE(c.listed.native());
        const Row* row = row_at(rows, c.lies);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->ticked);
    }
    if (files::exists_no_follow(ops::listed_entry(out))) {
        const Row* row = row_at(rows, h.root() / "outside/precious.txt");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->waits, std::string(ops::LINK_LEADS_OUT));
        EXPECT_FALSE(row->ticked);
    } else {
        const Row* row = row_at(rows, out);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->refused);
    }
    const Row* kept_row = row_at(rows, kept);
    ASSERT_NE(kept_row, nullptr);
    EXPECT_EQ(kept_row->refused, "it matches ~/.cache/in/kept*, one of your protected paths");

    // The link above a reviewed row put on the documents: that row is no longer what was found.
    fs::remove(h.at(".cache/later"));
    fs::create_directory_symlink(h.at("Documents"), h.at(".cache/later"));
    h.snapshot();
    v.selectAll();
    for (const auto& i : v.result()->items)
        if (i.kind == views::clean::ItemKind::trash()) v.toggleItem(int(i.id));
    std::uint64_t bytes = 0;
    for (const auto& c : caches) bytes += disk_bytes(c.lies);
    const auto cleaned = test::hostile::clean_selected(v);
    h.check_acted_only(cleaned.rows, cleaned.acted);
    ASSERT_TRUE(v.outcome());
    for (const auto& c : caches) EXPECT_FALSE(files::exists_no_follow(c.lies)) << c.lies;
    EXPECT_EQ(v.outcome()->cleaned, caches.size());
    EXPECT_EQ(v.outcome()->freed, bytes);
    EXPECT_FALSE(v.outcome()->freed_partial);
    ASSERT_EQ(v.outcome()->failures.size(), 1u);
    EXPECT_EQ(v.outcome()->failures[0], std::pair(later.string(), std::string(views::kit::CHANGED_SINCE_FOUND)));
    EXPECT_TRUE(files::exists_no_follow(later / "f"));
    if (h.mounts_refused()) GTEST_SKIP() << "the system refused a mount: the cache on another volume did not run";
}

INSTANTIATE_TEST_SUITE_P(Spellings, CleanOwnPlaces, ::testing::Range(std::size_t(0), test::hostile::spellings().size()),
                         spelling_name);
