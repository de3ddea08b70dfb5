import QtQuick
import QtQuick.Controls
import Tidyvane

// One line of the side list: a heading, or an entry with its colour dot, icon, name, size and
// change since the last measurement, and why it could not be moved when it could not.
Item {
    id: row
    required property var model
    required property AnalyzeView view
    signal menu(int number)

    readonly property bool heading: model.kind === "heading"
    objectName: model.key
    height: heading ? headingText.implicitHeight + headingText.topPadding + headingText.bottomPadding
                    : entry.implicitHeight + 10

    Text {
        id: headingText
        visible: row.heading
        width: parent.width
        topPadding: model.key === "head:grew" ? 0.25 * Ui.rem : 0.75 * Ui.rem
        bottomPadding: 0.25 * Ui.rem
        leftPadding: 0.5 * Ui.rem
        rightPadding: 0.5 * Ui.rem
        text: row.heading ? model.text : ""
        textFormat: Text.PlainText
        color: model.key === "head:grew" ? Ui.amber : Ui.textSecondary
        font.family: Ui.fontFamily
        font.pixelSize: Ui.px(0.75 * Ui.rem)
        font.weight: Font.DemiBold
    }

    Rectangle {
        anchors.fill: parent
        visible: !row.heading
        radius: 8
        color: model.selected || mouse.containsMouse ? Ui.rowHover : "transparent"

        Row {
            id: entry
            x: 0.5 * Ui.rem
            width: parent.width - Ui.rem
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0.5 * Ui.rem
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: row.heading ? "transparent" : model.dot
            }
            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                name: row.heading ? "" : model.icon
                color: model.insight ? Ui.green : Ui.textSecondary
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: entry.width - 8 - 16 - Ui.rem
                Text {
                    width: parent.width
                    text: row.heading ? "" : model.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Ui.textPrimary
                    font.family: Ui.fontFamily
                    font.pixelSize: Ui.px(0.875 * Ui.rem)
                    font.weight: Font.Medium
                }
                Row {
                    spacing: 0.25 * Ui.rem
                    Text {
                        text: row.heading ? "" : model.size
                        textFormat: Text.PlainText
                        color: model.measuring ? Ui.accent : Ui.textMuted
                        font.family: Ui.fontFamily
                        font.pixelSize: Ui.px(0.75 * Ui.rem)
                    }
                    Text {
                        visible: text !== ""
                        text: row.heading ? "" : model.badge
                        textFormat: Text.PlainText
                        color: model.up ? Ui.amber : Ui.green
                        font.family: Ui.fontFamily
                        font.pixelSize: Ui.px(0.75 * Ui.rem)
                        font.weight: Font.DemiBold
                    }
                }
                Text {
                    objectName: row.heading ? "" : "an-reason:" + model.number
                    visible: text !== ""
                    width: parent.width
                    text: row.heading ? "" : model.reason
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Ui.red
                    font.family: Ui.fontFamily
                    font.pixelSize: Ui.px(0.75 * Ui.rem)
                }
            }
        }

        MouseArea {
            id: mouse
            anchors.fill: parent
            enabled: !row.heading
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            cursorShape: Qt.PointingHandCursor
            ToolTip.visible: containsMouse && !row.heading && model.reasonDetail !== ""
            ToolTip.text: row.heading ? "" : model.reasonDetail
            onClicked: (mouse) => {
                if (!row.view) return
                row.ListView.view.currentIndex = model.index
                if (mouse.button === Qt.RightButton) row.menu(model.number)
                else row.view.rowClicked(model.number)
            }
        }
    }

    // The keyboard's place in the list, while the list has the focus.
    FocusRing {
        visible: !row.heading && row.ListView.isCurrentItem && row.ListView.view.activeFocus
        anchors.margins: 1
        targetRadius: 7
    }
}
