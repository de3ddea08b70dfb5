import QtQuick
import Tidyvane

// A card's heading row: an icon and a label in one colour, and an optional chip at the right.
Item {
    id: root
    property string icon
    property string text
    property color tone: Ui.textSecondary
    property var chip: undefined

    width: parent ? parent.width : implicitWidth
    implicitWidth: left.implicitWidth + (chipLabel.visible ? chipLabel.implicitWidth + 8 : 0)
    implicitHeight: Math.max(left.implicitHeight, chipLabel.visible ? chipLabel.implicitHeight : 0)

    Row {
        id: left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0.5 * Ui.rem
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 13
            height: 13
            name: root.icon
            color: root.tone
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font.family: Ui.fontFamily
            font.pointSize: Ui.pt(0.75 * Ui.rem)
            font.weight: 600
            color: root.tone
        }
    }
    ChipLabel {
        id: chipLabel
        // A long chip gives way to the label and is cut with an ellipsis.
        width: Math.max(0, Math.min(implicitWidth, root.width - left.implicitWidth - 8))
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: root.chip !== undefined && root.chip !== null
        text: visible ? root.chip : ""
    }
}
