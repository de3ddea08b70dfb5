import QtQuick
import Tidyvane

Text {
    textFormat: Text.PlainText
    font.family: Ui.fontFamily
    font.pointSize: Ui.pt(0.75 * Ui.rem)
    color: Ui.textMuted
}
