/*
 * Tests for the clean screen, a full-screen frameless window that closes on Escape, on a third
 * quick left click, or through the close-window action. `ClickCounter` is tested alone: each press
 * gets a running count, which starts again at 1 when a press comes too late or too far from the
 * one before. The window tests open it with `open_on`, check its geometry and hint, and then close
 * it by each route. With no screen given, it falls back to a fixed 1440 by 900 size.
 */
#include <QAction>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <gtest/gtest.h>

#include <memory>

#include "app_test_support.hpp"
#include "frame/main_window.hpp"
#include "pages/clean/screen.hpp"

using namespace tovel;
using tovel::testing::wait_until;
using views::clean_screen::ClickCounter;

TEST(CleanScreenClicks, CountWithinTheDoubleClickIntervalAndDistance) {
    struct Press {
        qint64 ms;
        QPointF at;
        int count;
    };
    // Each run gives its presses in order with the count expected after each one, using a 400 ms
    // interval and a 5 px distance. In the second run, 401 ms is past 400, so the count starts
    // again at 1. In the third, a 20 px move is past 5.
    const std::vector<std::vector<Press>> runs = {
        {{0, {10, 10}, 1}, {100, {10, 10}, 2}, {200, {12, 11}, 3}, {300, {12, 11}, 4}},
        {{0, {10, 10}, 1}, {401, {10, 10}, 1}, {500, {10, 10}, 2}},  // too slow starts again
        {{0, {10, 10}, 1}, {100, {30, 10}, 1}, {200, {30, 10}, 2}},  // too far starts again
    };
    for (const auto& run : runs) {
        ClickCounter counter;
        for (const Press& p : run) EXPECT_EQ(counter.press(p.ms, p.at, 400, 5), p.count) << p.ms;
    }
}

TEST(CleanScreen, CoversTheDisplayAndClosesOnEscapeOrTheThirdClick) {
    tovel::testing::use_test_engine();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);

    QPointer<QQuickWindow> window = views::clean_screen::open_on(window_engine(), screen);
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, tovel::testing::DEFAULT_WAIT_MS));
    EXPECT_EQ(window->geometry(), screen->geometry());
    EXPECT_TRUE(window->flags() & Qt::FramelessWindowHint);
    QQuickItem* hint = tovel::testing::find_item(window, QStringLiteral("clean-screen-hint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->property("text").toString(), QStringLiteral("Wipe away. Press Esc or triple-click to exit."));
    tovel::testing::save_screenshot(tovel::testing::grab(window), QStringLiteral("clean-screen"));
    QTest::keyClick(window, Qt::Key_Escape);  // before any mouse move
    // The QPointer turns null only when the window object is destroyed, so the test polls for
    // that.
    EXPECT_TRUE(wait_until([&] { return window.isNull(); }));

    window = views::clean_screen::open_on(window_engine(), screen);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, tovel::testing::DEFAULT_WAIT_MS));
    // Presses at given instants, 100 ms apart.
    auto press = [&](ulong ms, Qt::MouseButton button) {
        const QPointF at(200, 200);
        // The timestamp is set by hand so the counter sees fixed instants, whatever the real clock
        // says.
        QMouseEvent event(QEvent::MouseButtonPress, at, window->mapToGlobal(at), button, button, {});
        event.setTimestamp(ms);
        QCoreApplication::sendEvent(window, &event);
    };
    press(1000, Qt::LeftButton);
    press(1100, Qt::LeftButton);
    // A right press between left presses must neither count nor break the run: the left press at
    // 1200 is still the third that closes it.
    press(1150, Qt::RightButton);
    // Delivers any pending events, such as a deferred close, before checking that the window is
    // still there.
    QCoreApplication::processEvents();
    ASSERT_FALSE(window.isNull()) << "a double click leaves it";
    EXPECT_TRUE(window->isVisible());
    press(1200, Qt::LeftButton);
    EXPECT_TRUE(wait_until([&] { return window.isNull(); }));
}

TEST(CleanScreen, Is1440By900WithoutADisplay) {
    tovel::testing::use_test_engine();
    QPointer<QQuickWindow> window = views::clean_screen::open_on(window_engine(), nullptr);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->size(), QSize(1440, 900));
    window->close();
    EXPECT_TRUE(wait_until([&] { return window.isNull(); }));
}

// Command-W closes the frontmost window: the clean screen, not the main window behind it.
TEST(CleanScreen, CloseWindowClosesOnlyIt) {
    tovel::testing::use_test_engine();
    auto main = open_main_window();
    ASSERT_TRUE(main);
    // Owning the main window deletes it when the test ends.
    std::unique_ptr<QQuickWindow> owned(*main);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(*main, tovel::testing::DEFAULT_WAIT_MS));
    QPointer<QQuickWindow> screen = views::clean_screen::open_on(window_engine(), QGuiApplication::primaryScreen());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen, tovel::testing::DEFAULT_WAIT_MS));
    // Focus must reach the clean screen first, or triggering the action would not show which
    // window it picks.
    ASSERT_TRUE(wait_until([&] { return QGuiApplication::focusWindow() == screen; }));
    close_window_action()->trigger();
    EXPECT_TRUE(wait_until([&] { return screen.isNull(); }));
    // A short pause lets any further close settle before checking that the main window is still
    // tracked and visible.
    QTest::qWait(50);
    EXPECT_EQ(tracked_window(), *main);
    EXPECT_TRUE((*main)->isVisible());
}
