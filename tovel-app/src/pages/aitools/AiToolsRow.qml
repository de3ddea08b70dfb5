import QtQuick
import QtQuick.Layouts
import Tidyvane

// One row of the AI tools list: a tool's header or one of its items. A tool's rows together
// draw one glass panel: the header holds its top, the last item its bottom and the gap after.
Item {
    id: row
    property AiToolsView view
    required property string kind
    required property int item
    required property string name
    required property string label
    required property string path  // names the row's controls
    required property string place  // the path as the user reads it
    required property string size
    required property bool checked
    required property bool last
    required property string reason  // why the last move left it, one line
    required property string detail  // the whole reason

    readonly property bool header: kind === "group"
    readonly property real padEnd: 0.5 * Ui.rem
    readonly property real gap: 0.5 * Ui.rem

    implicitHeight: header ? padEnd + headerRow.implicitHeight + 0.5 * Ui.rem
                           : pick.implicitHeight + (last ? padEnd + gap : 0)

    // The panel's slice: a rounded rectangle cut to this row, so only its own edges show.
    Item {
        anchors.fill: parent
        anchors.bottomMargin: !row.header && row.last ? row.gap : 0
        clip: true
        Rectangle {
            x: 0
            y: row.header ? 0 : -20
            width: parent.width
            height: parent.height + (row.header ? 20 : (row.last ? 20 : 40))
            radius: 12
            color: Ui.surface
            border.width: 1
            border.color: Ui.surfaceBorder
        }
    }

    RowLayout {
        id: headerRow
        visible: row.header
        x: Ui.rem
        y: row.padEnd + 0.25 * Ui.rem
        width: parent.width - 2 * Ui.rem
        Text {
            objectName: "ai-group:" + row.name
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            elide: Text.ElideRight
            text: row.name
            font.family: Ui.fontFamily
            font.pixelSize: Ui.px(0.875 * Ui.rem)
            font.weight: 600
            color: Ui.textPrimary
        }
        Text {
            objectName: "ai-group-size:" + row.name
            textFormat: Text.PlainText
            text: row.size
            font.family: Ui.fontFamily
            font.pixelSize: Ui.px(0.875 * Ui.rem)
            font.weight: 600
            color: Ui.accent
        }
    }

    PickRow {
        id: pick
        visible: !row.header
        x: 1
        width: parent.width - 2
        radius: 0
        gap: 0
        endPadding: 5
        sidePadding: Ui.rem - 1
        checkName: "ai-" + row.path
        titleName: "ai-label:" + row.item
        subtitleName: "ai-path:" + row.item
        reasonName: "ai-reason:" + row.item
        sizeName: "ai-size:" + row.path
        revealName: "ai-r-" + row.path
        checked: row.checked
        title: row.label
        subtitle: row.place
        reason: row.reason
        reasonDetail: row.detail
        size: row.size
        titleLabel.font.weight: Font.Normal
        subtitleLabel.color: Ui.textMuted
        subtitleLabel.maximumLineCount: 1
        sizeLabel.font.family: Ui.fontFamily
        sizeLabel.font.pixelSize: Ui.px(0.75 * Ui.rem)
        onToggled: row.view.toggle(row.item)
        onReveal: row.view.reveal(row.item)
    }
}
