import QtQuick
import QtQuick.Controls
import Tidyvane

// One body of the solar system: its picture with the label hanging below, centred on (cx, cy).
// Hovering enlarges it (the view's layout says by how much) and shows its tooltip; a click
// opens its page.
Item {
    id: root
    required property HomeView view
    property int body
    property var info: ({})
    property real cx
    property real cy
    property real size: 12
    property bool hovered: false
    property bool labelShown: true
    default property alias content: holder.data
    property real elementWidth: 1.22 * size
    readonly property real elementHeight: 1.22 * size

    x: cx - 80
    y: cy - elementHeight / 2
    width: 160
    height: column.height

    Column {
        id: column
        objectName: "home-body:" + root.body
        anchors.horizontalCenter: parent.horizontalCenter

        Item {
            id: holder
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.elementWidth
            height: root.elementHeight
        }
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.labelShown
            height: visible ? implicitHeight : 0
            Text {
                objectName: "home-label:" + root.body
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.info.label || ""
                textFormat: Text.PlainText
                font.family: Ui.fontFamily
                font.pixelSize: Ui.px(0.75 * Ui.rem)
                font.weight: 600
                color: root.hovered ? Ui.textPrimary : Ui.textSecondary
            }
            Text {
                objectName: "home-name:" + root.body
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.info.name || ""
                textFormat: Text.PlainText
                font.family: Ui.fontFamily
                font.pixelSize: Ui.sizeTiny
                color: root.hovered ? Ui.textSecondary : Ui.textMuted
            }
        }

    }

    MouseArea {
        id: mouse
        x: column.x
        width: column.width
        height: column.height
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: root.view.enterBody(root.body)
        onExited: root.view.leaveBody(root.body)
        onClicked: root.view.openBody(root.body)
        ToolTip.visible: containsMouse
        ToolTip.text: root.info.tooltip || ""
        ToolTip.delay: 300
    }
}
