#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QSignalSpy>

#include <cerrno>
#include <fstream>
#include <set>

#include "frame/app.hpp"
#include "app_test_support.hpp"
#include "frame/shell.hpp"
#include "test_support.hpp"
#include "tovel/files.hpp"
#include "tovel/tools.hpp"
#include "pages/clean/clean.hpp"
#include "pages/home/junk.hpp"
#include "platform/access.hpp"
#include "kit/bounds.hpp"
#include "kit/list_model.hpp"

using namespace tovel;
using tovel::testing::find_item;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

// A made-up home with junk for every group and fake macOS tools; the real stand-in tool previews it.
struct CleanRoad : tovel::testing::PageRoad {
    test::TempDir home;
    test::TempDir bin;
    test::ScopedEnv home_env{"HOME", home.path().string()};
    test::ScopedEnv root_env{"TOVEL_GUI_CLI_ROOT", (bin / "tool").string()};
    test::ScopedEnv review_env{"TOVEL_GUI_CLEAN_REVIEW", std::nullopt};
    // While it is missing, emptying the Trash waits.
    fs::path gate = bin / "trash-gate";

    // Full Disk Access is a macOS question: the road asks it the macOS way unless told otherwise.
    explicit CleanRoad(bool full_disk_access, platform::System system = platform::System::Mac,
                       QSize size = {1200, 760}) {
        platform::set_system_for_tests(system);
        const fs::path h = home.path();
        test::write_file(h / "Library/Caches/com.example.editor/blob", std::string(200000, 'a'));
        test::write_file(h / "Library/Caches/com.openai.chat/cache.db", std::string(100000, 'b'));
        test::write_file(h / "Library/Caches/org.vanishing/cache", std::string(50000, 'c'));
        test::write_file(h / "Library/Logs/updater/old.log", std::string(30000, 'd'));
        test::write_file(h / ".Trash/thrown away.txt", std::string(20000, 'e'));
        test::write_file(h / "Documents/keep.txt", "mine");
        test::write_file(h / "Applications/Editor.app/Contents/Info.plist", "plist");
        if (full_disk_access) test::write_file(h / "Library/Application Support/com.apple.TCC/TCC.db", "");
        use_tool("sleep 0.6\n");
        tools::set_override(tools::tmutil, test::write_script(bin / "tmutil", "echo 2026-12-01-101010\n").string());
        tools::set_override(tools::df, test::write_script(bin / "df",
            "echo 'Filesystem 1024-blocks Used Available Capacity'\necho '/dev/disk3s1 1000 500 4096 50%'\n").string());
        tools::set_override(tools::ps, test::write_script(bin / "ps",
            "echo '" + (h / "Applications/Editor.app/Contents/MacOS/Editor").string() + "'\necho /usr/bin/login\n").string());
        tools::set_override(tools::plutil, test::write_script(bin / "plutil", "echo com.example.editor\n").string());
        tools::set_override(tools::osascript, test::write_script(bin / "osascript",
            "echo \"$@\" >> '" + (bin / "osascript.log").string() + "'\n"
            // Emptying the Trash waits for the gate, so the clean can be seen on its way however busy
            // the machine is (the wait has a bound of its own, should a test never open it).
            "case \"$*\" in *'empty trash'*) n=0; while [ ! -e '" + gate.string() + "' ] && [ $n -lt 1200 ]; do "
            "sleep 0.05; n=$((n+1)); done; find \"$HOME/.Trash\" -mindepth 1 -delete ;; esac\n").string());
        test::write_file(gate, "");
        open_window(size.width(), size.height());
    }
    ~CleanRoad() {
        platform::set_system_for_tests(std::nullopt);
        close_window();
        tools::clear_overrides();
    }

    // The tool: a pause so the page shows its scanning state, then the stand-in.
    void use_tool(const std::string& before) {
        test::write_script(bin / "tool/tov", before + "exec '" + std::string(TOVEL_VENDOR_DIR) + "/tov' \"$@\"\n");
    }

    views::clean::CleanView* open() {
        app()->set_page(app::Page::Clean);
        return qobject_cast<views::clean::CleanView*>(app()->view_slot(app::Page::Clean));
    }
};

}  // namespace

TEST(CleanPage, FirstVisitWithoutFullDiskAccessWaitsForTheUser) {
    CleanRoad road(false);
    auto* view = road.open();
    ASSERT_NE(view, nullptr);
    QTest::qWait(300);
    EXPECT_FALSE(view->scanning());
    EXPECT_EQ(road.text("clean-title"), "Give your Mac a fresh start");
    EXPECT_TRUE(road.shown("scan"));
    EXPECT_TRUE(road.shown("clean-fda-card"));
    road.shot("clean-fresh-no-access");
    // A later visit does not start one either.
    road.app()->set_page(app::Page::Home);
    road.open();
    QTest::qWait(200);
    EXPECT_FALSE(view->scanning());
}

TEST(CleanPage, WholeRoadFromScanToCleaned) {
    CleanRoad road(true);
    auto* view = road.open();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(road.shown("clean-fda-card"));
    // With access the first visit scans by itself.
    ASSERT_TRUE(wait_until([&] { return view->scanning(); }));
    EXPECT_EQ(road.text("clean-title"), "Scanning\u2026");
    ASSERT_TRUE(wait_until([&] { return road.shown("clean-percent"); }));
    const QString percent = road.text("clean-percent-text");
    EXPECT_TRUE(percent.endsWith('%'));
    EXPECT_LE(percent.chopped(1).toInt(), 99);
    road.shot("clean-scanning");

    ASSERT_TRUE(wait_until([&] { return !view->scanning(); }));
    ASSERT_TRUE(view->result().has_value()) << road.text("clean-error").toStdString();
    EXPECT_TRUE(road.text("clean-title").endsWith(" found"));
    ASSERT_NE(view->junk(), nullptr);
    EXPECT_EQ(view->junk()->bytes(), view->result()->total_bytes);
    road.shot("clean-found");

    road.click("review");
    ASSERT_TRUE(road.shown("clean-review"));
    // The review has no bottom padding of its own: its footer ends where the page body does.
    QQuickItem* body = road.item("page-body");
    QQuickItem* clean_now = road.item("clean-now");
    ASSERT_TRUE(body && clean_now);
    EXPECT_EQ(clean_now->mapToScene(QPointF(0, clean_now->height())).y(), body->mapToScene(QPointF(0, body->height())).y());
    // The group heads are list rows, made as the list lays out.
    for (int g = 0; g < 6; ++g)
        EXPECT_TRUE(wait_until([&] { return road.shown(QStringLiteral("grp-head:%1").arg(g)); })) << g;
    EXPECT_EQ(road.text("clean-holders-line"), "\u00B7 Editor: 1 app holding cache \u00B7");
    road.click("grp-head:0");  // App Caches & Logs opens
    road.click("grp-head:2");  // AI Tools opens
    road.click("grp-head:4");  // the Trash opens
    QTest::qWait(50);
    road.shot("clean-review");

    // Select: the Trash as well as what is recommended.
    const auto trash = view->group_items(views::clean::Group::Trash);
    ASSERT_EQ(trash.size(), 1u);
    road.click(QStringLiteral("item-check:%1").arg(trash[0]->id));
    EXPECT_TRUE(view->selected().contains(trash[0]->id));

    // One listed folder disappears before the clean: it is skipped, the rest goes on.
    fs::remove_all(road.home / "Library/Caches/org.vanishing");
    QSignalSpy asked(view, &views::clean::CleanView::askRequested);
    road.click("clean-now");
    ASSERT_EQ(asked.count(), 1);
    const QVariantMap question = asked[0][0].toMap();
    EXPECT_TRUE(question["title"].toString().startsWith("Permanently clean "));
    EXPECT_TRUE(question["body"].toString().endsWith(" item(s) will be deleted, not moved to the Trash. The Trash will be emptied."));
    // The window's one dialog asks, under the page's name for it.
    QObject* dialog = road.window->findChild<QObject*>("clean-confirm");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(wait_until([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(dialog->property("title").toString(), question["title"].toString());
    EXPECT_EQ(road.text("clean-confirm-ok"), "Clean");
    road.shot("clean-confirm");
    QTest::keyClick(road.window.get(), Qt::Key_Return);  // the focus starts on Cancel: Return cancels
    ASSERT_TRUE(wait_until([&] { return !dialog->property("opened").toBool(); }));
    EXPECT_FALSE(view->cleaning());
    road.click("clean-now");
    ASSERT_TRUE(wait_until([&] { return dialog->property("opened").toBool(); }));
    fs::remove(road.gate);
    QTest::keyClick(road.window.get(), Qt::Key_Tab);
    QTest::keyClick(road.window.get(), Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return view->cleaning(); }));
    // The progress panel takes the footer's place; closed, the review gives way to the hero's panel.
    EXPECT_TRUE(road.shown("clean-work-panel"));
    EXPECT_FALSE(road.shown("clean-now"));
    // While it runs, only the progress redraws: the review's rows are left alone.
    QSignalSpy redrawn(view, &views::PageView::changed);
    QSignalSpy progressed(view, &views::View::workChanged);
    ASSERT_TRUE(wait_until([&] { return progressed.count() >= 2; }));
    ASSERT_TRUE(view->cleaning());
    EXPECT_EQ(redrawn.count(), 0);
    road.shot("clean-review-cleaning");
    road.click("close-review");
    EXPECT_EQ(road.text("clean-title"), "Cleaning\u2026");
    EXPECT_TRUE(road.shown("clean-hero-panel"));
    road.shot("clean-cleaning");
    test::write_file(road.gate, "");
    ASSERT_TRUE(wait_until([&] { return !view->cleaning(); }));
    ASSERT_TRUE(view->outcome().has_value()) << road.text("clean-error").toStdString();
    EXPECT_EQ(view->outcome()->failures.size(), 1u);
    EXPECT_EQ(road.text("clean-title"), QString::fromStdString(views::kit::format_bytes(view->outcome()->freed) + " freed"));
    EXPECT_TRUE(road.text("clean-line").endsWith(" item(s) cleaned \u00B7 1 skipped"));
    // The item left shows with its own reason.
    EXPECT_EQ(road.text("clean-skipped-path:0"), "~/Library/Caches/org.vanishing");
    EXPECT_EQ(road.text("clean-skipped-reason:0"), "no longer exists");
    EXPECT_FALSE(road.shown("clean-skipped-more"));
    road.shot("clean-cleaned");

    // What was selected is gone; nothing else was touched.
    EXPECT_FALSE(fs::exists(road.home / "Library/Caches/com.example.editor"));
    EXPECT_FALSE(fs::exists(road.home / "Library/Caches/com.openai.chat"));
    EXPECT_TRUE(fs::exists(road.home / "Documents/keep.txt"));
    EXPECT_TRUE(fs::exists(road.home / "Applications/Editor.app/Contents/Info.plist"));
    EXPECT_NE(test::read_file(road.bin / "osascript.log").find("empty trash"), std::string::npos);
}

TEST(CleanPage, AFailedRescanShowsItsErrorUnderTheEarlierResult) {
    CleanRoad road(false);
    road.use_tool("");
    auto* view = road.open();
    road.click("scan");
    ASSERT_TRUE(wait_until([&] { return view->result().has_value() && !view->scanning(); }));
    const QString found = road.text("clean-title");

    road.use_tool("echo 'no space left on device' >&2\nexit 1\n");
    road.click("scan-again");
    ASSERT_TRUE(wait_until([&] { return !view->scanning(); }));
    EXPECT_EQ(road.text("clean-title"), found);
    EXPECT_TRUE(road.shown("clean-error"));
    EXPECT_TRUE(road.text("clean-error").startsWith("Your disk is completely full"));
    road.shot("clean-rescan-failed");
}

namespace {

QRectF scene_rect(QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

// Items drawn inside a part of the page that a scroll area keeps from the title bar are not
// over it; everything else that shows must lie below it.
bool clipped_below(QQuickItem* item, qreal bar_bottom) {
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem())
        if (p->clip() && scene_rect(p).top() >= bar_bottom) return true;
    return false;
}

}  // namespace

// A sentence the hero says is shown whole at either window size: the tool flooding its output
// is said in two lines, not cut.
TEST(CleanPage, ATooLongReplysSentenceShowsWholeAtEitherSize) {
    CleanRoad road(false);
    road.use_tool("head -c 70000000 /dev/zero\n");
    auto* view = road.open();
    road.click("scan");
    ASSERT_TRUE(wait_until([&] { return !view->scanning(); }, 120000));
    EXPECT_TRUE(view->error().startsWith("Tidyvane's cleaning engine wrote far more than it should"))
        << view->error().toStdString();
    for (const QSize size : {QSize(1200, 760), QSize(880, 560)}) {
        road.window->resize(size);
        QQuickTest::qWaitForPolish(road.window.get());
        const QQuickItem* line = road.item("clean-error");
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(line->property("text").toString(), view->error());
        EXPECT_FALSE(line->property("truncated").toBool()) << size.width();
        EXPECT_GT(line->property("lineCount").toInt(), 1) << size.width();
    }
    road.window->resize(1200, 760);
    road.shot("clean-too-long");
}

TEST(CleanPage, SmallestWindowScrollsTheHeroBelowTheTitleBar) {
    CleanRoad road(false, platform::System::Mac, {880, 560});
    auto* view = road.open();
    ASSERT_NE(view, nullptr);
    QTest::qWait(300);
    QQuickItem* bar = road.item("title-bar");
    QQuickItem* hero = road.item("clean-hero");
    ASSERT_TRUE(bar && hero);
    const qreal bar_bottom = scene_rect(bar).bottom();
    for (const char* name : {"clean-planet", "clean-moon-ai-tools", "clean-title", "scan", "clean-fda-card"}) {
        QQuickItem* item = road.item(name);
        ASSERT_TRUE(item) << name;
        EXPECT_TRUE(scene_rect(item).top() >= bar_bottom || clipped_below(item, bar_bottom)) << name;
    }
    // The moon sits wholly under the title bar, so the Status pill keeps its clicks.
    EXPECT_GE(scene_rect(road.item("clean-moon-ai-tools")).top(), bar_bottom);
    road.shot("clean-hero-880x560");

    // The access card does not fit: the page scrolls to it, and its link can be reached.
    QQuickItem* link = road.item("fda-open");
    ASSERT_TRUE(link);
    EXPECT_GT(scene_rect(road.item("clean-fda-card")).bottom(), 560);
    link->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(wait_until([&] { return scene_rect(link).bottom() <= 560 - 16; }));
    EXPECT_GE(scene_rect(link).top(), bar_bottom);
    road.shot("clean-hero-880x560-scrolled");

    road.click("page-status");
    EXPECT_EQ(road.app()->page_id(), "page-status");
}

TEST(CleanPage, TabGoesThroughTheTitleBarAndTheHeroInOrder) {
    CleanRoad road(false);
    ASSERT_NE(road.open(), nullptr);
    QTest::qWait(200);
    QStringList want{"logo-menu"};
    for (const QVariant& pill : road.app()->pill_pages()) want << pill.toMap()["id"].toString();
    want << "clean-moon-ai-tools" << "scan" << "fda-open";
    road.item(want.first())->forceActiveFocus(Qt::TabFocusReason);
    QStringList got{road.window->activeFocusItem()->objectName()};
    for (int i = 1; i < want.size(); ++i) {
        QTest::keyClick(road.window.get(), Qt::Key_Tab);
        got << road.window->activeFocusItem()->objectName();
    }
    EXPECT_EQ(got, want);
    // Space presses the focused control.
    road.item("scan")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(road.window.get(), Qt::Key_Space);
    EXPECT_TRUE(road.open()->scanning());
}

TEST(CleanPage, OnLinuxTheAccessCardNeverShowsAndTheFirstVisitScans) {
    CleanRoad road(false, platform::System::Linux);
    auto* view = road.open();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->fullDiskAccess());
    EXPECT_FALSE(road.shown("clean-fda-card"));
    ASSERT_TRUE(wait_until([&] { return view->scanning(); }));
}

TEST(CleanPage, ToggledRowKeepsFocusAndOnlyItsRowChanges) {
    CleanRoad road(false);
    auto* view = road.open();
    ASSERT_NE(view, nullptr);
    views::clean::ScanResult result;
    for (std::size_t i = 0; i < 300; ++i) {
        const std::string path = "/nowhere/cache-" + std::to_string(i);
        result.items.push_back({"cache " + std::to_string(i), path, std::nullopt, views::clean::ItemKind::path(), i,
                                (300 - i) * 1000, i % 2 == 0, views::clean::Group::AppCaches});
        result.total_bytes += (300 - i) * 1000;
    }
    view->accept_scan(result);
    view->openReview();
    ASSERT_TRUE(wait_until([&] { return road.shown("grp-head:0"); }));
    road.click("grp-head:0");
    auto* model = qobject_cast<views::kit::ListModel*>(view->reviewRows());
    ASSERT_NE(model, nullptr);
    const int row = model->indexOf("r:150");
    ASSERT_GT(row, 0);
    QQuickItem* list = road.item("clean-groups");
    ASSERT_NE(list, nullptr);
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 1 /* Center */));
    ASSERT_TRUE(wait_until([&] { return road.item("item-check:150") != nullptr; }));
    QQuickItem* check = road.item("item-check:150");
    EXPECT_TRUE(check->property("checked").toBool());

    QSignalSpy changed(model, &views::kit::ListModel::dataChanged);
    QSignalSpy inserted(model, &views::kit::ListModel::rowsInserted);
    QSignalSpy removed(model, &views::kit::ListModel::rowsRemoved);
    road.click("item-check:150");
    EXPECT_FALSE(view->selected().contains(150));
    EXPECT_EQ(road.item("item-check:150"), check);  // the same row, not a new one
    EXPECT_FALSE(check->property("checked").toBool());
    EXPECT_EQ(road.window->activeFocusItem(), check);
    QSet<int> rows;
    for (const auto& args : changed) rows << args[0].toModelIndex().row();
    EXPECT_EQ(rows, (QSet<int>{model->indexOf("h:0"), row}));  // the row and its card's header
    EXPECT_EQ(inserted.count() + removed.count(), 0);

    QTest::keyClick(road.window.get(), Qt::Key_Space);  // and again from the keyboard
    EXPECT_TRUE(view->selected().contains(150));
    EXPECT_EQ(road.window->activeFocusItem(), check);
    road.shot("clean-review-focus");
}

// A row left to the user's tick shows where it lies with why it waits beneath; a row that cannot
// be ticked shows only why. A click ticks the waiting row.
TEST(CleanPage, AWaitingRowShowsItsPlaceAndWhyItWaits) {
    CleanRoad road(false);
    auto* view = road.open();
    ASSERT_NE(view, nullptr);
    using views::clean::ItemKind;
    const std::string waits = "not recognised as a cache: check it before ticking", refused = "it is in ~/Documents";
    views::clean::ScanResult result;
    result.items = {
        {"cache", "/nowhere/Caches/a", std::nullopt, ItemKind::path(), 0, 3000, true, views::clean::Group::AppCaches},
        {"odd", "/nowhere/Support/odd", waits, ItemKind::path(), 1, 2000, false, views::clean::Group::AppCaches},
        {"mine", "/nowhere/Documents/mine", refused, ItemKind::size_only(), 2, 1000, false, views::clean::Group::AppCaches},
    };
    result.total_bytes = 6000;
    view->accept_scan(result);
    view->openReview();
    ASSERT_TRUE(wait_until([&] { return road.shown("grp-head:0"); }));
    road.click("grp-head:0");
    ASSERT_TRUE(wait_until([&] { return road.shown("item-check:1"); }));
    auto* model = qobject_cast<views::kit::ListModel*>(view->reviewRows());
    ASSERT_NE(model, nullptr);
    const QVariantMap odd = model->get(model->indexOf("r:1")), mine = model->get(model->indexOf("r:2"));
    EXPECT_EQ(odd["second"].toString(), "/nowhere/Support/odd");
    EXPECT_EQ(odd["note"].toString().toStdString(), waits);
    EXPECT_EQ(mine["second"].toString().toStdString(), refused);
    EXPECT_EQ(mine["note"].toString(), "");
    EXPECT_TRUE(road.shown("item-note:1"));
    EXPECT_EQ(road.text("item-note:1").toStdString(), waits);
    EXPECT_FALSE(road.shown("item-note:2"));
    EXPECT_FALSE(view->selected().contains(1));
    road.click("item-check:1");
    EXPECT_TRUE(view->selected().contains(1));
    road.shot("clean-review-waiting");
}

namespace {

// The process whose id the file holds has ended (gone, or only waiting to be reaped).
bool process_ended(const fs::path& pid_file) {
    std::string pid = test::read_file(pid_file);
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    if (!stat || !std::getline(stat, line)) return true;
    const auto close = line.rfind(')');
    return close == std::string::npos || line.compare(close + 2, 1, "Z") == 0;
}

// A tool step that waits in a child of its own, writing that child's id first.
std::string hang(const fs::path& pid_file) { return "sleep 60 & echo $! > '" + pid_file.string() + "'\nwait\n"; }

// A cache folder, the Trash and a second cache folder, recorded as a scan records them.
views::clean::ScanResult cache_trash_cache(const fs::path& home) {
    using views::clean::Group;
    using views::clean::ItemKind;
    test::write_file(home / "Library/Caches/first/blob", std::string(3000, 'f'));
    test::write_file(home / "Library/Caches/second/blob", std::string(4000, 's'));
    views::clean::ScanResult result;
    result.items = {
        {"first", (home / "Library/Caches/first").string(), std::nullopt, ItemKind::path(), 0, 3000, true, Group::AppCaches},
        {"Trash", (home / ".Trash").string(), std::nullopt, ItemKind::trash(), 1, 20000, false, Group::Trash},
        {"second", (home / "Library/Caches/second").string(), std::nullopt, ItemKind::path(), 2, 4000, true, Group::System},
    };
    result.total_bytes = 27000;
    views::clean::record_found(result);
    return result;
}

}  // namespace

TEST(CleanPage, StopEndsAHangingScanAndTheHeroSaysSo) {
    CleanRoad road(false);
    const fs::path pid = road.bin / "tool.pid";
    road.use_tool(hang(pid));
    auto* view = road.open();
    road.click("scan");
    ASSERT_TRUE(wait_until([&] { return fs::exists(pid) && road.shown("clean-scan-stop"); }));
    EXPECT_TRUE(road.shown("clean-scan-elapsed"));
    road.shot("clean-scanning-clock");
    road.click("clean-scan-stop");
    ASSERT_TRUE(wait_until([&] { return !view->scanning(); }));
    EXPECT_TRUE(wait_until([&] { return process_ended(pid); }));
    EXPECT_EQ(road.text("clean-error").toStdString(), views::kit::STOPPED_BY_USER);
    EXPECT_EQ(road.text("clean-title"), "Give your Mac a fresh start");
    EXPECT_TRUE(road.shown("scan"));
    EXPECT_FALSE(road.shown("clean-scan-stop"));
}

// Stopped while the Trash empties, the clean keeps what it did: the first folder's count and
// bytes, the home figure less those, and each item it left with the stop as its reason.
TEST(CleanPage, StopEndsAHangingCleanFromEitherPanelAndKeepsWhatWasDone) {
    CleanRoad road(false);
    const fs::path pid = road.bin / "osascript.pid";
    tools::set_override(tools::osascript, test::write_script(road.bin / "osascript", hang(pid)).string());
    auto* view = road.open();
    view->accept_scan(cache_trash_cache(road.home.path()));
    // What the first folder frees is what it takes on disk, as its removal counts it.
    const std::uint64_t went = test::disk_bytes(road.home / "Library/Caches/first");
    view->openReview();
    road.click("grp-check:4");
    road.click("clean-now");
    ASSERT_TRUE(wait_until([&] { return road.shown("clean-confirm-ok"); }));
    road.click("clean-confirm-ok");
    ASSERT_TRUE(wait_until([&] { return fs::exists(pid) && road.shown("clean-work-panel-stop"); }));
    EXPECT_TRUE(view->cleaning());
    EXPECT_TRUE(road.shown("clean-work-panel-elapsed"));
    road.click("close-review");
    ASSERT_TRUE(road.shown("clean-hero-panel-stop"));
    road.shot("clean-cleaning-clock");
    road.click("clean-hero-panel-stop");
    ASSERT_TRUE(wait_until([&] { return !view->cleaning(); }));
    EXPECT_TRUE(wait_until([&] { return process_ended(pid); }));
    ASSERT_TRUE(view->outcome().has_value()) << road.text("clean-error").toStdString();
    EXPECT_EQ(view->outcome()->cleaned, 1u);
    EXPECT_EQ(view->outcome()->freed, went);
    ASSERT_NE(view->junk(), nullptr);
    EXPECT_EQ(view->junk()->bytes(), 27000u - went);
    EXPECT_FALSE(fs::exists(road.home / "Library/Caches/first"));
    EXPECT_TRUE(fs::exists(road.home / "Library/Caches/second/blob"));
    EXPECT_EQ(road.text("clean-error"), "");
    // Part of the Trash went and nothing counted it: what was freed is only a floor.
    EXPECT_EQ(road.text("clean-title"),
              QString::fromStdString("at least " + views::kit::format_bytes(went) + " freed"));
    EXPECT_EQ(road.text("clean-line"), "1 item(s) cleaned \u00B7 1 partly done \u00B7 1 not started (stopped)");
    EXPECT_EQ(road.text("clean-skipped-path:0"), "~/.Trash");
    EXPECT_EQ(road.text("clean-skipped-path:1"), "~/Library/Caches/second");
    // The Trash was being emptied when the stop came: how much went is not known.
    EXPECT_EQ(road.text("clean-skipped-reason:0").toStdString(), views::clean::CUT_WHILE_RUNNING);
    EXPECT_EQ(road.text("clean-skipped-reason:1").toStdString(), views::clean::STOPPED_BEFORE_CLEAN);
    EXPECT_FALSE(road.shown("clean-hero-panel"));
    EXPECT_TRUE(road.shown("clean-scan-again"));
    road.shot("clean-stopped");
}

// The home figure is a floor while a row of a size that could not be read stays: after the scan,
// and after a clean that left such a row (not chosen, or not gone).
TEST(CleanPage, TheHomeFigureIsAFloorWhileARowOfUnreadSizeStays) {
    using views::clean::Group;
    using views::clean::ItemKind;
    const struct {
        const char* what;
        bool choose_unread;     // the row of unread size is cleaned too
        bool unread_changes;    // a file takes its place before the clean, so the clean leaves it
        bool left_at_least;
    } cases[] = {
        {"every row cleaned", true, false, false},
        {"the unread row not chosen", false, false, true},
        {"the unread row left as changed", true, true, true},
    };
    for (const auto& c : cases) {
        CleanRoad road(false);
        auto* view = road.open();
        const fs::path home = road.home.path();
        test::write_file(home / "Library/Caches/known/blob", std::string(3000, 'k'));
        test::write_file(home / "Library/Caches/unread/blob", std::string(4000, 'u'));
        views::clean::ScanResult result;
        result.items = {
            {"known", (home / "Library/Caches/known").string(), std::nullopt, ItemKind::path(), 0, 3000, true,
             Group::AppCaches},
            {"unread", (home / "Library/Caches/unread").string(), std::nullopt, ItemKind::path(), 1, std::nullopt, false,
             Group::AppCaches},
        };
        result.total_bytes = 3000;
        views::clean::record_found(result);
        view->accept_scan(result);
        ASSERT_NE(view->junk(), nullptr);
        EXPECT_EQ(view->junk()->bytes(), 3000u) << c.what;
        EXPECT_TRUE(view->junk()->at_least()) << c.what;

        if (c.unread_changes) {
            fs::remove_all(home / "Library/Caches/unread");
            test::write_file(home / "Library/Caches/unread", "a file now");
        }
        std::vector<views::clean::Item> chosen{result.items[0]};
        if (c.choose_unread) chosen.push_back(result.items[1]);
        view->start_clean(std::move(chosen));
        ASSERT_TRUE(wait_until([&] { return !view->cleaning(); })) << c.what;
        ASSERT_TRUE(view->outcome().has_value()) << c.what;
        EXPECT_EQ(view->junk()->bytes(), 0u) << c.what;
        EXPECT_EQ(view->junk()->at_least(), c.left_at_least) << c.what;
    }
}

// The Trash rows on the page, each emptied by its layout: the Finder's Trash (folders named files
// and info, a file) goes whole; from the desktop's, an entry named files that will not go stays
// with its record, and its row says so instead of reading as cleaned.
TEST(CleanPage, ATrashRowWithEntriesLeftIsNeverShownAsCleaned) {
    using views::clean::Group;
    using views::clean::ItemKind;
    CleanRoad road(false, platform::System::Linux);
    test::ScopedEnv xdg_env("XDG_DATA_HOME", std::nullopt);
    auto* view = road.open();
    const fs::path home = road.home.path();
    const fs::path desktop = home / ".local/share/Trash";
    for (const char* f : {".Trash/files/a.txt", ".Trash/info/b.trashinfo", ".local/share/Trash/files/files/locked.txt",
                          ".local/share/Trash/files/old.txt"})
        test::write_file(home / f, std::string(3000, 'x'));
    for (const char* f : {"files.trashinfo", "old.txt.trashinfo"}) test::write_file(desktop / "info" / f, "[Trash Info]\n");
    views::clean::ScanResult result;
    result.items = {
        {"Trash", (home / ".Trash").string(), std::nullopt, ItemKind::trash(), 0, 6000, false, Group::Trash},
        {"Trash", desktop.string(), std::nullopt, ItemKind::trash(), 1, 6000, false, Group::Trash},
    };
    result.total_bytes = 12000;
    views::clean::record_found(result);
    view->accept_scan(result);
    files::testing::on_remove([](const std::string& name) { return name == "locked.txt" ? EACCES : 0; });
    view->start_clean(result.items);
    ASSERT_TRUE(wait_until([&] { return !view->cleaning(); }));
    files::testing::on_remove({});
    ASSERT_TRUE(view->outcome().has_value()) << road.text("clean-error").toStdString();
    EXPECT_EQ(road.text("clean-line"), "1 item(s) cleaned \u00B7 1 partly done");
    EXPECT_EQ(road.text("clean-skipped-path:0"), "~/.local/share/Trash");
    EXPECT_TRUE(road.text("clean-skipped-reason:0").endsWith("1 item stayed in the Trash: files (Permission denied)"))
        << road.text("clean-skipped-reason:0").toStdString();
    EXPECT_TRUE(fs::is_empty(home / ".Trash"));
    EXPECT_TRUE(fs::exists(desktop / "files/files/locked.txt"));
    EXPECT_TRUE(fs::exists(desktop / "info/files.trashinfo"));
    EXPECT_FALSE(fs::exists(desktop / "files/old.txt"));
}

TEST(CleanPage, AClickOnAGroupsMarkNeverOpensItsCard) {
    CleanRoad road(false);
    auto* view = road.open();
    views::clean::ScanResult result;
    using views::clean::Group;
    using views::clean::ItemKind;
    const auto add = [&](std::size_t id, Group g, bool recommended, ItemKind kind = ItemKind::path()) {
        result.items.push_back({"item", "/nowhere/" + std::to_string(id), std::nullopt, kind, id, 1000, recommended, g});
    };
    add(0, Group::AppCaches, true);
    add(1, Group::Developer, true);
    add(2, Group::Developer, false);
    add(3, Group::Trash, false, ItemKind::trash());
    add(4, Group::Separate, false, ItemKind::size_only());
    view->accept_scan(result);
    view->openReview();
    ASSERT_TRUE(wait_until([&] { return road.shown("grp-head:5"); }));
    road.shot("clean-review-marks");
    // In order: a ticked box, a partial mark (its box takes its place and the focus), a box with
    // nothing to tick, an empty box, the separate mark (no box: nothing happens, the focus stays).
    struct Case { int group; std::set<std::size_t> after; const char* focus; };
    const Case cases[] = {
        {0, {1}, "grp-check:0"}, {1, {1, 2}, "grp-check:1"}, {2, {1, 2}, "grp-check:1"},
        {4, {1, 2, 3}, "grp-check:4"}, {5, {1, 2, 3}, "grp-check:4"},
    };
    auto* model = qobject_cast<views::kit::ListModel*>(view->reviewRows());
    ASSERT_NE(model, nullptr);
    for (const Case& c : cases) {
        // Every mark sits in the slot of the group's check box.
        QQuickItem* slot = road.item(QStringLiteral("grp-check:%1").arg(c.group));
        ASSERT_NE(slot, nullptr) << c.group;
        const QPoint at = slot->mapToScene(QPointF(slot->width() / 2, slot->height() / 2)).toPoint();
        QTest::mouseClick(road.window.get(), Qt::LeftButton, {}, at);
        EXPECT_EQ(std::set<std::size_t>(view->selected().begin(), view->selected().end()), c.after) << c.group;
        EXPECT_LT(model->indexOf(QStringLiteral("f:%1").arg(c.group)), 0) << c.group;  // still closed
        ASSERT_NE(road.window->activeFocusItem(), nullptr) << c.group;
        EXPECT_EQ(road.window->activeFocusItem()->objectName(), c.focus) << c.group;
    }
    road.click("grp-head:5");  // the rest of the header opens the card
    EXPECT_GE(model->indexOf("f:5"), 0);
}

TEST(CleanPage, KeysAloneScanReviewAndClean) {
    CleanRoad road(false);
    road.use_tool("");
    auto* view = road.open();
    const auto focused = [&] { return road.window->activeFocusItem() ? road.window->activeFocusItem()->objectName() : QString(); };
    const auto group_selected = [&](views::clean::Group g) {
        std::size_t n = 0;
        for (const auto* item : view->group_items(g)) n += view->selected().contains(item->id);
        return n;
    };

    ASSERT_TRUE(road.tab_to("scan"));
    road.press_key(Qt::Key_Space);
    ASSERT_TRUE(wait_until([&] { return view->result().has_value() && !view->scanning(); }));
    // A pressed button that goes away hands the focus to what takes its place.
    ASSERT_TRUE(wait_until([&] { return focused() == "review"; })) << focused().toStdString();
    road.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return road.shown("grp-head:0"); }));

    // Down and Up move between the cards' marks; Space unticks and ticks a whole card.
    ASSERT_TRUE(wait_until([&] { return focused() == "grp-check:0"; })) << focused().toStdString();
    const std::size_t caches = group_selected(views::clean::Group::AppCaches);
    ASSERT_GT(caches, 0u);
    road.press_key(Qt::Key_Space);
    EXPECT_EQ(group_selected(views::clean::Group::AppCaches), 0u);
    EXPECT_EQ(focused(), "grp-check:0");
    // Developer Tools has nothing to tick: its toggle is the card's one control.
    road.press_key(Qt::Key_Down);
    EXPECT_EQ(focused(), "grp-toggle:1");
    road.press_key(Qt::Key_Down);
    EXPECT_EQ(focused(), "grp-check:2");
    road.press_key(Qt::Key_Up);
    road.press_key(Qt::Key_Up);
    ASSERT_EQ(focused(), "grp-check:0");
    road.press_key(Qt::Key_Space);
    EXPECT_EQ(group_selected(views::clean::Group::AppCaches), caches);
    road.shot("clean-review-keys");

    // Escape closes the confirmation; Tab to its Clean and Return cleans.
    ASSERT_TRUE(road.tab_to("clean-now"));
    road.press_key(Qt::Key_Return);
    QObject* dialog = road.window->findChild<QObject*>("clean-confirm");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(wait_until([&] { return dialog->property("opened").toBool(); }));
    road.press_key(Qt::Key_Escape);
    ASSERT_TRUE(wait_until([&] { return !dialog->property("opened").toBool(); }));
    EXPECT_FALSE(view->cleaning());
    ASSERT_TRUE(road.tab_to("clean-now"));
    road.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return dialog->property("opened").toBool(); }));
    ASSERT_TRUE(road.tab_to("clean-confirm-ok", 4));
    road.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return view->outcome().has_value(); }));
    EXPECT_TRUE(road.text("clean-title").endsWith(" freed"));
    EXPECT_FALSE(fs::exists(road.home / "Library/Caches/com.example.editor"));
    EXPECT_TRUE(wait_until([&] { return focused() == "clean-scan-again"; })) << focused().toStdString();
}
