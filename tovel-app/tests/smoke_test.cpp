/*
 * Loads the Main QML window through the app's own engine setup and checks that a window comes up
 * 1200 wide.
 */
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include "qml_engine.hpp"

TEST(AppSmoke, MainWindowLoads) {
    QQmlApplicationEngine engine;
    tovel::app::prepare_engine(engine);
    engine.load(tovel::app::qml_url("Main"));
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->width(), 1200);
}
