#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QQuickWindow>
#include <QSignalSpy>

#include <fcntl.h>

#include "app_test_support.hpp"
#include "frame/app.hpp"
#include "frame/shell.hpp"
#include "kit/list_model.hpp"
#include "pages/analyze/analyze.hpp"
#include "test_support.hpp"
#include "tovel/time.hpp"

using namespace tovel;
using tovel::testing::find_item;
using tovel::testing::wait_until;
using views::analyze::AnalyzeView;
namespace fs = std::filesystem;

namespace {

// A made-up home whose "work" folder the page opens on; folders grown since a measurement
// seeded in the sizes cache a day and a half ago.
struct AnalyzeRoad {
    test::TempDir home;
    test::TempDir bin;
    test::ScopedEnv home_env{"HOME", home.path().string()};
    test::ScopedEnv analyze_env;
    test::ToolsReset tools_reset;
    tovel::testing::PageRoad page;
    std::unique_ptr<QQuickWindow>& window = page.window;
    fs::path work = home.path() / "work";

    explicit AnalyzeRoad(int width = 1200, int height = 760)
        : analyze_env("TOVEL_GUI_ANALYZE", (home.path() / "work").string()) {
        const fs::path h = home.path();
        test::write_file(h / "Library/Caches/app/blob", std::string(400000, 'l'));
        for (int i = 0; i < 6; ++i)
            test::write_file(work / ("project" + std::to_string(i) + "/src/lib/code.bin"),
                             std::string(300000 * (6 - i), 'p'));
        test::write_file(work / "photos/2024/summer/a.jpg", std::string(900000, 'j'));
        test::write_file(work / "photos/2024/winter/b.jpg", std::string(500000, 'j'));
        test::write_file(work / "notes.txt", std::string(280000, 'n'));
        tools::set_override(tools::df, test::write_script(bin / "df",
            "echo 'Filesystem 1024-blocks Used Available'; echo '/dev/x 100000000 0 40000000'\n").string());
        page.open_window(width, height);
    }
    // The window goes first (its last state's layout checked at both sizes), before the home.
    ~AnalyzeRoad() { page.close_window(); }

    app::TovelApp* app() { return window->property("shell").value<app::shell::AppShell*>()->app(); }
    AnalyzeView* open() {
        app()->set_page(app::Page::Analyze);
        return qobject_cast<AnalyzeView*>(app()->view_slot(app::Page::Analyze));
    }
    QQuickItem* item(const QString& name) { return find_item(window.get(), name); }
    QString text(const QString& name) {
        QQuickItem* i = item(name);
        return i ? i->property("text").toString() : QStringLiteral("<missing>");
    }
    bool shown(const QString& name) {
        QQuickItem* i = item(name);
        return i && i->isVisible();
    }
    QPoint centre_of(QQuickItem* i) { return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint(); }
    void click(const QString& name, Qt::MouseButton button = Qt::LeftButton) {
        QQuickItem* i = item(name);
        ASSERT_NE(i, nullptr) << name.toStdString();
        ASSERT_TRUE(i->isVisible()) << name.toStdString();
        QTest::mouseClick(window.get(), button, {}, centre_of(i));
    }
    // Clicks the rings at an angle (radians from 12 o'clock) in ring d (0 to 2).
    void click_ring(float angle, int ring) {
        QQuickItem* canvas = item("an-rings-canvas");
        const auto g = views::analyze::ring_geometry({0, 0, float(canvas->width()), float(canvas->height())});
        const float r = g.hole + (float(ring) + 0.5f) * g.width;
        const QPointF at = canvas->mapToScene(QPointF(g.cx + r * std::sin(angle), g.cy - r * std::cos(angle)));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, at.toPoint());
    }
    // Saves the picture and lays the state out at both window sizes for the layout check.
    void shot(const char* name) {
        QTest::qWait(600);  // the rings' opening animation
        tovel::testing::shot(window.get(), name);
        tovel::testing::grab(window.get());  // lays the page out again at its own size
    }
};

bool settled(AnalyzeView* v) { return wait_until([&] { return !v->working(); }, 30000); }

}  // namespace

TEST(AnalyzePage, DrillingInAndOut) {
    AnalyzeRoad road;
    auto* view = road.open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(road.text("crumb:0"), "Whole Disk");
    EXPECT_EQ(road.text("crumb:1"), "work");
    // While it measures, the percentage never reaches 100.
    while (view->working()) {
        if (road.shown("an-scanning")) {
            const QString s = road.text("an-scanning");
            EXPECT_TRUE(s.startsWith("Scanning ") && s.endsWith("%")) << s.toStdString();
            EXPECT_LT(s.mid(9).chopped(1).toInt(), 100);
        }
        QTest::qWait(20);
    }
    ASSERT_TRUE(settled(view));
    EXPECT_EQ(road.text("an-summary"), "8 items \u00B7 " + QString::fromStdString(views::kit::format_bytes(view->stack().back()->size())));
    EXPECT_EQ(road.text("an-centre-name"), "work");
    EXPECT_EQ(road.text("an-centre-detail"), "Click to go up");
    EXPECT_TRUE(road.text("an-disk").startsWith("Files "));
    EXPECT_TRUE(wait_until([&] { return road.shown("an-row:0"); }));
    road.shot("analyze-rings");

    // The photos arc of the first ring; its ring-2 folder opens three levels at once.
    const auto& segs = view->segs();
    const auto summer = std::find_if(segs.begin(), segs.end(), [](const auto& s) { return s.depth == 2 && s.name == "summer"; });
    ASSERT_NE(summer, segs.end());
    road.click_ring((summer->start + summer->end) / 2, 2);
    EXPECT_EQ(road.text("crumb:4"), "summer");
    ASSERT_TRUE(settled(view));
    road.shot("analyze-rings-deep");

    // The centre climbs out one level per click.
    QQuickItem* canvas = road.item("an-rings-canvas");
    QTest::mouseClick(road.window.get(), Qt::LeftButton, {}, road.centre_of(canvas));
    EXPECT_EQ(view->stack().size(), 4u);
    EXPECT_EQ(road.text("crumb:3"), "2024");
    // A crumb drops everything deeper, scans included.
    road.click("crumb:1");
    EXPECT_EQ(view->stack().size(), 2u);
    EXPECT_EQ(view->scans().size(), 2u);

    // A folder that could not all be read holds at least what was counted, in every figure of it.
    ASSERT_TRUE(settled(view));
    const auto& work = view->stack().back();
    work->set_partial();
    const QString at_least = QString::fromStdString(views::kit::format_bytes(work->size(), true));
    EXPECT_EQ(view->summary(), "8 items \u00B7 " + at_least);
    EXPECT_TRUE(view->diskLine().startsWith("Files " + at_least + " \u00B7 ")) << view->diskLine().toStdString();
    EXPECT_EQ(view->centreSize(), at_least);
}

TEST(AnalyzePage, TheMapAndTheSmallWindow) {
    AnalyzeRoad road(880, 560);
    auto* view = road.open();
    ASSERT_TRUE(settled(view));
    road.shot("analyze-rings-small");
    road.click("an-viz:1");
    ASSERT_EQ(view->viz(), views::analyze::Viz::Map);
    QTest::qWait(100);
    ASSERT_TRUE(wait_until([&] { return road.shown("tile:0"); }));
    QQuickItem* map = road.item("an-map");
    double right = 0;
    for (const auto& r : view->tile_rects()) right = std::max(right, r.x + r.w);
    EXPECT_NEAR(right, map->width(), 1);  // laid out for the measured size, not 800 × 560
    road.shot("analyze-map");
    const QString first = QString::fromStdString(view->tile_list().front().node->name());
    road.click("tile:0");
    EXPECT_EQ(road.text("crumb:2"), first);
}

TEST(AnalyzePage, GrowthSinceYesterday) {
    test::TempDir home;
    // The sizes file is read once, when the view is made: seed it before the window opens.
    const std::uint64_t then = time::now_secs() - 30 * 3600;
    std::string lines = std::string(views::analyze::CACHE_HEADER) + "\n";
    const fs::path work = home.path() / "work";
    for (int i = 0; i < 7; ++i) {
        const fs::path f = work / ("grown" + std::to_string(i)) / "data.bin";
        fs::create_directories(f.parent_path());
        const int fd = ::open(f.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_EQ(::posix_fallocate(fd, 0, 110'000'000), 0);
        ::close(fd);
        lines += std::to_string(1'000'000 * i) + "\t" + std::to_string(then) + "\t" + f.parent_path().string() + "\n";
    }
    test::write_file(home.path() / "Library/Caches/Tidyvane/folder-sizes.tsv", lines);
    test::ScopedEnv env("HOME", home.path().string());
    test::ScopedEnv folder("TOVEL_GUI_ANALYZE", work.string());
    tovel::testing::PageRoad road;
    road.open_window();
    QQuickWindow* window = road.window.get();
    auto* application = road.app();
    application->set_page(app::Page::Analyze);
    auto* view = qobject_cast<AnalyzeView*>(application->view_slot(app::Page::Analyze));
    ASSERT_TRUE(settled(view));
    auto* rows = static_cast<views::kit::ListModel*>(view->sideRows());
    EXPECT_EQ(rows->row(0).value("text"), "Grew since yesterday");
    // The five largest growths: the smallest old sizes.
    for (int i = 0; i < 5; ++i) {
        const QVariantMap row = rows->row(1 + i);
        EXPECT_EQ(row.value("key"), QStringLiteral("an-row:%1").arg(2000 + i));
        EXPECT_EQ(row.value("name"), QStringLiteral("grown%1").arg(i));
        EXPECT_TRUE(row.value("badge").toString().startsWith("\u00B7 +"));
    }
    EXPECT_EQ(rows->row(6).value("text"), "Everything");
    EXPECT_EQ(rows->row(7).value("key"), "an-row:0");
    EXPECT_TRUE(wait_until([&] { return find_item(window, "an-row:2004") != nullptr; }));
    QTest::qWait(600);  // the rings' opening animation
    road.shot("analyze-grew");
    road.close_window();
}

TEST(AnalyzePage, MovingTwoItemsToTheTrash) {
    AnalyzeRoad road;
    auto* view = road.open();
    ASSERT_TRUE(settled(view));
    road.click("select-mode");
    EXPECT_EQ(road.text("select-mode"), "Done");
    ASSERT_TRUE(wait_until([&] { return road.shown("an-row:2"); }));
    road.click("an-row:1");
    road.click("an-row:2");
    const auto rows = static_cast<views::kit::ListModel*>(view->sideRows());
    EXPECT_TRUE(rows->row(rows->indexOf("an-row:1")).value("selected").toBool());
    ASSERT_TRUE(wait_until([&] { return road.shown("trash-sel"); }));
    EXPECT_EQ(road.text("trash-sel"), "Move 2 to Trash");
    const std::uint64_t before = view->stack().back()->size();
    const std::uint64_t top = view->stack().front()->size();
    const auto one = view->entries()[1], two = view->entries()[2];
    const std::uint64_t gone = one->size() + two->size();
    road.shot("analyze-select");

    road.click("trash-sel");
    QObject* dialog = road.window->findChild<QObject*>("an-confirm");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(wait_until([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(dialog->property("title").toString(), "Move 2 items to the Trash?");
    road.shot("analyze-confirm");
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(wait_until([&] { return !view->trashRunning() && !view->message().isEmpty(); }));
    EXPECT_EQ(road.text("an-status"), "Moved 2 item(s) to the Trash.");
    EXPECT_FALSE(fs::exists(one->path()));
    EXPECT_FALSE(fs::exists(two->path()));
    EXPECT_EQ(view->stack().back()->size(), before - gone);
    EXPECT_EQ(view->stack().front()->size(), top - gone);
    EXPECT_FALSE(road.shown("trash-sel"));
    road.shot("analyze-moved");
}

// A name written as markup shows as it is; a Trash command's traceback stays one line under the
// header and leaves the rings their room.
TEST(AnalyzePage, MarkupNamesAndLongReasonsStayPlain) {
    AnalyzeRoad road;
    const std::string markup = "<i>x<b>&amp;";
    test::write_file(road.work / markup / "big.bin", std::string(8'000'000, 'm'));
    tools::set_override(tools::trash, test::write_script(road.bin / "trash",
        "printf 'Traceback (most recent call last):\\n  File \"trash\", line 5\\n    sys.exit(main())\\n"
        "UnicodeEncodeError: surrogates not allowed\\n' >&2; exit 1\n").string());
    auto* view = road.open();
    ASSERT_TRUE(settled(view));
    ASSERT_EQ(view->entries().front()->name(), markup);
    QQuickItem* canvas = road.item("an-rings-canvas");
    const double rings = canvas->height();

    QSignalSpy asked(view, &AnalyzeView::askRequested);
    view->rowMenu(0);
    view->trashMenuItem();
    ASSERT_EQ(asked.count(), 1);
    QObject* dialog = road.window->findChild<QObject*>("an-confirm");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(wait_until([&] { return dialog->property("opened").toBool(); }));
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(wait_until([&] { return !view->trashRunning() && !view->error().isEmpty(); }));
    ASSERT_TRUE(wait_until([&] { return road.shown("an-status"); }));
    EXPECT_EQ(road.text("an-status"), "Moved 0; could not move 1: UnicodeEncodeError: surrogates not allowed");
    EXPECT_TRUE(view->error_detail().startsWith("Moved 0; could not move 1: "));
    tovel::testing::grab(road.window.get());  // lays the page out with the line shown
    // The rings give up one line and its spacing, no more.
    QQuickItem* status = road.item("an-status");
    EXPECT_LT(status->height(), 2 * QFontMetricsF(status->property("font").value<QFont>()).height());
    EXPECT_GE(canvas->height(), rings - status->height() - 8);
    QQuickItem* reason = road.item("an-reason:0");
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->property("text").toString(), "UnicodeEncodeError: surrogates not allowed");
    EXPECT_TRUE(fs::exists(road.work / markup));
    road.shot("analyze-not-moved");

    road.click("an-row:0");
    ASSERT_TRUE(wait_until([&] { return road.text("crumb:2") == QString::fromStdString(markup); }));
    EXPECT_EQ(road.item("crumb:2")->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(road.text("an-centre-name"), QString::fromStdString(markup));
    EXPECT_EQ(road.item("an-centre-name")->property("textFormat").toInt(), int(Qt::PlainText));
}

// The page's main road with the keys alone: the side list, a folder in and out, the switch, the
// map and the item menu up to "Move to Trash", left with Escape.
TEST(AnalyzePage, TheKeysAlone) {
    AnalyzeRoad road;
    QQuickWindow* w = road.window.get();
    auto* view = road.open();
    ASSERT_TRUE(settled(view));
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = {}) { tovel::testing::press_key(w, k, m); };

    // Tab goes through the page in reading order: the list, the crumbs, the switch, Select,
    // refresh, then the rings; Shift+Tab comes back the same way.
    ASSERT_TRUE(tovel::testing::tab_to(w, "an-side"));
    const QStringList order = {"crumb:0", "crumb:1", "an-viz", "select-mode", "an-refresh", "an-rings-canvas"};
    for (const QString& name : order) {
        key(Qt::Key_Tab);
        EXPECT_TRUE(road.item(name)->hasActiveFocus()) << name.toStdString();
    }
    ASSERT_TRUE(tovel::testing::tab_to(w, "an-side", 10, true));

    // The list starts on its first entry; Down moves to the second, Return opens it.
    QQuickItem* side = road.item("an-side");
    auto* rows = static_cast<views::kit::ListModel*>(view->sideRows());
    EXPECT_EQ(rows->row(side->property("currentIndex").toInt()).value("key"), "an-row:0");
    key(Qt::Key_Down);
    EXPECT_EQ(rows->row(side->property("currentIndex").toInt()).value("key"), "an-row:1");
    const auto second = view->entries()[1];
    ASSERT_TRUE(second->is_dir());
    key(Qt::Key_Return);
    ASSERT_EQ(view->stack().size(), 3u);
    EXPECT_EQ(view->stack().back()->path(), second->path());
    EXPECT_TRUE(side->hasActiveFocus());
    ASSERT_TRUE(settled(view));
    key(Qt::Key_Backspace);
    EXPECT_EQ(view->stack().size(), 2u);
    EXPECT_EQ(rows->row(side->property("currentIndex").toInt()).value("key"), "an-row:0");

    // The rings: along the first ring, out to the second, Return opens what the arc opens.
    ASSERT_TRUE(tovel::testing::tab_to(w, "an-rings-canvas"));
    EXPECT_EQ(view->ringFocus(), 0);
    key(Qt::Key_Right);
    const int along = view->ringFocus();
    EXPECT_EQ(view->segs()[std::size_t(along)].depth, 0u);
    EXPECT_NE(along, 0);
    EXPECT_EQ(road.text("an-centre-name"), QString::fromStdString(view->segs()[std::size_t(along)].name));
    key(Qt::Key_Down);
    EXPECT_EQ(view->segs()[std::size_t(view->ringFocus())].depth, 1u);
    key(Qt::Key_Up);
    EXPECT_EQ(view->ringFocus(), along);
    const auto arc = view->segs()[std::size_t(along)].node;
    key(Qt::Key_Return);
    ASSERT_EQ(view->stack().size(), 3u);
    EXPECT_EQ(view->stack().back()->path(), arc->path());
    key(Qt::Key_Backspace);
    ASSERT_EQ(view->stack().size(), 2u);
    ASSERT_TRUE(settled(view));

    // The switch, then the map: the arrows go from tile to tile.
    ASSERT_TRUE(tovel::testing::tab_to(w, "an-viz", 10, true));
    key(Qt::Key_Right);
    ASSERT_EQ(view->viz(), views::analyze::Viz::Map);
    ASSERT_TRUE(wait_until([&] { return road.shown("tile:0"); }));
    ASSERT_TRUE(tovel::testing::tab_to(w, "an-map"));
    EXPECT_EQ(view->tileFocus(), 0);
    const auto& rects = view->tile_rects();
    key(Qt::Key_Right);
    int at = views::analyze::tile_step(rects, 0, 1, 0);
    EXPECT_EQ(view->tileFocus(), at);
    key(Qt::Key_Down);
    at = views::analyze::tile_step(rects, at, 0, 1);
    EXPECT_EQ(view->tileFocus(), at);
    EXPECT_NE(at, 0);
    tovel::testing::shot(w, "analyze-keys-map");

    // The menu keys open the item menu on the focused tile with its first action current; Down
    // reaches "Move to Trash"; Escape closes it, asks nothing and gives the focus back.
    QSignalSpy asked(view, &AnalyzeView::askRequested);
    QObject* menu = tovel::testing::page_child(w, "an-menu");
    ASSERT_NE(menu, nullptr);
    key(Qt::Key_Menu);
    ASSERT_TRUE(wait_until([&] { return menu->property("opened").toBool(); }));
    EXPECT_EQ(menu->property("currentIndex").toInt(), 0);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    QObject* trash = tovel::testing::page_child(w, "menu-trash");
    ASSERT_NE(trash, nullptr);
    EXPECT_TRUE(trash->property("highlighted").toBool());
    EXPECT_EQ(trash->property("text").toString(), "Move to Trash");
    tovel::testing::shot(w, "analyze-keys-menu");
    key(Qt::Key_Escape);
    ASSERT_TRUE(wait_until([&] { return !menu->property("visible").toBool(); }));
    EXPECT_EQ(asked.count(), 0);
    EXPECT_TRUE(wait_until([&] { return road.item("an-map")->hasActiveFocus(); }));

    // Shift+F10 on the focused tile opens it too; Return on "Move to Trash" asks.
    key(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(wait_until([&] { return menu->property("opened").toBool(); }));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(asked.count(), 1);
    QObject* dialog = road.window->findChild<QObject*>("an-confirm");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(wait_until([&] { return dialog->property("opened").toBool(); }));
    QMetaObject::invokeMethod(dialog, "reject");
    EXPECT_TRUE(fs::exists(view->tile_list()[std::size_t(at)].node->path()));

    // Return on a focused folder tile opens it.
    ASSERT_TRUE(wait_until([&] { return !dialog->property("visible").toBool(); }));
    ASSERT_TRUE(tovel::testing::tab_to(w, "an-map"));
    const auto tile = view->tile_list()[std::size_t(view->tileFocus())].node;
    key(Qt::Key_Return);
    if (tile->is_dir()) {
        EXPECT_EQ(view->stack().back()->path(), tile->path());
    }
}

// A name with a line feed is one line wherever the page shows it.
TEST(AnalyzePage, ANameWithALineFeedIsOneLine) {
    AnalyzeRoad road;
    const std::string name = "two\nlines";
    test::write_file(road.work / name / "big.bin", std::string(8'000'000, 'm'));
    auto* view = road.open();
    ASSERT_TRUE(settled(view));
    ASSERT_EQ(view->entries().front()->name(), name);
    ASSERT_TRUE(wait_until([&] { return road.shown("an-row:0"); }));
    auto* rows = static_cast<views::kit::ListModel*>(view->sideRows());
    EXPECT_EQ(rows->row(rows->indexOf("an-row:0")).value("name"), "two\u21B5lines");
    EXPECT_EQ(road.item("an-row:0")->height(), road.item("an-row:1")->height());
    road.shot("analyze-line-feed");
    road.click("an-row:0");
    ASSERT_TRUE(wait_until([&] { return road.text("crumb:2") == "two\u21B5lines"; }));
    EXPECT_EQ(road.text("an-centre-name"), "two\u21B5lines");
    road.click("an-viz:1");
    ASSERT_TRUE(wait_until([&] { return road.shown("tile:0"); }));
    auto* tiles = static_cast<views::kit::ListModel*>(view->tiles());
    EXPECT_EQ(tiles->row(0).value("name"), "big.bin");
    road.click("crumb:1");
    ASSERT_TRUE(wait_until([&] { return tiles->indexOf("tile:0") >= 0 && tiles->row(0).value("name") == "two\u21B5lines"; }));
}

// The states no other test stops at, looked at in both window sizes by the layout check (the
// others take their pictures along their roads).
TEST(AnalyzePage, ScanningEmptyAndMissingFolders) {
    {
        AnalyzeRoad road;
        auto* view = road.open();
        tovel::testing::shot(road.window.get(), "analyze-state-scanning");
        ASSERT_TRUE(settled(view));
    }
    // An empty folder is empty; one whose things are each too small for a row of their own (small
    // files, empty folders) says how many it holds, never that it is empty; one that is not there,
    // or is a file, is not measured and says why. {} is the size measured.
    const struct {
        const char* state;
        const char* empty;
        const char* summary;
    } cases[] = {
        {"empty", "This folder is empty.", "0 items \u00B7 0 B"},
        {"small", "It holds 40 items, each too small to show on its own.", "40 small items \u00B7 {}"},
        {"one-small", "It holds 1 item, too small to show on its own.", "1 small item \u00B7 {}"},
        {"empty-folders", "It holds 3 items, each too small to show on its own.", "3 small items \u00B7 0 B"},
        {"missing", "Could not read this folder (No such file or directory).", "Not measured"},
        {"file", "Could not read this folder (Not a directory).", "Not measured"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        AnalyzeRoad road;
        fs::remove_all(road.work);
        const std::string_view state = c.state;
        if (state == "empty") fs::create_directories(road.work);
        if (state == "file") test::write_file(road.work, "a file");
        if (state == "small")
            for (int i = 0; i < 40; ++i) test::write_file(road.work / ("f" + std::to_string(i)), std::string(100 * 1024, 'x'));
        if (state == "one-small") test::write_file(road.work / "f", std::string(100 * 1024, 'x'));
        if (state == "empty-folders")
            for (const char* d : {"a", "b", "c"}) fs::create_directories(road.work / d);
        auto* view = road.open();
        ASSERT_TRUE(settled(view));
        EXPECT_EQ(road.text("an-rings-empty"), c.empty);
        std::string summary = c.summary;
        if (const auto at = summary.find("{}"); at != std::string::npos)
            summary.replace(at, 2, views::kit::format_bytes(view->stack().back()->size()));
        EXPECT_EQ(road.text("an-summary").toStdString(), summary);
        if (state == "small") {
            EXPECT_GE(view->stack().back()->size(), 40u * 100 * 1024);
        }
        if (state == "missing" || state == "file") {
            EXPECT_TRUE(road.text("an-disk").startsWith("Files -- ")) << road.text("an-disk").toStdString();
        }
        road.shot((std::string("analyze-state-") + c.state).c_str());
    }
}
