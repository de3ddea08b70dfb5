import QtQuick
import QtQuick.Controls
import Tidyvane

// One entry of the purge list: a click anywhere toggles it (the check box too, once); the
// reveal button only reveals. It draws the list frame's sides, and its bottom when it is last.
Item {
    id: root
    property int rowIndex
    property string titleText
    property string subtitleText
    property string sizeText
    property bool ticked
    // A refused entry draws no check box, and a click on it ticks nothing.
    property bool tickable: true
    property var badgeList: []
    property string reasonText
    property string detailText
    // Why it waits for the user's own tick.
    property string noteText
    property bool last: false
    signal toggle()
    signal reveal()

    objectName: "purge-row:" + rowIndex
    implicitHeight: pick.implicitHeight
    height: implicitHeight

    // The frame: side borders, and a rounded bottom under the last row.
    Item {
        anchors.fill: parent
        clip: true
        Rectangle {
            width: parent.width
            y: -20
            height: parent.height + 20
            radius: root.last ? 10 : 0
            color: pick.hovered ? Ui.accentSurface : Ui.surface
            border.width: 1
            border.color: Ui.surfaceBorder
        }
    }
    Rectangle {
        visible: !root.last
        x: 1
        width: parent.width - 2
        anchors.bottom: parent.bottom
        height: 1
        color: Ui.divider
    }
    PickRow {
        id: pick
        width: parent.width
        litColor: "transparent"
        gap: root.last ? 2 : 1
        lineSpacing: 2
        clickToggles: root.tickable
        revealable: false
        checkable: root.tickable
        checked: root.ticked
        checkName: "purge-check:" + root.rowIndex
        titleName: "purge-title:" + root.rowIndex
        reasonName: "purge-reason:" + root.rowIndex
        title: root.titleText
        subtitle: root.subtitleText
        reason: root.reasonText
        reasonDetail: root.detailText
        titleLabel.elide: Text.ElideMiddle
        titleLabel.font.weight: Font.Normal
        subtitleLabel.elide: Text.ElideMiddle
        subtitleLabel.color: Ui.textMuted
        onToggled: root.toggle()
        Small {
            objectName: "purge-note:" + root.rowIndex
            visible: text !== ""
            width: parent.width
            elide: Text.ElideRight
            text: root.noteText
            color: Ui.amber
        }
        trailing: [
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0.375 * Ui.rem
                Repeater {
                    model: root.badgeList
                    Badge {
                        required property var modelData
                        text: modelData.text
                        tone: modelData.color
                    }
                }
            },
            Text {
                objectName: "purge-size:" + root.rowIndex
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                width: 84
                horizontalAlignment: Text.AlignRight
                text: root.sizeText
                font.family: Ui.fontFamily
                font.pointSize: Ui.pt(0.875 * Ui.rem)
                color: Ui.textSecondary
            },
            ActionButton {
                objectName: "purge-reveal:" + root.rowIndex
                anchors.verticalCenter: parent.verticalCenter
                kind: "ghost"
                icon: "folder-open"
                onClicked: root.reveal()
                ToolTip.visible: hovered
                ToolTip.text: "Reveal in Finder"
            }
        ]
    }
}
