import QtQuick
import Tidyvane

// A small clickable text in the accent colour.
Text {
    id: root
    readonly property alias hovered: mouse.containsMouse
    signal clicked()

    font.family: Ui.fontFamily
    font.pixelSize: Ui.px(0.75 * Ui.rem)
    color: mouse.containsMouse ? Ui.textPrimary : Ui.accent

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
