import QtQuick
import Tidyvane

// A short tag on a tinted rounded background.
Rectangle {
    id: root
    property string text

    implicitWidth: label.implicitWidth + Ui.rem
    implicitHeight: label.implicitHeight + 4
    radius: 6
    color: Ui.chip

    Text {
        textFormat: Text.PlainText
        id: label
        x: 0.5 * Ui.rem
        y: 2
        width: Math.max(0, root.width - Ui.rem)
        elide: Text.ElideRight
        text: root.text
        font.family: Ui.fontFamily
        font.pointSize: Ui.pt(0.75 * Ui.rem)
        color: Ui.textSecondary
    }
}
