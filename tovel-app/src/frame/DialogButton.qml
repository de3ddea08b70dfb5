import QtQuick
import Tidyvane

// A dialog's button: the primary one light, the other a faint outline.
Rectangle {
    id: root
    property string text
    property bool primary: false
    signal clicked()
    implicitWidth: label.implicitWidth + 2 * Ui.rem
    implicitHeight: label.implicitHeight + 0.9 * Ui.rem
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: primary ? (mouse.containsMouse ? "#FFFFFF" : Ui.ctaFill) : (mouse.containsMouse ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(1, 1, 1, 0.05))
    border.width: primary ? 0 : 1
    border.color: Qt.rgba(1, 1, 1, 0.12)
    Text {
        id: label
        anchors.centerIn: parent
        text: root.text
        color: root.primary ? Ui.ctaText : Ui.textPrimary
        font.family: Ui.fontFamily
        font.pixelSize: Ui.px(0.875 * Ui.rem)
        font.weight: Font.DemiBold
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
