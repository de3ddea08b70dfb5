import QtQuick
import Tidyvane

Text {
    font.family: Ui.fontFamily
    font.pointSize: Ui.pt(0.75 * Ui.rem)
    color: Ui.textMuted
}
