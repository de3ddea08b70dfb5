/*
 * Builds PageContainer and PageHeader from the Tidyvane QML module, each from an inline QML
 * string, in an engine set up by prepare_engine. It then reads back their layout properties. The
 * container must scroll only when its child is taller than its own 100 px height, and its content
 * width must always equal its own width. The header must keep the same height whether or not its
 * subtitle is empty.
 */
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest.h>

#include <memory>

#include "app_test_support.hpp"
#include "frame/qml_engine.hpp"

using tovel::testing::make_qml;

TEST(PageContainer, ScrollsVerticallyOnlyWhenTheContentIsTaller) {
    QQmlEngine engine;
    tovel::app::prepare_engine(engine);
    // The 300 px child is taller than the 100 px container, so it scrolls; the 80 px child fits,
    // so it doesn't.
    const std::pair<int, bool> cases[] = {{300, true}, {80, false}};
    for (const auto& [content_height, scrolls] : cases) {
        // Each case builds a fresh container from this string, so the two heights don't affect
        // each other.
        const QByteArray qml = "import QtQuick\nimport Tidyvane\nPageContainer { width: 200; height: 100;"
                               " Rectangle { width: 500; height: " + QByteArray::number(content_height) + " } }";
        auto container = make_qml(engine, qml.constData());
        ASSERT_TRUE(container);
        EXPECT_EQ(container->property("interactive").toBool(), scrolls) << content_height;
        EXPECT_EQ(container->property("contentHeight").toReal(), content_height);
        // The child is 500 px wide, yet the content width stays at the container's 200 px.
        EXPECT_EQ(container->property("contentWidth").toReal(), 200);  // never sideways
    }
}

// Equal heights mean an empty subtitle still reserves its line, so the header doesn't change
// height when a subtitle appears.
TEST(PageHeader, AnEmptySubtitleKeepsItsLine) {
    QQmlEngine engine;
    tovel::app::prepare_engine(engine);
    auto with = make_qml(engine, "import QtQuick\nimport Tidyvane\nPageHeader { title: \"Purge\"; subtitle: \"Old\" }");
    auto without = make_qml(engine, "import QtQuick\nimport Tidyvane\nPageHeader { title: \"Purge\"; subtitle: \"\" }");
    ASSERT_TRUE(with && without);
    EXPECT_GT(qobject_cast<QQuickItem*>(without.get())->implicitHeight(), 0);
    EXPECT_EQ(qobject_cast<QQuickItem*>(without.get())->implicitHeight(),
              qobject_cast<QQuickItem*>(with.get())->implicitHeight());
}
