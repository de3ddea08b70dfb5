import QtQuick
import QtQuick.Controls
import Tidyvane

// The logo button's menu: the pages without a pill, keep-awake, the clean screen, updates and
// About. Its rows are read from the shell each time it opens.
Popup {
    id: menu
    required property AppShell shell
    property var rows: []
    property int current: -1  // the row the keyboard is on
    padding: 4
    width: Math.max(220, column.implicitWidth + 2 * padding)
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

    onAboutToShow: {
        rows = shell.logoRows()
        current = -1
    }

    function choose(index) {
        close()
        shell.chooseLogoRow(index)
    }

    background: Rectangle {
        radius: Ui.radius
        color: Ui.color("popover.background")
        border.width: 1
        border.color: Ui.color("border")
    }

    contentItem: Column {
        id: column
        objectName: "logo-menu-rows"
        focus: true
        Keys.onDownPressed: menu.current = (menu.current + 1) % menu.rows.length
        Keys.onUpPressed: menu.current = (menu.current + menu.rows.length - 1) % menu.rows.length
        Keys.onReturnPressed: if (menu.current >= 0) menu.choose(menu.current)
        Keys.onEnterPressed: if (menu.current >= 0) menu.choose(menu.current)
        Keys.onSpacePressed: if (menu.current >= 0) menu.choose(menu.current)
        Repeater {
            model: menu.rows
            delegate: Column {
                id: entry
                required property var modelData
                required property int index
                width: column.width
                Rectangle {
                    objectName: "logo-separator"
                    visible: entry.modelData.lineAbove
                    width: parent.width
                    height: visible ? 9 : 0
                    color: "transparent"
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 1
                        color: Ui.color("border")
                    }
                }
                Rectangle {
                    objectName: "logo-item:" + entry.modelData.label
                    width: parent.width
                    implicitWidth: row.implicitWidth + 20
                    height: 28
                    radius: Ui.radius - 2
                    color: mouse.containsMouse || menu.current === entry.index ? Ui.color("list.hover.background") : "transparent"
                    Row {
                        id: row
                        anchors.verticalCenter: parent.verticalCenter
                        x: 8
                        spacing: 8
                        TitleIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: entry.modelData.icon
                            size: 14
                            color: Ui.textSecondary
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.modelData.label
                            color: Ui.color("popover.foreground")
                            font.family: Ui.fontFamily
                            font.pointSize: Ui.pt(0.875 * Ui.rem)
                        }
                        Item { width: 12; height: 1 }
                    }
                    TitleIcon {
                        objectName: "logo-check"
                        visible: entry.modelData.checked
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        name: "check"
                        size: 14
                        color: Ui.color("popover.foreground")
                    }
                    MouseArea {
                        id: mouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: menu.choose(entry.index)
                    }
                }
            }
        }
    }
}
