/*
 * Checks that the title bar and the update dialog fit the window. A very long version line from
 * the command-line tool must be cut short beside the page pills at two window sizes. Long release
 * notes must scroll while the dialog's title and buttons stay inside the window. Items are found
 * by objectName and compared in scene coordinates, and the layout check's findings are filtered to
 * the names under test, so findings elsewhere in the window do not fail these tests.
 */
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>

#include <memory>

#include "app_test_support.hpp"
#include "frame/shell.hpp"
#include "frame/update_dialogs.hpp"
#include "layout_check.hpp"
#include "test_support.hpp"

using namespace tovel;
using tovel::testing::find_item;
using tovel::testing::wait_until;

namespace {

// The window carries its AppShell in a QObject property named shell; when the property is missing
// or holds another type, the result is a null pointer.
app::shell::AppShell* shell_of(QQuickWindow* w) { return w->property("shell").value<app::shell::AppShell*>(); }

// Maps the item's own rectangle into window coordinates, so items under different parents can be
// compared.
QRectF scene_rect(QQuickItem* i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())); }

// The findings of the layout check that name an item of the shell (title bar or dialog).
std::vector<std::string> shell_findings(QQuickWindow* w, const QStringList& names) {
    // A finding is kept when either of its items contains any of the names as a substring, so
    // "version" covers both version-text and version-chip. A finding that matches two names is
    // pushed once for each name.
    std::vector<std::string> out;
    for (const auto& f : tovel::testing::check_layout(w))
        for (const QString& n : names)
            if (f.item.contains(n) || f.other.contains(n)) out.push_back(f.to_string().toStdString());
    return out;
}

}  // namespace

// A long version line is cut short with an ellipsis before it reaches the page pills.
TEST(TitleBarFit, ALongVersionLineStaysRightOfThePills) {
    // The tool script prints a version line ending in 160 'x' characters, far wider than the title
    // bar. ScopedEnv points the app at this folder for as long as the test runs.
    test::TempDir dir;
    const std::string version(160, 'x');
    test::write_script(dir / "tov", "echo 'Tovel version 9.9.9-" + version + "'\n");
    test::ScopedEnv root("TOVEL_GUI_CLI_ROOT", dir.path().string());
    std::unique_ptr<QQuickWindow> window(tovel::testing::build_window());
    ASSERT_TRUE(window);
    // The same window is checked at the default size and at a smaller one; SCOPED_TRACE labels any
    // failure with the width.
    for (const QSize size : {QSize(1200, 760), QSize(880, 560)}) {
        SCOPED_TRACE(size.width());
        tovel::testing::show_and_wait(window.get(), size.width(), size.height());
        // First waits for the version call to return, then waits again for the text item to report
        // that it is truncated.
        ASSERT_TRUE(wait_until([&] { return !shell_of(window.get())->version_text().isEmpty(); }));
        QQuickItem* text = find_item(window.get(), QStringLiteral("version-text"));
        ASSERT_TRUE(wait_until([&] { return text->property("truncated").toBool(); }));
        const QRectF chip = scene_rect(find_item(window.get(), QStringLiteral("version-chip")));
        const QRectF pills = scene_rect(find_item(window.get(), QStringLiteral("nav-capsule")));
        EXPECT_GT(chip.left(), pills.right()) << "the chip starts right of the pills";
        EXPECT_LE(chip.right(), size.width());
        EXPECT_GT(text->width(), 40) << "some of the version still shows";
        EXPECT_EQ(shell_findings(window.get(), {QStringLiteral("version"), QStringLiteral("nav-capsule")}),
                  std::vector<std::string>{});
    }
}

// Long release notes scroll between the title and the buttons, which stay in the window.
TEST(UpdateDialogFit, LongNotesScrollAndTheButtonsStayInTheWindow) {
    std::unique_ptr<QQuickWindow> window(tovel::testing::build_window());
    ASSERT_TRUE(window);
    tovel::testing::show_and_wait(window.get(), 880, 560);
    std::string notes;
    // Sixty lines of notes are far taller than the 560-pixel window, so the notes area has to
    // scroll.
    for (int i = 1; i <= 60; ++i) notes += "- Change number " + std::to_string(i) + " of this release.\n";
    const updater::Release release{"2.0.0", "https://x/T.dmg", std::string(64, 'a'), 1024, notes, ""};
    app::shell::show_check_result(*shell_of(window.get()), updater::Check{updater::Check::Available{release}});
    QQuickItem* confirm = nullptr;
    // The dialog counts as open once its confirm button is visible and holds the active focus; the
    // key presses below go to that button.
    ASSERT_TRUE(wait_until([&] {
        confirm = find_item(window.get(), QStringLiteral("dialog-confirm"));
        return confirm && confirm->isVisible() && confirm->hasActiveFocus();
    }));
    // Waits for pending polish, so the positions read below come from the finished layout.
    QQuickTest::qWaitForPolish(window.get());
    const QRectF inside(0, 0, 880, 560);
    for (const char* name : {"dialog-title", "dialog-confirm", "dialog-cancel"})
        EXPECT_TRUE(inside.contains(scene_rect(find_item(window.get(), QString::fromLatin1(name))))) << name;
    QQuickItem* scroll = find_item(window.get(), QStringLiteral("dialog-scroll"));
    ASSERT_NE(scroll, nullptr);
    // interactive is true here because the notes overflow; the short dialog at the end expects it
    // false.
    EXPECT_TRUE(scroll->property("interactive").toBool());
    EXPECT_EQ(shell_findings(window.get(), {QStringLiteral("dialog")}), std::vector<std::string>{});

    // From the keyboard: the notes scroll down to their end, the focus stays on the button.
    QQuickItem* muted = find_item(window.get(), QStringLiteral("dialog-muted"));
    // The last notes line counts as shown once the muted text's bottom lies within one pixel of
    // the scroll area's bottom, which allows for rounding.
    const auto last_line_shows = [&] {
        return scene_rect(muted).bottom() <= scene_rect(scroll).bottom() + 1;
    };
    EXPECT_FALSE(last_line_shows());
    // PageDown goes to the focused confirm button, and the notes must still scroll. The loop stops
    // as soon as the end shows, and 30 presses is its limit.
    for (int press = 0; press < 30 && !last_line_shows(); ++press)
        tovel::testing::press_key(window.get(), Qt::Key_PageDown);
    EXPECT_TRUE(last_line_shows());
    EXPECT_TRUE(confirm->hasActiveFocus());

    // A short dialog does not scroll.
    shell_of(window.get())->dialogCancelled();
    const updater::Release brief{"2.0.0", "https://x/T.dmg", std::string(64, 'a'), 1024, "Faster scans.", ""};
    app::shell::show_check_result(*shell_of(window.get()), updater::Check{updater::Check::Available{brief}});
    // Waits until the muted text holds the new notes, so the check below reads the second dialog
    // and not the first.
    ASSERT_TRUE(wait_until([&] { return find_item(window.get(), QStringLiteral("dialog-muted"))->property("text") == "Faster scans."; }));
    QQuickTest::qWaitForPolish(window.get());
    EXPECT_FALSE(find_item(window.get(), QStringLiteral("dialog-scroll"))->property("interactive").toBool());
}
