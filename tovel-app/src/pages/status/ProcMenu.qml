import QtQuick
import QtQuick.Controls
import Tidyvane

// A process row's menu. items: [{value, label, icon} or {separator: true}]; a choice reports
// chosen(value). Entries are named "proc-menu-item:<value>". Up and Down move, Return chooses,
// Escape closes.
Popup {
    id: root
    property var items: []
    property int current: 0
    signal chosen(string value)

    padding: 4
    focus: true
    onOpened: { current = 0; list.forceActiveFocus() }

    background: Rectangle {
        radius: 8
        color: Ui.band
        border.width: 1
        border.color: Ui.surfaceBorder
    }

    contentItem: Column {
        id: list
        focus: true
        Keys.onUpPressed: root.current = root.step(-1)
        Keys.onDownPressed: root.current = root.step(1)
        Keys.onReturnPressed: root.pick(root.current)
        Keys.onEnterPressed: root.pick(root.current)
        Repeater {
            model: root.items
            delegate: Item {
                id: entry
                required property var modelData
                required property int index
                readonly property bool separator: modelData.separator === true
                objectName: separator ? "" : "proc-menu-item:" + modelData.value
                width: 170
                height: separator ? 9 : 28
                Rectangle {
                    visible: entry.separator
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 1
                    color: Ui.surfaceBorder
                }
                Rectangle {
                    visible: !entry.separator
                    anchors.fill: parent
                    radius: 5
                    color: mouse.containsMouse || root.current === entry.index ? Ui.iconHover : "transparent"
                }
                Row {
                    visible: !entry.separator
                    anchors.verticalCenter: parent.verticalCenter
                    x: 0.5 * Ui.rem
                    spacing: 0.5 * Ui.rem
                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        name: entry.modelData.icon || ""
                        color: Ui.textSecondary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.modelData.label || ""
                        textFormat: Text.PlainText
                        font.family: Ui.fontFamily
                        font.pixelSize: Ui.px(0.875 * Ui.rem)
                        color: Ui.textPrimary
                    }
                }
                MouseArea {
                    id: mouse
                    anchors.fill: parent
                    enabled: !entry.separator
                    hoverEnabled: true
                    onClicked: root.pick(entry.index)
                }
            }
        }
    }

    function step(d) {
        let i = current
        for (let n = 0; n < items.length; ++n) {
            i = (i + d + items.length) % items.length
            if (items[i].separator !== true) return i
        }
        return current
    }
    function pick(i) {
        const item = items[i]
        if (!item || item.separator === true) return
        close()
        chosen(item.value)
    }
}
