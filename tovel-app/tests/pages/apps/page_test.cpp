#include <gtest/gtest.h>

#include <QColor>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>

#include <unistd.h>

#include "app_test_support.hpp"
#include "frame/app.hpp"
#include "pages/apps/apps.hpp"
#include "test_support.hpp"
#include "tovel/brew.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using tovel::testing::wait_until;
namespace fs = std::filesystem;

namespace {

// How long a step may take on a busy machine: a wait ends as soon as what it waits for is there.
constexpr int WAIT_MS = 60000;

std::string info_plist(const std::string& id) {
    return "<plist><dict>\n  <key>CFBundleIdentifier</key>\n  <string>" + id + "</string>\n</dict></plist>\n";
}

// The Apps page on a temporary home: three made-up bundles that the stand-in tool lists, their
// Library files, and fake macOS tools. The Trash refuses Big.app, as it would one that needs an
// administrator; the stand-in cannot size Fresh.app, so its row waits for the measurement, which
// with `hold` waits in its turn until the test lets it go.
struct AppsPageRoad : tovel::testing::PageRoad {
    test::TempDir home;
    test::ScopedEnv home_env{"HOME", home.path().string()};
    test::ScopedEnv tmp_env{"TMPDIR", (home / "tmp").string()};
    test::ScopedEnv path_env{"PATH", (home / "bin").string() + ":/usr/bin:/bin"};
    test::ScopedEnv tool_env{"TOVEL_GUI_CLI_ROOT", std::string(TOVEL_VENDOR_DIR)};
    test::ToolsReset reset;
    fs::path lib = home / "Library";
    fs::path log = home / "calls.log";
    views::apps::AppsView* view = nullptr;
    fs::path held = home / "hold-du";

    explicit AppsPageRoad(bool hold = false) {
        fs::create_directories(home / "tmp");
        if (hold) test::write_file(held, "");
        const auto bundle = [&](const std::string& name, const std::string& id, std::size_t bytes) {
            test::write_file(home / ("Applications/" + name + ".app/Contents/Info.plist"), info_plist(id));
            test::write_file(home / ("Applications/" + name + ".app/Contents/MacOS/bin"), std::string(bytes, 'x'));
        };
        bundle("Alpha", "com.alpha", 40'000);
        bundle("Big", "com.big", 400'000);
        bundle("Fresh", "org.fresh", 4'000);
        for (const char* f : {"Caches/com.alpha/c", "Preferences/com.alpha.plist", "Logs/Alpha/log",
                              "Application Support/Alpha/keep", "Caches/com.big/c"})
            test::write_file(lib / f, std::string(3000, 'y'));

        const std::string logging = "printf '%s' \"$(basename \"$0\")\" >> '" + log.string() + "'; " + test::log_args(log);
        test::write_script(home / "bin/du", "case \"$*\" in *Fresh.app*) exit 1 ;; esac\nexec /usr/bin/du \"$@\"\n");
        test::write_script(home / "bin/x-terminal-emulator", logging);
        test::write_script(home / "bin/xdg-open", logging);
        const auto fake = [&](std::string_view tool, const std::string& name, const std::string& body) {
            tools::set_override(tool, test::write_script(home / ("fake/" + name), logging + body).string());
        };
        fake(tools::du, "du", test::wait_for_file(held, false) + "\nexec /usr/bin/du \"$@\"\n");
        fake(tools::trash, "trash", "case \"$1\" in *Big.app) printf 'Operation not permitted\\nTraceback (most recent "
                                    "call last):\\n  line 2\\n' >&2; exit 1 ;; esac\n"
                                    "exec /usr/bin/trash \"$@\"\n");
        fake(tools::mdls, "mdls", "");
        fake(tools::sips, "sips", "exit 1\n");
        fake(tools::plutil, "plutil", "case \"$2\" in CFBundleShortVersionString) echo 2.1 ;; Label) head -n1 \"$6\" ;; "
                                      "*) exit 1 ;; esac\n");
        fake(tools::osascript, "osascript", "case \"$4\" in *'every login item'*) echo '{\"Zeta\", \"Beta Tool\"}' ;; esac\n");
        fake(tools::launchctl, "launchctl", "case \"$1\" in\n"
                                            "print-disabled) printf '\\t\"com.off.agent\" => disabled\\n' ;;\n"
                                            "disable) echo 'Not privileged to set domain' >&2; exit 1 ;;\n"
                                            "list) printf 'PID\\tStatus\\tLabel\\n412\\t0\\tcom.on.agent\\n' ;;\nesac\n");
        test::write_file(lib / "LaunchAgents/on.plist", "com.on.agent\n");
        test::write_file(lib / "LaunchAgents/off.plist", "com.off.agent\n");
        test::write_file(home / "outdated.json",
                         R"({"formulae":[{"name":"wget","installed_versions":["1.24"],"current_version":"1.25"},)"
                         R"({"name":"git","installed_versions":[],"current_version":"2.47"}],)"
                         R"("casks":[{"name":"it's","installed_versions":["1.0"],"current_version":"2.0"}]})");
        fake(brew::brew_paths[0], "brew", "cat '" + (home / "outdated.json").string() + "'\n");
        tools::set_override(brew::brew_paths[1], (home / "none").string());

        open_window();
        app()->set_page(app::Page::Apps);
        view = qobject_cast<views::apps::AppsView*>(app()->view_slot(app::Page::Apps));
    }
    ~AppsPageRoad() { close_window(); }

    std::string calls() const { return test::read_file(log); }
    std::string txt(const QString& name) const { return text(name).toStdString(); }
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (const auto& a : view->uninstall()->visible()) out.push_back(a.app.name);
        return out;
    }
    int row_of(const std::string& name) const {
        const auto r = rows();
        return int(std::find(r.begin(), r.end(), name) - r.begin());
    }
};

}  // namespace

TEST(AppsPage, ListMeasureSearchSortTickAndUninstall) {
    AppsPageRoad road(true);
    ASSERT_NE(road.view, nullptr);
    ASSERT_TRUE(wait_until([&] { return road.item("app:2") != nullptr; }, WAIT_MS)) << road.txt("apps-error");
    EXPECT_EQ(road.rows(), (std::vector<std::string>{"Alpha", "Big", "Fresh"}));
    // Rows first, sizes after: the unsized bundle waits for its measurement.
    EXPECT_TRUE(road.view->uninstall()->measuring());
    EXPECT_TRUE(road.shown("apps-loading"));
    // The tab's measuring is the page's long work: its running time and Stop show in the toolbar.
    EXPECT_TRUE(wait_until([&] { return road.shown("apps-work-stop"); }));
    EXPECT_FALSE(road.txt("apps-work-elapsed").empty());
    EXPECT_EQ(road.txt("app-details:2"), "2.1  \u00B7  measuring\u2026  \u00B7  never opened");
    fs::remove(road.held);
    ASSERT_TRUE(wait_until([&] { return !road.view->busy(); }, WAIT_MS));
    EXPECT_FALSE(road.shown("apps-loading"));
    EXPECT_FALSE(road.shown("apps-work-stop"));
    EXPECT_TRUE(road.txt("app-details:2").starts_with("2.1  \u00B7  ")) << road.txt("app-details:2");
    EXPECT_EQ(road.txt("app-details:2").find("measuring"), std::string::npos);
    EXPECT_TRUE(road.txt("apps-count").starts_with("3 apps \u00B7 ")) << road.txt("apps-count");
    road.shot("page-apps-uninstall");

    // Search: a closed field filters nothing, and reopening applies the old text again.
    road.click("apps-search");
    ASSERT_TRUE(wait_until([&] { return road.item("apps-query")->hasActiveFocus(); }, WAIT_MS));
    for (const char c : std::string("FRE")) QTest::keyClick(road.window.get(), c);
    EXPECT_EQ(road.rows(), std::vector<std::string>{"Fresh"});
    road.click("apps-search");
    EXPECT_EQ(road.rows().size(), 3u);
    road.click("apps-search");
    EXPECT_EQ(road.rows(), std::vector<std::string>{"Fresh"});
    road.click("apps-search");

    // Sorts: a new key starts largest (or newest) first; a second click reverses it.
    EXPECT_EQ(road.txt("Name"), "Name \u2191");
    road.click("App size");
    EXPECT_EQ(road.rows(), (std::vector<std::string>{"Big", "Alpha", "Fresh"}));
    EXPECT_EQ(road.txt("App size"), "App size \u2193");
    EXPECT_EQ(road.txt("Name"), "Name");
    road.click("App size");
    EXPECT_EQ(road.rows(), (std::vector<std::string>{"Fresh", "Alpha", "Big"}));
    // Only Alpha has support files (changed just now); nothing has a Spotlight date here, so
    // the ties keep the list's order both ways.
    road.click("Last Used");
    EXPECT_EQ(road.rows(), (std::vector<std::string>{"Alpha", "Big", "Fresh"}));
    road.click("Last Used");
    EXPECT_EQ(road.rows(), (std::vector<std::string>{"Big", "Fresh", "Alpha"}));
    road.click("Installed");
    EXPECT_EQ(road.rows(), (std::vector<std::string>{"Alpha", "Big", "Fresh"}));
    road.click("Installed");
    EXPECT_EQ(road.rows(), (std::vector<std::string>{"Alpha", "Big", "Fresh"}));
    road.click("Name");
    road.click("Name");
    EXPECT_EQ(road.rows(), (std::vector<std::string>{"Fresh", "Big", "Alpha"}));
    road.click("Name");

    // Ticks: a press anywhere on the box toggles it once, corners included.
    const auto press_box = [&](double fx, double fy) {
        QQuickItem* box = road.item("app-check:2");
        ASSERT_NE(box, nullptr);
        const QPointF at = box->mapToScene(QPointF(fx * (box->width() - 1), fy * (box->height() - 1)));
        QTest::mouseClick(road.window.get(), Qt::LeftButton, {}, at.toPoint());
    };
    for (const auto& [fx, fy] : {std::pair{0.0, 0.0}, {1.0, 1.0}}) {
        press_box(fx, fy);
        EXPECT_EQ(road.view->uninstall()->selected().size(), 1u) << fx;
        press_box(fx, fy);
        EXPECT_TRUE(road.view->uninstall()->selected().empty()) << fx;
    }
    // The check box and the row each toggle once; the reveal button leaves the row alone.
    road.click("app-check:0");
    road.click("app:1");
    road.click("app-reveal:1");
    EXPECT_EQ(road.view->uninstall()->selected(),
              (std::set<std::string>{(road.home / "Applications/Alpha.app").string(),
                                     (road.home / "Applications/Big.app").string()}));
    EXPECT_TRUE(wait_until([&] { return road.calls().find("xdg-open[" + (road.home / "Applications").string() + "]") != std::string::npos; }, WAIT_MS));
    EXPECT_EQ(road.txt("apps-selected"), "2 selected");
    EXPECT_TRUE(road.txt("apps-uninstall").starts_with("Uninstall 2 apps \u00B7 "));
    road.shot("page-apps-selected");

    road.click("apps-uninstall");
    ASSERT_TRUE(wait_until([&] { return road.shown("apps-confirm-ok"); }, WAIT_MS));
    EXPECT_EQ(road.txt("apps-confirm-title"), "Uninstall 2 apps?");
    // The question names every place that goes, as the plans gave them.
    EXPECT_EQ(road.txt("apps-confirm-text"),
              "Alpha, Big\nGoing to the Trash (6): ~/Applications/Alpha.app, ~/Library/Caches/com.alpha, "
              "~/Library/Preferences/com.alpha.plist, ~/Library/Logs/Alpha, ~/Applications/Big.app, "
              "~/Library/Caches/com.big");
    EXPECT_TRUE(road.txt("apps-confirm-note").ends_with(
        " of apps plus their caches, preferences and support files go to the Trash, so you can restore them. Quit "
        "the apps first. Items that need admin rights open in Terminal."));
    road.shot("page-apps-confirm");
    road.click("apps-confirm-ok");
    ASSERT_TRUE(wait_until([&] { return road.view->message().isEmpty() && road.view->uninstall()->uninstalling(); }, WAIT_MS));
    ASSERT_TRUE(wait_until([&] { return !road.view->message().isEmpty(); }, WAIT_MS));
    EXPECT_EQ(road.view->message().toStdString(),
              "Moved 5 item(s) to the Trash. Needs admin rights, opened in Terminal to move the app alone to the Trash: "
              "Big");
    EXPECT_EQ(road.txt("apps-status"), road.view->message().toStdString());
    for (const char* gone : {"Applications/Alpha.app", "Library/Caches/com.alpha", "Library/Preferences/com.alpha.plist",
                             "Library/Logs/Alpha"})
        EXPECT_FALSE(fs::exists(road.home / gone)) << gone;
    EXPECT_FALSE(fs::exists(road.home / "Library/Caches/com.big"));
    for (const char* kept : {"Applications/Big.app", "Library/Application Support/Alpha", "Applications/Fresh.app"})
        EXPECT_TRUE(fs::exists(road.home / kept)) << kept;
    EXPECT_TRUE(fs::exists(road.home / ".local/share/Trash/files/Alpha.app"));
    // Big's own files went; its bundle alone goes to an administrator's move in Terminal.
    const fs::path script = road.home / "tmp/tidyvane-uninstall.command";
    ASSERT_TRUE(wait_until([&] { return road.calls().find("x-terminal-emulator[-e][" + script.string() + "]") != std::string::npos; }, WAIT_MS));
    EXPECT_NE(test::read_file(script).find(" '" + (road.home / "Applications/Big.app").string() + "' "), std::string::npos)
        << test::read_file(script);
    EXPECT_EQ(test::read_file(script).find("uninstall"), std::string::npos) << test::read_file(script);
    // The list is read again.
    ASSERT_TRUE(wait_until([&] { return road.view->uninstall()->apps().size() == 2 && !road.view->busy(); }, WAIT_MS));
    EXPECT_TRUE(road.view->uninstall()->selected().empty());
    EXPECT_FALSE(road.shown("apps-uninstall"));
    // The refused bundle's row says why on one line; the whole traceback is its tool tip.
    const QString reason = "app-reason:" + QString::number(road.row_of("Big"));
    ASSERT_TRUE(wait_until([&] { return road.shown(reason); }, WAIT_MS));
    EXPECT_EQ(road.txt(reason), "Operation not permitted");
    EXPECT_EQ(road.item(reason)->property("lineCount").toInt(), 1);
    EXPECT_FALSE(road.shown("app-reason:" + QString::number(road.row_of("Fresh"))));
    // Names, details and reasons are drawn as the text they are, never as markup.
    for (const QString& name : {QString("app-name:0"), QString("app-details:0"), reason})
        EXPECT_EQ(road.item(name)->property("textFormat").toInt(), int(Qt::PlainText)) << name.toStdString();
}

// An uninstall's outcome is a sentence naming what stayed and why: kept whole past a line's
// length, and at either window size shown whole, on as many lines as it takes.
TEST(AppsPage, AnUninstallsOutcomeShowsWholeAtEitherSize) {
    AppsPageRoad road;
    ASSERT_TRUE(wait_until([&] { return road.item("app:2") && !road.view->busy(); }, WAIT_MS)) << road.txt("apps-error");
    // The Trash refuses Alpha's support files, each with its own long reason.
    tools::set_override(tools::trash, test::write_script(road.home / "fake/trash-held",
        "case \"$1\" in */Library/*) echo \"Operation not permitted: $(basename \"$1\") is held open by a process "
        "that is still running\" >&2; exit 1 ;; esac\nexec /usr/bin/trash \"$@\"\n").string());
    road.click(QStringLiteral("app-check:%1").arg(road.row_of("Alpha")));
    road.click("apps-uninstall");
    ASSERT_TRUE(wait_until([&] { return road.shown("apps-confirm-ok"); }, WAIT_MS));
    road.click("apps-confirm-ok");
    ASSERT_TRUE(wait_until([&] { return !road.view->error().isEmpty(); }, WAIT_MS));
    const QString said = road.view->error_detail();
    EXPECT_TRUE(said.startsWith("Moved 1 item(s) to the Trash. 3 could not be moved: ~/Library/")) << said.toStdString();
    EXPECT_GT(std::size_t(said.size()), views::LINE_CHARS);
    EXPECT_EQ(road.view->error(), said);
    for (const QSize size : {QSize(1200, 760), QSize(880, 560)}) {
        road.window->resize(size);
        QQuickTest::qWaitForPolish(road.window.get());
        const QQuickItem* line = road.item("apps-error");
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(line->property("text").toString(), said);
        EXPECT_FALSE(line->property("truncated").toBool()) << size.width();
    }
    road.window->resize(1200, 760);
    road.shot("page-apps-outcome");
}

// Tab from the search field goes on to the results, Shift+Tab comes back to it.
TEST(AppsPage, TabFromTheSearchGoesToTheResults) {
    AppsPageRoad road;
    ASSERT_NE(road.view, nullptr);
    ASSERT_TRUE(wait_until([&] { return road.item("app:2") != nullptr && !road.view->busy(); }, WAIT_MS));
    const auto at = [&] { return road.window->activeFocusItem() ? road.window->activeFocusItem()->objectName().toStdString() : std::string(); };
    road.click("apps-search");
    ASSERT_TRUE(wait_until([&] { return road.item("apps-query") && road.item("apps-query")->hasActiveFocus(); }, WAIT_MS));
    road.press_key(Qt::Key_Tab);
    EXPECT_TRUE(road.item("app-reveal:0")->hasActiveFocus()) << at();
    road.press_key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(road.item("apps-query")->hasActiveFocus()) << at();
}

// Keys alone: the tabs by arrows, then Tab to the list, Right to a row's box, arrows between apps,
// Space ticks, Tab to Uninstall; Escape leaves the question unanswered, a second asking is confirmed by keys.
TEST(AppsPage, KeysAloneSwitchTabsTickAndUninstall) {
    AppsPageRoad road;
    ASSERT_NE(road.view, nullptr);
    ASSERT_TRUE(wait_until([&] { return road.item("app:2") != nullptr && !road.view->busy(); }, WAIT_MS));
    ASSERT_TRUE(road.tab_to("apps-tab"));
    for (const auto& [key, tab] : {std::pair{Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1}, {Qt::Key_Left, 0}}) {
        road.press_key(key);
        EXPECT_EQ(road.view->tabIndex(), tab);
    }
    ASSERT_TRUE(wait_until([&] { return road.shown("app:2") && !road.view->busy(); }, WAIT_MS));

    // A row is one Tab stop; Right goes on to its box.
    ASSERT_TRUE(road.tab_to("app-reveal:0"));
    road.press_key(Qt::Key_Right);
    const auto focused = [&](const char* name) { return road.item(name) && road.item(name)->hasActiveFocus(); };
    ASSERT_TRUE(focused("app-check:0"));
    for (const auto& [key, name] : {std::pair{Qt::Key_Down, "app-check:1"}, {Qt::Key_Down, "app-check:2"},
                                    {Qt::Key_Down, "app-check:2"}, {Qt::Key_Up, "app-check:1"}}) {
        road.press_key(key);
        EXPECT_TRUE(focused(name)) << name;
    }
    road.press_key(Qt::Key_Space);
    EXPECT_EQ(road.view->uninstall()->selected(), std::set<std::string>{(road.home / "Applications/Big.app").string()});
    road.press_key(Qt::Key_Space);
    EXPECT_TRUE(road.view->uninstall()->selected().empty());
    road.press_key(Qt::Key_Down);
    road.press_key(Qt::Key_Space);
    EXPECT_EQ(road.view->uninstall()->selected(), std::set<std::string>{(road.home / "Applications/Fresh.app").string()});
    road.shot("page-apps-keys-ticked");

    ASSERT_TRUE(road.tab_to("apps-uninstall"));
    road.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return road.shown("apps-confirm-ok"); }, WAIT_MS));
    EXPECT_TRUE(wait_until([&] { return focused("apps-confirm-cancel"); }, WAIT_MS));  // a destructive question opens on Cancel
    road.press_key(Qt::Key_Escape);
    ASSERT_TRUE(wait_until([&] { return !road.shown("apps-confirm-ok"); }, WAIT_MS));
    EXPECT_FALSE(road.view->uninstall()->uninstalling());

    ASSERT_TRUE(road.tab_to("apps-uninstall"));
    road.press_key(Qt::Key_Space);
    ASSERT_TRUE(wait_until([&] { return focused("apps-confirm-cancel"); }, WAIT_MS));
    ASSERT_TRUE(road.tab_to("apps-confirm-ok", 3));
    road.press_key(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return !road.view->message().isEmpty(); }, WAIT_MS));
    EXPECT_FALSE(fs::exists(road.home / "Applications/Fresh.app"));
    EXPECT_TRUE(fs::exists(road.home / "Applications/Big.app"));
    ASSERT_TRUE(wait_until([&] { return road.view->uninstall()->apps().size() == 2 && !road.view->busy(); }, WAIT_MS));
}

TEST(AppsPage, UpdatesAndStartupTabs) {
    AppsPageRoad road;
    ASSERT_NE(road.view, nullptr);
    // No Homebrew first: the failure stays drawn until a check succeeds, across tab switches.
    tools::set_override(brew::brew_paths[0], (road.home / "none").string());
    road.click("apps-tab:1");
    EXPECT_FALSE(road.shown("apps-search"));
    ASSERT_TRUE(wait_until([&] { return road.shown("updates-empty"); }, WAIT_MS));
    const auto expect_failure = [&] {
        EXPECT_EQ(road.txt("updates-title"), "Couldn't check for updates");
        EXPECT_EQ(road.txt("updates-note"), views::apps::NO_HOMEBREW);
        EXPECT_EQ(road.item("updates-icon")->property("name").toString(), "triangle-alert");
    };
    expect_failure();
    EXPECT_FALSE(road.shown("apps-error"));
    road.shot("page-apps-updates-failed");
    road.click("apps-tab:0");
    road.click("apps-tab:1");
    expect_failure();

    tools::set_override(brew::brew_paths[0], (road.home / "fake/brew").string());
    road.click("apps-refresh");
    ASSERT_TRUE(wait_until([&] { return road.shown("upd:2"); }, WAIT_MS)) << road.txt("updates-note");
    EXPECT_EQ(road.txt("updates-count"), "3 updates available");
    EXPECT_EQ(road.txt("upd-line:2"), "1.0 \u2192 2.0  \u00B7  Homebrew cask");
    EXPECT_EQ(road.txt("upd-line:1"), "? \u2192 2.47  \u00B7  Homebrew formula");
    EXPECT_EQ(road.item("upd-icon:2")->property("name").toString(), "app-window-mac");
    EXPECT_EQ(road.item("upd-icon:0")->property("name").toString(), "package");
    road.shot("page-apps-updates");
    road.click("upd:2");
    const fs::path one = road.home / "tmp/tidyvane-brew-upgrade-one.command";
    ASSERT_TRUE(wait_until([&] { return fs::exists(one); }, WAIT_MS));
    EXPECT_NE(test::read_file(one).find("\nbrew upgrade --cask -- 'it'\\''s'\n"), std::string::npos);
    road.click("update-all");
    const fs::path all = road.home / "tmp/tidyvane-brew-upgrade.command";
    ASSERT_TRUE(wait_until([&] { return fs::exists(all); }, WAIT_MS));
    EXPECT_NE(test::read_file(all).find("\nbrew upgrade -- 'wget' 'git' 'it'\\''s'\n"), std::string::npos);

    road.click("apps-tab:2");
    ASSERT_TRUE(wait_until([&] { return road.shown("startup:3"); }, WAIT_MS));
    EXPECT_EQ(road.txt("su-group:0"), "Open at Login");
    EXPECT_FALSE(road.shown("su-group:1"));
    EXPECT_EQ(road.txt("su-group:2"), "Your Launch Agents");
    EXPECT_EQ(road.txt("su-sub:0"), "Login item");
    EXPECT_EQ(road.txt("su-sub:2"), "Launch agent \u00B7 disabled");
    EXPECT_EQ(road.txt("su-sub:3"), "Launch agent \u00B7 running");
    EXPECT_EQ(road.item("su-dot:3")->property("color").value<QColor>(), QColor("#5FD08A"));
    EXPECT_TRUE(road.shown("su-remove:0"));
    EXPECT_FALSE(road.shown("su-reveal:0"));
    EXPECT_TRUE(road.shown("su-reveal:2"));
    EXPECT_FALSE(road.item("su-switch:2")->property("checked").toBool());
    EXPECT_TRUE(road.item("su-switch:3")->property("checked").toBool());
    for (const char* name : {"su-label:1", "su-sub:1", "upd-line:2"})
        EXPECT_EQ(road.item(name)->property("textFormat").toInt(), int(Qt::PlainText)) << name;
    road.shot("page-apps-startup");
    tovel::testing::show_and_wait(road.window.get(), 880, 560);
    road.shot("page-apps-startup-small");
    tovel::testing::show_and_wait(road.window.get(), 1200, 760);

    const std::string gui = "gui/" + std::to_string(::getuid());
    road.click("su-switch:3");
    // Sizes are still being measured in the background, so other calls may fall between the two.
    const auto switched = [&] {
        const std::string calls = road.calls();
        const auto disabled = calls.find("launchctl[disable][" + gui + "/com.on.agent]\n");
        return disabled != std::string::npos &&
               calls.find("launchctl[bootout][" + gui + "/com.on.agent]\n", disabled) != std::string::npos;
    };
    ASSERT_TRUE(wait_until(switched, WAIT_MS)) << road.calls();
    ASSERT_TRUE(wait_until([&] { return road.shown("startup:3") && !road.view->busy(); }, WAIT_MS));
    // launchctl refused: the tab says so in red, as plain text.
    EXPECT_TRUE(road.shown("startup-error"));
    EXPECT_EQ(road.txt("startup-error"), "Couldn't turn off com.on.agent: Not privileged to set domain");
    EXPECT_EQ(road.item("startup-error")->property("textFormat").toInt(), int(Qt::PlainText));
    road.shot("page-apps-startup-failed");
    road.click("su-remove:1");
    const std::string removed = "osascript[-e][tell application \"System Events\" to delete login item \"Beta Tool\"]\n";
    ASSERT_TRUE(wait_until([&] { return road.calls().find(removed) != std::string::npos; }, WAIT_MS)) << road.calls();
    ASSERT_TRUE(wait_until([&] { return road.shown("startup:3") && !road.view->busy(); }, WAIT_MS));
    EXPECT_FALSE(road.shown("startup-error"));

    road.click("apps-tab:0");
    ASSERT_TRUE(wait_until([&] { return road.item("app:2") != nullptr && !road.view->busy(); }, WAIT_MS));
    tovel::testing::show_and_wait(road.window.get(), 880, 560);
    // The toolbar's right end follows the narrower window.
    for (const QString name : {"Name", "Installed", "apps-search"}) {
        const QQuickItem* item = road.item(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        EXPECT_LE(item->mapToScene(QPointF(item->width(), 0)).x(), 880) << name.toStdString();
    }
    road.shot("page-apps-uninstall-small");
}

// A launchctl that printed its reports and exited 1 leaves the agents' state open: each row says
// what is not known, its dot is a ring that claims nothing, an agent whose switch would claim a
// state offers Enable and Disable instead, and the failures are said above the list. A login item
// whose name holds a control character shows it as pictures and offers no removal.
TEST(AppsPage, StartupRowsSayWhatAFailedReportLeftOpen) {
    AppsPageRoad road;
    ASSERT_NE(road.view, nullptr);
    const std::string logging =
        "printf '%s' \"$(basename \"$0\")\" >> '" + road.log.string() + "'; " + test::log_args(road.log);
    tools::set_override(tools::launchctl, test::write_script(road.home / "fake2/launchctl", logging +
        "case \"$1\" in\n"
        "print-disabled) printf '\\t\"com.off.agent\" => disabled\\n'; exit 1 ;;\n"
        "list) printf 'PID\\tStatus\\tLabel\\n412\\t0\\tcom.on.agent\\n'; exit 1 ;;\nesac\n").string());
    tools::set_override(tools::osascript, test::write_script(road.home / "fake2/osascript", logging +
        "case \"$4\" in *'every login item'*) printf '{\"Zeta\", \"bad\\\\nname\"}\\n' ;; esac\n").string());
    road.click("apps-tab:2");
    ASSERT_TRUE(wait_until([&] { return road.shown("startup:3") && !road.view->busy(); }, WAIT_MS));
    EXPECT_EQ(road.txt("su-label:1"), "bad\u21B5name");
    EXPECT_EQ(road.txt("su-sub:1"), "Login item \u00B7 its name holds a control character");
    EXPECT_TRUE(road.shown("su-remove:0"));
    EXPECT_FALSE(road.shown("su-remove:1"));
    for (const char* row : {"2", "3"}) {
        const QString i = QString::fromLatin1(row);
        EXPECT_EQ(road.txt("su-sub:" + i), "Launch agent \u00B7 disabled state unknown \u00B7 running state unknown");
        const QQuickItem* dot = road.item("su-dot:" + i);
        EXPECT_EQ(dot->property("color").value<QColor>().alpha(), 0);
        EXPECT_GT(dot->property("border").value<QObject*>()->property("width").toReal(), 0);
        EXPECT_FALSE(road.shown("su-switch:" + i));
        EXPECT_TRUE(road.shown("su-enable:" + i));
        EXPECT_TRUE(road.shown("su-disable:" + i));
    }
    // The user's print-disabled, the system's (read for the daemons) and the list.
    EXPECT_EQ(road.txt("startup-unread"), "Could not read 3 places, among them launchctl print-disabled (exited with status 1).");
    road.shot("page-apps-startup-unknown");

    const std::string gui = "gui/" + std::to_string(::getuid());
    road.click("su-enable:3");
    ASSERT_TRUE(wait_until([&] {
        return road.calls().find("launchctl[enable][" + gui + "/com.on.agent]\n") != std::string::npos;
    }, WAIT_MS)) << road.calls();
    ASSERT_TRUE(wait_until([&] { return road.shown("startup:3") && !road.view->busy(); }, WAIT_MS));
    road.click("su-disable:2");
    ASSERT_TRUE(wait_until([&] {
        return road.calls().find("launchctl[disable][" + gui + "/com.off.agent]\n") != std::string::npos;
    }, WAIT_MS)) << road.calls();
    ASSERT_TRUE(wait_until([&] { return road.shown("startup:3") && !road.view->busy(); }, WAIT_MS));
    // The refused login item is never asked for.
    EXPECT_EQ(road.calls().find("delete login item"), std::string::npos);
}
