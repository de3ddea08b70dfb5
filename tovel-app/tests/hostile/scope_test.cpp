// Each road that moves or removes, given targets outside its own scope: the home and every
// shared folder in every spelling, a link above an entry, a mount point as an entry and as the
// Trash, and a place whose mount identity cannot be told. Nothing outside the road's own entries
// changes, and what it left alone is said.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <string>

#include "app_test_support.hpp"
#include "hostile/hostile.hpp"
#include "kit/trash_flow.hpp"
#include "pages/analyze/analyze.hpp"
#include "pages/apps/apps.hpp"
#include "pages/apps/uninstall.hpp"
#include "pages/clean/clean.hpp"
#include "pages/purge/purge.hpp"
#include "test_support.hpp"
#include "tovel/files.hpp"
#include "tovel/ops/apps.hpp"
#include "tovel/ops/paths.hpp"
#include "tovel/text.hpp"

using namespace tovel;
using test::hostile::Home;
using test::hostile::Road;
using test::hostile::Row;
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
// folder reached through a link above it (its cache folder links to the Library), and a mount
// point in its cache folder; and an app named "." with an empty identifier, whose plan lines end
// at the shared folders themselves. Only each app's own entries go; the question names what goes
// and what is left alone; the outcome names every refused line.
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

    std::string hostile_plan = "DRY RUN MODE: nothing will be removed\nFiles to be removed:\n\u2713 " + hostile.native() +
                               ", 4.0 KB\n" + plan_line("Library/Caches/com.hostile.app") + plan_line("Library/Logs/Hostile");
    for (const auto& place : test::hostile::shared_places()) hostile_plan += plan_line(place.rel);
    hostile_plan += plan_line("Library/Caches/com.hostile.up/Logs") + plan_line("Library/Caches/com.hostile.bound");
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

    const auto app = [](const std::string& name, const std::string& id, const fs::path& bundle) {
        views::apps::AppInfo a;
        a.app.name = a.app.uninstall_name = name;
        a.app.bundle_id = id;
        a.app.path = bundle.string();
        return a;
    };
    const std::vector<views::apps::AppInfo> listed{app("Hostile", "com.hostile.app", hostile), app(".", "", dot)};

    // The rows as the plan gives them: each offered one is an entry, every shared place refused.
    std::vector<views::apps::Chosen> chosen;
    for (const auto& a : listed) chosen.push_back({a, views::kit::identify(a.app.path)});
    const auto planned = views::apps::uninstall_items(chosen, {}, {}, views::apps::tool_plan,
                                                      views::kit::WorkProgress(chosen.size(), 0), {});
    std::vector<Row> rows;
    for (const auto& i : planned.items) rows.push_back({i.path, i.refused, !i.refused});
    for (const auto& r : planned.refused) rows.push_back({r.path, r.reason, false});
    h.check_rows(rows);
    // Every spelling of a shared place is one refused row, and the reason says why.
    const auto row_at = [&](const fs::path& p) {
        return std::ranges::find_if(rows, [&](const Row& r) { return ops::path_key(r.path) == ops::path_key(p); });
    };
    for (const auto& place : test::hostile::shared_places()) {
        SCOPED_TRACE(place.what);
        const auto row = row_at(h.at(place.rel));
        ASSERT_NE(row, rows.end());
        EXPECT_TRUE(row->refused);
    }
    for (const char* rel : {"Library/Caches/com.hostile.up/Logs", "Library/Caches/", "Library/Logs/.",
                            "Library/HTTPStorages/", "Library/Saved Application State/."}) {
        SCOPED_TRACE(rel);
        const auto row = row_at(h.at(rel));
        ASSERT_NE(row, rows.end());
        EXPECT_EQ(row->refused, std::string(ops::SHARED_FOLDER));
    }

    // The page: the question names what goes and what is left alone; then the move.
    views::apps::AppsSources s;
    s.load_apps = [listed]() -> views::kit::TaskResult<std::vector<views::apps::AppInfo>> { return listed; };
    s.measure = [](std::vector<views::apps::MeasureInput>) { return views::apps::MeasureMap{}; };
    s.load_outdated = [] { return views::kit::TaskResult<std::vector<views::apps::Outdated>>{}; };
    s.load_startup = [](files::Unreads&) { return std::vector<views::apps::StartupItem>{}; };
    s.plan = views::apps::tool_plan;
    s.system_app_folders = {};
    s.hand_off = [](QObject&, const std::vector<std::string>&, views::apps::AppsSources::HandedOff done) { done({}); };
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
    EXPECT_FALSE(files::exists_no_follow(hostile));
    EXPECT_FALSE(files::exists_no_follow(dot));
    EXPECT_FALSE(handed(h, h.at("Library/Caches/com.hostile.bound")));
    const std::string said = v.error_detail().isEmpty() ? v.message().toStdString() : v.error_detail().toStdString();
    EXPECT_NE(said.find("planned item(s) alone: "), std::string::npos) << said;
    if (bound) {
        EXPECT_NE(said.find(std::string(files::IS_A_MOUNT)), std::string::npos) << said;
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

// The disk page: a mount point as an entry is never offered; one made after the scan at a row the
// user ticked (a folder bound on itself, so it is still what was found) is refused just before the
// move. Neither reaches the Trash command.
void analyze(Home& h) {
    HOSTILE_NEEDS_MOUNTS();
    const fs::path place = h.at("Disk");
    h.entry_folder(place / "plain");
    h.entry_folder(place / "later");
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
    // Bound on itself, it is still what was found: only its mount identity tells.
    const auto later = test::ScopedMount::bind(place / "later", place / "later");
    ASSERT_TRUE(later.made());

    h.snapshot();
    v.trashSelection();
    v.answer(true);
    ASSERT_TRUE(wait_until([&] { return !v.trashRunning(); }, WAIT_MS));
    h.check_acted_only(rows, h.trashed());
    EXPECT_TRUE(handed(h, place / "plain"));
    EXPECT_FALSE(handed(h, place / "later"));
    EXPECT_FALSE(handed(h, place / "bound"));
    EXPECT_NE(v.error().toStdString().find(files::IS_A_MOUNT), std::string::npos) << v.error().toStdString();
}

const Road ROADS[] = {
    {"Uninstall", uninstall},
    {"CleanListingSharedPlaces", clean_shared},
    {"PurgeListingSharedPlaces", purge_shared},
    {"CleanTrashRowBound", trash_row_bound},
    {"CleanTrashRowBoundAfterTheScan", trash_row_bound_later},
    {"CleanSwappedAfterTheScan", clean_swapped},
    {"RemoverWithUnknownMounts", unknown_mounts},
    {"Analyze", analyze},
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
