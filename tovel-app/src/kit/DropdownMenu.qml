import QtQuick
import QtQuick.Controls
import Tidyvane

// A button that opens a menu under itself. items: [{value, label, icon?, enabled?}, ...];
// choosing one reports triggered(value). The entries are named "<objectName>-item:<n>".
// Space, Return or Down open it; the arrows move, Return chooses, Escape closes.
ActionButton {
    id: root
    property var items: []
    readonly property alias opened: menu.opened
    signal triggered(var value)

    onClicked: menu.opened ? menu.close() : menu.open()
    Keys.onDownPressed: menu.open()

    trailingIcon: menu.opened ? "chevron-up" : "chevron-down"

    Menu {
        id: menu
        y: root.height + 4
        padding: 4
        onOpened: currentIndex = 0
        onClosed: root.forceActiveFocus()
        background: Rectangle {
            implicitWidth: Math.max(root.width, 160)
            radius: Ui.radius
            color: Ui.color("popover.background")
            border.width: 1
            border.color: Ui.color("border")
        }
        Instantiator {
            model: root.items
            delegate: MenuItem {
                id: entry
                required property var modelData
                required property int index
                objectName: root.objectName + "-item:" + index
                text: modelData.label
                enabled: modelData.enabled !== false
                implicitHeight: 28
                onTriggered: root.triggered(modelData.value)
                contentItem: Row {
                    spacing: 0.5 * Ui.rem
                    leftPadding: 0.25 * Ui.rem
                    KitIcon {
                        visible: (entry.modelData.icon || "") !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        name: entry.modelData.icon || ""
                        color: label.color
                    }
                    Text {
                        textFormat: Text.PlainText
                        id: label
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.text
                        font.family: Ui.fontFamily
                        font.pointSize: Ui.pt(0.875 * Ui.rem)
                        color: entry.enabled ? Ui.color("popover.foreground") : Ui.textMuted
                    }
                }
                background: Rectangle {
                    radius: Ui.radius - 2
                    color: entry.highlighted ? Ui.color("list.hover.background") : "transparent"
                }
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }
}
