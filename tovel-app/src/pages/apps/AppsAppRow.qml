import QtQuick
import Tidyvane

// One installed app: its icon, name and details, why its last uninstall left it, a reveal button
// and its tick. A click anywhere on the row ticks it too.
PickRow {
    id: row
    property UninstallTabView view
    required property int index
    required property string name
    required property string details
    required property string icon
    required checked
    required reason
    required reasonDetail
    width: ListView.view.width
    height: row.reason === "" ? 58 : 74
    checkLast: true
    clickToggles: true
    lit: row.checked
    lineSpacing: 2
    rowName: "app:" + row.index
    checkName: "app-check:" + row.index
    titleName: "app-name:" + row.index
    subtitleName: "app-details:" + row.index
    reasonName: "app-reason:" + row.index
    revealName: "app-reveal:" + row.index
    title: row.name
    subtitle: row.details
    reasonLabel.color: Ui.amber
    onToggled: (value) => row.view.setChecked(row.index, value)
    onReveal: row.view.revealApp(row.index)
    leading: Item {
        width: 36
        height: 36
        Image {
            visible: row.icon !== ""
            anchors.fill: parent
            source: row.icon
            sourceSize.width: 72
            sourceSize.height: 72
            asynchronous: true
            fillMode: Image.PreserveAspectFit
        }
        Rectangle {
            visible: row.icon === ""
            anchors.fill: parent
            radius: 7.92
            color: Ui.iconPlaceholder
            KitIcon {
                anchors.centerIn: parent
                width: 18
                height: 18
                name: "app-window-mac"
                color: Ui.textMuted
            }
        }
    }
}
