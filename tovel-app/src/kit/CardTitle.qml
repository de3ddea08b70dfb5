import QtQuick
import Tidyvane

// An accent icon and a semibold title.
Row {
    id: root
    property string icon
    property string title
    spacing: 0.5 * Ui.rem

    KitIcon {
        anchors.verticalCenter: parent.verticalCenter
        width: 15
        height: 15
        name: root.icon
        color: Ui.accent
    }
    Text {
        textFormat: Text.PlainText
        anchors.verticalCenter: parent.verticalCenter
        text: root.title
        font.family: Ui.fontFamily
        font.pointSize: Ui.pt(0.875 * Ui.rem)
        font.weight: 600
        color: Ui.textPrimary
    }
}
