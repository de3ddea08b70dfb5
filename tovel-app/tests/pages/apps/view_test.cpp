#include <gtest/gtest.h>

#include <QSignalSpy>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "app_test_support.hpp"
#include "pages/apps/apps.hpp"
#include "test_support.hpp"
#include "tovel/ops/apps.hpp"
#include "tovel/ops/scope.hpp"
#include "tovel/shell_quote.hpp"
#include "tovel/text.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using namespace tovel::views::apps;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

// How long a step may take on a busy machine: a wait ends as soon as what it waits for is there.
constexpr int WAIT_MS = 60000;

AppInfo an_app(std::string name, std::string bundle_id = "", std::string size_text = "") {
    AppInfo a;
    a.app.name = name;
    a.app.bundle_id = std::move(bundle_id);
    a.app.uninstall_name = name;
    a.app.path = "/Applications/" + name + ".app";
    a.app.size = std::move(size_text);
    return a;
}

std::vector<std::string> names(const std::vector<AppInfo>& list) {
    std::vector<std::string> out;
    for (const auto& a : list) out.push_back(a.app.name);
    return out;
}

// Sources that hand out what the test puts in; a measurement waits while `hold` is set. Workers
// share the feed, so one that a test abandoned can still finish after the test.
struct Feed {
    std::mutex lock;
    std::vector<std::vector<AppInfo>> lists;
    std::atomic<int> loads{0};
    std::atomic<bool> hold{false};
    MeasureMap sizes;
    views::kit::TaskResult<std::vector<Outdated>> outdated = std::unexpected(std::string(NO_HOMEBREW));
};

AppsView::Sources sources(const std::shared_ptr<Feed>& feed) {
    return {[feed]() -> views::kit::TaskResult<std::vector<AppInfo>> {
                std::lock_guard g(feed->lock);
                const int n = feed->loads++;
                return feed->lists.at(std::min<std::size_t>(std::size_t(n), feed->lists.size() - 1));
            },
            [feed](std::vector<MeasureInput> in) {
                while (feed->hold) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                MeasureMap m;
                std::lock_guard g(feed->lock);
                for (const auto& [path, id, name] : in)
                    if (feed->sizes.contains(path)) m[path] = feed->sizes[path];
                return m;
            },
            [feed] {
                std::lock_guard g(feed->lock);
                return feed->outdated;
            },
            [](files::Unreads&) {
                return std::vector<StartupItem>{{"Login", std::nullopt, true, false, StartupKind::LoginItem}};
            }};
}

// Ticks the rows of these applications, found by bundle path.
void tick(UninstallTabView& tab, std::initializer_list<const AppInfo*> apps) {
    for (const AppInfo* a : apps)
        for (std::size_t row = 0; row < tab.visible().size(); ++row)
            if (tab.visible()[row].app.path == a->app.path) tab.toggleRow(int(row));
}

// Foo, listed with its bundle in the home's Applications folder.
AppInfo foo_in(const fs::path& home) {
    AppInfo app = an_app("Foo", "com.foo.app");
    app.app.path = (home / "Applications/Foo.app").string();
    fs::create_directories(app.app.path);
    return app;
}

// A mover that records each path it is given and removes it, as a move to the Trash would.
views::kit::TrashMover recording_mover(std::shared_ptr<std::vector<fs::path>> moved) {
    return [moved](const fs::path& path, const fs::path&) {
        moved->push_back(path);
        fs::remove_all(path);
        return ops::TrashOutcome{{path}, {}};
    };
}

// Lists the one app the sources give, ticks it and asks to uninstall it: the question, once it is
// asked.
QVariantMap ask_to_uninstall_the_only_app(AppsView& v) {
    auto& tab = *v.uninstall();
    v.refresh();
    EXPECT_TRUE(wait_until([&] { return !v.busy() && tab.apps().size() == 1; }, WAIT_MS));
    tab.toggleRow(0);
    QSignalSpy asked(&v, &AppsView::askRequested);
    tab.confirmUninstall();
    EXPECT_TRUE(wait_until([&] { return asked.size() == 1; }, WAIT_MS));
    return asked.empty() ? QVariantMap() : asked[0][0].toMap();
}

// Lists the one app the sources give, uninstalls it and waits for the line that says what went wrong.
void uninstall_the_only_app(AppsView& v) {
    auto& tab = *v.uninstall();
    v.refresh();
    ASSERT_TRUE(wait_until([&] { return !v.busy() && tab.apps().size() == 1; }, WAIT_MS));
    tab.toggleRow(0);
    tab.confirmUninstall();
    ASSERT_TRUE(wait_until([&] { return v.asking(); }, WAIT_MS));
    v.answer(true);
    ASSERT_TRUE(wait_until([&] { return !v.error().isEmpty() && !v.busy(); }, WAIT_MS));
}

}  // namespace

TEST(AppsList, SearchAndEverySortBothWays) {
    auto xcode = an_app("Xcode", "com.apple.dt.Xcode", "10 GB");
    auto vscode = an_app("Visual Studio", "com.microsoft.VSCode");
    auto zed = an_app("zed", "dev.zed");
    auto alpha = an_app("Alpha", "a.b");
    xcode.app_size = 5;
    vscode.app_size = 5;  // ties with Xcode
    alpha.app.size = "1.0 KB";  // unmeasured: the tool's size counts
    xcode.last_used = 100;
    vscode.last_used = 50;
    vscode.activity = 900;  // changed since it was opened: counts as used then
    zed.added = 30;
    alpha.added = 20;
    const std::vector<AppInfo> all{xcode, vscode, zed, alpha};
    struct Case {
        std::string query;
        SortKey key;
        bool ascending;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"", SortKey::Name, true, {"Alpha", "Visual Studio", "Xcode", "zed"}},
        {"", SortKey::Name, false, {"zed", "Xcode", "Visual Studio", "Alpha"}},
        {"", SortKey::AppSize, false, {"Alpha", "Xcode", "Visual Studio", "zed"}},
        {"", SortKey::AppSize, true, {"zed", "Xcode", "Visual Studio", "Alpha"}},
        {"", SortKey::LastUsed, false, {"Visual Studio", "Xcode", "zed", "Alpha"}},
        {"", SortKey::LastUsed, true, {"zed", "Alpha", "Xcode", "Visual Studio"}},
        {"", SortKey::Installed, false, {"zed", "Alpha", "Xcode", "Visual Studio"}},
        {"", SortKey::Installed, true, {"Xcode", "Visual Studio", "Alpha", "zed"}},
        {"code", SortKey::Name, true, {"Visual Studio", "Xcode"}},
        {"code ", SortKey::Name, true, {}},
        {"ZED", SortKey::Name, true, {}},  // the page lower-cases the query before it gets here
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(visible_apps(all, c.query, c.key, c.ascending)), c.want) << c.query << int(c.key) << c.ascending;
}

TEST(AppsList, DetailsLine) {
    const std::int64_t now = 2'000'000'000;
    auto plain = an_app("A");
    auto full = an_app("B", "", "2.0 MB");
    full.version = "1.2";
    full.data_size = 104'857'600;
    full.last_used = now - 2 * 3600;
    auto just_below = an_app("C");
    just_below.app_size = 1536;
    just_below.data_size = 104'857'599;
    just_below.activity = now - 11 * 86400;
    auto newer_activity = just_below;
    newer_activity.last_used = now - 20 * 86400;
    auto menu = an_app("D");
    menu.menu_bar_app = true;
    menu.last_used = now;
    // Sizes no disk can hold: unknown, and no data line.
    auto impossible = an_app("E", "", "99999 TB");
    impossible.app_size = UINT64_MAX;
    impossible.data_size = UINT64_MAX;
    const std::tuple<AppInfo, bool, const char*> cases[] = {
        {impossible, false, "--  \u00B7  never opened"},
        {impossible, true, "--  \u00B7  never opened"},
        {plain, true, "measuring\u2026  \u00B7  never opened"},
        {plain, false, "--  \u00B7  never opened"},
        {full, false, "1.2  \u00B7  2.0 MB  \u00B7  100 MB data  \u00B7  opened 2 hours ago"},
        {just_below, false, "1.5 KB  \u00B7  activity 11 days ago"},
        {newer_activity, false, "1.5 KB  \u00B7  activity 11 days ago"},
        {menu, false, "--  \u00B7  Menu bar app"},
    };
    for (const auto& [a, measuring, text] : cases) EXPECT_EQ(details_line(a, measuring, now), text) << a.app.name;
    EXPECT_EQ(sort_label(SortKey::Name, SortKey::Name, true), "Name \u2191");
    EXPECT_EQ(sort_label(SortKey::Name, SortKey::Name, false), "Name \u2193");
    EXPECT_EQ(sort_label(SortKey::LastUsed, SortKey::Name, false), "Last Used");
}

TEST(AppsView, FirstShowingLoadsOnceAndARefreshDuringTheLoadDoesNothing) {
    auto feed = std::make_shared<Feed>();
    feed->lists = {{an_app("A")}};
    feed->hold = true;
    AppsView v(sources(feed));
    auto& tab = *v.uninstall();
    v.shown();
    v.shown();
    EXPECT_FALSE(tab.loading());  // deferred past the frame
    ASSERT_TRUE(wait_until([&] { return tab.measuring(); }, WAIT_MS));
    v.refresh();  // a new load while measuring is fine
    ASSERT_TRUE(wait_until([&] { return !tab.loading(); }, WAIT_MS));
    EXPECT_EQ(feed->loads, 2);

    feed->hold = false;
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
    feed->hold = true;
    v.refresh();
    ASSERT_TRUE(tab.loading());
    QSignalSpy page_redraws(&v, &AppsView::changed);
    QSignalSpy tab_redraws(&tab, &UninstallTabView::changed);
    v.refresh();
    EXPECT_EQ(page_redraws.size(), 0);
    EXPECT_EQ(tab_redraws.size(), 0);
    feed->hold = false;
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
    EXPECT_EQ(feed->loads, 3);
}

TEST(AppsView, ANewListDropsLostSelectionsAndAbandonsTheOlderMeasurement) {
    auto feed = std::make_shared<Feed>();
    auto a = an_app("A"), b = an_app("B"), c = an_app("C");
    feed->lists = {{a, b, c}, {a, c}};
    feed->sizes[a.app.path] = {1'288'490'189, std::nullopt, std::nullopt};
    feed->hold = true;
    AppsView v(sources(feed));
    auto& tab = *v.uninstall();
    v.refresh();
    ASSERT_TRUE(wait_until([&] { return tab.measuring(); }, WAIT_MS));
    for (int row : {0, 1, 2}) tab.toggleRow(row);
    tab.toggleRow(2);
    EXPECT_EQ(tab.selected(), (std::set<std::string>{a.app.path, b.app.path}));
    EXPECT_EQ(tab.uninstallLabel().toStdString(), "Uninstall 2 apps \u00B7 --");  // nothing measured yet

    v.refresh();  // the older measurement is still held back
    ASSERT_TRUE(wait_until([&] { return tab.apps().size() == 2; }, WAIT_MS));
    EXPECT_EQ(tab.selected(), std::set<std::string>{a.app.path});
    feed->hold = false;
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
    EXPECT_EQ(tab.apps()[0].app_size, 1'288'490'189u);
    EXPECT_EQ(tab.uninstallLabel().toStdString(), "Uninstall 1 app \u00B7 1.2 GB");
    tab.setChecked(1, true);  // its size never came
    EXPECT_EQ(tab.uninstallLabel().toStdString(), "Uninstall 2 apps \u00B7 at least 1.2 GB");
    tab.setChecked(1, false);
    tab.deselect();
    EXPECT_TRUE(tab.selected().empty());
}

// A bundle du gave no readable size for is unknown: "--" on its row, left out of the header, the
// button and the question, which say "at least" beside it; one du read in part counts as a floor.
TEST(AppsView, SizesDuCouldNotReadStayUnknownInEverySum) {
    auto feed = std::make_shared<Feed>();
    auto known = an_app("Known"), part = an_app("Part"), unread = an_app("Unread"), listed = an_app("Listed", "", "2.0 KB");
    auto none = an_app("None", "", "8 PB");
    feed->lists = {{known, part, unread, listed, none}};
    feed->sizes[known.app.path] = {1024, std::nullopt, std::nullopt};
    feed->sizes[part.app.path] = {4096, std::nullopt, std::nullopt, true};
    feed->sizes[unread.app.path] = {std::nullopt, std::nullopt, std::nullopt, true, true};
    feed->sizes[none.app.path] = {std::nullopt, std::nullopt, std::nullopt, true};
    AppsView v(sources(feed));
    auto& tab = *v.uninstall();
    v.refresh();
    ASSERT_TRUE(wait_until([&] { return !v.busy() && tab.apps().size() == 5; }, WAIT_MS));
    EXPECT_EQ(tab.inventoryLine().toStdString(), "5 apps \u00B7 at least 7.0 KB");
    const std::int64_t now = 2'000'000'000;
    for (const auto& a : tab.apps()) {
        if (a.app.name == "Unread" || a.app.name == "None") {
            EXPECT_TRUE(details_line(a, false, now).starts_with("--  \u00B7")) << a.app.name;
        }
    }
    const struct {
        std::vector<const AppInfo*> picked;
        const char* figure;
    } cases[] = {
        {{&known}, "1.0 KB"},
        {{&known, &listed}, "3.0 KB"},
        {{&part}, "at least 4.0 KB"},
        {{&known, &unread}, "at least 1.0 KB"},
        {{&unread, &none}, "--"},
        {{&unread}, "--"},
    };
    for (const auto& c : cases) {
        tab.deselect();
        for (const AppInfo* a : c.picked) tick(tab, {a});
        const std::size_t n = c.picked.size();
        EXPECT_EQ(tab.uninstallLabel().toStdString(),
                  "Uninstall " + std::to_string(n) + (n == 1 ? " app" : " apps") + " \u00B7 " + c.figure);
        QSignalSpy asked(&v, &AppsView::askRequested);
        tab.confirmUninstall();
        ASSERT_TRUE(wait_until([&] { return asked.size() == 1; }, WAIT_MS)) << c.figure;
        EXPECT_TRUE(asked[0][0].toMap()["note"].toString().toStdString().starts_with(std::string(c.figure) + " of apps plus"))
            << asked[0][0].toMap()["note"].toString().toStdString();
        v.answer(false);
    }
}

TEST(AppsView, AFailedListKeepsTheOldRowsAndShowsTheSentence) {
    auto feed = std::make_shared<Feed>();
    feed->lists = {{an_app("A")}};
    AppsView w([&] {
        auto s = sources(feed);
        s.load_apps = [] { return views::kit::TaskResult<std::vector<AppInfo>>(std::unexpected(std::string("no tool"))); };
        return s;
    }());
    w.refresh();
    ASSERT_TRUE(wait_until([&] { return !w.busy(); }, WAIT_MS));
    EXPECT_EQ(w.error().toStdString(), "no tool");
    EXPECT_TRUE(w.uninstall()->apps().empty());
    EXPECT_FALSE(w.uninstall()->firstLoad());
    w.setTab(int(Tab::Updates));
    EXPECT_TRUE(w.error().isEmpty());
}

TEST(AppsView, ACheckThatFailedStaysDrawnAfterATabSwitch) {
    auto feed = std::make_shared<Feed>();
    feed->lists = {{}};
    AppsView v(sources(feed));
    auto& updates = *v.updates();
    v.setTab(int(Tab::Updates));
    EXPECT_EQ(updates.state(), UpdatesTabView::Checking);
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
    EXPECT_EQ(updates.state(), UpdatesTabView::CheckFailed);
    EXPECT_EQ(updates.note().toStdString(), NO_HOMEBREW);
    v.setTab(int(Tab::Startup));
    ASSERT_TRUE(wait_until([&] { return v.startup()->loaded(); }, WAIT_MS));
    v.setTab(int(Tab::Updates));
    EXPECT_FALSE(v.busy());  // loaded already: no new check
    EXPECT_EQ(updates.state(), UpdatesTabView::CheckFailed);
    EXPECT_EQ(updates.note().toStdString(), NO_HOMEBREW);

    {
        std::lock_guard g(feed->lock);
        feed->outdated = std::vector<Outdated>{};
    }
    v.refreshPressed();
    EXPECT_EQ(updates.state(), UpdatesTabView::Checking);
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
    EXPECT_EQ(updates.state(), UpdatesTabView::UpToDate);
    EXPECT_EQ(updates.note().toStdString(), "Homebrew formulae and casks are on their latest versions.");

    {
        std::lock_guard g(feed->lock);
        feed->outdated = std::vector<Outdated>{{"a", "1", "2", false}, {"b", "1", "2", false}, {"c", "1", "2", true}};
    }
    v.refreshPressed();
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
    EXPECT_EQ(updates.state(), UpdatesTabView::List);
    EXPECT_EQ(updates.header().toStdString(), "3 updates available");

    // An upgrade whose script cannot be written says so on the tab until the next check.
    test::TempDir tmp;
    test::ScopedEnv gone("TMPDIR", (tmp / "missing").string());
    updates.updateOne(2);
    ASSERT_TRUE(wait_until([&] { return !updates.error().isEmpty(); }, WAIT_MS));
    EXPECT_EQ(updates.error().toStdString(), "Couldn't start the upgrade: Could not write " +
                                                 (tmp / "missing/tidyvane-brew-upgrade-one.command").string() +
                                                 ": No such file or directory.");
    v.refreshPressed();
    EXPECT_TRUE(updates.error().isEmpty());
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
}

// A tab's long work is the page's: each start and stop redraws the page with its long job, and
// the page's Stop ends it.
TEST(AppsView, ATabsLongWorkShowsOnThePageAndStopsThere) {
    auto feed = std::make_shared<Feed>();
    feed->lists = {{an_app("A", "", "1.0 KB")}};
    feed->sizes["/Applications/A.app"] = {2048, std::nullopt, std::nullopt};
    feed->hold = true;
    AppsView v(sources(feed));
    auto& tab = *v.uninstall();
    std::vector<views::kit::JobBase*> seen;  // the page's long job at each redraw
    QObject::connect(&v, &views::View::changed, &v, [&] { seen.push_back(v.long_job()); });
    v.refresh();
    ASSERT_TRUE(wait_until([&] { return tab.measuring() && !tab.loading(); }, WAIT_MS));
    views::kit::JobBase* measuring = v.long_job();
    ASSERT_NE(measuring, nullptr);
    EXPECT_TRUE(measuring->stoppable());
    // Started by the list's arrival, which only the tab draws: the page heard of it all the same.
    EXPECT_EQ(seen.back(), measuring);

    measuring->cancel();
    EXPECT_FALSE(tab.measuring());
    EXPECT_EQ(v.long_job(), nullptr);
    EXPECT_EQ(seen.back(), nullptr);
    EXPECT_FALSE(v.busy());
    EXPECT_EQ(tab.apps()[0].app_size, std::nullopt);  // the stopped measurement is dropped
    feed->hold = false;
}

// A switch that launchctl refuses and a read that dies each say what failed on the tab; the
// next change clears the line.
TEST(AppsView, StartupFailuresShowOnTheTab) {
    test::TempDir dir;
    test::ToolsReset reset;
    const StartupItem agent{"com.on.agent", dir / "a.plist", true, true, StartupKind::UserAgent};
    auto reads = std::make_shared<std::atomic<int>>(0);
    auto s = sources(std::make_shared<Feed>());
    s.load_startup = [agent, reads](files::Unreads&) {
        if ((*reads)++ == 2) throw std::runtime_error("gone");
        return std::vector<StartupItem>{agent};
    };
    AppsView v(s);
    auto& startup = *v.startup();
    v.setTab(int(Tab::Startup));
    ASSERT_TRUE(wait_until([&] { return startup.loaded() && !v.busy(); }, WAIT_MS));

    tools::set_override(tools::launchctl, test::write_script(dir / "launchctl",
        "case \"$1\" in disable) echo 'Could not find service \"com.on.agent\" in domain' >&2; exit 113 ;; esac\n").string());
    startup.switchAgent(0, false);
    ASSERT_TRUE(wait_until([&] { return startup.loaded() && !v.busy(); }, WAIT_MS));
    EXPECT_EQ(startup.error().toStdString(), "Couldn't turn off com.on.agent: Could not find service \"com.on.agent\" in domain");
    startup.switchAgent(0, true);
    EXPECT_TRUE(startup.error().isEmpty());
    ASSERT_TRUE(wait_until([&] { return !v.busy(); }, WAIT_MS));
    EXPECT_FALSE(startup.loaded());
    EXPECT_EQ(startup.error().toStdString(), "Couldn't read the login items and launch agents: " +
                                                 std::string(views::kit::PANICKED));
}

// Bundles found when the list was read: a name with an invalid byte beside its look-alike, one
// swapped for a link before the move, one the Trash refuses with a long multi-line reason, and
// one with a support file its plan names.
TEST(AppsView, UninstallMovesOnlyWhatWasFoundAndHandsOnlyRefusalsToTerminal) {
    test::TempDir dir;
    const auto bundle = [&](const std::string& name) {
        AppInfo a = an_app(name);
        a.app.path = (dir / (name + ".app")).string();
        fs::create_directories(a.app.path);
        return a;
    };
    const AppInfo odd = bundle("bad\xff"), look = bundle("bad\xEF\xBF\xBD"), swap = bundle("Swap"),
                  locked = bundle("Locked"), plain = bundle("Plain");
    // An app's support file lies where apps keep theirs.
    test::ScopedEnv home_env("HOME", (dir / "home").string());
    const fs::path support = dir / "home/Library/Caches/Plain support";
    test::write_file(support, "x");
    const std::string refusal = "Operation not permitted\nTraceback (most recent call last):\n  File \"trash\", line 9";

    auto feed = std::make_shared<Feed>();
    feed->lists = {{odd, look, swap, locked, plain}, {look, swap, locked}};
    auto moved = std::make_shared<std::vector<fs::path>>();
    auto handed = std::make_shared<std::vector<views::kit::AdminMove>>();
    auto s = sources(feed);
    s.plan = [support](const std::string& name) -> std::optional<ops::UninstallPlan> {
        if (name != "Plain") return std::nullopt;
        ops::UninstallPlan plan;
        plan.files = {{support.string(), std::nullopt}};
        return plan;
    };
    s.mover = [moved, refusal](const fs::path& path, const fs::path&) {
        if (path.filename() == "Locked.app") return ops::TrashOutcome{{}, {{path, refusal}}};
        moved->push_back(path);
        fs::remove_all(path);
        return ops::TrashOutcome{{path}, {}};
    };
    s.hand_off = [handed](QObject&, const std::vector<views::kit::AdminMove>& bundles, AppsSources::HandedOff done) {
        *handed = bundles;
        done({});
    };
    AppsView v(s);
    auto& tab = *v.uninstall();
    v.refresh();
    ASSERT_TRUE(wait_until([&] { return !v.busy() && tab.apps().size() == 5; }, WAIT_MS));
    tick(tab, {&odd, &swap, &locked, &plain});
    ASSERT_EQ(tab.selected().size(), 4u);
    fs::remove_all(swap.app.path);
    fs::create_directories(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", swap.app.path);

    tab.confirmUninstall();
    ASSERT_TRUE(wait_until([&] { return v.asking(); }, WAIT_MS));
    v.answer(true);
    ASSERT_TRUE(wait_until([&] { return !v.error().isEmpty() && !v.busy() && tab.apps().size() == 3; }, WAIT_MS))
        << v.error_detail().toStdString() << v.message().toStdString() << " / " << tab.apps().size();

    EXPECT_EQ(*moved, (std::vector<fs::path>{odd.app.path, plain.app.path, support}));
    EXPECT_TRUE(fs::exists(look.app.path));
    EXPECT_TRUE(fs::exists(dir / "elsewhere"));
    // The bundle alone, as it was found when the list was read.
    ASSERT_EQ(handed->size(), 1u);
    EXPECT_EQ(handed->front().path, fs::path(locked.app.path));
    EXPECT_EQ(handed->front().found, views::kit::identify(locked.app.path));
    // A bundle that went without a plan says its support files could not be listed.
    // The bundle that changed since it was found is named with why; the refused one goes to Terminal.
    EXPECT_EQ(v.error_detail().toStdString(),
              "Moved 3 item(s) to the Trash. 1 could not be moved: " + text::visible(swap.app.path) + " (" +
                  std::string(views::kit::CHANGED_SINCE_FOUND) + "). Support files could not be listed, so only the "
                  "app went: bad\uFFFD. Needs admin rights, opened in Terminal to move the app alone to the Trash: "
                  "Locked");
    const auto& reasons = tab.reasons();
    ASSERT_EQ(reasons.size(), 3u);
    // The list is text: its U+FFFD beside a bundle whose name holds a byte that is not UTF-8
    // names no bundle for sure.
    EXPECT_EQ(reasons.at(look.app.path).line, ops::UNSURE_BYTES);
    EXPECT_EQ(reasons.at(swap.app.path).line, views::kit::CHANGED_SINCE_FOUND);
    EXPECT_EQ(reasons.at(locked.app.path).line, "Operation not permitted");
    EXPECT_EQ(reasons.at(locked.app.path).detail, refusal);
    EXPECT_TRUE(tab.selected().empty());
}

TEST(Uninstall, RemovalList) {
    ops::UninstallPlan plan;
    plan.files = {{"~/Library/Caches/com.x", 10},
                  {"/Applications/X.app", std::nullopt},
                  {" /Applications/Lead.app", std::nullopt},
                  {"~/Library/Logs/X ", std::nullopt},
                  {"Library/relative", std::nullopt},
                  {"Review only ~/Library/Mail", std::nullopt},
                  {"~/Library/Caches/com.x", std::nullopt},
                  {"~//Library/Caches/com.y", std::nullopt},
                  {"~/Library/Caches/x\r", std::nullopt, std::string(ops::HOLDS_CONTROL)},
                  {"~", std::nullopt}};
    EXPECT_EQ(removal_list("/Applications/X.app", plan, "/Users/ann"),
              (std::vector<ops::ListedPath>{{"/Applications/X.app", std::nullopt},
                                            {"/Users/ann/Library/Caches/com.x", std::nullopt},
                                            {"/Users/ann/Library/Logs/X ", std::nullopt},
                                            {"/Users/ann//Library/Caches/com.y", std::nullopt},
                                            {"/Users/ann/Library/Caches/x\r", std::string(ops::HOLDS_CONTROL)},
                                            {"/Users/ann", std::nullopt}}));
}

// A plan line the reader refused is never moved, and takes no place another line names: a
// support file named like a second line of the plan keeps the Keychains where they are.
TEST(Uninstall, ARefusedPlanLineIsShownAndNeverMoved) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    const fs::path lib = home / "Library";
    const std::string crafted = "x\r\u2713 ~/Library/Keychains";
    test::write_file(lib / "Caches/com.foo.app" / crafted / "f", "y");
    test::write_file(lib / "Keychains/login.keychain-db", "secret");
    test::write_file(lib / "Caches/com.foo.app/ok", "y");
    const std::string reply = "Files to be removed:\n\u2713 ~/Library/Caches/com.foo.app/" + crafted + ", 4 KB\n"
                              "\u2713 ~/Library/Caches/com.foo.app/ok, 4 KB\n";
    const PlanSource plan = [&](const std::string&) { return std::optional(ops::parse_uninstall_plan(reply, home.path())); };
    AppInfo app = an_app("Foo", "com.foo.app");
    const views::kit::WorkProgress progress(1, 0);
    const Planned planned = uninstall_items({{app, std::nullopt}}, {}, {}, plan, tovel::testing::installed_whole(), progress, {});
    ASSERT_EQ(planned.items.size(), 3u);
    EXPECT_EQ(planned.items[1].path, lib / "Caches/com.foo.app" / crafted);
    EXPECT_EQ(planned.items[1].refused, std::string(ops::HOLDS_CONTROL));
    EXPECT_EQ(planned.items[2].path, lib / "Caches/com.foo.app/ok");
    EXPECT_FALSE(planned.items[2].refused);
    for (const auto& item : planned.items) EXPECT_NE(item.path, lib / "Keychains") << item.path;
}

// A plan line that is not the app's own (the Library itself, a document, the home, which holds the
// Trash) is refused with its reason and never offered; the app's own lines are. The question names both.
TEST(Uninstall, WhatIsNotTheAppsOwnIsRefusedAndTheQuestionNamesIt) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    for (const char* f : {"Library/Caches/com.foo.app/c", "Library/Preferences/keep.plist", "Documents/notes.txt"})
        test::write_file(home / f, "y");
    ops::UninstallPlan plan;
    plan.files = {{"~/Library/Caches/com.foo.app", std::nullopt},
                  {"~/Library", std::nullopt},
                  {"~/Library/Preferences/", std::nullopt},
                  {"~/Documents/notes.txt", std::nullopt},
                  {"~", std::nullopt}};
    const PlanSource source = [&](const std::string&) { return std::optional(plan); };
    const AppInfo app = an_app("Foo", "com.foo.app");
    const Planned planned = uninstall_items({{app, std::nullopt}}, {}, {}, source, tovel::testing::installed_whole(),
                                            views::kit::WorkProgress(1, 0), {});

    std::vector<fs::path> offered;
    for (const auto& i : planned.items) offered.push_back(i.path);
    EXPECT_EQ(offered, (std::vector<fs::path>{"/Applications/Foo.app", home / "Library/Caches/com.foo.app"}));
    EXPECT_EQ(planned.refused,
              (std::vector<Left>{{home / "Library", std::string(ops::SHARED_FOLDER)},
                                 {home / "Library/Preferences", std::string(ops::SHARED_FOLDER)},
                                 {home / "Documents/notes.txt", std::string(ops::NOT_AN_APP_PLACE)},
                                 {home.path(), "it holds a Trash, which would go with it"}}));
    EXPECT_EQ(uninstall_question({"Foo"}, planned),
              "Foo\nGoing to the Trash (2): /Applications/Foo.app, ~/Library/Caches/com.foo.app\n"
              "Left alone (4): ~/Library (it is a folder every app shares), ~/Library/Preferences (it is a folder every "
              "app shares), ~/Documents/notes.txt (it is not in a place where apps keep their files), ~ (it holds a "
              "Trash, which would go with it)");
}

// Who owns a planned path among the applications that stay: a table per road.
TEST(Uninstall, OwnerOfAPlannedPath) {
    const Owner finder{"/System/Library/CoreServices/Finder.app", "com.apple.finder", "Finder"};
    const Owner fake{"/Users/ann/Applications/Fake.app", "com.apple.finder", "Fake"};
    const Owner pages{"/Applications/Pages.app", "com.apple.iWork.Pages", "Pages"};
    const Owner copy{"/Applications/Copy.app", "com.copy.app", "Copy"};
    const Owner copy2{"/Users/ann/Applications/Copy.app", "com.copy.app", "Copy"};
    const Owner foo{"/Users/ann/Applications/Foo.app", "", "Foo"};
    const Owner foo_space{"/Users/ann/Applications/Foo .app", "", "Foo "};
    const Owner a{"/Applications/A.app", "com.shared.app", "A"};
    const Owner b{"/Applications/B.app", "org.other.b", "B"};
    const Owner b_shared{"/Applications/B.app", "com.shared.app", "B"};
    const Owner chrome{"/Applications/Chrome.app", "com.google.Chrome", "Chrome"};
    const Owner drive{"/Applications/Drive.app", "com.google.drivefs", "Drive"};
    struct Case {
        const char* path;
        std::vector<Owner> staying;
        Owner removing;
        const char* owner;  // "" when the path goes
    };
    const Case cases[] = {
        // An app that claims the Finder's identifier never takes the Finder's files.
        {"/Users/ann/Library/Preferences/com.apple.finder.plist", {finder}, fake, "Finder"},
        {"/Users/ann/Library/Caches/com.apple.finder", {finder}, fake, "Finder"},
        {"/Users/ann/Library/Containers/com.apple.finder/Data/x", {finder}, fake, "Finder"},
        {"/Users/ann/Library/Logs/Fake", {finder}, fake, ""},
        // A real Apple app takes its own, but not another Apple identifier.
        {"/Users/ann/Library/Containers/com.apple.iWork.Pages", {finder}, pages, ""},
        {"/Users/ann/Library/Preferences/com.apple.iWork.Pages.plist", {finder}, pages, ""},
        {"/Users/ann/Library/Caches/com.apple.Safari", {finder}, pages, "Finder"},
        // A second copy keeps the installed copy's bundle, identifier and name.
        {"/Applications/Copy.app", {copy}, copy2, "Copy"},
        {"/Applications/Copy.app/Contents/Info.plist", {copy}, copy2, "Copy"},
        {"/Applications", {copy}, copy2, "Copy"},
        {"/Users/ann/Library/Preferences/com.copy.app.plist", {copy}, copy2, "Copy"},
        {"/Users/ann/Library/Logs/Copy", {copy}, copy2, "Copy"},
        // "Foo " and "Foo" are two names.
        {"/Users/ann/Library/Logs/Foo ", {foo}, foo_space, ""},
        {"/Users/ann/Library/Logs/Foo", {foo}, foo_space, "Foo"},
        {"/Users/ann/Library/Logs/foo", {foo}, foo_space, "Foo"},
        // A shared identifier, a parent or child of one, or a team or group form of one.
        {"/Users/ann/Library/Caches/com.shared.app", {b_shared}, a, "B"},
        {"/Users/ann/Library/Caches/com.shared.app.helper", {b_shared}, a, "B"},
        {"/Users/ann/Library/Group Containers/ABCDE12345.com.shared.app", {b_shared}, a, "B"},
        {"/Users/ann/Library/Caches/com.shared.app", {b}, a, ""},
        // Another identifier of a vendor that stays is kept; the removed app's own is not.
        {"/Users/ann/Library/Caches/com.google.Keystone", {drive}, chrome, "Drive"},
        {"/Users/ann/Library/Caches/com.google.Chrome", {drive}, chrome, ""},
        {"/Users/ann/Library/Caches/com.google.Keystone", {}, chrome, ""},
    };
    for (const auto& c : cases) {
        const auto owner = owner_of(c.path, c.staying, {c.removing});
        EXPECT_EQ(owner ? owner->name : std::string(), c.owner) << c.path;
    }
}

// The nearest owner decides: a browser's channel takes its own lines though the other channel,
// whose identifier is a parent or a child of its own, stays; a staying app's helper, its
// identifier's lines and its profile folder stay with it, and so does a line holding that folder,
// whatever else it holds. An app's own folder under another name goes, its web storage with it.
TEST(Uninstall, TheNearestOwnerDecides) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    const fs::path lib = home / "Library", as = lib / "Application Support";
    const Owner chrome{"/Applications/Google Chrome.app", "com.google.Chrome", "Google Chrome"},
        canary{"/Applications/Google Chrome Canary.app", "com.google.Chrome.canary", "Google Chrome Canary"},
        edge{"/Applications/Microsoft Edge.app", "com.microsoft.edgemac", "Microsoft Edge"},
        edge_beta{"/Applications/Microsoft Edge Beta.app", "com.microsoft.edgemac.Beta", "Microsoft Edge Beta"},
        brave{"/Applications/Brave Browser.app", "com.brave.Browser", "Brave Browser"},
        nightly{"/Applications/Brave Browser Nightly.app", "com.brave.Browser.nightly", "Brave Browser Nightly"},
        drive{"/Applications/Google Drive.app", "com.google.drivefs", "Google Drive"},
        code{"/Applications/Visual Studio Code.app", "com.microsoft.VSCode", "Visual Studio Code"},
        insiders{"/Applications/Visual Studio Code - Insiders.app", "com.microsoft.VSCodeInsiders",
                 "Visual Studio Code - Insiders"},
        firefox{"/Applications/Firefox.app", "org.mozilla.firefox", "Firefox"},
        firefox_dev{"/Applications/Firefox Developer Edition.app", "org.mozilla.firefoxdeveloperedition",
                    "Firefox Developer Edition"};
    for (const fs::path& f : std::vector<fs::path>{lib / "Caches/com.google.Chrome.canary/c", lib / "Preferences/com.google.Chrome.canary.plist",
                             lib / "Saved Application State/com.google.Chrome.canary.savedState/s",
                             lib / "HTTPStorages/com.google.Chrome.canary/h", as / "Google/Chrome Canary/Default/Cookies",
                             lib / "Caches/com.google.Chrome/c", lib / "Caches/com.google.Chrome.helper/c",
                             as / "Google/Chrome/Default/Cookies", as / "Google/Chrome/Default/History",
                             as / "Google/DriveFS/x", lib / "Caches/com.microsoft.edgemac.Beta/c",
                             as / "Microsoft Edge Beta/Default/Cookies", as / "Microsoft Edge/Default/Cookies",
                             lib / "Caches/com.brave.Browser.nightly/c", as / "BraveSoftware/Brave-Browser-Nightly/Default/c",
                             as / "BraveSoftware/Brave-Browser/Default/Cookies", as / "Code/Cookies",
                             as / "Code/Local Storage/leveldb/000003.log", as / "Code - Insiders/Cookies",
                             lib / "Caches/com.microsoft.VSCodeInsiders/c", as / "Firefox/Profiles/a1b2.default/cookies.sqlite",
                             lib / "Caches/org.mozilla.firefoxdeveloperedition/c"})
        test::write_file(f, "x");
    struct Case {
        Owner removing;
        std::vector<Owner> staying;
        std::vector<fs::path> goes;
        std::vector<std::pair<fs::path, std::string>> kept;  // with the app that owns it
        std::vector<std::pair<fs::path, std::string>> refused = {};  // with a part of why
    };
    const Case cases[] = {
        {canary,
         {chrome},
         {lib / "Caches/com.google.Chrome.canary", lib / "Preferences/com.google.Chrome.canary.plist",
          lib / "Saved Application State/com.google.Chrome.canary.savedState", lib / "HTTPStorages/com.google.Chrome.canary",
          as / "Google/Chrome Canary"},
         {{lib / "Caches/com.google.Chrome", "Google Chrome"},
          {lib / "Caches/com.google.Chrome.helper", "Google Chrome"},
          {as / "Google/Chrome", "Google Chrome"},
          {as / "Google/Chrome/Default", "Google Chrome"}}},
        {chrome, {canary}, {lib / "Caches/com.google.Chrome", as / "Google/Chrome"},
         {{lib / "Caches/com.google.Chrome.canary", "Google Chrome Canary"}, {as / "Google/Chrome Canary", "Google Chrome Canary"}}},
        {edge_beta, {edge}, {lib / "Caches/com.microsoft.edgemac.Beta", as / "Microsoft Edge Beta"},
         {{as / "Microsoft Edge", "Microsoft Edge"}}},
        {nightly, {brave}, {lib / "Caches/com.brave.Browser.nightly", as / "BraveSoftware/Brave-Browser-Nightly"},
         {{as / "BraveSoftware/Brave-Browser", "Brave Browser"}}},
        // A maker's folder holding a staying browser's profile stays whole.
        {drive, {chrome}, {}, {}, {{as / "Google", "it holds ~/Library/Application Support/Google/Chrome, Google Chrome's own folder"}}},
        {code, {edge}, {as / "Code"}, {}},
        // Identifiers that only begin alike are no channel of each other; the folder the other
        // keeps its state in stays with it.
        {insiders, {code}, {lib / "Caches/com.microsoft.VSCodeInsiders", as / "Code - Insiders"},
         {{as / "Code", "Visual Studio Code"}}},
        {code, {insiders}, {as / "Code"}, {{as / "Code - Insiders", "Visual Studio Code - Insiders"}}},
        {firefox_dev, {firefox}, {lib / "Caches/org.mozilla.firefoxdeveloperedition"}, {{as / "Firefox", "Firefox"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removing.name);
        std::vector<fs::path> lines = c.goes;
        for (const auto& [path, owner] : c.kept) lines.push_back(path);
        for (const auto& [path, why] : c.refused) lines.push_back(path);
        const PlanSource plan = [&](const std::string&) {
            ops::UninstallPlan p;
            for (const auto& line : lines) p.files.push_back({line.string(), 10});
            return std::optional(p);
        };
        AppInfo app = an_app(c.removing.name, c.removing.bundle_id);
        app.app.path = c.removing.path;
        const Planned planned = uninstall_items({{app, std::nullopt}}, c.staying, {}, plan,
                                                tovel::testing::installed_whole(), views::kit::WorkProgress(1, 0), {});
        std::vector<fs::path> going;
        for (const auto& item : planned.items)
            if (!item.refused && item.path != c.removing.path) going.push_back(item.path);
        EXPECT_EQ(going, c.goes);
        std::vector<std::pair<fs::path, std::string>> kept;
        for (const auto& k : planned.kept) kept.emplace_back(k.path, k.owner);
        EXPECT_EQ(kept, c.kept);
        ASSERT_EQ(planned.refused.size(), c.refused.size());
        for (std::size_t i = 0; i < c.refused.size(); ++i) {
            EXPECT_EQ(planned.refused[i].path, c.refused[i].first);
            EXPECT_NE(planned.refused[i].reason.find(c.refused[i].second), std::string::npos) << planned.refused[i].reason;
        }
    }

    // The apps only Spotlight knows, each where it is: Canary stays and keeps its own; the helper
    // inside the Chrome that goes owns nothing.
    test::write_file(lib / "Caches/com.google.Chrome.helper.renderer/c", "x");
    leftovers::Installed installed = tovel::testing::installed_whole();
    for (const auto& [bundle, id] : std::vector<std::pair<fs::path, std::string>>{
             {canary.path, "com.google.chrome.canary"},
             {chrome.path + "/Contents/Frameworks/Google Chrome Framework.framework/Helpers/Google Chrome Helper.app",
              "com.google.chrome.helper"},
             {chrome.path, "com.google.chrome"}}) {
        installed.ids.insert(id);
        installed.bundles.emplace_back(bundle, id);
    }
    const PlanSource plan = [&](const std::string&) {
        ops::UninstallPlan p;
        for (const fs::path& line : {lib / "Caches/com.google.Chrome", lib / "Caches/com.google.Chrome.helper.renderer",
                                     lib / "Caches/com.google.Chrome.canary"})
            p.files.push_back({line.string(), 10});
        return std::optional(p);
    };
    AppInfo app = an_app(chrome.name, chrome.bundle_id);
    app.app.path = chrome.path;
    const Planned planned = uninstall_items({{app, std::nullopt}}, {}, {}, plan, installed, views::kit::WorkProgress(1, 0), {});
    std::vector<fs::path> going;
    for (const auto& item : planned.items)
        if (item.path != chrome.path) going.push_back(item.path);
    EXPECT_EQ(going, (std::vector<fs::path>{lib / "Caches/com.google.Chrome", lib / "Caches/com.google.Chrome.helper.renderer"}));
    EXPECT_EQ(planned.kept, (std::vector<Kept>{{lib / "Caches/com.google.Chrome.canary", "Google Chrome Canary"}}));
}

// Apple's identifiers belong to macOS wherever they appear in a path, team and group forms too.
TEST(Uninstall, WhatBelongsToMacOS) {
    const std::pair<const char*, bool> cases[] = {
        {"/Users/ann/Library/Preferences/com.apple.security.plist", true},
        {"/Users/ann/Library/Caches/com.apple.security", true},
        {"/Users/ann/Library/Group Containers/group.com.apple.notes/x", true},
        {"/Users/ann/Library/Containers/ABCDE12345.com.apple.share/Data", true},
        {"/Users/ann/Library/Application Support/com.apple.sharedfilelist/com.foo.app.sfl3", true},
        {"/Users/ann/Library/Caches/com.applesauce.app", false},
        {"/Users/ann/Library/Caches/com.foo.app", false},
        {"/Users/ann/Library/Logs/Apple", false},
    };
    for (const auto& [path, macos] : cases) EXPECT_EQ(belongs_to_macos(path), macos) << path;
}

// Nobody installed claims com.apple.security: a plan that names its files still leaves them, for
// an ordinary app and for one that claims the identifier itself; their own files go.
TEST(Uninstall, ApplesFilesStayWithMacOSWhoeverIsRemoved) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    const fs::path lib = home / "Library";
    const std::vector<fs::path> apple{lib / "Preferences/com.apple.security.plist", lib / "Caches/com.apple.security"};
    for (const auto& p : apple) test::write_file(p, "y");
    test::write_file(lib / "Caches/com.foo.app/c", "y");
    const PlanSource plan = [](const std::string&) {
        ops::UninstallPlan p;
        p.files = {{"~/Library/Preferences/com.apple.security.plist", 10},
                   {"~/Library/Caches/com.apple.security", 10},
                   {"~/Library/Caches/com.foo.app", 10}};
        return std::optional(p);
    };
    for (const char* id : {"com.foo.app", "com.apple.security"}) {
        AppInfo app = an_app("Foo", id);
        const views::kit::WorkProgress progress(1, 0);
        const Planned planned = uninstall_items({{app, std::nullopt}}, {}, {}, plan, tovel::testing::installed_whole(), progress, {});
        std::vector<fs::path> going;
        for (const auto& item : planned.items) going.push_back(item.path);
        EXPECT_EQ(going, (std::vector<fs::path>{app.app.path, lib / "Caches/com.foo.app"})) << id;
        EXPECT_EQ(planned.kept, (std::vector<Kept>{{apple[0], "macOS", true}, {apple[1], "macOS", true}})) << id;
    }
}

// A crafted home and the stand-in tool's plans: "Foo" beside "Foo " (a trailing space), an app
// that claims the Finder's identifier beside the system's Finder, a real Apple app, one that
// claims an Apple identifier no installed app has, and a second copy of an app whose other copy
// stays. Each takes only its own files; the rest is kept, Apple's for macOS.
TEST(AppsView, UninstallTakesOnlyTheRemovedAppsOwnFiles) {
    test::TempDir home;
    test::TempDir other;
    test::TempDir sys;
    test::ScopedEnv home_env("HOME", home.path().string());
    test::ScopedEnv root_env("TOVEL_GUI_CLI_ROOT", std::string(TOVEL_VENDOR_DIR));
    test::ToolsReset reset;
    // plutil answers the identifier from the Info.plist.
    tools::set_override(tools::plutil, test::write_script(sys / "plutil",
        "case \"$2\" in CFBundleIdentifier) sed -n 's:.*<string>\\(.*\\)</string>.*:\\1:p' \"$6\" ;; *) exit 1 ;; esac\n").string());
    const auto info = [](const std::string& id) { return "<key>CFBundleIdentifier</key>\n<string>" + id + "</string>\n"; };
    test::write_file(sys / "CoreServices/Finder.app/Contents/Info.plist", info("com.apple.finder"));
    const auto app = [&](const fs::path& bundle, const std::string& id) {
        AppInfo a = an_app(bundle.stem().string(), id);
        a.app.path = bundle.string();
        test::write_file(bundle / "Contents/Info.plist", id.empty() ? std::string("x") : info(id));
        return a;
    };
    const fs::path apps = home / "Applications", lib = home / "Library";
    const AppInfo foo = app(apps / "Foo.app", "com.foo.app"), foo_space = app(apps / "Foo .app", ""),
                  fake = app(apps / "Fake.app", "com.apple.finder"),
                  keynote = app(apps / "Keynote.app", "com.apple.iWork.Keynote"),
                  sec = app(apps / "Sec.app", "com.apple.security"),
                  copy = app(apps / "Copy.app", "com.copy.app"), copy_other = app(other / "Copy.app", "com.copy.app");
    for (const char* f : {"Logs/Foo/log", "Preferences/com.foo.app.plist", "Logs/Foo /log", "Caches/com.apple.finder/c",
                          "Preferences/com.apple.finder.plist", "Logs/Fake/log", "Caches/com.apple.iWork.Keynote/c",
                          "Preferences/com.apple.security.plist", "Caches/com.apple.security/c",
                          "Preferences/com.copy.app.plist", "Logs/Copy/log"})
        test::write_file(lib / f, "y");

    auto feed = std::make_shared<Feed>();
    feed->lists = {{foo, foo_space, fake, keynote, sec, copy, copy_other}};
    auto moved = std::make_shared<std::vector<fs::path>>();
    auto s = sources(feed);
    s.plan = [](const std::string& name) { return tool_plan(name); };
    s.mover = recording_mover(moved);
    s.system_app_folders = {sys / "CoreServices"};
    AppsView v(s);
    auto& tab = *v.uninstall();
    v.refresh();
    ASSERT_TRUE(wait_until([&] { return !v.busy() && tab.apps().size() == 7; }, WAIT_MS));
    // Two rows named Copy: ticking one ticks that one alone.
    tick(tab, {&foo_space, &fake, &keynote, &sec, &copy});
    EXPECT_EQ(tab.selected(), (std::set<std::string>{foo_space.app.path, fake.app.path, keynote.app.path,
                                                     sec.app.path, copy.app.path}));
    EXPECT_EQ(tab.selectedCount(), 5);

    tab.confirmUninstall();
    ASSERT_TRUE(wait_until([&] { return v.asking(); }, WAIT_MS));
    v.answer(true);
    ASSERT_TRUE(wait_until([&] { return !v.message().isEmpty() && !v.busy(); }, WAIT_MS));

    std::set<fs::path> gone(moved->begin(), moved->end());
    EXPECT_EQ(gone, (std::set<fs::path>{foo_space.app.path, lib / "Logs/Foo ", fake.app.path, lib / "Logs/Fake",
                                        keynote.app.path, sec.app.path, copy.app.path}));
    for (const fs::path& kept : {fs::path(foo.app.path), lib / "Logs/Foo", lib / "Preferences/com.foo.app.plist",
                                 lib / "Caches/com.apple.finder", lib / "Preferences/com.apple.finder.plist",
                                 lib / "Caches/com.apple.iWork.Keynote", lib / "Preferences/com.apple.security.plist",
                                 lib / "Caches/com.apple.security", fs::path(copy_other.app.path),
                                 lib / "Preferences/com.copy.app.plist", lib / "Logs/Copy"})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    // The Finder's files are Apple's: they stay because they belong to macOS, not because of the Finder.
    EXPECT_EQ(v.message().toStdString(), "Moved 7 item(s) to the Trash. Kept 2 item(s) that other apps use: Copy. "
                                         "Kept 5 item(s) that belong to macOS.");
}

TEST(Uninstall, StatusLine) {
    EXPECT_EQ(uninstall_status({{"/a", "/b", "/c", "/d"}, {}}), "Moved 4 item(s) to the Trash.");
    // What Terminal does is said: it moves the bundles alone, nothing the page left alone.
    EXPECT_EQ(uninstall_status({{"/a"}, {"Big", "Other"}}),
              "Moved 1 item(s) to the Trash. Needs admin rights, opened in Terminal to move the apps alone to the "
              "Trash: Big, Other");
    EXPECT_EQ(uninstall_status({{"/a"}, {"Big"}, {{"/p", "Finder"}, {"/q", "Finder"}, {"/r", "Copy"}}}),
              "Moved 1 item(s) to the Trash. Kept 3 item(s) that other apps use: Finder, Copy. Needs admin rights, "
              "opened in Terminal to move the app alone to the Trash: Big");
    EXPECT_EQ(uninstall_status({{"/a"}, {}, {{"/p", "macOS", true}, {"/q", "macOS", true}}}),
              "Moved 1 item(s) to the Trash. Kept 2 item(s) that belong to macOS.");
    EXPECT_EQ(uninstall_status({{"/a"}, {}, {}, {"Filler 12"}, {"Other"}}),
              "Moved 1 item(s) to the Trash. Partly done: Filler 12. Not started (stopped): Other.");
    EXPECT_EQ(uninstall_status({{}, {}, {}, {"Filler 12"}, {"Other"}, {"Cut"}}),
              "Moved 0 item(s) to the Trash. Partly done: Filler 12. Not moved (stopped): Cut. Not started (stopped): "
              "Other.");
    EXPECT_EQ(uninstall_status({{}, {"Big"}}, "Could not open Terminal (none)."),
              "Moved 0 item(s) to the Trash. Needs admin rights: Big. Could not open Terminal (none).");
    // What stayed is named with why: what the Trash did not take, three at most, and the plan
    // lines left alone on purpose.
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    UninstallResult left{{"/a", "/b"}};
    left.failed = {{home / "Library/Application Support/Foo", "Operation not permitted"}};
    EXPECT_EQ(uninstall_status(left), "Moved 2 item(s) to the Trash. 1 could not be moved: ~/Library/Application "
                                      "Support/Foo (Operation not permitted).");
    left.failed = {{"/p1", "a"}, {"/p2", "b"}, {"/p3", "c"}, {"/p4", "d"}, {"/p5", "e"}};
    left.refused = {{home.path(), "it holds a Trash, which would go with it"}, {"Library/x", "not a full path"}};
    left.kept = {{"/k", "macOS", true}};
    EXPECT_EQ(uninstall_status(left), "Moved 2 item(s) to the Trash. 5 could not be moved: /p1 (a); /p2 (b); /p3 (c); "
                                      "and 2 more. Left 2 planned item(s) alone: ~ (it holds a Trash, which would go "
                                      "with it); Library/x (not a full path). Kept 1 item(s) that belong to macOS.");
    left = UninstallResult{};
    left.failed = {{"/x\r\u2028y", "no\nway"}};
    EXPECT_EQ(uninstall_status(left),
              "Moved 0 item(s) to the Trash. 1 could not be moved: /x\u21B5\u21B5y (no\u21B5way).");
    // A name holding a line end or another control character shows it, on the one line.
    EXPECT_EQ(uninstall_status({{"/a"}, {"\nSlack", "Zo\tom"}, {{"/p", "\rOwner"}}, {"Cut\n"}, {"\x1b[2J"}}),
              "Moved 1 item(s) to the Trash. Kept 1 item(s) that other apps use: \u21B5Owner. Partly done: Cut\u21B5. "
              "Not started (stopped): \u241B[2J. Needs admin rights, opened in Terminal to move the apps alone to the "
              "Trash: \u21B5Slack, Zo\u2409om");
}

// A plan whose support folder the Trash refused, and whose lines the page leaves alone on
// purpose: the outcome names each with why, never "Moved N" alone.
TEST(AppsView, UninstallNamesWhatStayedAndWhy) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    const fs::path lib = home / "Library";
    const AppInfo app = foo_in(home.path());
    for (const char* f : {"Application Support/Foo/data", "Caches/com.foo.app/c", "Logs/Foo/log"})
        test::write_file(lib / f, "y");
    test::write_file(home / ".Trash/old Foo/x", "y");

    auto feed = std::make_shared<Feed>();
    feed->lists = {{app}, {}};
    auto moved = std::make_shared<std::vector<fs::path>>();
    auto s = sources(feed);
    s.plan = [](const std::string&) {
        ops::UninstallPlan plan;
        plan.files = {{"~/Library/Application Support/Foo", 1}, {"~/Library/Caches/com.foo.app", 1},
                      {"~/Library/Logs/Foo", 1}, {"Library/Foo relative", 1}, {"~/.Trash/old Foo", 1}, {"~", 1}};
        return std::optional(plan);
    };
    s.mover = [moved](const fs::path& path, const fs::path&) {
        if (path.filename() == "Foo" && path.parent_path().filename() == "Application Support")
            return ops::TrashOutcome{{}, {{path, "The Trash refused it\nat line 3"}}};
        moved->push_back(path);
        fs::remove_all(path);
        return ops::TrashOutcome{{path}, {}};
    };
    AppsView v(s);
    uninstall_the_only_app(v);

    EXPECT_EQ(*moved, (std::vector<fs::path>{app.app.path, lib / "Caches/com.foo.app", lib / "Logs/Foo"}));
    EXPECT_TRUE(fs::exists(lib / "Application Support/Foo/data"));
    EXPECT_TRUE(fs::exists(home / ".Trash/old Foo/x"));
    EXPECT_TRUE(v.message().isEmpty());
    EXPECT_EQ(v.error_detail().toStdString(),
              "Moved 3 item(s) to the Trash. 1 could not be moved: ~/Library/Application Support/Foo (The Trash refused "
              "it\u21B5at line 3). Left 3 planned item(s) alone: Library/Foo relative (not a full path); ~/.Trash/old "
              "Foo (it is in the Trash); ~ (it holds a Trash, which would go with it).");
}

// The installed apps are asked once per plan, on its worker, as the clean and Leftovers ask them:
// a line naming the data of an app they alone know of stays, and the question says whose it is.
TEST(AppsView, AnUninstallKeepsWhatAnAppSpotlightKnowsUses) {
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().string());
    const fs::path lib = home / "Library";
    const AppInfo app = foo_in(home.path());
    for (const char* f : {"Caches/com.foo.app/c", "Application Support/com.sketch.book/brushes.db"})
        test::write_file(lib / f, "y");

    auto feed = std::make_shared<Feed>();
    feed->lists = {{app}, {}};
    auto moved = std::make_shared<std::vector<fs::path>>();
    auto reads = std::make_shared<std::atomic<int>>(0);
    auto s = sources(feed);
    s.plan = [](const std::string&) {
        ops::UninstallPlan plan;
        plan.files = {{"~/Library/Caches/com.foo.app", 1}, {"~/Library/Application Support/com.sketch.book", 1}};
        return std::optional(plan);
    };
    s.installed = [reads] {
        ++*reads;
        auto installed = tovel::testing::installed_whole();
        installed.ids.insert("com.sketch.book");
        return installed;
    };
    s.mover = recording_mover(moved);
    AppsView v(s);
    const std::string body = ask_to_uninstall_the_only_app(v)["body"].toString().toStdString();
    EXPECT_NE(body.find("~/Library/Application Support/com.sketch.book (com.sketch.book uses it)"), std::string::npos)
        << body;
    v.answer(true);
    ASSERT_TRUE(wait_until([&] { return !v.message().isEmpty() && !v.busy(); }, WAIT_MS));

    EXPECT_EQ(*moved, (std::vector<fs::path>{app.app.path, lib / "Caches/com.foo.app"}));
    EXPECT_TRUE(fs::exists(lib / "Application Support/com.sketch.book/brushes.db"));
    EXPECT_EQ(*reads, 1);
    EXPECT_EQ(v.message().toStdString(), "Moved 2 item(s) to the Trash. Kept 1 item(s) that other apps use: com.sketch.book.");
}

// The hand-off to Terminal that fails is the page's error, saying what failed; nothing claims
// that Terminal opened.
TEST(AppsView, AHandOffThatFailsIsAnError) {
    test::TempDir dir;
    test::ScopedEnv tmp_env("TMPDIR", dir.path().string());
    test::ScopedEnv no_terminal("PATH", (dir / "bin").string());
    test::ScopedEnv tool_env("TOVEL_GUI_CLI_ROOT", std::string(TOVEL_VENDOR_DIR));
    AppInfo locked = an_app("Locked");
    locked.app.path = (dir / "Locked.app").string();
    fs::create_directories(locked.app.path);
    auto feed = std::make_shared<Feed>();
    feed->lists = {{locked}};
    auto s = sources(feed);
    s.mover = [](const fs::path& path, const fs::path&) { return ops::TrashOutcome{{}, {{path, "Operation not permitted"}}}; };
    s.hand_off = AppsSources::system().hand_off;
    AppsView v(s);
    uninstall_the_only_app(v);
    EXPECT_TRUE(v.message().isEmpty());
    EXPECT_EQ(v.error_detail().toStdString(),
              "Moved 0 item(s) to the Trash. Needs admin rights: Locked. Could not open Terminal (no terminal emulator "
              "is installed).");
}

namespace {

// A folder shaped as the system keeps an application.
fs::path app_bundle(const fs::path& at) {
    test::write_file(at / "Contents/Info.plist", "<plist/>");
    return at;
}

AppInfo app_at(const std::string& name, const std::string& id, const fs::path& bundle) {
    AppInfo a = an_app(name, id);
    a.app.path = bundle.string();
    return a;
}

// Every row a plan gives: what goes (ticked), what is left alone with why, and what another app keeps.
struct PlannedRow {
    std::optional<std::string> refused;
    bool offered = false;
};
std::map<fs::path, PlannedRow> planned_rows(const Planned& planned) {
    std::map<fs::path, PlannedRow> rows;
    for (const auto& i : planned.items) rows[i.path] = {i.refused, !i.refused};
    for (const auto& r : planned.refused) rows[r.path] = {r.reason, false};
    for (const auto& k : planned.kept) rows[k.path] = {k.owner + " uses it", false};
    return rows;
}

}  // namespace

// What an uninstall recognises as the app's own, each row judged where it really lies: the bundle,
// a bundle that is a link and the bundle it leads to, and the caches, preferences, support folders
// and containers its plan lists are offered. A folder holding other apps (one the list calls the
// app's bundle too), another app's bundle or a file in it, the user's own places, and a kept place
// reached through a link above are refused with why; a link's bundle that another listed app stays with is kept for it.
TEST(Uninstall, OnlyTheAppAndWhatIsItsOwnIsOffered) {
    test::TempDir dir;
    const fs::path home = dir / "home";
    test::ScopedEnv home_env("HOME", home.string());
    const fs::path apps = home / "Applications", lib = home / "Library";
    const fs::path foo = app_bundle(apps / "Foo.app");
    const fs::path viewer2 = app_bundle(apps / "Viewer-2.0.app");
    fs::create_directory_symlink(viewer2, apps / "Viewer.app");
    const fs::path stay = app_bundle(apps / "Stay.app");
    fs::create_directory_symlink(stay, apps / "Alias.app");
    const fs::path other = app_bundle(apps / "Other.app");
    app_bundle(apps / "Tools/Term.app");
    app_bundle(apps / "Tools/More/Java Tool.app");
    // Folders the list calls bundles, without one's Contents: one holding another app, one holding none.
    app_bundle(apps / "Kit.app/Tools/Inner Tool.app");
    test::write_file(apps / "Plain.app/notes", "n");
    for (const char* f : {"Caches/com.foo.app/c", "Preferences/com.foo.app.plist", "Application Support/Foo/data",
                          "Containers/com.foo.app/Data/Library/x"})
        test::write_file(lib / f, "y");
    test::write_file(home / "Documents/taxes/t.pdf", "t");
    test::write_file(home / ".cache/huggingface/hub/model.bin", "m");
    test::write_file(home / "Projects/x/f", "p");
    fs::create_directory_symlink(home / "Projects/x", home / ".cache/huggingface/hub/l0");
    fs::create_directory_symlink(home / ".cache/huggingface/hub", lib / "Caches/l1");

    const PlanSource plan = [](const std::string& name) {
        ops::UninstallPlan p;
        if (name == "Foo")
            for (const char* line : {"~/Library/Caches/com.foo.app", "~/Library/Preferences/com.foo.app.plist",
                                     "~/Library/Application Support/Foo", "~/Library/Containers/com.foo.app",
                                     "~/Applications/Tools", "~/Applications/Other.app",
                                     "~/Applications/Other.app/Contents/Info.plist", "~/Documents/taxes", "~/Documents",
                                     "~/Library/Caches/l1/l0"})
                p.files.push_back({line, std::nullopt});
        return std::optional(p);
    };
    const AppInfo foo_app = app_at("Foo", "com.foo.app", foo), viewer = app_at("Viewer", "com.viewer", apps / "Viewer.app"),
                  alias = app_at("Alias", "com.alias", apps / "Alias.app"), stay_app = app_at("Stay", "com.stay", stay),
                  kit = app_at("Kit", "com.kit", apps / "Kit.app"), plain = app_at("Plain", "com.plain", apps / "Plain.app");
    std::vector<Chosen> chosen;
    for (const AppInfo* a : {&foo_app, &viewer, &alias, &kit, &plain}) chosen.push_back({*a, views::kit::identify(a->app.path)});
    std::vector<Owner> listed;
    for (const AppInfo* a : {&foo_app, &viewer, &alias, &stay_app, &kit, &plain})
        listed.push_back({a->app.path, a->app.bundle_id, a->app.name});
    const Planned planned = uninstall_items(chosen, listed, {}, plan, tovel::testing::installed_whole(),
                                            views::kit::WorkProgress(5, 0), {});
    const auto rows = planned_rows(planned);

    const std::string another = ", another application";
    const struct {
        std::string what;
        fs::path path;
        std::optional<std::string> refused;  // none: offered
    } cases[] = {
        {"the app bundle, in ~/Applications", foo, std::nullopt},
        {"a bundle that is a link", apps / "Viewer.app", std::nullopt},
        {"the bundle it leads to", viewer2, std::nullopt},
        {"a link to an app that stays", apps / "Alias.app", std::nullopt},
        {"a folder named like a bundle, holding none", apps / "Plain.app", std::nullopt},
        {"its caches", lib / "Caches/com.foo.app", std::nullopt},
        {"its preferences", lib / "Preferences/com.foo.app.plist", std::nullopt},
        {"its support folder", lib / "Application Support/Foo", std::nullopt},
        {"its container", lib / "Containers/com.foo.app", std::nullopt},
        {"the app that stays, reached through a link", stay, "Stay uses it"},
        {"a folder holding other apps", apps / "Tools", "it holds ~/Applications/Tools/Term.app" + another},
        {"a folder named like a bundle, holding another app", apps / "Kit.app",
         "it holds ~/Applications/Kit.app/Tools/Inner Tool.app" + another},
        {"another app's bundle", other, "it is ~/Applications/Other.app" + another},
        {"a file inside it", other / "Contents/Info.plist", "it is in ~/Applications/Other.app" + another},
        {"the user's own files", home / "Documents/taxes", std::string(ops::NOT_AN_APP_PLACE)},
        {"the user's own place", home / "Documents", std::string("it is ~/Documents, where your own files are")},
        {"a kept place reached through a link above", lib / "Caches/l1/l0",
         "it is in Hugging Face cache, which Tidyvane won't clean: Run `huggingface-cli delete-cache`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto row = rows.find(c.path);
        ASSERT_NE(row, rows.end()) << "no row";
        EXPECT_EQ(row->second.refused, c.refused);
        EXPECT_EQ(row->second.offered, !c.refused);
    }
    EXPECT_EQ(rows.size(), std::size(cases));
    // The going bundles are the ones an administrator could be handed, each as it was found.
    std::vector<fs::path> bundles;
    for (const auto& b : planned.bundles) bundles.push_back(b.path);
    EXPECT_EQ(bundles, (std::vector<fs::path>{foo, apps / "Viewer.app", viewer2, apps / "Alias.app", apps / "Plain.app"}));
}

// A bundle that is a link, swapped between the question and the move: at the link (now leading to
// ~/Documents) or at the bundle it led to (~/Documents renamed into its place). What changed stays,
// "changed since it was found"; the other row goes as it was found; the documents stay whole.
TEST(AppsView, ALinkedBundleSwappedAfterTheQuestionMovesOnlyWhatWasFound) {
    for (const bool at_link : {true, false}) {
        SCOPED_TRACE(at_link ? "the link swapped" : "the bundle it leads to swapped");
        test::TempDir dir;
        const fs::path home = dir / "home";
        test::ScopedEnv home_env("HOME", home.string());
        const fs::path apps = dir / "Applications";
        const fs::path viewer2 = app_bundle(apps / "Viewer-2.0.app");
        const fs::path link = apps / "Viewer.app";
        fs::create_directory_symlink(viewer2, link);
        test::write_file(home / "Documents/taxes.pdf", "taxes");
        const AppInfo viewer = app_at("Viewer", "com.viewer", link);

        auto feed = std::make_shared<Feed>();
        feed->lists = {{viewer}};
        auto moved = std::make_shared<std::vector<fs::path>>();
        auto s = sources(feed);
        s.plan = [](const std::string&) { return std::optional(ops::UninstallPlan{}); };
        s.mover = recording_mover(moved);
        AppsView v(s);
        const std::string body = ask_to_uninstall_the_only_app(v)["body"].toString().toStdString();
        EXPECT_NE(body.find("Going to the Trash (2): " + link.string() + ", " + viewer2.string()), std::string::npos) << body;
        if (at_link) {
            fs::remove(link);
            fs::create_directory_symlink(home / "Documents", link);
        } else {
            fs::rename(viewer2, dir / "reviewed.app");
            fs::rename(home / "Documents", viewer2);
        }
        v.answer(true);
        ASSERT_TRUE(wait_until([&] { return !v.busy() && !(v.message() + v.error()).isEmpty(); }, WAIT_MS));
        EXPECT_EQ(*moved, std::vector<fs::path>{at_link ? viewer2 : link});
        EXPECT_EQ(test::read_file((at_link ? home / "Documents" : viewer2) / "taxes.pdf"), "taxes");
        const std::string said = v.error_detail().toStdString();
        EXPECT_NE(said.find(std::string(views::kit::CHANGED_SINCE_FOUND)), std::string::npos) << said;
        EXPECT_TRUE(said.starts_with("Moved 1 item(s) to the Trash.")) << said;
    }
}

// The question's figure is what goes: the bundles offered, measured, never one left alone; a
// bundle of unknown size leaves it a floor, all unknown "--"; none going says no app goes.
TEST(Uninstall, TheQuestionCountsOnlyWhatGoes) {
    const auto bundle = [](std::string key, std::optional<std::uint64_t> bytes, bool link = false) {
        return BundleItem{key, key, std::nullopt, bytes, false, link};
    };
    const auto with = [](std::vector<BundleItem> bundles, bool support) {
        Planned p;
        p.bundles = std::move(bundles);
        for (const auto& b : p.bundles) p.items.push_back({b.key, b.path, 0, std::nullopt});
        if (support) p.items.push_back({"/A.app", "/h/Library/Caches/a", 0, std::nullopt});
        p.items.push_back({"/B.app", "/B.app", 0, std::nullopt, std::string("refused")});
        return p;
    };
    const std::string rest = " of apps plus their caches, preferences and support files go to the Trash, so you can "
                             "restore them. Quit the apps first. Items that need admin rights open in Terminal.";
    const struct {
        std::string what;
        Planned planned;
        std::string note;
    } cases[] = {
        {"one bundle", with({bundle("/A.app", 4096)}, true), "4.0 KB" + rest},
        {"two bundles", with({bundle("/A.app", 4096), bundle("/C.app", 4096)}, false), "8.0 KB" + rest},
        {"a link and the bundle it leads to", with({bundle("/L.app", 4096, true), bundle("/T.app", 2048)}, false),
         "2.0 KB" + rest},
        {"one of unknown size", with({bundle("/A.app", 4096), bundle("/C.app", std::nullopt)}, false),
         "at least 4.0 KB" + rest},
        {"all of unknown size", with({bundle("/A.app", std::nullopt)}, false), "--" + rest},
        {"every bundle refused, support files going", with({}, true),
         "No app goes: each is left alone, as listed above. What is listed as going goes to the Trash, so you can "
         "restore it."},
        {"nothing going", with({}, false), "Nothing goes to the Trash: everything planned is left alone, as listed above."},
    };
    for (const auto& c : cases) EXPECT_EQ(uninstall_note(c.planned), c.note) << c.what;
}

// The question through the page: with every bundle refused, no size of theirs is counted.
TEST(AppsView, AQuestionWithEveryBundleRefusedCountsNoneOfThem) {
    test::TempDir dir;
    test::ScopedEnv home_env("HOME", (dir / "home").string());
    test::write_file(dir / "home/Documents/taxes/t.pdf", "t");
    AppInfo taxes = app_at("Taxes", "com.taxes", dir / "home/Documents/taxes");
    taxes.app.size = "4.0 KB";
    auto feed = std::make_shared<Feed>();
    feed->lists = {{taxes}};
    auto s = sources(feed);
    s.plan = [](const std::string&) { return std::optional(ops::UninstallPlan{}); };
    AppsView v(s);
    EXPECT_EQ(ask_to_uninstall_the_only_app(v)["note"].toString().toStdString(),
              "Nothing goes to the Trash: everything planned is left alone, as listed above.");
    v.answer(false);
}

// A bundle the system refuses for lack of permission is handed to Terminal alone: the script moves
// that bundle, checked to still be what was found, to the Trash with an administrator's password,
// and names nothing the page left alone or kept; no tool runs its uninstall again there. Run
// with a sudo that asks nothing, it moves the bundle and nothing else.
TEST(AppsView, TheHandOffReachesOnlyTheBundle) {
    test::TempDir dir;
    const fs::path home = dir / "home";
    test::ScopedEnv home_env("HOME", home.string());
    test::ScopedEnv xdg_env("XDG_DATA_HOME", std::nullopt);
    test::ScopedEnv tmp_env("TMPDIR", dir.path().string());
    test::ScopedEnv path_env("PATH", (dir / "bin").string() + ":/usr/bin:/bin");
    test::ToolsReset reset;
    test::write_script(dir / "bin/x-terminal-emulator", "exit 0\n");
    tools::set_override(tools::sudo, test::write_script(dir / "sudo", "[ \"$1\" = -- ] && shift\nexec \"$@\"\n").string());
    const fs::path bundle = app_bundle(dir / "Applications/-Locked 'it' \"x\".app");
    for (const char* f : {"Library/Caches/com.locked.app/c", "Documents/taxes/t.pdf", "Library/Logs/Stay/l"})
        test::write_file(home / f, "y");
    const AppInfo locked = app_at("Locked", "com.locked.app", bundle);
    const AppInfo staying = app_at("Stay", "com.stay", app_bundle(dir / "Applications/Stay.app"));

    auto feed = std::make_shared<Feed>();
    feed->lists = {{locked, staying}};
    auto s = sources(feed);
    s.plan = [](const std::string&) {
        ops::UninstallPlan p;
        p.files = {{"~/Library/Caches/com.locked.app", 1}, {"~/Documents/taxes", 1}, {"~/Library/Logs/Stay", 1}};
        return std::optional(p);
    };
    s.mover = [bundle](const fs::path& path, const fs::path&) {
        if (path == bundle) return ops::TrashOutcome{{}, {{path, "Operation not permitted"}}};
        fs::remove_all(path);
        return ops::TrashOutcome{{path}, {}};
    };
    s.hand_off = AppsSources::system().hand_off;
    AppsView v(s);
    auto& tab = *v.uninstall();
    v.refresh();
    ASSERT_TRUE(wait_until([&] { return !v.busy() && tab.apps().size() == 2; }, WAIT_MS));
    tick(tab, {&locked});
    tab.confirmUninstall();
    ASSERT_TRUE(wait_until([&] { return v.asking(); }, WAIT_MS));
    v.answer(true);
    ASSERT_TRUE(wait_until([&] { return !v.busy() && !v.message().isEmpty(); }, WAIT_MS)) << v.error_detail().toStdString();
    // The line is cut to one line's length; what it says in full is the status line's.
    EXPECT_TRUE(v.message().toStdString().starts_with(
        "Moved 1 item(s) to the Trash. Left 1 planned item(s) alone: ~/Documents/taxes (" +
        std::string(ops::NOT_AN_APP_PLACE) + "). Kept 1 item(s) that other apps"))
        << v.message().toStdString();

    const std::string script = test::read_file(dir / "tidyvane-uninstall.command");
    EXPECT_NE(script.find(shell_quote(bundle.native())), std::string::npos) << script;
    for (const char* never : {"taxes", "Stay", "com.locked.app", "uninstall"})
        EXPECT_EQ(script.find(never), std::string::npos) << never;
    EXPECT_EQ(std::system(("/bin/sh " + shell_quote((dir / "tidyvane-uninstall.command").native()) + " >/dev/null 2>&1").c_str()), 0);
    EXPECT_FALSE(fs::exists(bundle));
    EXPECT_TRUE(fs::exists(home / ".local/share/Trash/files" / bundle.filename() / "Contents/Info.plist"));
    EXPECT_TRUE(fs::exists(home / "Documents/taxes/t.pdf"));
    EXPECT_TRUE(fs::exists(home / "Library/Logs/Stay/l"));
    EXPECT_TRUE(fs::exists(staying.app.path));
}

