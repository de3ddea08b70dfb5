import QtQuick
import Tidyvane

// The panel of a long operation: a busy planet, "Title · 3 of 12", bytes, a bar and the item
// in hand. snapshot: {current, itemsDone, itemsTotal, bytesDone, bytesTotal}. With a `job` doing
// long work, how long it has run and its Stop button too.
Glass {
    id: root
    property string title
    property var snapshot: ({})
    property int orbKind: 0
    property KitJob job: null
    readonly property var texts: Kit.panelTexts(root.title, root.snapshot)

    width: parent ? parent.width : implicitWidth
    topPadding: 0.75 * Ui.rem
    bottomPadding: 0.75 * Ui.rem
    leftPadding: Ui.rem
    rightPadding: Ui.rem

    Item {
        width: root.contentWidth
        height: Math.max(orb.height, column.implicitHeight)

        Orb {
            id: orb
            anchors.verticalCenter: parent.verticalCenter
            width: implicitWidth
            height: implicitHeight
            kind: root.orbKind
            busy: true
            size: 36
        }
        Column {
            id: column
            x: orb.width + 0.75 * Ui.rem
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - x
            spacing: 6

            Item {
                width: parent.width
                height: Math.max(titleText.implicitHeight, countText.implicitHeight)
                Text {
                    textFormat: Text.PlainText
                    id: titleText
                    width: parent.width - countText.implicitWidth - 0.75 * Ui.rem
                    elide: Text.ElideRight
                    text: root.texts.title
                    font.family: Ui.fontFamily
                    font.pointSize: Ui.pt(0.875 * Ui.rem)
                    font.weight: 600
                    color: Ui.textPrimary
                }
                Text {
                    textFormat: Text.PlainText
                    id: countText
                    anchors.right: parent.right
                    anchors.baseline: titleText.baseline
                    text: root.texts.count
                    font.family: Ui.monoFamily
                    font.pointSize: Ui.pt(0.75 * Ui.rem)
                    color: Ui.textSecondary
                }
            }
            Meter {
                width: parent.width
                fill: Ui.accent
                fraction: root.texts.fraction
            }
            Item {
                width: parent.width
                height: Math.max(itemText.implicitHeight, clock.visible ? clock.implicitHeight : 0)
                Text {
                    id: itemText
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - (clock.visible ? clock.implicitWidth + 0.75 * Ui.rem : 0)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: root.texts.item
                    font.family: Ui.fontFamily
                    font.pointSize: Ui.pt(0.75 * Ui.rem)
                    color: Ui.textMuted
                }
                JobClock {
                    id: clock
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    job: root.job
                    name: root.objectName
                }
            }
        }
    }
}
