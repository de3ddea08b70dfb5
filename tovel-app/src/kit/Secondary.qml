import QtQuick
import Tidyvane

Text {
    textFormat: Text.PlainText
    font.family: Ui.fontFamily
    font.pointSize: Ui.pt(0.875 * Ui.rem)
    color: Ui.textSecondary
}
