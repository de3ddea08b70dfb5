import QtQuick
import QtQuick.Controls

// Every item's attached ToolTip shares one tooltip per engine, whose label would guess the text
// format. Tooltips carry names, reasons and errors, so that label shows plain text only. One in
// each window's shell is enough; it does nothing once the tooltip is plain.
Item {
    id: root
    objectName: "kit-tooltips"
    visible: false
    // The shared tooltip (what tests read).
    readonly property var tip: ToolTip.toolTip

    Component.onCompleted: {
        const label = root.tip ? root.tip.contentItem : null
        if (label && label.textFormat !== undefined) label.textFormat = Text.PlainText
    }
}
