import QtQuick
import QtQuick.Controls
import Tidyvane

// Why a row's item was not moved or removed: one line here, the whole reason in its tool tip.
Small {
    property string detail
    visible: text !== ""
    elide: Text.ElideRight
    maximumLineCount: 1
    color: Ui.red
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.text: detail
}
