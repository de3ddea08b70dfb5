#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <tuple>

#include "app_test_support.hpp"
#include "frame/app.hpp"
#include "frame/main_window.hpp"
#include "kit/prefs_store.hpp"
#include "pages/settings/settings.hpp"
#include "tovel/ops/lists.hpp"
#include "test_support.hpp"

using namespace tovel;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

// 30 runs: the first a preview with two failed tasks, the second a plain clean.
std::string thirty_runs() {
    std::string sessions;
    for (int i = 0; i < 30; ++i) {
        if (i) sessions += ",";
        sessions += i == 0 ? R"({"command":"clean --dry-run","started_at":"today","items":1,"size":"1.0 GB","failed_tasks":2})"
                           : R"({"command":"clean","started_at":"earlier","items":)" + std::to_string(i + 1) +
                                 R"(,"size":"2 MB","failed_tasks":0})";
    }
    return R"({"limit":50,"sessions":[)" + sessions + R"(],"deletions":[],"logs":{"operations":"/tmp/ops.log"}})";
}

int lines_in(const fs::path& file) {
    const std::string text = test::read_file(file);
    return int(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

class SettingsPage : public ::testing::Test {
protected:
    void SetUp() override {
        test::write_file(dir / "history.json", thirty_runs());
        // A tool whose purge help lists no default folders; each history call is logged.
        test::write_script(dir / "tool/tov", R"(case "$1" in
--version) echo 'Tovel version 9.1.0' ;;
purge) echo 'Usage: tov purge --dry-run' ;;
history) echo x >> ')" + (dir / "history-calls").string() + "'; cat '" + (dir / "history.json").string() + R"(' ;;
esac
)");
        test::write_file(home / ".config/tovel/whitelist", "# mine\n/a\n");
        test::write_file(prefs_file, R"({"alert_gb":30})");
        store.emplace(prefs_file);
        set_window_prefs(&*store);
    }
    void TearDown() override {
        road.close_window();
        set_window_prefs(nullptr);
    }

    // Scrolls the page so that the item is in the window.
    void bring_into_view(const QString& name) {
        auto* flick = road.item(QStringLiteral("page-scroll"));
        QQuickItem* target = road.item(name);
        ASSERT_TRUE(flick && target) << name.toStdString();
        auto* content = flick->property("contentItem").value<QQuickItem*>();
        const qreal y = target->mapToItem(content, QPointF(0, 0)).y();
        const qreal most = std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
        flick->setProperty("contentY", std::clamp<qreal>(y - 40, 0, most));
        QTest::qWait(50);
    }
    void type_text(const char* text) const {
        for (const char* c = text; *c; ++c) QTest::keyClick(road.window.get(), *c);
    }
    QString kind(const QString& name) const { return road.item(name)->property("kind").toString(); }
    std::string prefs_text() const { return test::read_file(prefs_file); }

    test::TempDir dir;
    fs::path home = dir / "home";
    test::ScopedEnv home_env{"HOME", home.string()};
    test::ScopedEnv root{"TOVEL_GUI_CLI_ROOT", (dir / "tool").string()};
    fs::path prefs_file = prefs::file(home);
    std::optional<views::kit::PrefsStore> store;
    tovel::testing::PageRoad road;
};

TEST_F(SettingsPage, ActivityEngineAndPreferences) {
    road.open_window();
    auto* application = road.app();
    application->set_page(app::Page::Settings);
    auto* view = qobject_cast<views::settings::SettingsView*>(application->view_slot(app::Page::Settings));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(wait_until([&] { return view->loaded() && view->hasInfo() && !view->loading(); }));

    // Twelve of the thirty runs, with their counts and badges, and the log's button.
    ASSERT_TRUE(wait_until([&] { return road.item(QStringLiteral("hist-row:11")) != nullptr; }));
    EXPECT_EQ(road.item(QStringLiteral("hist-row:12")), nullptr);
    EXPECT_EQ(road.text("hist-items:0"), "1 items");
    EXPECT_EQ(road.text("hist-items:1"), "2 items");
    EXPECT_TRUE(road.shown("hist-failed:0"));
    EXPECT_EQ(road.text("hist-failed:0"), "2 failed");
    EXPECT_TRUE(road.shown("hist-preview:0"));
    EXPECT_FALSE(road.shown("hist-failed:1"));
    EXPECT_FALSE(road.shown("hist-preview:1"));
    EXPECT_TRUE(road.shown("hist-log"));
    EXPECT_FALSE(road.shown("hist-note"));

    EXPECT_EQ(road.text("about-engine").toStdString(), "Tovel CLI 9.1.0 \u00B7 " + (dir / "tool").string());
    EXPECT_TRUE(road.shown("about-license"));
    EXPECT_FALSE(road.shown("pr-defaults"));  // the help lists no defaults
    EXPECT_FALSE(road.shown("engine-error"));
    road.shot("page-settings");
    tovel::testing::show_and_wait(road.window.get(), 880, 560);
    road.shot("page-settings-small");
    tovel::testing::show_and_wait(road.window.get(), 1200, 760);

    // A stored 30 emphasises no threshold.
    for (const char* b : {"alert-gb:10", "alert-gb:20", "alert-gb:50"}) EXPECT_EQ(kind(QString::fromLatin1(b)), "ghost") << b;
    EXPECT_TRUE(road.item(QStringLiteral("pref-alerts"))->property("checked").toBool());
    road.click("pref-alerts");
    ASSERT_TRUE(wait_until([&] { return !road.item(QStringLiteral("alert-gb:20"))->isEnabled(); }));
    EXPECT_EQ(prefs_text(), R"({"menu_bar":true,"low_space_alert":false,"alert_gb":30})");
    EXPECT_FALSE(road.item(QStringLiteral("alert-gb:10"))->isEnabled());
    road.click("pref-alerts");
    ASSERT_TRUE(wait_until([&] { return road.item(QStringLiteral("alert-gb:50"))->isEnabled(); }));
    road.click("alert-gb:50");
    ASSERT_TRUE(wait_until([&] { return kind(QStringLiteral("alert-gb:50")) == "primary"; }));
    EXPECT_EQ(kind(QStringLiteral("alert-gb:20")), "ghost");
    EXPECT_EQ(prefs_text(), R"({"menu_bar":true,"low_space_alert":true,"alert_gb":50})");
    road.click("pref-menubar");
    ASSERT_TRUE(wait_until([&] { return !road.item(QStringLiteral("pref-menubar"))->property("checked").toBool(); }));
    EXPECT_EQ(prefs_text(), R"({"menu_bar":false,"low_space_alert":true,"alert_gb":50})");
    EXPECT_FALSE(store->value().menu_bar);

    // Reload fetches the history again; leaving the page and coming back fetches nothing.
    EXPECT_EQ(lines_in(dir / "history-calls"), 1);
    bring_into_view(QStringLiteral("about-history"));
    road.click("about-history");
    ASSERT_TRUE(wait_until([&] { return lines_in(dir / "history-calls") == 2 && !view->loading(); }));
    EXPECT_TRUE(wait_until([&] { return road.item(QStringLiteral("hist-row:11")) != nullptr; }));
    application->set_page(app::Page::Home);
    QTest::qWait(100);
    application->set_page(app::Page::Settings);
    QTest::qWait(300);
    EXPECT_EQ(lines_in(dir / "history-calls"), 2);
}

TEST_F(SettingsPage, TypingAddingAndSavingAProtectedPath) {
    road.open_window();
    road.app()->set_page(app::Page::Settings);
    ASSERT_TRUE(wait_until([&] { return road.text("wl-entry:0") == "/a"; }));
    EXPECT_EQ(road.text("pr-empty"), "No custom roots \u2014 Purge uses the defaults below.");
    EXPECT_FALSE(road.item(QStringLiteral("wl-save"))->isEnabled());
    EXPECT_FALSE(road.shown("wl-unsaved"));

    road.click("wl-input");
    type_text("Code");
    QTest::keyClick(road.window.get(), Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return road.text("wl-status") == "Use an absolute path, or one starting with ~."; }));
    QTest::keyClick(road.window.get(), Qt::Key_Home);
    type_text("~/");
    road.click("wl-add");
    ASSERT_TRUE(wait_until([&] { return road.text("wl-entry:1") == "~/Code"; }));
    EXPECT_EQ(road.item(QStringLiteral("wl-input"))->property("text").toString(), "");
    EXPECT_EQ(road.text("wl-status").toStdString(), (home / ".config/tovel/whitelist").string());
    EXPECT_TRUE(road.shown("wl-unsaved"));
    EXPECT_TRUE(road.item(QStringLiteral("wl-save"))->isEnabled());

    road.click("wl-save");
    ASSERT_TRUE(wait_until([&] { return !road.shown("wl-unsaved"); }));
    EXPECT_EQ(test::read_file(home / ".config/tovel/whitelist"), "# mine\n/a\n~/Code\n");
    EXPECT_EQ(road.text("wl-status").toStdString(), "Saved to " + (home / ".config/tovel/whitelist").string());
    EXPECT_FALSE(road.item(QStringLiteral("wl-save"))->isEnabled());

    road.click("wl-del:0");
    ASSERT_TRUE(wait_until([&] { return road.text("wl-entry:0") == "~/Code"; }));
    EXPECT_TRUE(road.shown("wl-unsaved"));
    EXPECT_EQ(test::read_file(home / ".config/tovel/whitelist"), "# mine\n/a\n~/Code\n");  // nothing written yet
}

// An entry that reads as markup is shown as it is, and a removal goes by the row.
TEST_F(SettingsPage, EntriesShowLiterallyAndGoByTheirRow) {
    const fs::path list = home / ".config/tovel/whitelist";
    test::write_file(list, "# mine\n/srv/<i>x</i>&amp;\n/srv/b\xc3\xa9\n");
    road.open_window();
    road.app()->set_page(app::Page::Settings);
    ASSERT_TRUE(wait_until([&] { return road.text("wl-entry:0") == "/srv/<i>x</i>&amp;"; }));
    EXPECT_EQ(road.item(QStringLiteral("wl-entry:0"))->property("textFormat").toInt(), 0);  // Text.PlainText

    road.click("wl-del:0");
    ASSERT_TRUE(wait_until([&] { return road.text("wl-entry:0") == QStringLiteral("/srv/b\u00E9"); }));
    road.click("wl-save");
    ASSERT_TRUE(wait_until([&] { return !road.shown("wl-unsaved"); }));
    EXPECT_EQ(test::read_file(list), "# mine\n/srv/b\xc3\xa9\n");
}

// A line that can be read two ways shows why it protects nothing, and a save keeps it as it is.
TEST_F(SettingsPage, ALineReadTwoWaysSaysItProtectsNothing) {
    const fs::path list = home / ".config/tovel/whitelist";
    test::write_file(list, "# mine\n~/keep\v\n/plain\n");
    road.open_window();
    road.app()->set_page(app::Page::Settings);
    ASSERT_TRUE(wait_until([&] { return road.text("wl-entry:1") == "/plain"; }));
    EXPECT_EQ(road.text("wl-entry:0"), "~/keep");
    EXPECT_TRUE(road.shown("wl-why:0"));
    EXPECT_EQ(road.text("wl-why:0").toStdString(), ops::TWO_READINGS);
    EXPECT_FALSE(road.shown("wl-why:1"));

    road.click("wl-del:1");
    road.click("wl-save");
    ASSERT_TRUE(wait_until([&] { return !road.shown("wl-unsaved"); }));
    EXPECT_EQ(test::read_file(list), "# mine\n~/keep\v\n");
    EXPECT_TRUE(road.shown("wl-why:0"));
}

namespace {

// The nearest named item holding the keyboard focus.
QString focus_name(QQuickWindow* window) {
    for (QQuickItem* i = window->activeFocusItem(); i; i = i->parentItem())
        if (!i->objectName().isEmpty()) return i->objectName();
    return {};
}

// Whether the item shows a focus ring of its own.
bool has_ring(QQuickItem* item) {
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), [](QQuickItem* c) {
        return QString::fromLatin1(c->metaObject()->className()).startsWith("FocusRing") && c->isVisible();
    });
}

QRectF scene_rect(QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

}  // namespace

// A line added to the file outside the app while the page was open survives a save; the page then
// shows it.
TEST_F(SettingsPage, ASaveKeepsALineAddedOutsideTheApp) {
    const fs::path list = home / ".config/tovel/whitelist";
    road.open_window();
    road.app()->set_page(app::Page::Settings);
    ASSERT_TRUE(wait_until([&] { return road.text("wl-entry:0") == "/a"; }));
    test::write_file(list, "# mine\n/a\n/outside\n");

    road.click("wl-input");
    type_text("~/Code");
    QTest::keyClick(road.window.get(), Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return road.text("wl-entry:1") == "~/Code"; }));
    road.click("wl-save");
    ASSERT_TRUE(wait_until([&] { return !road.shown("wl-unsaved"); }));
    EXPECT_EQ(test::read_file(list), "# mine\n/a\n/outside\n~/Code\n");
    ASSERT_TRUE(wait_until([&] { return road.text("wl-entry:2") == "~/Code"; }));
    EXPECT_EQ(road.text("wl-entry:1"), "/outside");
    EXPECT_TRUE(road.text("wl-status").endsWith("keeping the changes made to it outside the app"));
}

// A double click on Save whose save brings in lines from outside: the list grows, a row's Remove
// comes under the pointer, and the second click of the double click removes nothing.
TEST_F(SettingsPage, TheSecondClickOfADoubleClickOnSaveRemovesNothing) {
    const fs::path list = home / ".config/tovel/whitelist";
    road.open_window();
    road.app()->set_page(app::Page::Settings);
    ASSERT_TRUE(wait_until([&] { return road.text("wl-entry:0") == "/a"; }));
    test::write_file(list, "# mine\n/a\n/b\n/c\n/d\n/e\n");
    road.click("wl-input");
    type_text("~/Code");
    QTest::keyClick(road.window.get(), Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return road.text("wl-entry:1") == "~/Code"; }));
    QQuickTest::qWaitForPolish(road.window.get());
    QQuickItem* save = road.item(QStringLiteral("wl-save"));
    const QPointF at = save->mapToScene(QPointF(save->width() / 2, save->height() / 2));
    QWindow* window = road.window.get();
    // Events with their own times: the two clicks are one double click whatever the test's pace.
    const auto mouse = [&](QEvent::Type type, int time) {
        qt_handleMouseEvent(window, at, window->mapToGlobal(at), type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                            Qt::LeftButton, type, Qt::NoModifier, time);
    };
    const int t = 1'000'000'000;
    mouse(QEvent::MouseButtonPress, t);
    mouse(QEvent::MouseButtonRelease, t + 10);
    ASSERT_TRUE(wait_until([&] { return !road.shown("wl-unsaved") && road.shown("wl-entry:5"); }));
    QQuickTest::qWaitForPolish(road.window.get());
    bool remove_under = false;
    for (int i = 0; i < 6; ++i)
        if (QQuickItem* del = road.item(QStringLiteral("wl-del:%1").arg(i)); del && scene_rect(del).contains(at)) remove_under = true;
    ASSERT_TRUE(remove_under) << "the grown list puts a Remove where Save was";

    mouse(QEvent::MouseButtonPress, t + 100);
    mouse(QEvent::MouseButtonRelease, t + 110);
    QTest::qWait(100);
    EXPECT_FALSE(road.shown("wl-unsaved"));
    EXPECT_EQ(road.text("wl-entry:5"), "~/Code");
    EXPECT_EQ(test::read_file(list), "# mine\n/a\n/b\n/c\n/d\n/e\n~/Code\n");
}

// A list that cannot be read says so where the empty text would be, and an entry the file could
// not hold is refused with its reason when it is added.
TEST_F(SettingsPage, AnUnreadableListAndAnUnstorableEntrySaySo) {
    fs::create_directories(home / ".config/tovel/purge_paths");  // a folder in the file's place
    road.open_window();
    road.app()->set_page(app::Page::Settings);
    auto* view = qobject_cast<views::settings::SettingsView*>(road.app()->view_slot(app::Page::Settings));
    ASSERT_TRUE(wait_until([&] { return view->lists_loaded(); }));
    ASSERT_TRUE(wait_until([&] { return road.shown("pr-unreadable"); }));
    EXPECT_TRUE(road.text("pr-unreadable").startsWith("Could not read ")) << road.text("pr-unreadable").toStdString();
    EXPECT_FALSE(road.shown("pr-empty"));
    EXPECT_FALSE(road.shown("wl-unreadable"));

    view->setInput(false, QStringLiteral("/a\nb"));
    view->addEntry(false);
    ASSERT_TRUE(wait_until([&] { return road.text("wl-status") == QString::fromUtf8(ops::LINE_BREAK_REFUSED.data()); }));
    EXPECT_EQ(view->editor(false).entries, std::vector<std::string>{"/a"});
    EXPECT_FALSE(road.shown("wl-unsaved"));

    // An entry typed after all is kept in the list, the file still unread and left alone.
    view->setInput(true, QStringLiteral("~/Code"));
    view->addEntry(true);
    ASSERT_TRUE(wait_until([&] { return road.text("pr-entry:0") == "~/Code"; }));
    EXPECT_TRUE(road.shown("pr-unreadable"));
    road.click("pr-save");
    ASSERT_TRUE(wait_until([&] { return road.text("pr-status").startsWith("Could not save: "); }));
    EXPECT_TRUE(fs::is_directory(home / ".config/tovel/purge_paths"));
}

// A Save that fails leaves the list as the user left it: the added entry, the unsaved mark and an
// enabled Save stay, and the status says why.
TEST_F(SettingsPage, AFailedSaveKeepsTheEditsUnsaved) {
    // The protected paths' file is a link into a folder that cannot be made, not even by root;
    // the purge roots' file is a folder, so it cannot be read.
    const fs::path whitelist = home / ".config/tovel/whitelist";
    fs::remove(whitelist);
    fs::create_symlink("/proc/tidyvane-nowhere/whitelist", whitelist);
    fs::create_directories(home / ".config/tovel/purge_paths");
    road.open_window();
    road.app()->set_page(app::Page::Settings);
    auto* view = qobject_cast<views::settings::SettingsView*>(road.app()->view_slot(app::Page::Settings));
    ASSERT_TRUE(wait_until([&] { return view && view->lists_loaded(); }));

    const struct {
        const char* what;
        bool which;
        QString prefix;
    } cases[] = {
        {"a folder that cannot be written", false, QStringLiteral("wl")},
        {"a file that cannot be read", true, QStringLiteral("pr")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view->setInput(c.which, QStringLiteral("~/Code"));
        view->addEntry(c.which);
        ASSERT_TRUE(wait_until([&] { return road.text(c.prefix + "-entry:0") == "~/Code"; }));
        road.click(c.prefix + "-save");
        ASSERT_TRUE(wait_until([&] { return road.text(c.prefix + "-status").startsWith("Could not save: "); }))
            << road.text(c.prefix + "-status").toStdString();
        EXPECT_EQ(view->editor(c.which).entries, std::vector<std::string>{"~/Code"});
        EXPECT_EQ(road.text(c.prefix + "-entry:0"), "~/Code");
        EXPECT_TRUE(road.shown(c.prefix + "-unsaved"));
        EXPECT_TRUE(road.item(c.prefix + "-save")->isEnabled());
    }
    EXPECT_TRUE(fs::is_symlink(whitelist));
    EXPECT_TRUE(fs::is_directory(home / ".config/tovel/purge_paths"));
}

// Keys stay in the card when the control they pressed goes away: removing the only row, and a Save
// that disables Save, hand the focus to the input, so what is typed next lands there and Return
// adds it instead of pressing something in the title bar.
TEST_F(SettingsPage, TheFocusStaysInTheCardAfterRemovingTheLastRowAndSaving) {
    road.open_window();
    road.app()->set_page(app::Page::Settings);
    ASSERT_TRUE(wait_until([&] { return road.text("wl-entry:0") == "/a"; }));
    auto* view = qobject_cast<views::settings::SettingsView*>(road.app()->view_slot(app::Page::Settings));
    const auto focused = [&] { return focus_name(road.window.get()); };

    ASSERT_TRUE(road.tab_to("wl-list"));
    road.press_key(Qt::Key_Delete);
    ASSERT_TRUE(wait_until([&] { return view->editor(false).entries.empty(); }));
    ASSERT_TRUE(wait_until([&] { return focused() == "wl-input"; })) << focused().toStdString();
    type_text("~/Code");
    road.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return road.text("wl-entry:0") == "~/Code"; }));

    ASSERT_TRUE(road.tab_to("wl-save"));
    road.press_key(Qt::Key_Space);
    ASSERT_TRUE(wait_until([&] { return !road.shown("wl-unsaved"); }));
    EXPECT_EQ(test::read_file(home / ".config/tovel/whitelist"), "# mine\n\n~/Code\n");
    ASSERT_TRUE(wait_until([&] { return focused() == "wl-input"; })) << focused().toStdString();
    type_text("~/More");
    road.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return road.text("wl-entry:1") == "~/More"; }));
    EXPECT_EQ(road.app()->current_page(), app::Page::Settings);
}

// A long list makes only the rows on screen, keeps its place and focus when a row goes, and is
// driven by the arrow keys.
TEST_F(SettingsPage, ALongListIsAScrollingListDrivenByKeys) {
    std::string lines = "# mine\n";
    for (int i = 0; i < 5000; ++i) lines += "/srv/p" + std::to_string(i) + "\n";
    test::write_file(home / ".config/tovel/whitelist", lines);
    road.open_window();
    road.app()->set_page(app::Page::Settings);
    ASSERT_TRUE(wait_until([&] { return road.text("wl-entry:0") == "/srv/p0"; }));
    int made = 0;
    for (int i = 0; i < 5000; ++i) made += road.item(QStringLiteral("wl-entry:%1").arg(i)) != nullptr;
    EXPECT_LT(made, 60);

    auto* list = road.item(QStringLiteral("wl-list"));
    list->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(road.shown("wl-ring:0"));
    // Down steps one row at a time (the first key event a fresh offscreen window gets may be lost).
    for (int i = 0; i < 40 && list->property("currentIndex").toInt() < 30; ++i) {
        const int before = list->property("currentIndex").toInt();
        QTest::keyClick(road.window.get(), Qt::Key_Down);
        EXPECT_LE(list->property("currentIndex").toInt() - before, 1);
    }
    ASSERT_EQ(list->property("currentIndex").toInt(), 30);
    // The row scrolled into view, and the list has settled (rows laid out late move it on a slow build).
    qreal y = -1;
    int still = 0;
    ASSERT_TRUE(wait_until([&] {
        const qreal now = list->property("contentY").toReal();
        still = now > 0 && now == y ? still + 1 : 0;
        y = now;
        return still >= 10;
    }));
    EXPECT_TRUE(road.shown("wl-ring:30"));

    QTest::keyClick(road.window.get(), Qt::Key_Space);
    ASSERT_TRUE(wait_until([&] { return road.text("wl-entry:30") == "/srv/p31"; }));
    EXPECT_TRUE(list->hasActiveFocus());
    EXPECT_EQ(list->property("currentIndex").toInt(), 30);
    EXPECT_EQ(list->property("contentY").toReal(), y);
    EXPECT_TRUE(road.shown("wl-unsaved"));

    // Saving over a file changed outside replaces the rows; the list keeps its place.
    test::write_file(home / ".config/tovel/whitelist", lines + "/outside\n");
    road.click("wl-save");
    ASSERT_TRUE(wait_until([&] { return !road.shown("wl-unsaved"); }));
    ASSERT_TRUE(wait_until([&] { return list->property("contentY").toReal() == y; }));
    EXPECT_EQ(list->property("currentIndex").toInt(), 30);
}

// Every control of the page in reading order by Tab, each with its focus ring.
TEST_F(SettingsPage, TabReachesEveryControlInReadingOrder) {
    test::write_file(home / ".config/tovel/whitelist", "# mine\n/a\n/b\n");
    road.open_window(880, 560);
    road.app()->set_page(app::Page::Settings);
    auto* view = qobject_cast<views::settings::SettingsView*>(road.app()->view_slot(app::Page::Settings));
    ASSERT_TRUE(wait_until([&] { return view->lists_loaded() && view->hasInfo() && !view->loading(); }));
    ASSERT_TRUE(wait_until([&] { return road.shown("hist-log"); }));

    const QStringList order{"wl-list",      "wl-input",     "wl-add",       "wl-reveal",     "pr-input",
                            "pr-add",       "pr-reveal",    "pref-menubar", "pref-alerts",   "alert-gb:10",
                            "alert-gb:20",  "alert-gb:50",  "hist-log",     "about-config",  "about-logs",
                            "about-license", "about-history"};
    QStringList seen;
    auto* flick = road.item(QStringLiteral("page-scroll"));
    for (int i = 0; i < 80 && seen.size() < order.size(); ++i) {
        QTest::keyClick(road.window.get(), Qt::Key_Tab);
        const QString name = focus_name(road.window.get());
        if (seen.isEmpty() && name != "wl-list") continue;
        seen << name;
        QQuickItem* item = road.item(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        if (!name.endsWith("-input") && name != "wl-list") {
            EXPECT_TRUE(has_ring(item)) << name.toStdString();
        }
        // Scrolled into the page's view.
        const QRectF r = scene_rect(item), shown = scene_rect(flick);
        EXPECT_TRUE(shown.contains(r)) << name.toStdString();
    }
    EXPECT_EQ(seen, order);

    // Space and Return press: the threshold, then the switch, from the keyboard alone.
    road.item(QStringLiteral("alert-gb:50"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(road.window.get(), Qt::Key_Space);
    ASSERT_TRUE(wait_until([&] { return store->value().alert_gb == 50; }));
    road.item(QStringLiteral("pref-alerts"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(road.window.get(), Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return !store->value().low_space_alert; }));

    // In the list the arrows move and Return removes the current row.
    road.item(QStringLiteral("wl-list"))->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(road.shown("wl-ring:0"));
    QTest::keyClick(road.window.get(), Qt::Key_Down);
    ASSERT_TRUE(wait_until([&] { return road.shown("wl-ring:1"); }));
    QTest::keyClick(road.window.get(), Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return view->editor(false).entries == std::vector<std::string>{"/a"}; }));
    road.shot("page-settings-focus-small");
}

// The runs' columns line up from the header down at both window sizes: a date is never cut, badges
// squeeze only their command, a long count stays out of the size column, and a command with a line
// feed is one line.
TEST_F(SettingsPage, RecentActivityColumnsLineUp) {
    test::write_file(dir / "history.json", R"({"limit":50,"sessions":[
        {"command":"clean --dry-run","started_at":"2026-12-02","items":3,"size":"1.0 GB","failed_tasks":12},
        {"command":"clean","started_at":"2026-12-02","items":123456789012,"size":"800 MB","failed_tasks":0},
        {"command":"purge\nsecond line","started_at":"2026-12-01 10:00","items":1,"size":"12 KB","failed_tasks":1},
        {"command":"optimize","started_at":"2026-11-30 09:15","items":0,"size":"","failed_tasks":0}
    ],"deletions":[],"logs":{}})");
    road.open_window();
    road.app()->set_page(app::Page::Settings);
    ASSERT_TRUE(wait_until([&] { return road.item(QStringLiteral("hist-row:3")) != nullptr; }));

    for (const auto& [w, h, name] : {std::tuple{1200, 760, "page-settings-activity"}, std::tuple{880, 560, "page-settings-activity-small"}}) {
        tovel::testing::show_and_wait(road.window.get(), w, h);
        bring_into_view(QStringLiteral("hist-row:3"));
        const auto rect = [&](const QString& n) { return scene_rect(road.item(n)); };
        const QRectF row0 = rect("hist-row:0");
        for (const char* column : {"started", "items", "size"}) {
            const QRectF head = rect(QStringLiteral("hist-head-%1").arg(column));
            for (int i = 0; i < 4; ++i) {
                const QRectF cell = rect(QStringLiteral("hist-%1:%2").arg(column).arg(i));
                EXPECT_EQ(cell.left(), head.left()) << column << i << " at " << w;
                EXPECT_EQ(cell.width(), head.width()) << column << i << " at " << w;
                EXPECT_GT(cell.width(), 0) << column << i << " at " << w;
            }
        }
        for (int i = 0; i < 4; ++i) {
            const QString n = QString::number(i);
            auto* started = road.item("hist-started:" + n);
            EXPECT_LE(started->property("implicitWidth").toReal(), started->width()) << "date cut in row " << i << " at " << w;
            EXPECT_LE(rect("hist-command:" + n).right(), rect("hist-started:" + n).left()) << i << " at " << w;
            EXPECT_LE(rect("hist-items:" + n).right(), rect("hist-size:" + n).left()) << i << " at " << w;
            EXPECT_LE(rect("hist-size:" + n).right(), row0.right()) << i << " at " << w;
            EXPECT_EQ(road.item("hist-command:" + n)->property("lineCount").toInt(), 1) << i;
        }
        EXPECT_LE(rect("hist-preview:0").right(), rect("hist-started:0").left()) << w;
        EXPECT_TRUE(road.text("hist-command:2").contains(QChar(0x21B5)));
        road.shot(name);
    }
}

// A preference the file cannot take still changes for this run, and the card says that it holds
// only until the app quits, and why.
TEST_F(SettingsPage, APreferenceThatCannotBeSavedSaysSo) {
    fs::remove_all(prefs_file.parent_path());
    test::write_file(prefs_file.parent_path(), "a file where the folder should be");
    road.open_window();
    road.app()->set_page(app::Page::Settings);
    ASSERT_TRUE(wait_until([&] { return road.item(QStringLiteral("pref-menubar")) != nullptr; }));
    EXPECT_FALSE(road.shown("pref-note"));
    road.click("pref-menubar");
    ASSERT_TRUE(wait_until([&] { return road.shown("pref-note"); }));
    EXPECT_FALSE(road.item(QStringLiteral("pref-menubar"))->property("checked").toBool());
    EXPECT_EQ(road.text("pref-note").toStdString(),
              "This change holds only until Tidyvane quits: ~/Library/Application Support/Tidyvane/prefs.json could "
              "not be saved (Not a directory).");
}
