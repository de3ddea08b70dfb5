import QtQuick
import QtQuick.Layouts
import Tidyvane

// The tool's recent cleanup runs, newest as the tool sends them.
Card {
    id: root
    required property SettingsView view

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
        SectionHeader { title: "COMMAND"; note: "STARTED \u00B7 ITEMS \u00B7 SIZE" }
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
                height: line.implicitHeight + 0.5 * Ui.rem
                RowLayout {
                    id: line
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    spacing: 0.75 * Ui.rem
                    // 170 px, narrower when the badges need the room.
                    Text {
                        Layout.fillWidth: true
                        Layout.maximumWidth: 170
                        Layout.preferredWidth: 170
                        Layout.minimumWidth: 60
                        elide: Text.ElideRight
                        text: run.command
                        textFormat: Text.PlainText
                        font.family: Ui.fontFamily
                        font.pointSize: Ui.pt(0.875 * Ui.rem)
                        color: Ui.textPrimary
                    }
                    Text {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        Layout.preferredWidth: 0
                        elide: Text.ElideRight
                        text: run.started
                        textFormat: Text.PlainText
                        font.family: Ui.fontFamily
                        font.pointSize: Ui.pt(0.75 * Ui.rem)
                        color: Ui.textMuted
                    }
                    Text {
                        objectName: "hist-items:" + run.index
                        Layout.preferredWidth: 60
                        text: run.items
                        textFormat: Text.PlainText
                        font.family: Ui.fontFamily
                        font.pointSize: Ui.pt(0.75 * Ui.rem)
                        color: Ui.textSecondary
                    }
                    Text {
                        objectName: "hist-size:" + run.index
                        Layout.preferredWidth: 64
                        horizontalAlignment: Text.AlignRight
                        text: run.size
                        textFormat: Text.PlainText
                        font.family: Ui.fontFamily
                        font.pointSize: Ui.pt(0.75 * Ui.rem)
                        color: Ui.textSecondary
                    }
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
