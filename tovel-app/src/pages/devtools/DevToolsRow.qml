import QtQuick
import QtQuick.Layouts
import Tidyvane

// One row of the developer cache list: a group's header or one cache with its check box.
Item {
    id: row
    property DevToolsView view
    required property string kind
    required property int item
    required property string name
    required property string note
    required property string paths
    required property string size
    required property bool checked
    required property bool review
    required property string reason  // why the last move left part of it, one line
    required property string detail  // the whole reason

    readonly property bool header: kind === "group"

    implicitHeight: header ? headerRow.implicitHeight + Ui.rem : itemRow.implicitHeight + Ui.rem

    RowLayout {
        id: headerRow
        visible: row.header
        x: 0.75 * Ui.rem
        y: 0.75 * Ui.rem
        width: parent.width - 1.5 * Ui.rem
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            elide: Text.ElideRight
            text: row.name
            font.family: Ui.fontFamily
            font.pixelSize: Ui.px(0.75 * Ui.rem)
            font.weight: 600
            color: Ui.textSecondary
        }
        Text {
            textFormat: Text.PlainText
            objectName: "dev-group-size:" + row.name
            text: row.size
            font.family: Ui.fontFamily
            font.pixelSize: Ui.px(0.75 * Ui.rem)
            color: Ui.textMuted
        }
    }

    Rectangle {
        objectName: row.header ? "" : "dev-row:" + row.item
        visible: !row.header
        anchors.fill: parent
        radius: 10
        color: hover.hovered ? Ui.rowHover : "transparent"
        HoverHandler { id: hover }

        RowLayout {
            id: itemRow
            x: 0.75 * Ui.rem
            y: 0.5 * Ui.rem
            width: parent.width - 1.5 * Ui.rem
            spacing: 0.75 * Ui.rem
            KitCheckBox {
                objectName: row.header ? "" : "dev-check:" + row.item
                checked: row.checked
                onToggled: row.view.toggle(row.item)
            }
            Column {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Row {
                    width: parent.width
                    spacing: 0.5 * Ui.rem
                    Text {
                        textFormat: Text.PlainText
                        width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + 0.5 * Ui.rem : 0))
                        elide: Text.ElideRight
                        text: row.name
                        font.family: Ui.fontFamily
                        font.pixelSize: Ui.px(0.875 * Ui.rem)
                        font.weight: 600
                        color: Ui.textPrimary
                    }
                    Badge {
                        id: badge
                        objectName: row.header ? "" : "dev-review:" + row.item
                        visible: row.review
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Review first"
                        tone: Ui.amber
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    elide: Text.ElideRight
                    text: row.note
                    font.family: Ui.fontFamily
                    font.pixelSize: Ui.px(0.75 * Ui.rem)
                    color: Ui.textSecondary
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: row.header ? "" : "dev-paths:" + row.item
                    width: parent.width
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: row.paths
                    font.family: "Menlo"
                    font.pixelSize: Ui.px(0.75 * Ui.rem)
                    color: Ui.textMuted
                }
                ReasonLine {
                    objectName: row.header ? "" : "dev-reason:" + row.item
                    width: parent.width
                    text: row.reason
                    detail: row.detail
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: row.header ? "" : "dev-size:" + row.item
                text: row.size
                font.family: "Menlo"
                font.pixelSize: Ui.px(0.875 * Ui.rem)
                color: Ui.textSecondary
            }
            IconButton {
                objectName: row.header ? "" : "dev-reveal:" + row.item
                icon: "folder-open"
                onClicked: row.view.reveal(row.item)
            }
        }
    }
}
