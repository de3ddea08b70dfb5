import QtQuick
import Tidyvane

// A tag in a colour, on a tint of that colour.
Rectangle {
    id: root
    property string text
    property color tone: Ui.accent

    implicitWidth: label.implicitWidth + Ui.rem
    implicitHeight: label.implicitHeight + 2
    radius: 7
    color: Kit.withAlpha(root.tone, 0.14)

    Text {
        textFormat: Text.PlainText
        id: label
        x: 0.5 * Ui.rem
        y: 1
        text: root.text
        font.family: Ui.fontFamily
        font.pointSize: Ui.pt(0.75 * Ui.rem)
        color: root.tone
    }
}
