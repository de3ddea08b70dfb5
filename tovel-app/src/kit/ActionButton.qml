import QtQuick
import Tidyvane

// The button of the control set: kind "primary" (white), "ghost" (no fill until hovered) or
// "default"; an optional icon (14 px unless told) before the label; while busy a turning loader stands in
// for the icon and clicks do nothing. Space and Return press it when it has focus.
Item {
    id: root
    property string text
    property string kind: "default"
    property string icon
    property string trailingIcon
    property real iconSize: 14
    property bool busy: false
    property bool returnPresses: true
    readonly property alias hovered: mouse.containsMouse
    readonly property bool pressed: mouse.pressed
    signal clicked()

    readonly property bool live: enabled && !busy
    readonly property string slotPrefix: kind === "primary" ? "button.primary." : "button."

    implicitWidth: row.implicitWidth + 1.5 * Ui.rem
    implicitHeight: Math.max(row.implicitHeight + 0.75 * Ui.rem, 30)
    activeFocusOnTab: enabled
    opacity: enabled ? 1 : 0.5

    function press() { if (root.live) root.clicked() }
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space
                || (root.returnPresses && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter))) {
            root.press()
            event.accepted = true
        }
    }

    Rectangle {
        id: face
        anchors.fill: parent
        radius: Ui.radius
        color: {
            if (root.live && mouse.pressed) return Ui.color(root.slotPrefix + "active.background")
            if (root.live && mouse.containsMouse) return Ui.color(root.slotPrefix + "hover.background")
            return root.kind === "ghost" ? "transparent" : Ui.color(root.slotPrefix + "background")
        }
        border.width: root.kind === "default" ? 1 : 0
        border.color: Ui.color("border")
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 0.375 * Ui.rem
        KitIcon {
            id: glyph
            visible: root.busy || root.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: root.iconSize
            height: root.iconSize
            name: root.busy ? "loader" : root.icon
            color: label.color
            RotationAnimator on rotation {
                running: root.busy && root.visible
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
                onRunningChanged: if (!running) glyph.rotation = 0
            }
        }
        Text {
            textFormat: Text.PlainText
            id: label
            visible: root.text !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font.family: Ui.fontFamily
            font.pointSize: Ui.pt(0.875 * Ui.rem)
            font.weight: 600
            color: root.kind === "primary" ? Ui.color("button.primary.foreground")
                                           : Ui.color("button.foreground")
        }
        KitIcon {
            visible: root.trailingIcon !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            name: root.trailingIcon
            color: label.color
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: root.enabled
        hoverEnabled: root.enabled
        cursorShape: root.live ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.press()
        // The second click of a double click is not a click: the first may have moved another
        // control under the pointer (a list that grew after a Save), which must not fire.
        onDoubleClicked: {}
    }
    FocusRing { targetRadius: Ui.radius }
}
