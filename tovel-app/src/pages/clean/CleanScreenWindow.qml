import QtQuick
import QtQuick.Window
import Tidyvane

// Black from edge to edge, one faint line at the bottom.
Window {
    id: window
    required property CleanScreen view
    title: "Clean Screen"
    color: Ui.cleanScreen
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: false

    Rectangle {
        objectName: "clean-screen"
        anchors.fill: parent
        color: Ui.cleanScreen
        focus: true
        Keys.onEscapePressed: window.view.escape()

        Text {
            objectName: "clean-screen-hint"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 2.5 * Ui.rem
            text: "Wipe away. Press Esc or triple-click to exit."
            color: Ui.hintText
            font.family: Ui.fontFamily
            font.pointSize: Ui.pt(0.875 * Ui.rem)
        }
    }
}
