import QtQuick
import QtQuick.Layouts
import Tidyvane

// The Apps page: a toolbar with the three tabs, the message line and the current tab's body
// (installed apps, Homebrew updates or startup items).
Item {
    id: page
    required property AppsView view

    // A row that goes (moved to the Trash, uninstalled) or a button replaced hands the focus on.
    FocusHandoff { area: page }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 0.5 * Ui.rem
        anchors.rightMargin: 0.5 * Ui.rem
        spacing: 0.75 * Ui.rem

        // ------------------------------------------------------------ toolbar
        // The sort headers hang on the toolbar's right edge, so they follow every width the
        // window takes (laid out by a RowLayout they kept a wider window's place after a resize).
        Item {
            Layout.fillWidth: true
            implicitHeight: Math.max(tabsRow.implicitHeight, sortRow.implicitHeight)
            Row {
                id: tabsRow
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0.5 * Ui.rem
                Segmented {
                    objectName: "apps-tab"
                    name: "apps-tab"
                    anchors.verticalCenter: parent.verticalCenter
                    choices: [{value: 0, label: "Uninstall"}, {value: 1, label: "Updates"}, {value: 2, label: "Startup"}]
                    current: page.view.tab
                    onSelected: (value) => page.view.setTab(value)
                }
                IconButton {
                    objectName: "apps-refresh"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "rotate-cw"
                    onClicked: page.view.refreshPressed()
                }
                Small {
                    objectName: "apps-loading"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: page.view.busy
                    text: "Loading\u2026"
                }
                // Long work of any tab: how long it has run, and its Stop.
                JobClock {
                    anchors.verticalCenter: parent.verticalCenter
                    job: page.view.longJob
                    name: "apps-work"
                }
            }
            Row {
                id: sortRow
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: page.view.tab === 0
                spacing: Ui.rem
                Repeater {
                    model: ["Name", "App size", "Last Used", "Installed"]
                    delegate: Text {
                        id: sortLabel
                        required property string modelData
                        required property int index
                        objectName: modelData
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.view.uninstall.sortLabels[index]
                        textFormat: Text.PlainText
                        font.family: Ui.fontFamily
                        font.pixelSize: Ui.px(0.875 * Ui.rem)
                        font.weight: page.view.uninstall.sortKey === index ? 600 : 500
                        color: sortMouse.containsMouse ? Ui.textPrimary : Ui.textSecondary
                        activeFocusOnTab: true
                        Keys.onPressed: (event) => {
                            if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                                page.view.uninstall.sortBy(sortLabel.index)
                                event.accepted = true
                            }
                        }
                        MouseArea {
                            id: sortMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: page.view.uninstall.sortBy(sortLabel.index)
                        }
                        FocusRing { targetRadius: 2 }
                    }
                }
                IconButton {
                    objectName: "apps-search"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "search"
                    onClicked: {
                        page.view.uninstall.toggleSearch()
                        if (page.view.uninstall.searchOpen) uninstallTab.focusQuery()
                    }
                }
            }
        }

        // ------------------------------------------------------------ message line
        // An uninstall's outcome is a sentence naming what stayed and why, here or on the error line
        // below: both wrap rather than lose its end.
        StatusLine {
            objectName: "apps-status"
            view: page.view
            showError: false
            wrapMode: Text.Wrap
            maximumLineCount: 4
            Layout.fillWidth: true
            leftPadding: 0.75 * Ui.rem
            rightPadding: 0.75 * Ui.rem
        }
        AppsErrorLine {
            objectName: "apps-error"
            view: page.view
            visible: text !== "" && page.view.tab === 0
            wrapMode: Text.Wrap
            maximumLineCount: 4
            Layout.fillWidth: true
        }

        // ------------------------------------------------------------ body
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 0

            AppsUninstallTab {
                id: uninstallTab
                visible: page.view.tab === 0
                anchors.fill: parent
                view: page.view.uninstall
            }
            AppsUpdatesTab {
                visible: page.view.tab === 1
                anchors.fill: parent
                view: page.view.updates
            }
            AppsStartupTab {
                visible: page.view.tab === 2
                anchors.fill: parent
                view: page.view.startup
            }
        }
    }
}
