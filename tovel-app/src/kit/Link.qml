import QtQuick
import Tidyvane

// A small clickable text in the accent colour.
Text {
    textFormat: Text.PlainText
    id: root
    readonly property alias hovered: mouse.containsMouse
    signal clicked()
    activeFocusOnTab: enabled
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            root.clicked()
            event.accepted = true
        }
    }

    font.family: Ui.fontFamily
    font.pointSize: Ui.pt(0.75 * Ui.rem)
    color: mouse.containsMouse ? Ui.textPrimary : Ui.accent

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
    FocusRing { targetRadius: 2 }
}
