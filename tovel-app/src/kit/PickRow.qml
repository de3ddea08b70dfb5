import QtQuick
import QtQuick.Layouts
import Tidyvane

// One row of a list of things to pick: a check box, a title with its badges, a subtitle and any
// further lines given to it, why the last move left the thing, its size and a reveal button,
// on a rounded band that lights under the pointer. The page names the parts its tests find
// (`checkName`, `titleName`, …); a part with nothing to show takes no room. A tick is reported
// as toggled(new value), the reveal button as reveal(); the owner stores the tick.
Item {
    id: row
    property bool checked: false
    property bool checkable: true
    // The check box at the row's end instead of its start.
    property bool checkLast: false
    // A click anywhere on the row ticks it, as the check box would.
    property bool clickToggles: false
    property bool revealable: true
    property string title
    property string subtitle
    property string reason
    property string reasonDetail
    property string size
    // A caution beside the title (an amber badge), shown when not empty.
    property string warning
    property string rowName
    property string checkName
    property string titleName
    property string subtitleName
    property string reasonName
    property string sizeName
    property string warningName
    property string revealName
    // The band's look: its corners, the room between rows and inside a row, and whether it stays lit.
    property real radius: 10
    property real gap: 2
    property real sidePadding: 0.75 * Ui.rem
    property real endPadding: 0.5 * Ui.rem
    property bool lit: false
    property color litColor: Ui.rowHover
    property real badgeSpacing: 0.5 * Ui.rem
    property real lineSpacing: 0
    readonly property bool hovered: hover.hovered
    // Lines under the subtitle; items beside the title; items before the size and reveal button;
    // items before the check box at the start.
    default property alias lines: moreLines.data
    property alias badges: badgeRow.data
    property alias trailing: trailingRow.data
    property alias leading: leadingRow.data
    // For a page whose Part sets a part's type apart.
    property alias titleLabel: titleText
    property alias subtitleLabel: subtitleText
    property alias reasonLabel: reasonText
    property alias sizeLabel: sizeText
    signal toggled(bool checked)
    signal reveal()

    implicitHeight: content.implicitHeight + 2 * endPadding + gap

    Rectangle {
        objectName: row.rowName
        anchors.fill: parent
        anchors.bottomMargin: row.gap
        radius: row.radius
        color: row.lit || hover.hovered ? row.litColor : "transparent"
        HoverHandler { id: hover }
        MouseArea {
            anchors.fill: parent
            enabled: row.clickToggles && row.enabled
            cursorShape: Qt.PointingHandCursor
            onClicked: row.toggled(!row.checked)
        }

        RowLayout {
            id: content
            anchors.fill: parent
            anchors.leftMargin: row.sidePadding
            anchors.rightMargin: row.sidePadding
            spacing: 0.75 * Ui.rem
            Row {
                id: leadingRow
                visible: implicitWidth > 0
                spacing: 0.75 * Ui.rem
            }
            KitCheckBox {
                objectName: row.checkLast ? "" : row.checkName
                visible: row.checkable && !row.checkLast
                checked: row.checked
                onToggled: (value) => row.toggled(value)
            }
            Column {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                spacing: row.lineSpacing
                Row {
                    width: parent.width
                    spacing: 0.5 * Ui.rem
                    Text {
                        id: titleText
                        objectName: row.titleName
                        textFormat: Text.PlainText
                        width: Math.min(implicitWidth, parent.width - (badgeRow.width > 0 ? badgeRow.width + parent.spacing : 0))
                        elide: Text.ElideRight
                        text: row.title
                        font.family: Ui.fontFamily
                        font.pixelSize: Ui.px(0.875 * Ui.rem)
                        font.weight: 600
                        color: Ui.textPrimary
                    }
                    Row {
                        id: badgeRow
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: row.badgeSpacing
                        Badge {
                            objectName: row.warningName
                            visible: row.warning !== ""
                            text: row.warning
                            tone: Ui.amber
                        }
                    }
                }
                Text {
                    id: subtitleText
                    objectName: row.subtitleName
                    visible: text !== ""
                    textFormat: Text.PlainText
                    width: parent.width
                    elide: Text.ElideRight
                    text: row.subtitle
                    font.family: Ui.fontFamily
                    font.pixelSize: Ui.px(0.75 * Ui.rem)
                    color: Ui.textSecondary
                }
                Column {
                    id: moreLines
                    width: parent.width
                }
                ReasonLine {
                    id: reasonText
                    objectName: row.reasonName
                    width: parent.width
                    text: row.reason
                    detail: row.reasonDetail
                }
            }
            Row {
                id: trailingRow
                visible: implicitWidth > 0
                spacing: 0.75 * Ui.rem
            }
            Text {
                id: sizeText
                objectName: row.sizeName
                visible: row.size !== ""
                textFormat: Text.PlainText
                text: row.size
                font.family: "Menlo"
                font.pixelSize: Ui.px(0.875 * Ui.rem)
                color: Ui.textSecondary
            }
            IconButton {
                objectName: row.revealName
                visible: row.revealable
                icon: "folder-open"
                onClicked: row.reveal()
            }
            KitCheckBox {
                objectName: row.checkLast ? row.checkName : ""
                visible: row.checkable && row.checkLast
                checked: row.checked
                onToggled: (value) => row.toggled(value)
            }
        }
    }
}
