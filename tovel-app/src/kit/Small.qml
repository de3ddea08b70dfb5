import QtQuick
import Tidyvane

// One line of small secondary text.
Text {
    font.family: Ui.fontFamily
    font.pointSize: Ui.pt(0.75 * Ui.rem)
    color: Ui.textSecondary
}
