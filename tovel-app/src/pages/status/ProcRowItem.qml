import QtQuick
import QtQuick.Layouts
import Tidyvane

// One row of the process table, 30 px high.
Item {
    id: row
    required property int index
    required property string name
    required property string count
    required property string memory
    required property string cpu
    required property color cpuColor
    required property real fill
    required property color meterColor
    required property string power
    required property color powerColor
    required property string pid
    required property color heat
    required property string icon
    signal menuRequested(Item button, int index)

    objectName: "proc:" + index
    height: 30
    // A row the list keeps for reuse is out of the table.
    visible: index >= 0

    function openMenu() { menuRequested(menuButton, index) }

    Rectangle {
        anchors.fill: parent
        color: hover.hovered ? Ui.rowHover : "transparent"
    }
    HoverHandler { id: hover }
    // The list gives its current row the focus; the ring stays inside the row, which the list clips.
    FocusRing {
        objectName: "proc-focus:" + row.index
        anchors.margins: 1
        targetRadius: 3
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Ui.rem
        anchors.rightMargin: Ui.rem
        spacing: 0.75 * Ui.rem

        Rectangle { implicitWidth: 3; implicitHeight: 16; radius: 1.5; color: row.heat }

        Item {
            id: nameCell
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            implicitHeight: 18
            readonly property real gap: 0.5 * Ui.rem
            Item {
                id: iconBox
                width: 18
                height: 18
                anchors.verticalCenter: parent.verticalCenter
                Image {
                    visible: row.icon !== ""
                    anchors.fill: parent
                    source: row.icon
                    sourceSize.width: 36
                    sourceSize.height: 36
                    asynchronous: true
                }
                Rectangle {
                    visible: row.icon === ""
                    anchors.fill: parent
                    radius: 4
                    color: Ui.iconPlaceholder
                    KitIcon { anchors.centerIn: parent; width: 11; height: 11; name: "cog"; color: Ui.textMuted }
                }
            }
            Text {
                id: nameText
                objectName: "proc-name:" + row.index
                anchors.verticalCenter: parent.verticalCenter
                x: iconBox.width + nameCell.gap
                width: Math.max(0, Math.min(implicitWidth, nameCell.width - x - (countText.visible ? countText.implicitWidth + nameCell.gap : 0)))
                text: row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Ui.fontFamily
                font.pixelSize: Ui.px(0.875 * Ui.rem)
                font.weight: 500
                color: Ui.textPrimary
            }
            Text {
                id: countText
                visible: row.count !== ""
                anchors.verticalCenter: parent.verticalCenter
                x: nameText.x + nameText.width + nameCell.gap
                text: row.count
                textFormat: Text.PlainText
                font.family: Ui.fontFamily
                font.pixelSize: Ui.px(0.75 * Ui.rem)
                color: Ui.textMuted
            }
        }
        Text {
            Layout.preferredWidth: 80
            horizontalAlignment: Text.AlignRight
            text: row.memory
            textFormat: Text.PlainText
            font.family: Ui.fontFamily
            font.pixelSize: Ui.px(0.875 * Ui.rem)
            color: Ui.textPrimary
        }
        RowLayout {
            Layout.preferredWidth: 150
            Layout.maximumWidth: 150
            spacing: 0.5 * Ui.rem
            Meter {
                objectName: "proc-meter:" + row.index
                Layout.fillWidth: true
                fraction: row.fill
                fill: row.meterColor
            }
            Text {
                Layout.preferredWidth: 44
                horizontalAlignment: Text.AlignRight
                text: row.cpu
                textFormat: Text.PlainText
                font.family: Ui.fontFamily
                font.pixelSize: Ui.px(0.875 * Ui.rem)
                color: row.cpuColor
            }
        }
        Text {
            Layout.preferredWidth: 70
            horizontalAlignment: Text.AlignRight
            text: row.power
            textFormat: Text.PlainText
            font.family: Ui.fontFamily
            font.pixelSize: Ui.px(0.875 * Ui.rem)
            color: row.powerColor
        }
        Text {
            Layout.preferredWidth: 70
            horizontalAlignment: Text.AlignRight
            text: row.pid
            textFormat: Text.PlainText
            font.family: Ui.fontFamily
            font.pixelSize: Ui.px(0.875 * Ui.rem)
            color: Ui.textSecondary
        }
        IconButton {
            id: menuButton
            objectName: "proc-menu:" + row.index
            implicitHeight: 24
            icon: "ellipsis"
            // The list is the Tab stop for its rows.
            activeFocusOnTab: false
            onClicked: row.menuRequested(menuButton, row.index)
        }
    }
}
