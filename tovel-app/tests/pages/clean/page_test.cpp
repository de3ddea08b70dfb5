#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QSignalSpy>

#include "frame/app.hpp"
#include "app_test_support.hpp"
#include "frame/shell.hpp"
#include "test_support.hpp"
#include "tovel/tools.hpp"
#include "pages/clean/clean.hpp"
#include "pages/home/junk.hpp"

using namespace tovel;
using tovel::testing::find_item;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

// A made-up home with junk for every group and fake macOS tools; the real stand-in tool previews it.
struct CleanRoad {
    test::TempDir home;
    test::TempDir bin;
    test::ScopedEnv home_env{"HOME", home.path().string()};
    test::ScopedEnv root_env{"TOVEL_GUI_CLI_ROOT", (bin / "tool").string()};
    test::ScopedEnv review_env{"TOVEL_GUI_CLEAN_REVIEW", std::nullopt};
    std::unique_ptr<QQuickWindow> window;

    explicit CleanRoad(bool full_disk_access) {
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
            // Emptying the Trash takes a moment, so the clean can be seen on its way.
            "case \"$*\" in *'empty trash'*) sleep 3 ;; esac\n").string());
        tovel::testing::use_test_engine();
        window.reset(tovel::testing::build_window());
        tovel::testing::show_and_wait(window.get(), 1200, 760);
    }
    ~CleanRoad() {
        window.reset();
        // Textures of painted items go by deferred deletion; let it run before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tools::clear_overrides();
    }

    // The tool: a pause so the page shows its scanning state, then the stand-in.
    void use_tool(const std::string& before) {
        test::write_script(bin / "tool/tov", before + "exec '" + std::string(TOVEL_VENDOR_DIR) + "/tov' \"$@\"\n");
    }

    app::TovelApp* app() { return window->property("shell").value<app::shell::AppShell*>()->app(); }
    views::clean::CleanView* open() {
        app()->set_page(app::Page::Clean);
        return qobject_cast<views::clean::CleanView*>(app()->view_slot(app::Page::Clean));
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
    void click(const QString& name) {
        QQuickItem* i = item(name);
        ASSERT_NE(i, nullptr) << name.toStdString();
        ASSERT_TRUE(i->isVisible()) << name.toStdString();
        const QPointF centre = i->mapToScene(QPointF(i->width() / 2, i->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }
    void shot(const char* name) {
        QTest::qWait(50);
        tovel::testing::save_screenshot(tovel::testing::grab(window.get()), QString::fromLatin1(name));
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

    ASSERT_TRUE(wait_until([&] { return !view->scanning(); }, 20000));
    ASSERT_TRUE(view->result().has_value()) << road.text("clean-error").toStdString();
    EXPECT_TRUE(road.text("clean-title").endsWith(" found"));
    EXPECT_EQ(views::home::junk(), view->result()->total_bytes);
    road.shot("clean-found");

    road.click("review");
    ASSERT_TRUE(road.shown("clean-review"));
    // The review has no bottom padding of its own: its footer ends where the page body does.
    QQuickItem* body = road.item("page-body");
    QQuickItem* clean_now = road.item("clean-now");
    ASSERT_TRUE(body && clean_now);
    EXPECT_EQ(clean_now->mapToScene(QPointF(0, clean_now->height())).y(), body->mapToScene(QPointF(0, body->height())).y());
    for (int g = 0; g < 6; ++g) EXPECT_TRUE(road.shown(QStringLiteral("grp-head:%1").arg(g))) << g;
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
    QSignalSpy asked(view, &views::clean::CleanView::confirmRequested);
    road.click("clean-now");
    ASSERT_EQ(asked.count(), 1);
    EXPECT_TRUE(asked[0][0].toString().startsWith("Permanently clean "));
    EXPECT_TRUE(asked[0][1].toString().endsWith(" item(s) will be deleted, not moved to the Trash. The Trash will be emptied."));
    auto* page = road.item("page-loader")->property("item").value<QQuickItem*>();
    ASSERT_NE(page, nullptr);
    QObject* dialog = page->findChild<QObject*>("clean-confirm");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(wait_until([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(dialog->property("title").toString(), asked[0][0].toString());
    road.shot("clean-confirm");
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(wait_until([&] { return view->cleaning(); }));
    // The progress panel takes the footer's place; closed, the review gives way to the hero's panel.
    EXPECT_TRUE(road.shown("clean-work-panel"));
    EXPECT_FALSE(road.shown("clean-now"));
    QTest::qWait(300);
    road.shot("clean-review-cleaning");
    road.click("close-review");
    EXPECT_EQ(road.text("clean-title"), "Cleaning\u2026");
    EXPECT_TRUE(road.shown("clean-hero-panel"));
    road.shot("clean-cleaning");
    ASSERT_TRUE(wait_until([&] { return !view->cleaning(); }, 20000));
    ASSERT_TRUE(view->outcome().has_value()) << road.text("clean-error").toStdString();
    EXPECT_EQ(view->outcome()->failures.size(), 1u);
    EXPECT_EQ(road.text("clean-title"), QString::fromStdString(services::format_bytes(view->outcome()->freed) + " freed"));
    EXPECT_TRUE(road.text("clean-line").endsWith(" item(s) cleaned \u00B7 1 skipped (in use or protected)"));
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
    ASSERT_TRUE(wait_until([&] { return view->result().has_value() && !view->scanning(); }, 20000));
    const QString found = road.text("clean-title");

    road.use_tool("echo 'no space left on device' >&2\nexit 1\n");
    road.click("scan-again");
    ASSERT_TRUE(wait_until([&] { return !view->scanning(); }, 20000));
    EXPECT_EQ(road.text("clean-title"), found);
    EXPECT_TRUE(road.shown("clean-error"));
    EXPECT_TRUE(road.text("clean-error").startsWith("Your disk is completely full"));
    road.shot("clean-rescan-failed");
}
