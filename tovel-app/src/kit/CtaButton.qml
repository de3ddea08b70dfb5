import QtQuick
import Tidyvane

// A page's main action: a light pill with a dark semibold label; faint and inert when disabled.
Rectangle {
    id: root
    property string text
    readonly property alias hovered: mouse.containsMouse
    signal clicked()
    activeFocusOnTab: enabled
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            root.clicked()
            event.accepted = true
        }
    }

    implicitWidth: label.implicitWidth + 4 * Ui.rem
    implicitHeight: label.implicitHeight + 1.5 * Ui.rem
    radius: height / 2
    color: !root.enabled ? Ui.ctaDisabled : (mouse.containsMouse ? "#FFFFFF" : Ui.ctaFill)

    Text {
        textFormat: Text.PlainText
        id: label
        // Centred along the row only; it stays at the top padding if the parent stretches it.
        x: (root.width - width) / 2
        y: 0.75 * Ui.rem
        text: root.text
        font.family: Ui.fontFamily
        font.pointSize: Ui.pt(Ui.rem)
        font.weight: 600
        color: root.enabled ? Ui.ctaText : Ui.textMuted
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: root.enabled
        hoverEnabled: root.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
        onDoubleClicked: {}  // the second click of a double click fires nothing, as on every button
    }
    FocusRing { targetRadius: height / 2 }
}
