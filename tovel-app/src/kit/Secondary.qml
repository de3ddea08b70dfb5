import QtQuick
import Tidyvane

Text {
    font.family: Ui.fontFamily
    font.pixelSize: Ui.px(0.875 * Ui.rem)
    color: Ui.textSecondary
}
