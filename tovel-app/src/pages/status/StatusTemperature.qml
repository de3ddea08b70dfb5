import QtQuick
import Tidyvane

// One temperature with its label, on one baseline.
Row {
    property string value
    property string label
    spacing: 0.25 * Ui.rem
    Text {
        id: figure
        text: parent.value
        textFormat: Text.PlainText
        font.family: Ui.fontFamily
        font.pixelSize: Ui.sizeDisplay
        font.weight: 700
        color: Ui.textPrimary
    }
    Small {
        anchors.baseline: figure.baseline
        text: parent.label
    }
}
