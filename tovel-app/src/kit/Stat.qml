import QtQuick
import Tidyvane

// A figure with a muted caption under it.
Column {
    id: root
    property string value
    property string caption
    spacing: 0.25 * Ui.rem

    Text {
        textFormat: Text.PlainText
        text: root.value
        font.family: Ui.fontFamily
        font.pointSize: Ui.pt(1.5 * Ui.rem)
        font.weight: 700
        color: Ui.textPrimary
    }
    Muted { text: root.caption }
}
