import QtQuick
import Tidyvane

// A 16 px check box. It shows `checked` and reports a click as toggled(new value); the owner
// stores the value, so a binding to `checked` is never broken. Space and Return toggle it when
// it has focus.
Item {
    id: root
    property bool checked: false
    readonly property alias hovered: mouse.containsMouse
    signal toggled(bool checked)

    implicitWidth: 16
    implicitHeight: 16
    activeFocusOnTab: enabled

    function toggle() { if (root.enabled) root.toggled(!root.checked) }
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            root.toggle()
            event.accepted = true
        }
    }

    Rectangle {
        id: box
        anchors.fill: parent
        radius: 4
        // A disabled box is hollow with a dimmed outline: plainly there, plainly not for use.
        color: !root.enabled ? "transparent"
             : root.checked ? Ui.color("primary.background")
             : (mouse.containsMouse ? Ui.color("button.hover.background") : Ui.color("button.background"))
        border.width: root.checked && root.enabled ? 0 : 1
        border.color: Ui.color("input.border")
        opacity: root.enabled ? 1 : 0.8

        KitIcon {
            visible: root.checked
            anchors.centerIn: parent
            width: 12
            height: 12
            name: "check"
            color: root.enabled ? Ui.color("primary.foreground") : Ui.color("muted.foreground")
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        anchors.margins: -4
        enabled: root.enabled
        hoverEnabled: root.enabled
        cursorShape: Qt.PointingHandCursor
        // A click focuses the box, as the keyboard would: Space then toggles the same row.
        onClicked: { root.forceActiveFocus(Qt.MouseFocusReason); root.toggle() }
    }
    FocusRing { targetRadius: 4 }
}
