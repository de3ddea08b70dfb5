import QtQuick
import Tidyvane

// One line of small secondary text.
Text {
    textFormat: Text.PlainText
    font.family: Ui.fontFamily
    font.pointSize: Ui.pt(0.75 * Ui.rem)
    color: Ui.textSecondary
}
