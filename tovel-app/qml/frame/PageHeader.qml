import QtQuick
import Tidyvane

// A page's title with a subtitle under it; an empty subtitle keeps its line.
Column {
    id: header
    property string title
    property string subtitle
    spacing: Ui.rems(0.25)

    Row {
        spacing: Ui.rems(0.75)
        Text {
            objectName: "page-title"
            anchors.verticalCenter: parent.verticalCenter
            text: header.title
            color: Ui.textPrimary
            font.pixelSize: Ui.px(Ui.rems(1.5))
            font.weight: Font.Bold
        }
    }
    Text {
        objectName: "page-subtitle"
        text: header.subtitle
        color: Ui.textSecondary
        font.pixelSize: Ui.px(Ui.rem)
    }
}
