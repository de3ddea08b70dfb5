import QtQuick
import Tidyvane

// A 28 px round button carrying one icon; a faint white disc shows under the pointer.
Item {
    id: root
    property string icon
    readonly property alias hovered: mouse.containsMouse
    signal clicked()
    activeFocusOnTab: enabled
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            root.clicked()
            event.accepted = true
        }
    }

    implicitWidth: 28
    implicitHeight: 28

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: mouse.containsMouse ? Ui.iconHover : "transparent"
    }
    KitIcon {
        anchors.centerIn: parent
        width: 15
        height: 15
        name: root.icon
        color: mouse.containsMouse ? Ui.textPrimary : Ui.textSecondary
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
        onDoubleClicked: {}  // the second click of a double click fires nothing, as on every button
    }
    FocusRing { targetRadius: width / 2 }
}
