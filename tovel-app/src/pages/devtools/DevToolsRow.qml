import QtQuick
import QtQuick.Layouts
import Tidyvane

// One row of the developer cache list: a group's header or one cache with its check box.
Item {
    id: row
    property DevToolsView view
    required property string kind
    required property int item
    required property string name
    required property string note
    required property string paths
    required property string size
    required property bool checked
    required property bool review
    required property string reason  // why the last move left part of it, one line
    required property string detail  // the whole reason

    readonly property bool header: kind === "group"

    implicitHeight: header ? headerRow.implicitHeight + Ui.rem : pick.implicitHeight

    RowLayout {
        id: headerRow
        visible: row.header
        x: 0.75 * Ui.rem
        y: 0.75 * Ui.rem
        width: parent.width - 1.5 * Ui.rem
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            elide: Text.ElideRight
            text: row.name
            font.family: Ui.fontFamily
            font.pixelSize: Ui.px(0.75 * Ui.rem)
            font.weight: 600
            color: Ui.textSecondary
        }
        Text {
            textFormat: Text.PlainText
            objectName: "dev-group-size:" + row.name
            text: row.size
            font.family: Ui.fontFamily
            font.pixelSize: Ui.px(0.75 * Ui.rem)
            color: Ui.textMuted
        }
    }

    PickRow {
        id: pick
        visible: !row.header
        width: parent.width
        gap: 0
        rowName: row.header ? "" : "dev-row:" + row.item
        checkName: row.header ? "" : "dev-check:" + row.item
        reasonName: row.header ? "" : "dev-reason:" + row.item
        sizeName: row.header ? "" : "dev-size:" + row.item
        revealName: row.header ? "" : "dev-reveal:" + row.item
        checked: row.checked
        title: row.name
        subtitle: row.note
        reason: row.reason
        reasonDetail: row.detail
        size: row.size
        onToggled: row.view.toggle(row.item)
        onReveal: row.view.reveal(row.item)
        warningName: row.header ? "" : "dev-review:" + row.item
        warning: row.review ? "Review first" : ""
        Text {
            textFormat: Text.PlainText
            objectName: row.header ? "" : "dev-paths:" + row.item
            width: parent.width
            elide: Text.ElideRight
            maximumLineCount: 1
            text: row.paths
            font.family: "Menlo"
            font.pixelSize: Ui.px(0.75 * Ui.rem)
            color: Ui.textMuted
        }
    }
}
