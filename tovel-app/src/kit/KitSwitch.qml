import QtQuick
import Tidyvane

// An on/off switch, 32 × 18. It shows `checked` and reports a click as toggled(new value); the
// owner stores the value, so a binding to `checked` is never broken. Space and Return flip it
// when it has focus.
Item {
    id: root
    property bool checked: false
    readonly property alias hovered: mouse.containsMouse
    signal toggled(bool checked)

    implicitWidth: 32
    implicitHeight: 18
    activeFocusOnTab: enabled

    function toggle() { if (root.enabled) root.toggled(!root.checked) }
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            root.toggle()
            event.accepted = true
        }
    }

    Rectangle {
        id: track
        anchors.fill: parent
        radius: height / 2
        color: root.checked ? Ui.color("primary.background")
             : (mouse.containsMouse ? Ui.color("button.hover.background") : Ui.color("button.background"))
        border.width: root.checked ? 0 : 1
        border.color: Ui.color("input.border")
        opacity: root.enabled ? 1 : 0.45

        Rectangle {
            id: knob
            width: parent.height - 4
            height: width
            radius: width / 2
            y: 2
            x: root.checked ? parent.width - width - 2 : 2
            color: root.checked ? Ui.color("primary.foreground") : Ui.color("foreground")
            Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        anchors.margins: -3
        enabled: root.enabled
        hoverEnabled: root.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: { root.forceActiveFocus(Qt.MouseFocusReason); root.toggle() }
    }
    FocusRing { targetRadius: root.height / 2 }
}
