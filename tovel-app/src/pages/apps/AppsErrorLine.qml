import QtQuick
import Tidyvane

// A failure on one red line, its whole text in a tool tip; shown only when there is one.
StatusLine {
    showMessage: false
    leftPadding: 0.75 * Ui.rem
    rightPadding: 0.75 * Ui.rem
    color: Ui.red
}
