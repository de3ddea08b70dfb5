import QtQuick
import QtQuick.Layouts
import Tidyvane

// The Updates tab: an upgrade that did not reach Terminal, if any; checking, the empty or
// failed state, or the outdated packages.
AppsTabBody {
    id: tab
    required property UpdatesTabView view
    errorName: "updates-error"
    error: tab.view.error
    errorDetail: tab.view.errorDetail

    Small {
        objectName: "updates-checking"
        visible: tab.view.state === UpdatesTabView.Checking
        padding: 1.5 * Ui.rem
        text: "Checking Homebrew for updates\u2026"
    }

    Column {
        id: empty
        objectName: "updates-empty"
        visible: tab.view.state === UpdatesTabView.UpToDate || tab.view.state === UpdatesTabView.CheckFailed
        width: parent.width
        topPadding: 2.5 * Ui.rem
        bottomPadding: 2.5 * Ui.rem
        spacing: 0.5 * Ui.rem
        readonly property bool failed: tab.view.state === UpdatesTabView.CheckFailed
        KitIcon {
            objectName: "updates-icon"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36
            height: 36
            name: empty.failed ? "triangle-alert" : "circle-check"
            color: empty.failed ? Ui.amber : Ui.green
        }
        Text {
            objectName: "updates-title"
            anchors.horizontalCenter: parent.horizontalCenter
            text: empty.failed ? "Couldn't check for updates" : "Everything is up to date"
            font.family: Ui.fontFamily
            font.pixelSize: Ui.rem
            font.weight: 600
            color: Ui.textPrimary
        }
        Small {
            objectName: "updates-note"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: tab.view.note
        }
    }

    RowList {
        objectName: "updates-scroll"
        visible: tab.view.state === UpdatesTabView.List
        anchors.fill: parent
        clip: true
        spacing: 0.5 * Ui.rem
        boundsBehavior: Flickable.StopAtBounds
        model: tab.view.rows
        header: Item {
            width: ListView.view.width
            height: headerRow.implicitHeight + 0.5 * Ui.rem
            RowLayout {
                id: headerRow
                width: parent.width
                Text {
                    objectName: "updates-count"
                    Layout.leftMargin: 0.75 * Ui.rem
                    text: tab.view.header
                    font.family: Ui.fontFamily
                    font.pixelSize: Ui.px(0.75 * Ui.rem)
                    color: Ui.textSecondary
                }
                Item { Layout.fillWidth: true }
                Link {
                    objectName: "update-all"
                    Layout.rightMargin: 0.75 * Ui.rem
                    text: "Update all in Terminal"
                    onClicked: tab.view.updateAll()
                }
            }
        }
        delegate: AppsUpdateRow { view: tab.view }
    }
}
