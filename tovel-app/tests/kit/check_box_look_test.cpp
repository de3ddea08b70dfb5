/*
 * Renders three KitCheckBox items on a dark Card in a real window, then grabs the window and
 * measures contrast from its pixels. The live box and two disabled boxes, one ticked, are found by
 * objectName. The pixel colours are compared with contrast ratios built on relative luminance.
 */
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>

#include "app_test_support.hpp"
#include "frame/qml_engine.hpp"

namespace {

// Linearises each sRGB channel and weights it by the eye's sensitivity. This gives 0 for black and
// 1 for white.
double luminance(QColor c) {
    const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

// Returns a ratio from 1 to 21. For white on black it is (1 + 0.05) / (0 + 0.05) = 21, and
// identical colours give 1.
double contrast(QColor a, QColor b) {
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

}  // namespace

// A disabled check box (an empty group in a review) is plainly there, and plainly unlike an
// enabled one: an outline that stands out from the card, with nothing filled in.
TEST(KitCheckBoxLook, ADisabledBoxStaysVisibleAndLooksDisabled) {
    QQmlEngine engine;
    tovel::app::prepare_engine(engine);
    QQmlComponent component(&engine);
    component.setData(R"QML(
import QtQuick
import Tidyvane
Rectangle {
    width: 200; height: 60
    color: "#16171c"
    Card {
        anchors.fill: parent
        Row {
            spacing: 20
            KitCheckBox { objectName: "live" }
            KitCheckBox { objectName: "dead"; enabled: false }
            KitCheckBox { objectName: "dead-on"; enabled: false; checked: true }
        }
    }
}
)QML", QUrl("qrc:/qt/qml/Tidyvane/check_box_look.qml"));
    // create() returns null when the QML fails to load, and errorString then explains why.
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    QQuickWindow window;
    window.resize(200, 60);
    root->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, tovel::testing::DEFAULT_WAIT_MS));
    // Waits for polish so that layout has settled before the grab.
    QQuickTest::qWaitForPolish(&window);
    const QImage image = window.grabWindow();
    // Maps a point in the item's own coordinates to a window pixel. A missing item records a
    // failure and yields an invalid QColor.
    const auto at = [&](const char* name, QPointF local) {
        QQuickItem* item = tovel::testing::find_item(root.get(), QString::fromLatin1(name));
        EXPECT_NE(item, nullptr) << name;
        return item ? image.pixelColor(item->mapToScene(local).toPoint()) : QColor();
    };
    // The outline: the brightest of the two pixels at the left edge, half-way down.
    const auto edge = [&](const char* name) {
        // Samples two columns because the outline may land on either pixel column.
        const QColor a = at(name, {0.2, 8}), b = at(name, {1.2, 8});
        return luminance(a) > luminance(b) ? a : b;
    };
    // The brightest pixel inside the box's outline.
    const auto brightest_inside = [&](const char* name) {
        // Scans the 11-by-11 pixel centres that lie inside the outline.
        QColor best = at(name, {3, 3});
        for (int x = 3; x < 14; ++x)
            for (int y = 3; y < 14; ++y)
                if (const QColor c = at(name, {x + 0.5, y + 0.5}); luminance(c) > luminance(best)) best = c;
        return best;
    };
    // Six pixels left of the disabled box is bare card.
    const QColor card = at("dead", {-6, 8});
    EXPECT_GE(contrast(edge("dead"), card), 2.0) << edge("dead").name().toStdString();
    EXPECT_GE(contrast(brightest_inside("dead-on"), card), 3.0) << "the mark of a disabled ticked box";
    // A contrast below 1.05 at the centre means nothing is drawn there.
    EXPECT_LT(contrast(at("dead", {8, 8}), card), 1.05) << "disabled: hollow";
    EXPECT_GT(contrast(at("live", {8, 8}), card), 1.1) << "enabled: filled";
}
