import QtQuick
import Tidyvane

// A large figure with its unit, both on one baseline.
Item {
    id: root
    property string value
    property string unit

    implicitWidth: valueText.implicitWidth + 0.25 * Ui.rem + unitText.implicitWidth
    implicitHeight: valueText.implicitHeight

    Text {
        textFormat: Text.PlainText
        id: valueText
        text: root.value
        font.family: Ui.fontFamily
        font.pixelSize: Ui.sizeValue
        font.weight: 700
        color: Ui.textPrimary
    }
    Text {
        textFormat: Text.PlainText
        id: unitText
        x: valueText.implicitWidth + 0.25 * Ui.rem
        anchors.baseline: valueText.baseline
        text: root.unit
        font.family: Ui.fontFamily
        font.pointSize: Ui.pt(0.875 * Ui.rem)
        font.weight: 500
        color: Ui.textSecondary
    }
}
