import QtQuick
import Tidyvane

// One body of the solar system: its picture centred on (cx, cy) and its label where the sky's
// placement puts it (labelBox: x, y, width, height in the system's coordinates). Presses, hover
// and keys are the sky's: see HomePage.
Item {
    id: root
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
    property var labelBox: [0, 0, 0, 0]

    x: cx - elementWidth / 2
    y: cy - elementHeight / 2
    width: elementWidth
    height: elementHeight

    Item {
        id: holder
        objectName: "home-body:" + root.body
        anchors.fill: parent
    }
    Column {
        objectName: "home-label-box:" + root.body
        visible: root.labelShown && root.labelBox[2] > 0
        x: root.labelBox[0] - root.x
        y: root.labelBox[1] - root.y
        width: root.labelBox[2]
        Text {
            objectName: "home-label:" + root.body
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: root.info.label || ""
            textFormat: Text.PlainText
            font.family: Ui.fontFamily
            font.pixelSize: Ui.px(0.75 * Ui.rem)
            font.weight: 600
            color: root.hovered ? Ui.textPrimary : Ui.textSecondary
        }
        Text {
            objectName: "home-name:" + root.body
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: root.info.name || ""
            textFormat: Text.PlainText
            font.family: Ui.fontFamily
            font.pixelSize: Ui.sizeTiny
            color: root.hovered ? Ui.textSecondary : Ui.textMuted
        }
    }
}
