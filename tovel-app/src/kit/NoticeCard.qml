import QtQuick
import Tidyvane

// A full-width card, shorter than a plain one, with an info icon and one text.
Card {
    id: root
    property string text
    width: parent ? parent.width : implicitWidth
    topPadding: 0.75 * Ui.rem
    bottomPadding: 0.75 * Ui.rem

    Row {
        spacing: 0.5 * Ui.rem
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            name: "info"
            color: Ui.accent
        }
        Secondary {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.contentWidth - 14 - 0.5 * Ui.rem)
            text: root.text
            wrapMode: Text.Wrap
        }
    }
}
