import QtQuick
import Tidyvane

// The tool's recent cleanup runs, newest as the tool sends them. The header and every row share
// one set of column widths: the started, items and size columns are as wide as their widest text
// (within a cap), the command column takes the rest and its badges sit inside it, so a row with
// badges squeezes only its own command.
Card {
    id: root
    required property SettingsView view

    readonly property real gap: 0.75 * Ui.rem
    readonly property real pad: 0.5 * Ui.rem
    readonly property real inner: contentWidth - 2 * pad
    readonly property var columns: view.historyColumns

    FontMetrics {
        id: small
        font.family: Ui.fontFamily
        font.pointSize: Ui.pt(0.75 * Ui.rem)
    }
    FontMetrics {
        id: heading
        font.family: Ui.fontFamily
        font.pointSize: Ui.pt(0.75 * Ui.rem)
        font.weight: 600
    }
    function widest(texts, title, most) {
        let w = heading.advanceWidth(title)
        for (let i = 0; texts && i < texts.length; ++i) w = Math.max(w, small.advanceWidth(texts[i]))
        return Math.min(Math.ceil(w) + 2, most)
    }
    // The widest pair of badges a row shows.
    function widestTags(failed, preview) {
        let w = 0
        for (let i = 0; failed && i < failed.length; ++i) {
            let row = failed[i] !== "" ? small.advanceWidth(failed[i]) + Ui.rem : 0
            if (preview[i]) row += small.advanceWidth("preview") + Ui.rem + (row > 0 ? 0.25 * Ui.rem : 0)
            w = Math.max(w, row)
        }
        return Math.ceil(w)
    }
    // The measured columns. When they do not fit beside the command's least width (its badges
    // and a few letters, at most about half the row), the items column gives way first (a count
    // that long is cut), then all of them alike.
    readonly property real wantStarted: widest(columns.started, "STARTED", 9 * Ui.rem)
    readonly property real wantItems: widest(columns.items, "ITEMS", 7 * Ui.rem)
    readonly property real wantSize: widest(columns.size, "SIZE", 5 * Ui.rem)
    readonly property real room: Math.max(0, inner - 3 * gap)
    readonly property real tagsWidth: widestTags(columns.failed, columns.preview)
    readonly property real commandLeast: Math.min(0.45 * room, Math.max(0.25 * room, tagsWidth + 2 * Ui.rem))
    readonly property real leastItems: Math.min(wantItems, heading.advanceWidth("ITEMS") + 2)
    readonly property real fitItems: Math.max(leastItems, Math.min(wantItems, room - commandLeast - wantStarted - wantSize))
    readonly property real scale: Math.min(1, (room - commandLeast) / Math.max(1, wantStarted + fitItems + wantSize))
    readonly property real startedWidth: Math.floor(wantStarted * scale)
    readonly property real itemsWidth: Math.floor(fitItems * scale)
    readonly property real sizeWidth: Math.floor(wantSize * scale)
    readonly property real commandWidth: Math.max(0, room - startedWidth - itemsWidth - sizeWidth)
    readonly property real startedX: pad + commandWidth + gap
    readonly property real itemsX: startedX + startedWidth + gap
    readonly property real sizeX: itemsX + itemsWidth + gap

    // Inline components see no ids of this file: their fonts match the metrics above by value.
    component Cell: Text {
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.family: Ui.fontFamily
        font.pointSize: Ui.pt(0.75 * Ui.rem)
        color: Ui.textSecondary
    }
    component Heading: Cell { font.weight: 600 }

    CardTitle { icon: "calendar"; title: "Recent activity" }
    Muted {
        objectName: "hist-note"
        visible: root.view.historyNote !== ""
        width: root.contentWidth
        wrapMode: Text.Wrap
        text: root.view.historyNote
    }
    Column {
        visible: root.view.historyNote === ""
        width: root.contentWidth

        Rectangle {
            objectName: "hist-header"
            width: parent.width
            height: Math.ceil(heading.height + Ui.rem)
            color: Ui.band
            Heading { objectName: "hist-head-command"; x: root.pad; width: root.commandWidth; text: "COMMAND" }
            Heading { objectName: "hist-head-started"; x: root.startedX; width: root.startedWidth; text: "STARTED" }
            Heading { objectName: "hist-head-items"; x: root.itemsX; width: root.itemsWidth; text: "ITEMS" }
            Heading {
                objectName: "hist-head-size"
                x: root.sizeX
                width: root.sizeWidth
                horizontalAlignment: Text.AlignRight
                text: "SIZE"
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Ui.surfaceBorder
            }
        }

        Repeater {
            model: root.view.historyRows
            delegate: Item {
                id: run
                required property int index
                required property string command
                required property string started
                required property string items
                required property string size
                required property string failed
                required property bool preview
                objectName: "hist-row:" + index
                width: root.contentWidth
                height: Math.ceil(Math.max(commandText.implicitHeight, tags.implicitHeight) + 0.5 * Ui.rem)

                // The command, then its badges; the command gives way to them.
                Row {
                    id: commandCell
                    x: root.pad
                    width: root.commandWidth
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0.375 * Ui.rem
                    Text {
                        id: commandText
                        objectName: "hist-command:" + run.index
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, Math.max(0, commandCell.width - (tags.width > 0 ? tags.width + commandCell.spacing : 0)))
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: run.command
                        font.family: Ui.fontFamily
                        font.pointSize: Ui.pt(0.875 * Ui.rem)
                        color: Ui.textPrimary
                    }
                    Row {
                        id: tags
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 0.25 * Ui.rem
                        Badge {
                            objectName: "hist-failed:" + run.index
                            visible: run.failed !== ""
                            text: run.failed
                            tone: Ui.accent
                        }
                        Badge {
                            objectName: "hist-preview:" + run.index
                            visible: run.preview
                            text: "preview"
                            tone: Ui.textMuted
                        }
                    }
                }
                Cell {
                    objectName: "hist-started:" + run.index
                    x: root.startedX
                    width: root.startedWidth
                    text: run.started
                    color: Ui.textMuted
                }
                Cell {
                    objectName: "hist-items:" + run.index
                    x: root.itemsX
                    width: root.itemsWidth
                    text: run.items
                }
                Cell {
                    objectName: "hist-size:" + run.index
                    x: root.sizeX
                    width: root.sizeWidth
                    horizontalAlignment: Text.AlignRight
                    text: run.size
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Ui.divider
                }
            }
        }
    }
    ActionButton {
        objectName: "hist-log"
        visible: root.view.hasLog
        kind: "ghost"
        text: "Open operations log"
        onClicked: root.view.openOperationsLog()
    }
}
