#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QtTest/QTest>

#include <fcntl.h>
#include <unistd.h>

#include "app_test_support.hpp"
#include "kit/list_model.hpp"
#include "pages/analyze/analyze.hpp"
#include "test_support.hpp"
#include "tovel/files.hpp"
#include "tovel/time.hpp"

using namespace tovel;
using namespace tovel::views::analyze;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

// A made-up home with a Library, old downloads and a small tree to measure.
struct Home {
    test::TempDir home;
    test::TempDir bin;
    test::ScopedEnv home_env{"HOME", home.path().string()};
    test::ScopedEnv analyze_env{"TOVEL_GUI_ANALYZE", std::nullopt};
    test::ToolsReset tools_reset;
    fs::path tree = home.path() / "tree";

    Home() {
        test::write_file(home / "Library/Caches/app/blob", std::string(40000, 'l'));
        test::write_file(home / "Downloads/old.bin", std::string(30000, 'd'));
        // Files from 256 KB on get nodes of their own.
        test::write_file(tree / "a/a1/a11/deep.bin", std::string(500000, 'a'));
        test::write_file(tree / "a/a1/f.bin", std::string(20000, 'a'));
        test::write_file(tree / "b/f.bin", std::string(300000, 'b'));
        test::write_file(tree / "c/f.bin", std::string(100000, 'c'));
        test::write_file(tree / "note.txt", std::string(280000, 'n'));
        // df: disk figures, and no inode column unless a test asks for one.
        fake_df("echo 'Filesystem 1024-blocks Used Available'; echo '/dev/x 1000 0 250'");
    }

    // The view's first display, on a folder of the home.
    void show(AnalyzeView& v, const fs::path& folder) {
        test::ScopedEnv env("TOVEL_GUI_ANALYZE", folder.string());
        v.shown();
    }

    void fake_df(const std::string& body) {
        tools::set_override(tools::df, test::write_script(bin / "df", test::log_args(bin / "df.log") + body + "\n").string());
    }
};

bool settled(AnalyzeView& v) {
    return wait_until([&] { return !v.working(); }, 30000);
}

scan::NodePtr child(const scan::NodePtr& parent, const std::string& name) {
    for (const auto& c : parent->children())
        if (c->name() == name) return c;
    return nullptr;
}

std::vector<std::string> crumb_names(const AnalyzeView& v) {
    std::vector<std::string> out;
    for (const auto& n : v.stack()) out.push_back(n->name());
    return out;
}


}  // namespace

TEST(AnalyzeView, FirstDisplay) {
    struct Case {
        const char* what;
        std::optional<std::string> folder;  // relative to the home folder
        std::vector<std::string> crumbs;
        std::size_t children;
    } cases[] = {
        {"overview alone", std::nullopt, {"Whole Disk"}, 2},  // Home and User Library here
        {"a folder on top", "tree", {"Whole Disk", "tree"}, 4},
        {"a missing folder still gets its crumb", "gone", {"Whole Disk", "gone"}, 0},
    };
    for (const auto& c : cases) {
        Home h;
        std::optional<test::ScopedEnv> env;
        if (c.folder) env.emplace("TOVEL_GUI_ANALYZE", (h.home.path() / *c.folder).string());
        AnalyzeView v;
        EXPECT_TRUE(v.stack().empty());
        v.shown();
        v.shown();  // once only
        EXPECT_EQ(crumb_names(v), c.crumbs) << c.what;
        ASSERT_TRUE(settled(v)) << c.what;
        EXPECT_EQ(v.stack().back()->children().size(), c.children) << c.what;
        EXPECT_TRUE(v.stack().back()->is_done()) << c.what;
        EXPECT_EQ(v.disk(), (DiskFigures{750 * 1024, 1000 * 1024})) << c.what;
        EXPECT_EQ(v.scans().size(), c.crumbs.size()) << c.what;
    }
}

TEST(AnalyzeView, OpeningRefreshingAndClimbing) {
    Home h;
    AnalyzeView v;
    h.show(v, h.tree);
    ASSERT_TRUE(settled(v));
    const auto tree = v.stack().back();

    // A recorded folder opens as it is: no new scan.
    const auto a = child(tree, "a");
    v.open(a);
    EXPECT_EQ(v.stack().back(), a);
    EXPECT_EQ(v.scans().size(), 2u);
    const auto a1 = child(a, "a1");
    v.open(a1);
    // At the scan's depth limit a folder gets a scan of its own: a fresh node of the same path.
    const auto a11 = child(a1, "a11");
    ASSERT_FALSE(a11->expanded());
    v.open(a11);
    EXPECT_NE(v.stack().back(), a11);
    EXPECT_EQ(v.stack().back()->path(), a11->path());
    EXPECT_EQ(v.scans().size(), 3u);
    ASSERT_TRUE(settled(v));
    EXPECT_EQ(v.stack().back()->children().size(), 1u);

    // A file does not open; in select mode it toggles.
    const auto deep = v.stack().back()->children().front();
    const auto depth = v.stack().size();
    v.open(deep);
    EXPECT_EQ(v.stack().size(), depth);
    v.toggle_select_mode();
    v.handle_click(deep);
    EXPECT_TRUE(v.selection().contains(deep->path()));

    // Deeper down, refresh measures the folder on screen again and keeps the rest.
    const auto before = v.stack().back();
    v.refresh_folder();
    EXPECT_EQ(v.stack().size(), depth);
    EXPECT_NE(v.stack().back(), before);
    EXPECT_EQ(v.scans().size(), 3u);
    EXPECT_TRUE(v.selection().contains(deep->path()));
    v.handle_click(deep);
    EXPECT_TRUE(v.selection().empty());
    ASSERT_TRUE(settled(v));

    // Refresh on a folder reused from an earlier scan starts a scan for its path; that earlier
    // scan stays while its root is on the stack.
    v.crumb(3);  // a1
    EXPECT_EQ(v.scans().size(), 2u);
    v.refresh_folder();
    EXPECT_EQ(v.stack()[3]->path(), a1->path());
    EXPECT_NE(v.stack()[3], a1);
    EXPECT_EQ(v.scans().size(), 3u);
    ASSERT_TRUE(settled(v));

    // Clicking the centre climbs out; at the top it does nothing.
    for (std::size_t n = v.stack().size(); n > 1; --n) {
        v.press_ring({RingHit::Kind::Centre, 0});
        EXPECT_EQ(v.stack().size(), n - 1);
    }
    v.press_ring({RingHit::Kind::Centre, 0});
    EXPECT_EQ(crumb_names(v), std::vector<std::string>{"Whole Disk"});
    EXPECT_EQ(v.scans().size(), 1u);

    // At the top, refresh restarts the overview and clears the selection.
    const auto top = v.stack().front();
    v.handle_click(v.stack().front()->children().front());
    v.refresh_folder();
    EXPECT_NE(v.stack().front(), top);
    EXPECT_TRUE(v.selection().empty());
    ASSERT_TRUE(settled(v));
}

TEST(AnalyzeView, ARingTwoFolderOpensThreeLevels) {
    Home h;
    AnalyzeView v;
    h.show(v, h.tree);
    ASSERT_TRUE(settled(v));
    v.redraw();
    const auto& segs = v.segs();
    const auto it = std::find_if(segs.begin(), segs.end(), [](const Seg& s) { return s.depth == 2 && s.is_dir && s.node; });
    ASSERT_NE(it, segs.end());
    const RingGeometry g = ring_geometry({0, 0, 400, 400});
    const float mid = (it->start + it->end) / 2, r = g.hole + 2.5f * g.width;
    const scan::NodePtr target = it->node;
    v.press_ring(hit_test(g, segs, g.cx + r * std::sin(mid), g.cy - r * std::cos(mid)));
    EXPECT_EQ(v.stack().size(), 5u);
    EXPECT_EQ(v.stack().back()->path(), target->path());
    ASSERT_TRUE(settled(v));
}

TEST(AnalyzeView, FinishedScansAreRecordedOnceAndDroppedOnesNever) {
    Home h;
    // Enough folders that the scan is still running when the crumb drops it.
    for (int i = 0; i < 1000; ++i)
        test::write_file(h.home / ("x/y/wide/d" + std::to_string(i) + "/e/f/x"), "x");
    AnalyzeView v;
    h.show(v, h.tree);
    ASSERT_TRUE(settled(v));
    const std::string totals = test::read_file(totals_file());
    EXPECT_NE(totals.find("\t" + h.tree.string() + "\n"), std::string::npos);
    EXPECT_NE(totals.find("\t/\n"), std::string::npos);
    const SizeMap sizes = load_folder_sizes();
    EXPECT_TRUE(sizes.contains(h.tree / "a"));
    EXPECT_TRUE(sizes.contains(h.tree / "a/a1"));
    EXPECT_FALSE(sizes.contains(h.tree / "a/a1/a11"));  // deeper than grandchildren
    EXPECT_EQ(v.holder().recorded().size(), 2u);
    v.tick();
    EXPECT_EQ(test::read_file(totals_file()), totals);

    // The whole home folder measured again neither records nor shows a growth for itself: the
    // overview's "Home" leaves the Library out.
    v.crumb(0);
    const auto home_node = child(v.stack().front(), "Home");
    v.open(home_node);
    v.refresh_folder();
    const auto home_root = v.stack().back();
    ASSERT_TRUE(settled(v));
    EXPECT_EQ(load_folder_sizes().at(h.home.path()).size, home_node->size());
    EXPECT_EQ(v.growth(*home_root), std::nullopt);

    v.open(child(home_root, "x"));
    v.open(child(v.stack().back(), "y"));
    v.open(child(v.stack().back(), "wide"));  // at the depth limit: a scan of its own
    const auto wide = v.stack().back();
    ASSERT_TRUE(v.scans().back().scan.is_running());
    const std::uint64_t dropped = v.scans().back().id;
    v.crumb(1);
    EXPECT_EQ(v.scans().size(), 2u);
    ASSERT_TRUE(settled(v));
    EXPECT_FALSE(v.holder().recorded().contains(dropped));
    EXPECT_EQ(test::read_file(totals_file()).find("/wide"), std::string::npos);
    EXPECT_FALSE(load_folder_sizes().contains(wide->path()));
}

// The user's Stop on the page's long work: the scans end where they are, the tree keeps what
// they read, nothing of them is recorded and the page is idle; measuring again clears the note.
TEST(AnalyzeView, StopEndsTheScansAndKeepsWhatTheyRead) {
    Home h;
    AnalyzeView v;
    // The scans read their folders but do not end until they are stopped.
    struct Hold {
        Hold() { scan::testing::hold_new_scans(true); }
        ~Hold() { scan::testing::hold_new_scans(false); }
    };
    auto hold = std::make_optional<Hold>();
    h.show(v, h.tree);
    const HeldScan& held = v.scans().back();
    const std::uint64_t id = held.id;
    const scan::NodePtr root = held.scan.root;
    ASSERT_NE(v.long_job(), nullptr);
    EXPECT_EQ(v.long_job(), v.scan_job());
    EXPECT_TRUE(v.long_job()->stoppable());
    ASSERT_TRUE(wait_until([&] { return root->children().size() == 4; }));

    v.scan_job()->cancel();
    ASSERT_TRUE(wait_until([&] { return !v.scan_job()->running(); }));
    EXPECT_NE(v.long_job(), v.scan_job());  // the scan is no longer the page's long work
    EXPECT_FALSE(v.holder().any_running());
    EXPECT_EQ(v.progressState(), "");
    EXPECT_FALSE(v.folderBusy());
    EXPECT_EQ(v.message(), "Stopped before it finished.");
    EXPECT_EQ(root->children().size(), 4u);
    EXPECT_EQ(v.stack().back(), root);
    ASSERT_TRUE(settled(v));
    EXPECT_FALSE(v.holder().recorded().contains(id));
    EXPECT_EQ(test::read_file(totals_file()).find("\t" + h.tree.string() + "\n"), std::string::npos);

    hold.reset();
    v.refresh_folder();
    EXPECT_EQ(v.message(), "");
    ASSERT_TRUE(settled(v));
    EXPECT_TRUE(v.stack().back()->is_done());
    EXPECT_NE(test::read_file(totals_file()).find("\t" + h.tree.string() + "\n"), std::string::npos);
}

TEST(AnalyzeView, SizeHints) {
    struct Case {
        const char* what;
        std::optional<std::string> cached;  // a scan-totals line for "/"
        std::string df;
        std::uint64_t expected;
        bool asks_df;
    } cases[] = {
        {"the cached total comes first", scan_totals_text({{123, "/"}}),
         "echo 'Filesystem iused'; echo '/dev/x 999'", 123, false},
        {"df's used inodes", std::nullopt, "echo 'Filesystem 512-blocks iused'; echo '/dev/x 5 4321'", 4321, true},
        {"Linux df has no iused column", std::nullopt, "echo 'Filesystem Inodes IUsed'; echo '/dev/x 5 77'", 0, true},
    };
    for (const auto& c : cases) {
        Home h;
        h.fake_df(c.df);
        if (c.cached) test::write_file(totals_file(), *c.cached);
        AnalyzeView v;
        v.shown();
        const auto engine = v.scans().front().scan.engine;
        ASSERT_TRUE(settled(v)) << c.what;
        EXPECT_EQ(engine->expected_entries.load(), c.expected) << c.what;
        const std::string log = test::read_file(h.bin / "df.log");
        EXPECT_EQ(log.find("[-i][" + h.home.path().string() + "]") != std::string::npos, c.asks_df) << c.what;
    }
}

TEST(AnalyzeView, MovingToTheTrash) {
    Home h;
    AnalyzeView v;
    h.show(v, h.tree);
    ASSERT_TRUE(settled(v));
    const auto tree = v.stack().back();
    const auto b = child(tree, "b"), c = child(tree, "c"), note = child(tree, "note.txt");
    std::vector<std::uint64_t> above;
    for (std::size_t i = 0; i + 1 < v.stack().size(); ++i) above.push_back(v.stack()[i]->size());
    const std::uint64_t folder = tree->size(), gone = b->size() + c->size();

    // Two selected children go to the real Trash.
    v.toggle_select_mode();
    v.handle_click(b);
    v.handle_click(c);
    v.handle_click(note);
    v.handle_click(note);
    EXPECT_EQ(v.trashLink(), "Move 2 to Trash");
    QSignalSpy asked(&v, &AnalyzeView::askRequested);
    v.trashSelection();
    ASSERT_EQ(asked.count(), 1);
    const QVariantMap question = asked[0][0].toMap();
    EXPECT_EQ(question.value("id").toString(), "an-confirm");
    EXPECT_EQ(question.value("title").toString(), "Move 2 items to the Trash?");
    EXPECT_EQ(question.value("body").toString(), "~/tree/b, ~/tree/c");
    EXPECT_EQ(question.value("ok").toString(), "Move to Trash");
    v.answer(true);
    ASSERT_TRUE(v.trashRunning());
    EXPECT_EQ(v.trashLink(), "");
    v.start_trash({v.pick(note)});  // a second move waits for the first: nothing happens
    ASSERT_TRUE(wait_until([&] { return !v.trashRunning(); }));
    EXPECT_EQ(v.message(), "Moved 2 item(s) to the Trash.");
    EXPECT_FALSE(fs::exists(h.tree / "b"));
    EXPECT_FALSE(fs::exists(h.tree / "c"));
    EXPECT_TRUE(fs::exists(h.tree / "note.txt"));
    EXPECT_TRUE(fs::exists(h.home / ".local/share/Trash/files/b"));
    EXPECT_EQ(tree->size(), folder - gone);
    for (std::size_t i = 0; i < above.size(); ++i) EXPECT_EQ(v.stack()[i]->size(), above[i] - gone) << i;
    EXPECT_EQ(child(tree, "b"), nullptr);
    EXPECT_TRUE(v.selection().empty());

    // One of three is gone from the disk already: the others still go, it stays selected.
    test::write_file(h.tree / "d/f", std::string(5000, 'd'));
    v.refresh_folder();
    ASSERT_TRUE(settled(v));
    const auto fresh = v.stack().back();
    const auto a = child(fresh, "a"), d = child(fresh, "d"), n2 = child(fresh, "note.txt");
    for (const auto& n : {a, d, n2}) v.handle_click(n);
    fs::remove_all(h.tree / "d");
    v.start_trash({v.pick(a), v.pick(d), v.pick(n2)});
    ASSERT_TRUE(wait_until([&] { return !v.trashRunning(); }));
    EXPECT_EQ(v.error(), "Moved 2; could not move 1: no longer exists");
    EXPECT_EQ(v.selection(), (std::set<fs::path>{d->path()}));
    EXPECT_NE(child(fresh, "d"), nullptr);
}

TEST(AnalyzeView, ConfirmationTexts) {
    EXPECT_EQ(AnalyzeView::confirm_texts({}), std::nullopt);
    EXPECT_EQ(AnalyzeView::confirm_texts({"/a/b"})->first, "Move 1 item to the Trash?");
    const std::vector<fs::path> many(40, fs::path("/Users/me/Library/x"));
    const std::string body = AnalyzeView::confirm_texts(many)->second;
    std::string joined;
    for (std::size_t i = 0; i < many.size(); ++i) joined += (i ? ", " : "") + many[i].string();
    EXPECT_EQ(body, joined.substr(0, 150) + "\u2026" + joined.substr(joined.size() - 149));
}

TEST(AnalyzeView, OldDownloadsCannotBeTrashedOrSelected) {
    Home h;
    // Old enough to count.
    const auto old = h.home / "Downloads/old.bin";
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(time::now_secs() - 200 * 86400), 0}};
    ::utimensat(AT_FDCWD, old.c_str(), times, 0);
    test::write_file(h.home / "Library/Logs/x.log", std::string(9000, 'l'));
    AnalyzeView v;
    v.shown();
    ASSERT_TRUE(settled(v));
    auto* model = static_cast<views::kit::ListModel*>(v.sideRows());
    int downloads = -1, logs = -1;
    for (int i = 0; i < model->count(); ++i) {
        const QVariantMap row = model->row(i);
        if (row.value("name") == "Old Downloads (90d+)") downloads = row.value("number").toInt();
        if (row.value("name") == "System Logs") logs = row.value("number").toInt();
    }
    ASSERT_GE(downloads, 1000);
    ASSERT_GE(logs, 1000);
    EXPECT_EQ(v.rowMenu(downloads).value("trashable"), false);
    EXPECT_EQ(v.rowMenu(logs).value("trashable"), true);
    EXPECT_FALSE(v.rowMenu(logs).contains("path"));  // no path goes to QML
    v.toggle_select_mode();
    v.rowClicked(downloads);
    v.rowClicked(logs);
    EXPECT_EQ(v.selection(), (std::set<fs::path>{h.home / "Library/Logs"}));
}

// A Trash, what lies in one and what holds one are never offered: the item menu has no Move to
// Trash for them and select mode does not tick them.
TEST(AnalyzeView, NoTrashIsOffered) {
    Home h;
    const fs::path home = h.home.path();
    test::write_file(home / ".Trash/big.bin", std::string(300000, 't'));
    test::write_file(home / ".local/share/Trash/files/old.bin", std::string(300000, 'o'));
    test::write_file(home / ("holder/.Trash-" + std::to_string(::getuid()) + "/x.bin"), std::string(300000, 'h'));
    test::write_file(home / "docs/a.bin", std::string(300000, 'd'));
    test::write_file(home / "stick/.Trash-0/files/x.bin", std::string(300000, 's'));
    test::write_file(home / "backup/vol/disk/old/.Trash-65534/files/x.bin", std::string(300000, 'b'));
    test::write_file(home / "alike/.Trash-me/x.bin", std::string(300000, 'a'));
    struct Case {
        const char* what;
        std::vector<std::string> folder;  // opened from the home folder
        const char* name;
        bool offered;
    };
    const Case cases[] = {
        {"the Finder's Trash", {}, ".Trash", false},
        {"a folder holding the desktop's Trash", {}, ".local", false},
        {"a folder holding a volume's Trash", {}, "holder", false},
        {"a folder holding another user's Trash", {}, "stick", false},
        {"a folder holding a Trash deep down", {}, "backup", false},
        {"a folder a level above it", {"backup"}, "vol", false},
        {"a look-alike", {}, "alike", true},
        {"an item in the Trash", {".Trash"}, "big.bin", false},
        {"an ordinary folder", {}, "docs", true},
    };
    for (const auto& c : cases) {
        AnalyzeView v;
        h.show(v, home);
        ASSERT_TRUE(settled(v)) << c.what;
        for (const auto& step : c.folder) {
            v.handle_click(child(v.stack().back(), step));
            ASSERT_TRUE(settled(v)) << c.what;
        }
        int number = -1;
        for (std::size_t i = 0; i < v.entries().size(); ++i)
            if (v.entries()[i]->name() == c.name) number = int(i);
        ASSERT_GE(number, 0) << c.what;
        EXPECT_EQ(v.rowMenu(number).value("trashable").toBool(), c.offered) << c.what;
        v.toggle_select_mode();
        v.rowClicked(number);
        EXPECT_EQ(v.selection().size(), c.offered ? 1u : 0u) << c.what;
    }
}

TEST(AnalyzeView, TilesFollowTheMeasuredSize) {
    Home h;
    for (int i = 0; i < 20; ++i) test::write_file(h.home / ("many/f" + std::to_string(i)), std::string(262144 + 4096 * i, 'x'));
    AnalyzeView v;
    h.show(v, (h.home / "many"));
    ASSERT_TRUE(settled(v));
    v.set_viz(Viz::Map);
    ASSERT_EQ(v.tile_list().size(), 15u);
    EXPECT_EQ(v.tile_list().back().node, nullptr);
    EXPECT_EQ(v.tile_list().back().count, 6u);
    std::uint64_t six = 0;
    for (std::size_t i = 14; i < 20; ++i) six += v.entries()[i]->size();
    EXPECT_EQ(v.tile_list().back().size, six);
    auto extent = [&] {
        double right = 0, bottom = 0;
        for (const auto& r : v.tile_rects()) right = std::max(right, r.x + r.w), bottom = std::max(bottom, r.y + r.h);
        return std::pair{std::round(right), std::round(bottom)};
    };
    EXPECT_EQ(extent(), (std::pair{800.0, 560.0}));  // before the map was measured
    v.set_treemap_size(600, 400);
    QTest::qWait(20);
    EXPECT_EQ(extent(), (std::pair{600.0, 400.0}));
    v.set_treemap_size(601, 400);  // 1 px: no new layout
    QTest::qWait(20);
    EXPECT_EQ(extent(), (std::pair{600.0, 400.0}));
    v.set_treemap_size(602, 400);
    QTest::qWait(20);
    EXPECT_EQ(extent(), (std::pair{602.0, 400.0}));
}

// Each case trashes one entry through the item menu, with a stand-in Trash command, and checks
// what went, what stayed and the line the page shows.
TEST(AnalyzeView, TrashFaults) {
    const std::string look_alike = "bad\xffutf8.bin", replaced = "bad\uFFFDutf8.bin";
    const std::string moves = "mkdir -p \"$HOME/trashed\" && mv -- \"$1\" \"$HOME/trashed/\"";
    const std::string traceback =
        "printf 'Traceback (most recent call last):\\n  File \"trash\", line 5\\nUnicodeEncodeError: x\\n' >&2; exit 1";
    struct Case {
        const char* what;
        std::function<void(const fs::path& tree, const fs::path& home)> make;
        std::string pick;  // the entry's name bytes
        std::function<void(const fs::path& tree, const fs::path& home)> before_move;  // after the confirmation
        std::string trash;                                                             // the command's body
        std::vector<std::string> gone, kept;  // relative to the home folder
        std::string line;
        bool error;
    } cases[] = {
        {"a look-alike name moves the row's own file",
         [&](const fs::path& t, const fs::path&) {
             test::write_file(t / look_alike, std::string(6'000'000, 'x'));
             test::write_file(t / replaced, std::string(1'000'000, 'y'));
         },
         look_alike, nullptr, moves, {"tree/" + look_alike}, {"tree/" + replaced},
         "Moved 1 item(s) to the Trash.", false},
        {"a folder swapped for a link is not followed",
         [](const fs::path& t, const fs::path& home) {
             test::write_file(t / "swap/inner.bin", std::string(400'000, 's'));
             test::write_file(home / "outside/precious.bin", std::string(10, 'p'));
         },
         "swap",
         [](const fs::path& t, const fs::path& home) {
             fs::remove_all(t / "swap");
             fs::create_directory_symlink(home / "outside", t / "swap");
         },
         moves, {}, {"tree/swap", "outside/precious.bin"}, "Moved 0; could not move 1: changed since it was found", true},
        {"a file that changed is left",
         [](const fs::path& t, const fs::path&) { test::write_file(t / "grows.bin", std::string(400'000, 'g')); },
         "grows.bin",
         [](const fs::path& t, const fs::path&) { test::write_file(t / "grows.bin", std::string(500'000, 'g')); },
         moves, {}, {"tree/grows.bin"}, "Moved 0; could not move 1: changed since it was found", true},
        {"a multi-line reason is its last line",
         [](const fs::path& t, const fs::path&) { test::write_file(t / "stuck.bin", std::string(400'000, 't')); },
         "stuck.bin", nullptr, traceback, {}, {"tree/stuck.bin"}, "Moved 0; could not move 1: UnicodeEncodeError: x",
         true},
    };
    for (const auto& c : cases) {
        Home h;
        c.make(h.tree, h.home.path());
        tools::set_override(tools::trash, test::write_script(h.bin / "trash", c.trash + "\n").string());
        AnalyzeView v;
        h.show(v, h.tree);
        ASSERT_TRUE(settled(v)) << c.what;
        int number = -1;
        for (std::size_t i = 0; i < v.entries().size(); ++i)
            if (v.entries()[i]->path().filename() == c.pick) number = int(i);
        ASSERT_GE(number, 0) << c.what;
        EXPECT_EQ(v.rowMenu(number).value("trashable"), true) << c.what;
        QSignalSpy asked(&v, &AnalyzeView::askRequested);
        v.trashMenuItem();
        ASSERT_EQ(asked.count(), 1) << c.what;
        if (c.before_move) c.before_move(h.tree, h.home.path());
        v.answer(true);
        ASSERT_TRUE(wait_until([&] { return !v.trashRunning(); })) << c.what;
        EXPECT_EQ((c.error ? v.error() : v.message()).toStdString(), c.line) << c.what;
        for (const auto& g : c.gone) EXPECT_FALSE(fs::exists(fs::symlink_status(h.home / g))) << c.what << ": " << g;
        for (const auto& k : c.kept) EXPECT_TRUE(fs::exists(fs::symlink_status(h.home / k))) << c.what << ": " << k;
        if (!c.error) continue;
        // The row that stayed says why, on one line; the whole reason is its tool tip.
        auto* rows = static_cast<views::kit::ListModel*>(v.sideRows());
        const QVariantMap row = rows->row(rows->indexOf("an-row:" + QString::number(number)));
        EXPECT_EQ(row.value("name").toString().toStdString(), c.pick) << c.what;
        const QString reason = row.value("reason").toString();
        EXPECT_TRUE(QString::fromStdString(c.line).endsWith(reason)) << c.what << ": " << reason.toStdString();
        EXPECT_FALSE(reason.contains('\n')) << c.what;
        EXPECT_TRUE(row.value("reasonDetail").toString().contains(reason.chopped(reason.endsWith(u'\u2026'))))
            << c.what;
    }
}

// The question about what was picked asks of each whether it is a mount or a mounted volume would
// go with it: where only the mount table tells, by one reading of it for them all.
TEST(AnalyzeView, TheQuestionReadsTheMountTableOnce) {
    Home h;
    AnalyzeView v;
    h.show(v, h.tree);
    ASSERT_TRUE(settled(v));
    v.toggle_select_mode();
    for (const char* name : {"a", "b", "c"}) v.handle_click(child(v.stack().back(), name));
    QSignalSpy asked(&v, &AnalyzeView::askRequested);
    files::testing::mount_table_only(true);
    const std::size_t before = files::testing::mount_table_reads();
    v.trashSelection();
    const std::size_t reads = files::testing::mount_table_reads() - before;
    files::testing::mount_table_only(false);
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked[0][0].toMap().value("title").toString(), "Move 3 items to the Trash?");
    EXPECT_EQ(reads, 1u);
}

// Picked together, a folder holding a bind mount of ~/Pictures, one holding a tmpfs and a folder
// beside them: the question asks about the folder beside alone and lists the two apart with why,
// and only that folder reaches the trash command; the photo and the tmpfs's file stay.
TEST(AnalyzeView, AFolderHoldingAMountIsLeftAloneInTheQuestion) {
    if (const auto refused = test::private_mounts()) GTEST_SKIP() << "no mount namespace of its own here: " << *refused;
    Home h;
    const fs::path docs = h.home / "Documents", box = docs / "box", stick = docs / "stick";
    test::write_file(h.home / "Pictures/beach.jpg", std::string(300000, 'p'));
    test::write_file(box / "notes.txt", "notes");
    fs::create_directories(box / "photos/2024");
    fs::create_directories(stick / "disk");
    test::write_file(docs / "beside/draft.txt", "draft");
    const test::ScopedMount bound = test::ScopedMount::bind(h.home / "Pictures", box / "photos/2024");
    const test::ScopedMount tmpfs = test::ScopedMount::tmpfs(stick / "disk");
    if (!bound.made() || !tmpfs.made()) GTEST_SKIP() << "this system refuses to mount";
    test::write_file(stick / "disk/inside.txt", "kept");
    const fs::path log = h.bin / "trash.log";
    const std::string moves = "mv -- \"$1\" '" + (h.bin / "trashed").string() + "'\n";
    tools::set_override(tools::trash, test::write_script(h.bin / "trash", test::log_args(log) + moves).string());

    AnalyzeView v;
    h.show(v, docs);
    ASSERT_TRUE(settled(v));
    v.toggle_select_mode();
    for (const char* name : {"box", "stick", "beside"}) v.handle_click(child(v.stack().back(), name));
    QSignalSpy asked(&v, &AnalyzeView::askRequested);
    v.trashSelection();
    ASSERT_EQ(asked.count(), 1);
    const QVariantMap question = asked[0][0].toMap();
    EXPECT_EQ(question.value("title").toString(), "Move 1 item to the Trash?");
    const std::string holds = ", which would go with it)";
    EXPECT_EQ(question.value("body").toString().toStdString(),
              "~/Documents/beside\nLeft alone (2): ~/Documents/box (it holds a mounted volume at "
              "~/Documents/box/photos/2024" + holds + ", ~/Documents/stick (it holds a mounted volume at "
              "~/Documents/stick/disk" + holds);
    v.answer(true);
    ASSERT_TRUE(wait_until([&] { return !v.trashRunning(); }));
    EXPECT_EQ(test::read_file(log), "[" + (docs / "beside").string() + "]\n");
    EXPECT_EQ(test::read_file(h.home / "Pictures/beach.jpg"), std::string(300000, 'p'));
    EXPECT_EQ(test::read_file(stick / "disk/inside.txt"), "kept");
    EXPECT_EQ(test::read_file(box / "notes.txt"), "notes");
}

// Picks that came to hold a Trash after they were picked are refused when the question would be
// asked. With none left there is no question, and the line names each refused pick with its reason
// as the user reads paths, three of them, then how many more.
TEST(AnalyzeView, EveryRefusedPickIsNamedWithItsReason) {
    const std::string holds = " (it holds a Trash, which would go with it)";
    const struct {
        std::vector<std::string> picks;
        std::string line;
    } cases[] = {
        {{"p"}, "Not moved to the Trash: ~/tree/p" + holds},
        {{"p", "q"}, "Not moved to the Trash: ~/tree/p" + holds + "; ~/tree/q" + holds},
        {{"p", "q", "r", "s"},
         "Not moved to the Trash: ~/tree/p" + holds + "; ~/tree/q" + holds + "; ~/tree/r" + holds + "; and 1 more"},
    };
    for (const auto& c : cases) {
        Home h;
        for (const auto& name : c.picks) test::write_file(h.tree / name / "f", std::string(5000, 'x'));
        AnalyzeView v;
        h.show(v, h.tree);
        ASSERT_TRUE(settled(v));
        v.toggle_select_mode();
        for (const auto& name : c.picks) v.handle_click(child(v.stack().back(), name));
        ASSERT_EQ(v.selection().size(), c.picks.size());
        for (const auto& name : c.picks) fs::create_directories(h.tree / name / ".Trashes");
        QSignalSpy asked(&v, &AnalyzeView::askRequested);
        v.trashSelection();
        EXPECT_EQ(asked.count(), 0) << c.line;
        EXPECT_EQ(v.error_detail().toStdString(), c.line);
        EXPECT_TRUE(c.line.starts_with(v.error().chopped(v.error().endsWith(u'\u2026')).toStdString())) << c.line;
        for (const auto& name : c.picks) EXPECT_TRUE(fs::exists(h.tree / name / "f")) << name;
    }
}
