import QtQuick
import Tidyvane

// A full-width card with a warning title and one explanatory line.
Card {
    id: root
    property string title
    property string message
    width: parent ? parent.width : implicitWidth

    CardTitle {
        icon: "triangle-alert"
        title: root.title
    }
    Text {
        textFormat: Text.PlainText
        width: root.contentWidth
        text: root.message
        wrapMode: Text.Wrap
        font.family: Ui.fontFamily
        font.pointSize: Ui.pt(0.75 * Ui.rem)
        color: Ui.textSecondary
    }
}
