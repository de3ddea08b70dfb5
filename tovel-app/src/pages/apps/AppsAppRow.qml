import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidyvane

// One installed app: its icon, name and details, why its last uninstall left it, a reveal button
// and its tick.
Item {
    id: row
    property UninstallTabView view
    required property int index
    required property string name
    required property string details
    required property string icon
    required property bool checked
    required property string reason
    required property string reasonDetail
    width: ListView.view.width
    height: row.reason === "" ? 58 : 74

    Rectangle {
        objectName: "app:" + row.index
        anchors.fill: parent
        anchors.bottomMargin: 2
        radius: 10
        color: row.checked || rowMouse.containsMouse ? Ui.rowHover : "transparent"

        MouseArea {
            id: rowMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: row.view.toggleRow(row.index)
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 0.75 * Ui.rem
            anchors.rightMargin: 0.75 * Ui.rem
            spacing: 0.75 * Ui.rem
            Item {
                Layout.preferredWidth: 36
                Layout.preferredHeight: 36
                Image {
                    visible: row.icon !== ""
                    anchors.fill: parent
                    source: row.icon
                    sourceSize.width: 72
                    sourceSize.height: 72
                    asynchronous: true
                    fillMode: Image.PreserveAspectFit
                }
                Rectangle {
                    visible: row.icon === ""
                    anchors.fill: parent
                    radius: 7.92
                    color: Ui.iconPlaceholder
                    KitIcon {
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        name: "app-window-mac"
                        color: Ui.textMuted
                    }
                }
            }
            Column {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                spacing: 2
                Text {
                    objectName: "app-name:" + row.index
                    width: parent.width
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: row.name
                    font.family: Ui.fontFamily
                    font.pixelSize: Ui.px(0.875 * Ui.rem)
                    font.weight: 600
                    color: Ui.textPrimary
                }
                Text {
                    objectName: "app-details:" + row.index
                    width: parent.width
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: row.details
                    font.family: Ui.fontFamily
                    font.pixelSize: Ui.px(0.75 * Ui.rem)
                    color: Ui.textSecondary
                }
                Text {
                    objectName: "app-reason:" + row.index
                    visible: row.reason !== ""
                    width: parent.width
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                    text: row.reason
                    font.family: Ui.fontFamily
                    font.pixelSize: Ui.px(0.75 * Ui.rem)
                    color: Ui.amber
                    HoverHandler { id: reasonHover }
                    ToolTip.visible: reasonHover.hovered
                    ToolTip.text: row.reasonDetail
                }
            }
            IconButton {
                objectName: "app-reveal:" + row.index
                icon: "folder-open"
                onClicked: row.view.revealApp(row.index)
            }
            // Its press area covers the box and a little around it, and takes those presses, so
            // ticking never also clicks the row.
            KitCheckBox {
                objectName: "app-check:" + row.index
                checked: row.checked
                onToggled: (value) => row.view.setChecked(row.index, value)
            }
        }
    }
}
