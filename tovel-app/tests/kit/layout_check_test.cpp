/*
 * Checks the layout checker, which walks a shown QML window and reports four things: text that
 * runs past its box, text cut by a clipping ancestor, interactive items that overlap, and items
 * that leave the window. It also checks the environment switch for the checker's mode and
 * keyboard-only focus walking. Each case builds a Fixture that wraps the QML in a full-window Item
 * and shows it in a 400 × 300 window. The Fixture waits for exposure and polish before the checker
 * reads any geometry. summary turns each finding into a sorted string, so a comparison does not
 * depend on the order in which the checker reports.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QtTest/QTest>

#include <algorithm>

#include "app_test_support.hpp"
#include "layout_check.hpp"

using tovel::testing::LayoutFinding;
using Kind = tovel::testing::LayoutFinding::Kind;

namespace {

// A fixture's QML shown alone in a 400 × 300 window.
class Fixture {
public:
    // The fragment becomes the body of an Item that fills its parent, so the cases' positions are
    // measured from the window's top-left corner.
    explicit Fixture(const QByteArray& qml) {
        QQmlComponent component(&engine_);
        component.setData("import QtQuick\nimport QtQuick.Controls\nItem {\n anchors.fill: parent\n" + qml + "\n}\n",
                          QUrl("qrc:/layout_fixture.qml"));
        // create returns null when the QML fails to compile, and the error is then recorded
        // without aborting; root_ stays null, and the destructor's delete of null does nothing.
        root_ = qobject_cast<QQuickItem*>(component.create());
        if (!root_) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        window_.resize(400, 300);
        // Parenting to the content item is what makes anchors.fill size the root to the 400 × 300
        // window.
        root_->setParentItem(window_.contentItem());
        window_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_, tovel::testing::DEFAULT_WAIT_MS));
        // Waiting for polish after exposure lets Row, Column and anchors settle, so the checker
        // never sees sizes from before layout.
        QQuickTest::qWaitForPolish(&window_);
    }
    // The destructor deletes root_ in its body, before any member is destroyed, so the items go
    // before their window and engine.
    ~Fixture() { delete root_; }
    QQuickWindow& window() { return window_; }

private:
    QQmlEngine engine_;
    QQuickWindow window_;
    QQuickItem* root_ = nullptr;
};

// The trailing "?" is reached only for a value outside the four kinds that the switch names.
std::string kind_name(Kind k) {
    switch (k) {
    case Kind::TextOverflow: return "text-overflow";
    case Kind::TextCut: return "text-cut";
    case Kind::Overlap: return "overlap";
    case Kind::OffWindow: return "off-window";
    }
    return "?";
}

std::vector<std::string> summary(const std::vector<LayoutFinding>& findings) {
    std::vector<std::string> out;
    for (const auto& f : findings) {
        std::string line = kind_name(f.kind) + " " + f.item.toStdString();
        // Only Overlap and TextCut name a second item, giving lines such as "overlap a b" or
        // "text-cut t card", while the other kinds name just the item.
        if (f.kind == Kind::Overlap || f.kind == Kind::TextCut) line += " " + f.other.toStdString();
        out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The quotes belong to the value, so it can be spliced into the QML directly as a string literal.
const char* const kLong = "\"A line far too long for sixty pixels\"";

}  // namespace

TEST(KitLayoutCheck, FindsWhatRunsPastOverlapsOrLeavesTheWindow) {
    struct Case {
        const char* name;
        std::string qml;
        std::vector<std::string> expected;
    };
    const std::string l = kLong;
    // The cases pin down the rules. Eliding or wrapping counts as fitting, but a zero-width box
    // still overflows, and so does wrapped text in a box that is too short. Opacity 0, a clipping
    // scroll area, a popup, a disabled button and a hover-only area are exempt. A press area
    // declared before a button lies beneath it and is fine, but one declared after covers it. A
    // focusable Rectangle counts as interactive.
    const std::vector<Case> cases = {
        {"text past its bounds", "Text { objectName: 't'; width: 60; text: " + l + " }", {"text-overflow t"}},
        {"text that elides", "Text { objectName: 't'; width: 60; elide: Text.ElideRight; text: " + l + " }", {}},
        {"text squeezed to nothing", "Text { objectName: 't'; width: 0; elide: Text.ElideRight; text: '2026-12-02' }",
         {"text-overflow t"}},
        {"text that wraps and fits", "Text { objectName: 't'; width: 60; wrapMode: Text.WordWrap; text: " + l + " }", {}},
        {"wrapped text taller than its box",
         "Text { objectName: 't'; width: 60; height: 16; wrapMode: Text.WordWrap; text: " + l + " }",
         {"text-overflow t"}},
        {"text cut by a clipping card",
         "Rectangle { objectName: 'card'; width: 60; height: 30; clip: true; Text { objectName: 't'; text: " + l + " } }",
         {"text-cut t card"}},
        {"text hidden by opacity", "Text { objectName: 't'; width: 60; opacity: 0; text: " + l + " }", {}},
        {"texts scrolled past a clipping scroll area",
         "Flickable { width: 200; height: 40; clip: true; contentHeight: col.height; contentY: 10\n"
         "  Column { id: col; Repeater { model: 6; Text { text: 'row ' + index } } } }",
         {}},
        {"overlapping buttons",
         "Button { objectName: 'a'; width: 100; height: 30; text: 'A' }\n"
         "Button { objectName: 'b'; x: 50; y: 10; width: 100; height: 30; text: 'B' }",
         {"overlap a b"}},
        {"buttons side by side",
         "Row { spacing: 4; Button { objectName: 'a'; text: 'A' } Button { objectName: 'b'; text: 'B' } }", {}},
        {"a clickable text over a button",
         "Button { objectName: 'a'; width: 100; height: 30 }\n"
         "Text { x: 20; text: 'link'; MouseArea { objectName: 'm'; anchors.fill: parent } }",
         {"overlap a m"}},
        {"a row's press area under the row's own button",
         "Item { width: 300; height: 40\n"
         "  MouseArea { objectName: 'row'; anchors.fill: parent }\n"
         "  Button { objectName: 'a'; x: 200; width: 80 } }",
         {}},
        {"a press area laid over the button it covers",
         "Item { width: 300; height: 40\n"
         "  Button { objectName: 'a'; x: 200; width: 80 }\n"
         "  MouseArea { objectName: 'row'; anchors.fill: parent } }",
         {"overlap a row"}},
        {"a button's own mouse area", "Button { objectName: 'a'; MouseArea { anchors.fill: parent } }", {}},
        {"a hover-only area over a button",
         "Button { objectName: 'a' }\nMouseArea { anchors.fill: parent; acceptedButtons: Qt.NoButton; hoverEnabled: true }",
         {}},
        {"a disabled button under another",
         "Button { objectName: 'a'; width: 100 }\nButton { objectName: 'b'; width: 100; enabled: false }", {}},
        {"a transparent button over another", "Button { objectName: 'a' }\nButton { objectName: 'b'; opacity: 0 }", {}},
        {"a focusable item over a button",
         "Button { objectName: 'a'; width: 100 }\nRectangle { objectName: 'r'; width: 40; height: 40; activeFocusOnTab: true }",
         {"overlap a r"}},
        {"a button in an open popup over the page",
         "Button { objectName: 'a'; width: 200; height: 100 }\n"
         "Popup { visible: true; width: 200; height: 100; Button { objectName: 'p'; width: 100 } }",
         {}},
        {"a button past the window", "Button { objectName: 'a'; x: 350; width: 100 }", {"off-window a"}},
        {"a button out of view inside a scroll area",
         "Flickable { anchors.fill: parent; clip: true; contentHeight: 900\n"
         "  Button { objectName: 'a'; y: 700 } }",
         {}},
        {"a scroll area running past the window",
         "Flickable { objectName: 'f'; y: 200; width: 400; height: 300; contentHeight: 900\n"
         "  Button { objectName: 'a' } }",
         {"off-window f"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new Fixture, which is destroyed at the end of its iteration, so no item
        // carries over into the next case.
        Fixture f(QByteArray::fromStdString(c.qml));
        EXPECT_EQ(summary(tovel::testing::check_layout(&f.window())), c.expected);
    }
}

// A finding names the item by its path when it has no name of its own, and quotes the text.
TEST(KitLayoutCheck, NamesUnnamedItemsByTheirPath) {
    // The long text is the Column's second child, which gives the zero-based path "card > Text[1]"
    // under its named ancestor.
    Fixture f("Column { objectName: 'card'; Text { text: 'ok' } Text { width: 30; text: 'far too long here' } }");
    const auto findings = tovel::testing::check_layout(&f.window());
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].item.toStdString(), "card > Text[1]");
    EXPECT_NE(findings[0].to_string().indexOf(QStringLiteral("\"far too long here\"")), -1)
        << findings[0].to_string().toStdString();
}

TEST(KitLayoutCheck, ModeComesFromTheEnvironment) {
    struct Case {
        const char* value;
        tovel::testing::LayoutMode mode;
    };
    // Both the value and whether the variable was set are saved, because an empty value counts as
    // set and gives Enforce, unlike an unset variable.
    const QByteArray before = qgetenv("TIDYVANE_LAYOUT_CHECK");
    const bool had = qEnvironmentVariableIsSet("TIDYVANE_LAYOUT_CHECK");
    // "Enforce" shows that the value is matched without regard to case.
    for (const Case& c : {Case{"off", tovel::testing::LayoutMode::Off}, Case{"report", tovel::testing::LayoutMode::Report},
                          Case{"Enforce", tovel::testing::LayoutMode::Enforce}, Case{"", tovel::testing::LayoutMode::Enforce}}) {
        qputenv("TIDYVANE_LAYOUT_CHECK", c.value);
        EXPECT_EQ(tovel::testing::layout_mode(), c.mode) << c.value;
    }
    if (had) qputenv("TIDYVANE_LAYOUT_CHECK", before);
    else qunsetenv("TIDYVANE_LAYOUT_CHECK");
}

// Keys only: Tab walks to a named item, and a name never reached fails with where the focus went.
TEST(KitLayoutCheck, TabToReachesANamedItem) {
    Fixture f("Row { Button { objectName: 'one'; text: '1' } Button { objectName: 'two'; text: '2' }\n"
              "      Button { objectName: 'three'; text: '3'; property int hits: 0; onClicked: hits++ } }");
    // The window must be active, or the key presses from tab_to would not reach its items.
    f.window().requestActivate();
    // The third argument caps the number of Tab presses; reaching "three" within it and then
    // pressing Space must click that button once.
    ASSERT_TRUE(tovel::testing::tab_to(&f.window(), QStringLiteral("three"), 5));
    tovel::testing::press_key(&f.window(), Qt::Key_Space);
    EXPECT_EQ(tovel::testing::find_item(&f.window(), QStringLiteral("three"))->property("hits").toInt(), 1);
    // Starting from "three", this call must bring the focus back to "one" within five presses.
    ASSERT_TRUE(tovel::testing::tab_to(&f.window(), QStringLiteral("one"), 5, true));
    bool reached = true;
    // The nonfatal-failure check expects tab_to to record a failure that says where it stopped,
    // and the assignment inside it still lets the test check the false return.
    EXPECT_NONFATAL_FAILURE(reached = tovel::testing::tab_to(&f.window(), QStringLiteral("nowhere"), 3),
                            "no focus on nowhere after 3 presses");
    EXPECT_FALSE(reached);
}
