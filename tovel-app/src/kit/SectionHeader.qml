import QtQuick
import Tidyvane

// A full-width band with a title at the left and a note at the right.
Rectangle {
    id: root
    property string title
    property string note
    width: parent ? parent.width : implicitWidth
    implicitWidth: titleText.implicitWidth + 0.75 * Ui.rem + noteText.implicitWidth + 1.5 * Ui.rem
    implicitHeight: Math.max(titleText.implicitHeight, noteText.implicitHeight) + Ui.rem
    color: Ui.band

    Text {
        textFormat: Text.PlainText
        id: titleText
        x: 0.75 * Ui.rem
        anchors.verticalCenter: parent.verticalCenter
        text: root.title
        font.family: Ui.fontFamily
        font.pointSize: Ui.pt(0.75 * Ui.rem)
        font.weight: 600
        color: Ui.textSecondary
    }
    Muted {
        id: noteText
        anchors.right: parent.right
        anchors.rightMargin: 0.75 * Ui.rem
        anchors.verticalCenter: parent.verticalCenter
        text: root.note
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Ui.surfaceBorder
    }
}
