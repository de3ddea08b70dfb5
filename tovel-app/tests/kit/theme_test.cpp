/*
 * Checks that the QML theme object Ui and the C++ theme give the same colours and sizes. Each
 * colour expression is put into a one-property QtObject, built on a single prepared engine, and
 * the colour it yields is compared with the C++ value. A second object reads size tokens and the
 * pt, px and rems helpers, and checks them against fixed numbers or C++ constants.
 */
#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <gtest/gtest.h>

#include <memory>

#include "app_test_support.hpp"
#include "frame/qml_engine.hpp"
#include "kit/theme.hpp"

namespace theme = tovel::views::kit::theme;

using tovel::testing::make_qml;

// QML reads the same tokens C++ does, and each token is exactly the colour pages once wrote
// as a literal, so moving a literal onto a token changes no pixel.
TEST(Tokens, QmlAndCppReadTheSameValues) {
    QQmlEngine engine;
    tovel::app::prepare_engine(engine);
    const auto& c = theme::colours();
    // Raw literals sit beside tokens here, so a literal and the token meant to replace it are held
    // to the same C++ value.
    const std::pair<const char*, QColor> colours[] = {
        {"Ui.amber", c.amber},
        {"\"#F0B45A\"", c.amber},
        {"Ui.green", c.green},
        {"\"#EF6B63\"", c.red},
        {"Ui.textMuted", c.text_muted},
        {"Qt.rgba(1, 1, 1, 0.055)", c.surface},
        {"Qt.rgba(1, 1, 1, 0.07)", c.row_hover},
        {"Qt.rgba(0, 0, 0, 0.15)", c.chart_well},
        {"Qt.rgba(0xEF / 255, 0x6B / 255, 0x63 / 255, 0.60)", c.dot_disabled},
        {"Qt.hsla(0, 0, 0.97, 1)", c.cta_fill},
        {"Qt.hsla(0.62, 0.45, 0.08, 0.55)", c.percent_disc},
        {"Qt.hsla(0.29, 0.20, 0.40, 1)", c.tile},
        {"\"black\"", c.clean_screen},
        {"Ui.color(\"border\")", theme::slot("border")},
    };
    for (const auto& [expression, colour] : colours) {
        // If an expression fails to compile, no object is made, and the ASSERT below stops the
        // test.
        auto object = make_qml(engine, QByteArray("import QtQuick\nimport Tidyvane\nQtObject { property color v: ") +
                                       expression + " }");
        ASSERT_TRUE(object);
        EXPECT_EQ(object->property("v").value<QColor>(), colour) << expression;
    }

    auto sizes = make_qml(engine, "import QtQuick\nimport Tidyvane\nQtObject {"
                              " property real rem: Ui.rem; property int title: Ui.sizeTitle;"
                              " property int radius: Ui.radiusLarge; property real small: Ui.pt(Ui.sizeSmall);"
                              " property int half: Ui.px(10.5); property int tiny: Ui.px(0.2);"
                              " property real rems: Ui.rems(1.5) }");
    ASSERT_TRUE(sizes);
    EXPECT_EQ(sizes->property("rem").toReal(), 14);
    EXPECT_EQ(sizes->property("title").toInt(), theme::SIZE_TITLE);
    EXPECT_EQ(sizes->property("radius").toInt(), 10);
    // For example, at a font_dpi of 96 this is 10.5 * 72 / 96 = 7.875.
    EXPECT_DOUBLE_EQ(sizes->property("small").toReal(), 10.5 * 72 / theme::font_dpi());
    EXPECT_EQ(sizes->property("half").toInt(), 11);  // halves round up, as Math.round does
    EXPECT_EQ(sizes->property("tiny").toInt(), 1);   // never below one pixel
    // rems(1.5) is 1.5 times the rem of 14, which gives 21.
    EXPECT_EQ(sizes->property("rems").toReal(), 21);
}
