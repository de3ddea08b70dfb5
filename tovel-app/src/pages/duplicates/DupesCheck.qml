import QtQuick
import Tidyvane

Item {
    id: root
    property bool checked: false
    signal toggled(bool checked)
    implicitWidth: 16
    implicitHeight: 16
    Rectangle {
        anchors.fill: parent
        radius: 4
        color: root.checked ? Ui.accent : "transparent"
        border.width: 1
        border.color: Ui.textMuted
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.toggled(!root.checked)
    }
}
