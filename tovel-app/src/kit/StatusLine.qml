import QtQuick
import QtQuick.Controls
import Tidyvane

// A page's message, or its error with the whole text in a tool tip; one line.
Small {
    required property PageView view
    visible: text !== ""
    elide: Text.ElideRight
    text: view.error !== "" ? view.error : view.message
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && view.error !== ""
    ToolTip.text: view.errorDetail
}
