import QtQuick
import QtQuick.Controls
import Tidyvane

// One entry of the purge list: a click anywhere toggles it (the check box too, once); the
// reveal button only reveals. It draws the list frame's sides, and its bottom when it is last.
Item {
    id: root
    property int rowIndex
    property string titleText
    property string subtitleText
    property string sizeText
    property bool ticked
    property var badgeList: []
    property string reasonText
    property string detailText
    property bool last: false
    signal toggle()
    signal reveal()

    objectName: "purge-row:" + rowIndex
    implicitHeight: content.implicitHeight + Ui.rem + 1 + (last ? 1 : 0)
    height: implicitHeight

    // The frame: side borders, and a rounded bottom under the last row.
    Item {
        anchors.fill: parent
        clip: true
        Rectangle {
            width: parent.width
            y: -20
            height: parent.height + 20
            radius: root.last ? 10 : 0
            color: mouse.containsMouse ? Ui.accentSurface : Ui.surface
            border.width: 1
            border.color: Ui.surfaceBorder
        }
    }
    Rectangle {
        visible: !root.last
        x: 1
        width: parent.width - 2
        anchors.bottom: parent.bottom
        height: 1
        color: Ui.divider
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.toggle()
    }
    Row {
        id: content
        x: 0.75 * Ui.rem
        y: 0.5 * Ui.rem
        width: parent.width - 1.5 * Ui.rem
        spacing: 0.75 * Ui.rem

        KitCheckBox {
            objectName: "purge-check:" + root.rowIndex
            anchors.verticalCenter: parent.verticalCenter
            checked: root.ticked
            onToggled: root.toggle()
        }
        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            width: content.width - x - badges.width - size.width - reveal.width - 3 * content.spacing
            spacing: 2
            Text {
                objectName: "purge-title:" + root.rowIndex
                textFormat: Text.PlainText
                width: parent.width
                elide: Text.ElideMiddle
                text: root.titleText
                font.family: Ui.fontFamily
                font.pointSize: Ui.pt(0.875 * Ui.rem)
                color: Ui.textPrimary
            }
            Muted {
                width: parent.width
                elide: Text.ElideMiddle
                text: root.subtitleText
            }
            // Why the last move left this entry: one line here, the whole reason in the tool tip.
            ReasonLine {
                objectName: "purge-reason:" + root.rowIndex
                width: parent.width
                text: root.reasonText
                detail: root.detailText
            }
        }
        Row {
            id: badges
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0.375 * Ui.rem
            Repeater {
                model: root.badgeList
                Badge {
                    required property var modelData
                    text: modelData.text
                    tone: modelData.color
                }
            }
        }
        Text {
            id: size
            objectName: "purge-size:" + root.rowIndex
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            width: 84
            horizontalAlignment: Text.AlignRight
            text: root.sizeText
            font.family: Ui.fontFamily
            font.pointSize: Ui.pt(0.875 * Ui.rem)
            color: Ui.textSecondary
        }
        ActionButton {
            id: reveal
            objectName: "purge-reveal:" + root.rowIndex
            anchors.verticalCenter: parent.verticalCenter
            kind: "ghost"
            icon: "folder-open"
            onClicked: root.reveal()
            ToolTip.visible: hovered
            ToolTip.text: "Reveal in Finder"
        }
    }
}
