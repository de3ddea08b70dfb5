/*
 * Drives the title bar's logo menu with real mouse clicks. It checks the rows, their icons and
 * separator lines, and where the popup opens. It checks that rows switch pages and toggle
 * keep-awake with a check mark, and that the about dialog asks the command-line tool for its
 * version each time it opens. The Window helper builds the app's main window, finds items both in
 * the window and inside the popup's content item, and opens the menu before each choice. The
 * tool's behaviour comes from scripts in temporary folders, reached through an environment
 * variable or a tool override.
 */
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <utility>

#include "app_test_support.hpp"
#include "frame/app.hpp"
#include "frame/shell.hpp"
#include "kit/bounds.hpp"
#include "test_support.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using test::ScopedEnv;
using test::TempDir;
using tovel::testing::find_item;
using tovel::testing::wait_until;

namespace {

// The window is built in a default member initialiser, so each test checks it with ASSERT_TRUE
// before use; every helper dereferences it.
struct Window {
    std::unique_ptr<QQuickWindow> window{tovel::testing::build_window()};
    app::shell::AppShell* shell() const { return window->property("shell").value<app::shell::AppShell*>(); }
    QQuickItem* item(const QString& name) const { return find_item(window.get(), name); }
    // Popup rows are searched from the popup's contentItem, not the window's item tree. When no
    // popup object is found, the search root is null.
    QQuickItem* popup_item(const QString& name) const {
        QObject* popup = window->findChild<QObject*>(QStringLiteral("logo-menu-popup"));
        auto* content = popup ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
        return find_item(content, name);
    }
    // An ASSERT inside a void helper returns only from the helper, so a null item skips the click
    // while the calling test carries on.
    void click(QQuickItem* item) const {
        ASSERT_NE(item, nullptr);
        // Clicks the centre of the item's bounding rectangle, mapped to window coordinates.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, item->mapToScene(item->boundingRect().center()).toPoint());
    }
    // Waits until the About row, the last in the list, exists in the popup, then 50 ms more before
    // anything is clicked.
    void open_menu() const {
        click(item(QStringLiteral("logo-menu")));
        ASSERT_TRUE(wait_until([&] { return popup_item(QStringLiteral("logo-item:About Tidyvane")) != nullptr; }));
        QTest::qWait(50);
    }
    // Opens the menu, then clicks the row whose objectName is "logo-item:" followed by the label.
    void choose(const char* label) const {
        open_menu();
        click(popup_item(QStringLiteral("logo-item:") + QString::fromUtf8(label)));
    }
};

}  // namespace

// Row order, labels and icons come from the shell's logoRows. Each row's popup item must exist, be
// visible and draw the row's icon name, and that name must be a key of the icon's paths map.
TEST(LogoMenu, ListsEveryRowWithItsOwnIconBelowTheButton) {
    Window w;
    ASSERT_TRUE(w.window);
    tovel::testing::show_and_wait(w.window.get(), 1200, 760);
    w.open_menu();
    const QVariantList rows = w.shell()->logoRows();
    const QStringList labels{"Keep Screen On",   "Clean Screen",      "Network & Speed Test", "AI Tool Cleanup",
                             "Project Purge",    "Run Doctor",        "Homebrew Manager",     "Leftover Finder",
                             "Services Manager", "Developer Cleanup", "Duplicate Finder",     "Settings",
                             "Check for Updates", "About Tidyvane"};
    QStringList shown, lines_above;
    for (const QVariant& row : rows) {
        const QVariantMap r = row.toMap();
        shown << r["label"].toString();
        if (r["lineAbove"].toBool()) lines_above << r["label"].toString();
        QQuickItem* item = w.popup_item(QStringLiteral("logo-item:") + r["label"].toString());
        ASSERT_NE(item, nullptr) << r["label"].toString().toStdString();
        EXPECT_TRUE(item->isVisible());
        // Each icon is one of the title bar's own drawings.
        QQuickItem* icon = item->childItems().value(0)->childItems().value(0);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->property("name").toString(), r["icon"].toString());
        EXPECT_TRUE(icon->property("paths").toMap().contains(r["icon"].toString())) << r["icon"].toString().toStdString();
    }
    EXPECT_EQ(shown, labels);
    // Only these three rows draw a separator line above them.
    EXPECT_EQ(lines_above, (QStringList{"Network & Speed Test", "Homebrew Manager", "Settings"}));

    QQuickItem* logo = w.item(QStringLiteral("logo-menu"));
    QQuickItem* first = w.popup_item(QStringLiteral("logo-item:Keep Screen On"));
    QObject* popup = w.window->findChild<QObject*>(QStringLiteral("logo-menu-popup"));
    EXPECT_GE(popup->property("width").toReal(), 220);
    const QPointF logo_bottom_left = logo->mapToScene(QPointF(0, logo->height()));
    const QPointF menu_top_left = first->mapToScene(QPointF(0, 0));
    // The first row lies below the logo button's bottom edge, so the popup opens under the button,
    // not over it.
    EXPECT_GT(menu_top_left.y(), logo_bottom_left.y());
    EXPECT_NEAR(popup->property("x").toReal(), 0, 0.5) << "aligned with the button's left edge";
    tovel::testing::save_screenshot(tovel::testing::grab(w.window.get()), QStringLiteral("logo-menu"));
}

// The caffeinate override runs a script that only sleeps, so turning keep-awake on starts a
// process that does nothing.
TEST(LogoMenu, PagesAndKeepAwake) {
    TempDir dir;
    test::ToolsReset reset;
    tools::set_override(tools::caffeinate, test::write_script(dir / "caffeinate", "exec sleep 60\n").string());
    Window w;
    ASSERT_TRUE(w.window);
    tovel::testing::show_and_wait(w.window.get(), 1200, 760);
    app::TovelApp* application = w.shell()->app();

    w.choose("Run Doctor");
    EXPECT_EQ(application->current_page(), app::Page::Doctor);
    // Doctor is reached from the menu alone; it is none of the pill pages.
    for (app::Page pill : app::PILL_PAGES) EXPECT_NE(application->current_page(), pill);
    // Choosing Settings twice checks that choosing the page already shown leaves it in place.
    w.choose("Settings");
    w.choose("Settings");
    EXPECT_EQ(application->current_page(), app::Page::Settings);

    w.choose("Keep Screen On");
    EXPECT_TRUE(application->keep_awake());
    w.open_menu();
    // The check mark lives inside the Keep Screen On row; it must show while keep-awake is on and
    // hide after the next click.
    QQuickItem* check = find_item(w.popup_item(QStringLiteral("logo-item:Keep Screen On")), QStringLiteral("logo-check"));
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->isVisible());
    // The menu is already open here, so the row is clicked directly, not through choose.
    w.click(w.popup_item(QStringLiteral("logo-item:Keep Screen On")));
    EXPECT_FALSE(application->keep_awake());
    w.open_menu();
    EXPECT_FALSE(find_item(w.popup_item(QStringLiteral("logo-item:Keep Screen On")), QStringLiteral("logo-check"))->isVisible());
}

// The version is asked afresh in the background each time; the dialog opens with the answer.
TEST(AboutDialog, AsksTheToolEachTimeAndShowsItsFailureSentence) {
    // The tool script logs each call's arguments to a file before printing its version, so the
    // test can count calls.
    TempDir dir;
    const auto log = dir / "calls";
    test::write_script(dir / "tov", test::log_args(log) + "echo 'tovel 9.9.9'\n");
    ScopedEnv root("TOVEL_GUI_CLI_ROOT", dir.path().string());
    Window w;
    ASSERT_TRUE(w.window);
    tovel::testing::show_and_wait(w.window.get(), 1200, 760);
    ASSERT_TRUE(wait_until([&] { return !w.shell()->version_text().isEmpty(); }));  // the chip's own call
    // The calls logged so far come from the title bar's version chip; later calls are compared
    // against this baseline.
    const std::string chip_calls = test::read_file(log);

    for (int round = 1; round <= 2; ++round) {
        w.choose("About Tidyvane");
        ASSERT_TRUE(wait_until([&] { return w.shell()->dialog_kind() == QStringLiteral("about"); }));
        EXPECT_EQ(w.shell()->dialog_title(), QStringLiteral("About Tidyvane"));
        // The second line repeats the chip's version text after the fixed prefix, so the dialog
        // shows the same answer the chip got.
        EXPECT_EQ(w.shell()->dialog_lines(), (QStringList{"Tidyvane 1.0.2", "Tovel CLI " + w.shell()->version_text()}));
        EXPECT_TRUE(w.shell()->dialog_muted().startsWith(QStringLiteral("Tidyvane is a native Mac cleaner")));
        if (round == 1) {
            QTest::qWait(100);
            tovel::testing::save_screenshot(tovel::testing::grab(w.window.get()), QStringLiteral("about"));
        }
        w.click(w.item(QStringLiteral("dialog-confirm")));
        // Confirming closes the dialog at once: dialog_kind is empty straight after the click.
        EXPECT_TRUE(w.shell()->dialog_kind().isEmpty());
    }
    // Two openings must add exactly two more --version calls after the chip's, so no answer is
    // reused.
    EXPECT_EQ(test::read_file(log), chip_calls + "[--version]\n[--version]\n");

    { std::ofstream(dir / "tov", std::ios::trunc) << "not a program\n"; }
    ::testing::internal::CaptureStderr();
    // The script is now overwritten with text that is not a program, so the call fails. Stderr is
    // captured to keep that failure's output out of the test log, and the line must still start
    // with the prefix and carry some message.
    w.shell()->openAbout();
    ASSERT_TRUE(wait_until([&] { return w.shell()->dialog_kind() == QStringLiteral("about"); }));
    ::testing::internal::GetCapturedStderr();
    const QString line = w.shell()->dialog_lines().value(1);
    EXPECT_TRUE(line.startsWith(QStringLiteral("Tovel CLI "))) << line.toStdString();
    EXPECT_NE(line, QStringLiteral("Tovel CLI 9.9.9"));
    EXPECT_GT(line.size(), QStringLiteral("Tovel CLI ").size());
}

// The tool's line reads as a sentence whatever the answer; one that never answers is named as such
// once the (shortened) wait has run out.
TEST(AboutDialog, SaysWhenTheToolIsNotAnswering) {
    using std::chrono::milliseconds;
    // about_tool_line is checked first on its own. A version follows the prefix, a plain error
    // sentence follows it too, and a timed-out answer becomes a "not answering" line with the
    // bound in seconds.
    const std::string missing = "Tidyvane's cleaning engine is missing or damaged.";
    const std::pair<views::kit::TaskResult<std::string>, QString> cases[] = {
        {std::string("9.9.9"), QStringLiteral("Tovel CLI 9.9.9")},
        {std::unexpected(views::kit::timed_out_sentence(milliseconds(20000))),
         QStringLiteral("Tovel CLI: not answering (it timed out after 20 s).")},
        {std::unexpected(missing), QStringLiteral("Tovel CLI ") + QString::fromStdString(missing)},
    };
    // The bound passed is 20000 ms, and the timed-out line reports it as 20 s.
    for (const auto& [answer, line] : cases) EXPECT_EQ(app::shell::about_tool_line(answer, milliseconds(20000)), line);

    TempDir dir;
    // This tool never answers, and BoundOverride shortens the query bound to 300 ms while it
    // lives, so the dialog gives up quickly.
    test::write_script(dir / "tov", "exec sleep 60\n");
    ScopedEnv root("TOVEL_GUI_CLI_ROOT", dir.path().string());
    const views::kit::BoundOverride shorter(views::kit::QUERY_BOUND, milliseconds(300));
    Window w;
    ASSERT_TRUE(w.window);
    tovel::testing::show_and_wait(w.window.get(), 1200, 760);
    w.shell()->openAbout();
    ASSERT_TRUE(wait_until([&] { return w.shell()->dialog_kind() == QStringLiteral("about"); }));
    // A 300 ms bound is reported as 1 s, not 0 s.
    EXPECT_EQ(w.shell()->dialog_lines().value(1), QStringLiteral("Tovel CLI: not answering (it timed out after 1 s)."));
}
