/*
 * Builds the main QML window with the vendored or fake Tovel tool and checks what the shell shows.
 * This covers the version chip's text, state and dot colour, literal tooltips, the title bar's
 * geometry and pixels, page switching with its fade and kept views, the keep-awake pill, and
 * opening and closing the main window. Tests point TOVEL_GUI_CLI_ROOT at a folder holding a tov
 * program before building the window. They poll with wait_until because the tool's answer, the
 * fade and the layout arrive later. The AppShell read from the window's shell property links the
 * QML items to the TovelApp that holds the current page and each page's view.
 */
#include <QColor>
#include <QFontMetricsF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "frame/app.hpp"
#include "app_test_support.hpp"
#include "test_support.hpp"
#include "frame/main_window.hpp"
#include "frame/menubar_nav.hpp"
#include "frame/shell.hpp"
#include "kit/bounds.hpp"
#include "tovel/tools.hpp"

using namespace tovel;
using tovel::testing::find_item;
using test::ScopedEnv;
using test::TempDir;
using tovel::testing::wait_until;

namespace {

// Reads the window's shell property back as the C++ AppShell.
app::shell::AppShell* shell_of(QQuickWindow* window) {
    return window->property("shell").value<app::shell::AppShell*>();
}

// Finds an item by objectName and reads its text. A missing item gives "<missing>", so the
// comparison fails with a readable value instead of crashing.
std::string text_of(QQuickWindow* window, const char* name) {
    QQuickItem* item = find_item(window, QString::fromLatin1(name));
    return item ? item->property("text").toString().toStdString() : "<missing>";
}

// What the stand-in tool says its version is.
std::string standin_chip() {
    // Asks the vendored tool for its version directly, so the chip is compared with what the tool
    // itself reports. A missing or empty version fails the test and yields "?".
    auto version = cli::TovelCli{TOVEL_VENDOR_DIR}.version();
    EXPECT_TRUE(version.has_value());
    EXPECT_FALSE(version.value_or("").empty());
    return "Tovel CLI " + version.value_or("?");
}

// The fade is done when the transition item's opacity is back to 1.0. An ASSERT here returns only
// from this helper, so the calling test goes on.
void wait_for_fade(QQuickWindow* window) {
    QQuickItem* fade = find_item(window, QStringLiteral("page-transition"));
    ASSERT_NE(fade, nullptr);
    EXPECT_TRUE(wait_until([&] { return fade->opacity() == 1.0; }));
}

}  // namespace

// version_text stays empty until the query answers; until then the chip shows an ellipsis.
TEST(VersionChip, ShowsTheToolsVersionAfterAnEllipsis) {
    ScopedEnv root("TOVEL_GUI_CLI_ROOT", TOVEL_VENDOR_DIR);
    std::unique_ptr<QQuickWindow> window(tovel::testing::build_window());
    ASSERT_TRUE(window);
    EXPECT_EQ(text_of(window.get(), "version-text"), "Tovel CLI \u2026");
    EXPECT_TRUE(wait_until([&] { return !shell_of(window.get())->version_text().isEmpty(); }));
    EXPECT_EQ(text_of(window.get(), "version-text"), standin_chip());
}

// A tool that is there but gives no version reads as missing: its own text, and a red dot.
TEST(VersionChip, SaysCliMissingWhenTheToolCannotRun) {
    // Three failures: a file with only read permission, a script that exits 0 with no output, and
    // a script naming an interpreter that does not exist.
    const struct {
        const char* what;
        const char* script;
        std::filesystem::perms perms;
    } cases[] = {
        {"a file that cannot be executed", "not a program\n", std::filesystem::perms::owner_read},
        {"a program that prints nothing", "#!/bin/sh\nexit 0\n", std::filesystem::perms::owner_all},
        {"a program that cannot start", "#!/nonexistent/interpreter\n", std::filesystem::perms::owner_all},
    };
    for (const auto& c : cases) {
        TempDir dir;
        { std::ofstream(dir.path() / "tov") << c.script; }
        // Set after writing, so the first case loses both write and execute permission.
        std::filesystem::permissions(dir.path() / "tov", c.perms);
        ScopedEnv root("TOVEL_GUI_CLI_ROOT", dir.path().string());
        ::testing::internal::CaptureStderr();
        std::unique_ptr<QQuickWindow> window(tovel::testing::build_window());
        ASSERT_TRUE(window) << c.what;
        EXPECT_TRUE(wait_until([&] { return !shell_of(window.get())->version_text().isEmpty(); })) << c.what;
        // stderr is captured for the window's whole start, so the tool error line can be checked.
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(text_of(window.get(), "version-text"), "Tovel CLI missing") << c.what;
        EXPECT_TRUE(shell_of(window.get())->tool_missing()) << c.what;
        QQuickItem* dot = find_item(window.get(), QStringLiteral("version-dot"));
        ASSERT_NE(dot, nullptr);
        EXPECT_EQ(dot->property("color").value<QColor>(), QColor(0xEF6B63)) << c.what;
        // The empty-output case is not checked for an error line; the other two must print one
        // starting with "tidyvane: tovel error: ".
        if (std::string_view(c.what) != "a program that prints nothing") {
            EXPECT_NE(err.find("tidyvane: tovel error: "), std::string::npos) << c.what << ": " << err;
        }
    }
}

// The vendored tool answers, so tool_missing stays false and the dot takes the colour the found
// case below also expects.
TEST(VersionChip, AToolThatAnswersHasAGreenDot) {
    ScopedEnv root("TOVEL_GUI_CLI_ROOT", TOVEL_VENDOR_DIR);
    std::unique_ptr<QQuickWindow> window(tovel::testing::build_window());
    ASSERT_TRUE(window);
    EXPECT_TRUE(wait_until([&] { return !shell_of(window.get())->version_text().isEmpty(); }));
    EXPECT_FALSE(shell_of(window.get())->tool_missing());
    EXPECT_EQ(find_item(window.get(), QStringLiteral("version-dot"))->property("color").value<QColor>(),
              QColor(0x5FD08A));
}

// The chip's three answers from fake tools: found, missing, and there but hung (its bound
// shortened, so nothing waits out the real one).
TEST(VersionChip, FoundMissingAndNotAnsweringAreThreeStates) {
    // Each row pairs a tov script with the chip text, ToolState and dot colour expected. The hung
    // script execs sleep, so tov itself never exits.
    const struct {
        const char* what;
        const char* script;
        const char* chip;
        app::shell::ToolState state;
        QColor dot;
    } cases[] = {
        {"found", "echo 'Tovel version 9.1.0'\n", "Tovel CLI 9.1.0", app::shell::ToolState::Found,
         QColor(0x5FD08A)},
        {"missing", "exit 0\n", "Tovel CLI missing", app::shell::ToolState::Missing, QColor(0xEF6B63)},
        {"hung", "exec sleep 600\n", "Tovel CLI not answering", app::shell::ToolState::NotAnswering,
         QColor(0xF0B45A)},
    };
    for (const auto& c : cases) {
        // Only the hung tool gets the short bound: a slow machine never makes the others time out.
        std::optional<views::kit::BoundOverride> shorter;
        // emplace builds the override only for the hung row; the optional is destroyed at the end
        // of each iteration.
        if (c.state == app::shell::ToolState::NotAnswering)
            shorter.emplace(views::kit::QUERY_BOUND, std::chrono::milliseconds(300));
        TempDir dir;
        test::write_script(dir.path() / "tov", c.script);
        ScopedEnv root("TOVEL_GUI_CLI_ROOT", dir.path().string());
        ::testing::internal::CaptureStderr();
        std::unique_ptr<QQuickWindow> window(tovel::testing::build_window());
        ASSERT_TRUE(window) << c.what;
        EXPECT_TRUE(wait_until([&] { return !shell_of(window.get())->version_text().isEmpty(); })) << c.what;
        ::testing::internal::GetCapturedStderr();
        auto* shell = shell_of(window.get());
        EXPECT_EQ(text_of(window.get(), "version-text"), c.chip) << c.what;
        EXPECT_EQ(shell->tool_state(), c.state) << c.what;
        // Exactly one state flag matches the row; Found sets neither.
        EXPECT_EQ(shell->tool_missing(), c.state == app::shell::ToolState::Missing) << c.what;
        EXPECT_EQ(shell->tool_not_answering(), c.state == app::shell::ToolState::NotAnswering) << c.what;
        EXPECT_EQ(find_item(window.get(), QStringLiteral("version-dot"))->property("color").value<QColor>(), c.dot)
            << c.what;
    }
}

// Tooltips show data (names, reasons, errors): text that reads as markup shows as it is.
TEST(ShellToolTips, MarkupInATooltipShowsLiterally) {
    ScopedEnv root("TOVEL_GUI_CLI_ROOT", TOVEL_VENDOR_DIR);
    std::unique_ptr<QQuickWindow> window(tovel::testing::build_window());
    ASSERT_TRUE(window);
    tovel::testing::show_and_wait(window.get(), 1200, 760);
    // A small item made from inline QML in the window's own engine sets ToolTip.text to markup.
    // Setting shown to true asks for the tooltip.
    QQmlComponent component(qmlEngine(window->contentItem()));
    component.setData("import QtQuick\nimport QtQuick.Controls\n"
                      "Item { property bool shown; width: 40; height: 40; ToolTip.text: '<b>x</b>'; ToolTip.visible: shown }",
                      QUrl());
    std::unique_ptr<QObject> fed(component.create());
    ASSERT_TRUE(fed) << component.errorString().toStdString();
    // Parented into the window's content, so it is part of the scene the shown tooltip serves.
    qobject_cast<QQuickItem*>(fed.get())->setParentItem(window->contentItem());
    fed->setProperty("shown", true);

    // The tooltip that actually shows is reached through the kit-tooltips item's tip property.
    QObject* tip = find_item(window.get(), QStringLiteral("kit-tooltips"))->property("tip").value<QObject*>();
    ASSERT_NE(tip, nullptr);
    QQuickItem* label = nullptr;
    // Polls until the tip is visible and its label holds the raw text, because the tooltip opens
    // after the property change.
    ASSERT_TRUE(wait_until([&] {
        label = tip->property("contentItem").value<QQuickItem*>();
        return tip->property("visible").toBool() && label && label->property("text").toString() == "<b>x</b>";
    }));
    EXPECT_EQ(label->property("textFormat").toInt(), Qt::PlainText);
    // Laid out as the eight characters, not as a bold x.
    const QFontMetricsF metrics(label->property("font").value<QFont>());
    // Plain text is at least as wide as all eight characters, less 1 for rounding; rich text would
    // be only one bold x wide.
    EXPECT_GE(label->implicitWidth(), metrics.horizontalAdvance(QStringLiteral("<b>x</b>")) - 1);
}

namespace {

// Samples the pixel at the point rounded to whole pixels.
QColor pixel(const QImage& image, QPointF p) { return image.pixelColor(p.toPoint()); }

// The item's centre in scene coordinates, which match image pixels because the grab is the
// window's size.
QPointF centre_of(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); }

// Colours match when red, green and blue each differ by at most tolerance; alpha is ignored.
bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

// The Home page at the window's first size, as the title bar draws it.
TEST(TitleBar, HomeAt1200x760) {
    // With TOVEL_GUI_PAGE unset, the window opens on its default page, which this test expects to
    // be Home.
    ScopedEnv page("TOVEL_GUI_PAGE", std::nullopt);
    ScopedEnv root("TOVEL_GUI_CLI_ROOT", TOVEL_VENDOR_DIR);
    std::unique_ptr<QQuickWindow> window(tovel::testing::build_window());
    ASSERT_TRUE(window);
    tovel::testing::show_and_wait(window.get(), 1200, 760);
    // The chip's answer and the end of the fade come before the grab, so the image shows neither
    // the ellipsis nor a half-faded page.
    ASSERT_TRUE(wait_until([&] { return !shell_of(window.get())->version_text().isEmpty(); }));
    wait_for_fade(window.get());
    const QImage image = tovel::testing::grab(window.get());
    tovel::testing::save_screenshot(image, QStringLiteral("page-home"));
    ASSERT_EQ(image.size(), QSize(1200, 760));

    QQuickItem* bar = find_item(window.get(), QStringLiteral("title-bar"));
    ASSERT_NE(bar, nullptr);
    // The bar is 58 pixels tall from the top-left corner, so its middle is at 29, the y expected
    // for the capsule below.
    EXPECT_EQ(bar->height(), 58);
    EXPECT_EQ(bar->mapToScene(QPointF(0, 0)), QPointF(0, 0));

    // The capsule is centred in the window and holds the logo, then the six pills in page order.
    QQuickItem* capsule = find_item(window.get(), QStringLiteral("nav-capsule"));
    ASSERT_NE(capsule, nullptr);
    EXPECT_NEAR(centre_of(capsule).x(), 600, 1);
    EXPECT_NEAR(centre_of(capsule).y(), 29, 1);
    qreal last_x = centre_of(find_item(window.get(), QStringLiteral("logo-menu"))).x();
    // Each pill's centre lies right of the one before, starting from the logo, which fixes the
    // left-to-right order.
    for (const char* id : {"page-home", "page-clean", "page-apps", "page-optimize", "page-analyze", "page-status"}) {
        QQuickItem* pill = find_item(window.get(), QString::fromLatin1(id));
        ASSERT_NE(pill, nullptr) << id;
        EXPECT_GT(centre_of(pill).x(), last_x) << id;
        last_x = centre_of(pill).x();
    }

    // Current pill: near-white fill; the others show the backdrop through.
    QQuickItem* home = find_item(window.get(), QStringLiteral("page-home"));
    // Four pixels in from the Home pill's left edge at mid-height, inside its fill.
    const QPointF home_edge = home->mapToScene(QPointF(4, home->height() / 2));
    EXPECT_TRUE(near(pixel(image, home_edge), QColor(0xFAFAFA))) << pixel(image, home_edge).name().toStdString();
    QQuickItem* clean = find_item(window.get(), QStringLiteral("page-clean"));
    // An inactive pill's fill is fully transparent.
    EXPECT_EQ(clean->property("color").value<QColor>().alpha(), 0);
    EXPECT_EQ(text_of(window.get(), "version-text"), standin_chip());

    // The logo's white disc, the chip's green dot, and the chip 0.75 rem from the right edge.
    QQuickItem* logo = find_item(window.get(), QStringLiteral("logo-menu"));
    const QPointF logo_top = logo->mapToScene(QPointF(17, 5));
    EXPECT_TRUE(near(pixel(image, logo_top), QColor(0xF5F5F5))) << pixel(image, logo_top).name().toStdString();
    QQuickItem* dot = find_item(window.get(), QStringLiteral("version-dot"));
    // The dot's centre pixel may differ by 12 per channel, against the default 3.
    EXPECT_TRUE(near(pixel(image, centre_of(dot)), QColor(0x5FD08A), 12))
        << pixel(image, centre_of(dot)).name().toStdString();
    QQuickItem* chip = find_item(window.get(), QStringLiteral("version-chip"));
    // The chip's right edge is at 1200 - 10.5 = 1189.5, within one pixel. At 0.75 rem that makes a
    // rem 14 pixels here.
    EXPECT_NEAR(chip->mapToScene(QPointF(chip->width(), 0)).x(), 1200 - 10.5, 1);
    // Keep-awake is off, so the awake pill is hidden.
    EXPECT_FALSE(find_item(window.get(), QStringLiteral("awake-pill"))->isVisible());

    // Home's backdrop at the bottom of the window.
    const QColor bottom = views::ui::to_qcolor(app::info(app::Page::Home).bottom);
    // Four pixels from the left edge and four from the bottom of the 760-pixel-high window.
    EXPECT_TRUE(near(pixel(image, QPointF(4, 756)), bottom, 4)) << pixel(image, QPointF(4, 756)).name().toStdString();
}

// Every page renders; the images land in the build's screenshots folder for looking at.
TEST(Pages, EveryPageRendersItsHeader) {
    // The network page reads the connection when shown: no probe leaves this machine.
    test::ToolsReset reset;
    // Both network tools point at a path that does not exist, set before the window is built so
    // the network page never starts a real probe.
    for (std::string_view tool : {tools::ping, tools::network_quality})
        tools::set_override(tool, "/nonexistent/tool");
    std::unique_ptr<QQuickWindow> window(tovel::testing::build_window());
    ASSERT_TRUE(window);
    tovel::testing::show_and_wait(window.get(), 1200, 760);
    app::TovelApp* application = shell_of(window.get())->app();
    // Goes through every page in the app's table, switching through TovelApp and waiting for the
    // fade so each screenshot shows the finished page.
    for (const app::PageInfo& info : app::pages()) {
        application->set_page(info.page);
        wait_for_fade(window.get());
        const QString id = QString::fromUtf8(info.id.data(), qsizetype(info.id.size()));
        tovel::testing::save_screenshot(tovel::testing::grab(window.get()), id);
        // Pages that are built draw their own layout instead of the bare header.
        if (!info.make) {
            // Pages without a make function show only the shared header, so its title must be the
            // page's name.
            EXPECT_EQ(text_of(window.get(), "page-title"), std::string(info.name));
        }
        QQuickItem* loader = find_item(window.get(), QStringLiteral("page-loader"));
        auto* page = loader->property("item").value<QQuickItem*>();
        ASSERT_NE(page, nullptr) << id.toStdString();
        // The loaded page must be bound to the very view object TovelApp keeps for that page.
        EXPECT_EQ(page->property("view").value<QObject*>(), application->view_slot(info.page)) << id.toStdString();
    }
    // A page without a pill leaves all six pills in their normal look.
    application->set_page(app::Page::Settings);
    for (const char* id : {"page-home", "page-clean", "page-apps", "page-optimize", "page-analyze", "page-status"})
        EXPECT_EQ(find_item(window.get(), QString::fromLatin1(id))->property("current").toBool(), false) << id;
}

TEST(PageTransition, FadesInOnAPageChangeOnly) {
    std::unique_ptr<QQuickWindow> window(tovel::testing::build_window());
    ASSERT_TRUE(window);
    tovel::testing::show_and_wait(window.get(), 1200, 760);
    app::TovelApp* application = shell_of(window.get())->app();
    QQuickItem* fade = find_item(window.get(), QStringLiteral("page-transition"));
    wait_for_fade(window.get());

    application->notify();  // a redraw of the same page keeps it opaque
    // Gives a fade, if one had started, 30 ms to show before opacity is read.
    QTest::qWait(30);
    EXPECT_EQ(fade->opacity(), 1.0);

    for (app::Page page : {app::Page::Clean, app::Page::Home}) {  // and back again: fades again
        application->set_page(page);
        // Checked straight after set_page with no wait, so the change itself must already have
        // dropped the opacity below 0.5.
        EXPECT_LT(fade->opacity(), 0.5);
        wait_for_fade(window.get());
    }
}

// A page's view is made the first time the page is shown and then kept. Status has none until its
// pill is clicked, switching away and back gives the same objects, and Clean, never visited, has
// none.
TEST(TitleBar, ClickingPillsSwitchesPagesAndKeepsTheirViews) {
    ScopedEnv page("TOVEL_GUI_PAGE", std::nullopt);
    std::unique_ptr<QQuickWindow> window(tovel::testing::build_window());
    ASSERT_TRUE(window);
    tovel::testing::show_and_wait(window.get(), 1200, 760);
    app::TovelApp* application = shell_of(window.get())->app();
    const auto click = [&](const char* id) {
        QQuickItem* pill = find_item(window.get(), QString::fromLatin1(id));
        // Clicks the pill's centre; scene coordinates are window coordinates here.
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre_of(pill).toPoint());
    };
    QObject* home_view = application->view_slot(app::Page::Home);
    ASSERT_NE(home_view, nullptr);
    EXPECT_EQ(application->view_slot(app::Page::Status), nullptr);

    click("page-status");
    EXPECT_EQ(application->current_page(), app::Page::Status);
    QObject* status_view = application->view_slot(app::Page::Status);
    ASSERT_NE(status_view, nullptr);

    click("page-home");
    click("page-status");
    EXPECT_EQ(application->view_slot(app::Page::Status), status_view);
    EXPECT_EQ(application->view_slot(app::Page::Home), home_view);
    EXPECT_EQ(application->view_slot(app::Page::Clean), nullptr);
}

TEST(TitleBar, AwakePillSitsLeftOfTheChipWhileKeepAwakeIsOn) {
    TempDir dir;
    // caffeinate is a script that sleeps, so keeping awake starts a process that stays running and
    // changes nothing on the machine.
    tools::set_override(tools::caffeinate, test::write_script(dir / "caffeinate", "exec sleep 60\n").string());
    std::unique_ptr<QQuickWindow> window(tovel::testing::build_window());
    ASSERT_TRUE(window);
    tovel::testing::show_and_wait(window.get(), 1200, 760);
    app::TovelApp* application = shell_of(window.get())->app();
    QQuickItem* awake = find_item(window.get(), QStringLiteral("awake-pill"));
    QQuickItem* chip = find_item(window.get(), QStringLiteral("version-chip"));
    QQuickItem* capsule = find_item(window.get(), QStringLiteral("nav-capsule"));

    application->toggleKeepAwake();
    EXPECT_TRUE(wait_until([&] { return awake->isVisible(); }));
    // The row lays out on the next frame.
    EXPECT_TRUE(wait_until([&] {
        // The pill's right edge must lie left of the chip's left edge.
        return awake->mapToScene(QPointF(awake->width(), 0)).x() < chip->mapToScene(QPointF(0, 0)).x();
    }));
    // The capsule stays centred at 600 with the extra pill shown.
    EXPECT_NEAR(centre_of(capsule).x(), 600, 1);
    tovel::testing::save_screenshot(tovel::testing::grab(window.get()), QStringLiteral("title-bar-awake"));

    application->toggleKeepAwake();
    EXPECT_TRUE(wait_until([&] { return !awake->isVisible(); }));
    // Cleared by hand because this test has no ToolsReset.
    tools::clear_override(tools::caffeinate);
}

TEST(MainWindow, ClosingDropsTheAppAndReopeningStartsAfresh) {
    ScopedEnv page("TOVEL_GUI_PAGE", "clean");
    tovel::testing::use_test_engine();
    auto opened = open_main_window();
    ASSERT_TRUE(opened);
    // QPointer becomes null when its object is destroyed; the waits below use this to see the
    // window and app go.
    QPointer<QQuickWindow> first = *opened;
    EXPECT_EQ(tracked_window(), first.data());
    QPointer<app::TovelApp> application = menubar::main_app();
    ASSERT_TRUE(application);
    EXPECT_EQ(application->current_page(), app::Page::Clean);
    // Moves to Status so the fresh window below can be checked for starting without it.
    application->set_page(app::Page::Status);

    // Asking again brings the same window back rather than opening a second one.
    ensure_main_window();
    EXPECT_EQ(tracked_window(), first.data());

    first->close();
    // Both pointers must become null: closing destroyed the window and its TovelApp.
    EXPECT_TRUE(wait_until([&] { return !application && !first; }));
    EXPECT_EQ(menubar::main_app(), nullptr);
    EXPECT_EQ(tracked_window(), nullptr);

    // From outside the window: a fresh window with a fresh application object, then the page.
    menubar::open_page(app::Page::Settings);
    QPointer<QQuickWindow> second = tracked_window();
    ASSERT_TRUE(second);
    app::TovelApp* fresh = menubar::main_app();
    ASSERT_NE(fresh, nullptr);
    // The new app opens on the asked page and has no Status view, so nothing of the closed app's
    // state carried over.
    EXPECT_EQ(fresh->current_page(), app::Page::Settings);
    EXPECT_EQ(fresh->view_slot(app::Page::Status), nullptr);

    // Command-W (Ctrl-W here) closes it; the application goes on.
    init_window_close_shortcuts();
    // Only the press: the window is gone by the time a release would be sent to it.
    QTest::keyPress(second.data(), Qt::Key_W, Qt::ControlModifier);
    // The press alone closes the window, and the application object goes with it.
    EXPECT_TRUE(wait_until([&] { return !second; }));
    EXPECT_EQ(menubar::main_app(), nullptr);
}

// EXPECT rather than ASSERT, so the test engine is always put back on the last line for the tests
// that follow.
TEST(MainWindow, AFailedOpenIsOneLineOnStandardError) {
    set_window_engine(nullptr);
    ::testing::internal::CaptureStderr();
    ensure_main_window();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Exactly one line, with its newline.
    EXPECT_EQ(err, "tidyvane: failed to open window: no QML engine\n");
    EXPECT_EQ(tracked_window(), nullptr);
    tovel::testing::use_test_engine();
}
