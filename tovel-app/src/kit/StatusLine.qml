import QtQuick
import QtQuick.Controls
import Tidyvane

// A page's message, or its error with the whole text in a tool tip; one line. It reads them from
// `view`, or from its own properties where a part of a page keeps its own; `showMessage` and
// `showError` keep it to one of the two.
Small {
    id: line
    property PageView view
    property string message: view ? view.message : ""
    property string error: view ? view.error : ""
    property string errorDetail: view ? view.errorDetail : ""
    property bool showMessage: true
    property bool showError: true
    readonly property bool failed: showError && error !== ""

    visible: text !== ""
    elide: Text.ElideRight
    maximumLineCount: 1
    text: failed ? error : (showMessage ? message : "")
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && line.failed && line.errorDetail !== ""
    ToolTip.text: line.errorDetail
}
