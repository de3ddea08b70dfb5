import QtQuick
import QtQuick.Layouts
import Tidyvane

// One startup item, under its group's title when it opens a group: a state dot, its label and
// kind, and what it offers (reveal, remove, switch).
Column {
    id: su
    property StartupTabView view
    required property int index
    required property string label
    required property string sub
    required property string dot
    required property string group
    required property bool hasPlist
    required property int kind
    required property bool enabled
    required property bool enabledUnknown
    required property bool refused
    width: ListView.view.width

    Text {
        objectName: "su-group:" + su.index
        visible: su.group !== ""
        width: parent.width
        topPadding: 0.75 * Ui.rem
        leftPadding: 0.75 * Ui.rem
        rightPadding: 0.75 * Ui.rem
        bottomPadding: 0.25 * Ui.rem
        text: su.group
        font.family: Ui.fontFamily
        font.pixelSize: Ui.px(0.75 * Ui.rem)
        font.weight: 600
        color: Ui.textSecondary
    }
    Rectangle {
        objectName: "startup:" + su.index
        width: parent.width
        implicitHeight: suRow.implicitHeight + Ui.rem
        radius: 10
        color: suHover.hovered ? Ui.rowHover : "transparent"
        HoverHandler { id: suHover }
        RowLayout {
            id: suRow
            anchors.verticalCenter: parent.verticalCenter
            x: 0.75 * Ui.rem
            width: parent.width - 1.5 * Ui.rem
            spacing: 0.75 * Ui.rem
            Rectangle {
                objectName: "su-dot:" + su.index
                Layout.preferredWidth: 8
                Layout.preferredHeight: 8
                radius: 4
                // A state a failed report left open is a ring: neither running, enabled nor disabled.
                color: su.dot === "running" ? Ui.green
                       : su.dot === "enabled" ? Ui.dotEnabled
                       : su.dot === "unknown" ? "transparent"
                       : Ui.dotDisabled
                border.width: su.dot === "unknown" ? 1 : 0
                border.color: Ui.dotEnabled
            }
            Column {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Text {
                    objectName: "su-label:" + su.index
                    width: parent.width
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: su.label
                    font.family: Ui.fontFamily
                    font.pixelSize: Ui.px(0.875 * Ui.rem)
                    font.weight: 600
                    color: Ui.textPrimary
                }
                Text {
                    objectName: "su-sub:" + su.index
                    width: parent.width
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: su.sub
                    font.family: Ui.fontFamily
                    font.pixelSize: Ui.px(0.75 * Ui.rem)
                    color: Ui.textSecondary
                }
            }
            Row {
                spacing: 0.5 * Ui.rem
                IconButton {
                    objectName: "su-reveal:" + su.index
                    visible: su.hasPlist
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "folder-open"
                    onClicked: su.view.reveal(su.index)
                }
                Link {
                    objectName: "su-remove:" + su.index
                    visible: su.kind === 0 && !su.refused
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Remove"
                    onClicked: su.view.removeLoginItem(su.index)
                }
                KitSwitch {
                    objectName: "su-switch:" + su.index
                    visible: su.kind === 1 && !su.enabledUnknown && !su.refused
                    anchors.verticalCenter: parent.verticalCenter
                    checked: su.enabled
                    onToggled: (value) => su.view.switchAgent(su.index, value)
                }
                // Whether it is disabled is not known: a switch would claim one way, so both are offered.
                Repeater {
                    model: [true, false]
                    delegate: Link {
                        id: turn
                        required property bool modelData
                        objectName: (turn.modelData ? "su-enable:" : "su-disable:") + su.index
                        visible: su.kind === 1 && su.enabledUnknown && !su.refused
                        anchors.verticalCenter: parent.verticalCenter
                        text: turn.modelData ? "Enable" : "Disable"
                        onClicked: su.view.switchAgent(su.index, turn.modelData)
                    }
                }
            }
        }
    }
}
