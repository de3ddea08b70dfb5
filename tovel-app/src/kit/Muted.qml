import QtQuick
import Tidyvane

Text {
    font.family: Ui.fontFamily
    font.pixelSize: Ui.px(0.75 * Ui.rem)
    color: Ui.textMuted
}
