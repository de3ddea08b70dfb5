#include <gtest/gtest.h>

#include <QQuickWindow>

#include <algorithm>

#include "app_test_support.hpp"
#include "frame/app.hpp"
#include "frame/main_window.hpp"
#include "kit/prefs_store.hpp"
#include "pages/settings/settings.hpp"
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
    ASSERT_TRUE(wait_until([&] { return view->loaded() && view->hasInfo() && !view->loading(); }, 20000));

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
    EXPECT_EQ(test::read_file(home / ".config/tovel/whitelist"), "# mine\n\n/a\n~/Code\n");
    EXPECT_EQ(road.text("wl-status").toStdString(), "Saved to " + (home / ".config/tovel/whitelist").string());
    EXPECT_FALSE(road.item(QStringLiteral("wl-save"))->isEnabled());

    road.click("wl-del:0");
    ASSERT_TRUE(wait_until([&] { return road.text("wl-entry:0") == "~/Code"; }));
    EXPECT_TRUE(road.shown("wl-unsaved"));
    EXPECT_EQ(test::read_file(home / ".config/tovel/whitelist"), "# mine\n\n/a\n~/Code\n");  // nothing written yet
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
    EXPECT_EQ(test::read_file(list), "# mine\n\n/srv/b\xc3\xa9\n");
}
