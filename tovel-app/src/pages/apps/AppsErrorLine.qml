import QtQuick
import QtQuick.Controls
import Tidyvane

// A failure on one red line, its whole text in a tool tip; shown only when there is one.
Text {
    id: line
    property string detail
    visible: text !== ""
    leftPadding: 0.75 * Ui.rem
    rightPadding: 0.75 * Ui.rem
    elide: Text.ElideRight
    textFormat: Text.PlainText
    font.family: Ui.fontFamily
    font.pixelSize: Ui.px(0.75 * Ui.rem)
    color: Ui.red
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && line.detail !== ""
    ToolTip.text: line.detail
}
