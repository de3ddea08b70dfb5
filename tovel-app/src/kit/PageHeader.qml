import QtQuick
import Tidyvane

// A page's title with a subtitle under it; an empty subtitle keeps its line.
Item {
    id: header
    property string title
    property string subtitle
    implicitWidth: Math.max(titleRow.implicitWidth, sub.implicitWidth)
    implicitHeight: sub.y + sub.implicitHeight

    Row {
        id: titleRow
        spacing: Ui.rems(0.75)
        Text {
            textFormat: Text.PlainText
            objectName: "page-title"
            anchors.verticalCenter: parent.verticalCenter
            text: header.title
            color: Ui.textPrimary
            font.pointSize: Ui.pt(Ui.rems(1.5))
            font.weight: Font.Bold
        }
    }
    Text {
        textFormat: Text.PlainText
        id: sub
        objectName: "page-subtitle"
        y: titleRow.implicitHeight + Ui.rems(0.25)
        text: header.subtitle
        color: Ui.textSecondary
        font.pointSize: Ui.pt(Ui.rem)
    }
}
