import QtQuick
import QtQuick.Layouts
import Tidyvane

// One outdated package: its kind, name, versions and an "Update" link.
Glass {
    id: upd
    property UpdatesTabView view
    required property int index
    required property string name
    required property bool cask
    required property string line
    width: ListView.view.width
    topPadding: 0.75 * Ui.rem
    bottomPadding: 0.75 * Ui.rem
    leftPadding: Ui.rem
    rightPadding: Ui.rem
    RowLayout {
        width: upd.contentWidth
        spacing: 0.75 * Ui.rem
        KitIcon {
            objectName: "upd-icon:" + upd.index
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            name: upd.cask ? "app-window-mac" : "package"
            color: Ui.textSecondary
        }
        Column {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Text {
                width: parent.width
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: upd.name
                font.family: Ui.fontFamily
                font.pixelSize: Ui.px(0.875 * Ui.rem)
                font.weight: 600
                color: Ui.textPrimary
            }
            Small {
                objectName: "upd-line:" + upd.index
                width: parent.width
                elide: Text.ElideRight
                text: upd.line
            }
        }
        Link {
            objectName: "upd:" + upd.index
            text: "Update"
            onClicked: upd.view.updateOne(upd.index)
        }
    }
}
