import QtQuick
import QtQuick.Controls
import Tidyvane

// One group of identical files: the first file's name, the count and size, then a row per copy
// with its tick, where it is (under each of its names), its age and a button to show it in the
// file manager. Up and Down
// move the focus to the same control of the copy above or below; past the first or last copy the
// card asks the list to go on in the card beside it.
Glass {
    id: card
    required property DuplicatesView view
    required property int index
    required property int group
    required property string title
    required property string meta
    required property var files
    required property var ticks

    signal leave(int by, int column)
    // The focused control, to be kept in view.
    signal focused(Item control)

    topPadding: 0.5 * Ui.rem
    bottomPadding: 0.5 * Ui.rem

    readonly property int fileCount: rows.count
    // Focuses the tick (column 0) or the reveal button (column 1) of one copy; -1 is the last.
    function focusFile(i, column) {
        card.focusRow(i < 0 ? rows.count - 1 : i, column)
    }
    signal focusRow(int i, int column)
    function step(from, by, column) {
        if (from + by >= 0 && from + by < rows.count) card.focusFile(from + by, column)
        else card.leave(by, column)
    }

    Item {
        width: card.contentWidth
        height: Math.max(name.implicitHeight, count.implicitHeight) + 0.5 * Ui.rem
        Text {
            id: name
            textFormat: Text.PlainText
            x: Ui.rem
            y: 0.25 * Ui.rem
            width: parent.width - 2 * Ui.rem - count.implicitWidth - 0.75 * Ui.rem
            elide: Text.ElideRight
            maximumLineCount: 1
            text: card.title
            font.family: Ui.fontFamily
            font.pointSize: Ui.pt(0.875 * Ui.rem)
            font.weight: 600
            color: Ui.textPrimary
        }
        Small {
            id: count
            anchors.right: parent.right
            anchors.rightMargin: Ui.rem
            anchors.verticalCenter: name.verticalCenter
            text: card.meta
        }
    }

    Repeater {
        id: rows
        model: card.files
        delegate: Item {
            id: row
            required property var modelData
            required property int index
            Connections {
                target: card
                function onFocusRow(i: int, column: int) {
                    if (i === row.index) (column === 0 ? check : reveal).forceActiveFocus(Qt.TabFocusReason)
                }
            }
            width: card.contentWidth
            height: Math.max(check.height, lines.implicitHeight, reveal.height) + 10
            Keys.onUpPressed: card.step(row.index, -1, reveal.activeFocus ? 1 : 0)
            Keys.onDownPressed: card.step(row.index, 1, reveal.activeFocus ? 1 : 0)

            Rectangle {
                anchors.fill: parent
                color: Ui.rowHover
                visible: hover.hovered
            }
            HoverHandler { id: hover }

            KitCheckBox {
                id: check
                objectName: "dupe:" + row.modelData.id
                x: Ui.rem
                anchors.verticalCenter: parent.verticalCenter
                checked: card.ticks[row.index] === true
                onToggled: card.view.toggle(row.modelData.key)
                onActiveFocusChanged: if (activeFocus) card.focused(row)
            }
            Column {
                id: lines
                x: check.x + check.width + 0.75 * Ui.rem
                anchors.verticalCenter: parent.verticalCenter
                width: reveal.x - 0.75 * Ui.rem - x
                Text {
                    objectName: "dupe-path:" + row.modelData.id
                    textFormat: Text.PlainText
                    width: parent.width
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: row.modelData.shown
                    font.family: Ui.fontFamily
                    font.pointSize: Ui.pt(0.75 * Ui.rem)
                    color: Ui.textSecondary
                }
                // The same file's other names: it goes under all of them or not at all.
                Repeater {
                    model: row.modelData.names
                    delegate: Text {
                        required property string modelData
                        required property int index
                        objectName: "dupe-name:" + row.modelData.id + ":" + index
                        textFormat: Text.PlainText
                        width: lines.width
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: "also " + modelData
                        font.family: Ui.fontFamily
                        font.pointSize: Ui.pt(0.75 * Ui.rem)
                        color: Ui.textSecondary
                    }
                }
                Text {
                    objectName: "dupe-age:" + row.modelData.id
                    textFormat: Text.PlainText
                    width: parent.width
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: row.modelData.age
                    font.family: Ui.fontFamily
                    font.pointSize: Ui.pt(0.75 * Ui.rem)
                    color: Ui.textMuted
                }
                // Why the last move left this copy: one line here, all of it in the tool tip.
                Small {
                    objectName: "dupe-reason:" + row.modelData.id
                    visible: text !== ""
                    width: parent.width
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: row.modelData.reason
                    color: Ui.red
                    HoverHandler { id: reasonHover }
                    ToolTip.visible: reasonHover.hovered
                    ToolTip.text: row.modelData.detail
                }
            }
            IconButton {
                id: reveal
                objectName: "dupe-r:" + row.modelData.id
                x: parent.width - Ui.rem - width
                anchors.verticalCenter: parent.verticalCenter
                icon: "folder-open"
                onClicked: card.view.reveal(row.modelData.key)
                onActiveFocusChanged: if (activeFocus) card.focused(row)
            }
        }
    }
}
