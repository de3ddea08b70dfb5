import QtQuick
import Tidyvane

Text {
    font.family: Ui.fontFamily
    font.pointSize: Ui.pt(0.875 * Ui.rem)
    color: Ui.textSecondary
}
