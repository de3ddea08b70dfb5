import QtQuick
import QtQuick.Layouts
import Tidyvane

// The Uninstall tab: the search field, the inventory line, the list of installed apps, the
// work panel of a running uninstall and the selection bar.
ColumnLayout {
    id: tab
    required property UninstallTabView view
    spacing: 0.5 * Ui.rem

    function focusQuery() { query.forceActiveFocus() }

    Rectangle {
        visible: tab.view.searchOpen
        Layout.fillWidth: true
        implicitHeight: 30
        radius: 8
        color: Ui.surface
        border.width: 1
        border.color: query.activeFocus ? Ui.accent : Ui.surfaceBorder
        TextInput {
            id: query
            objectName: "apps-query"
            anchors.fill: parent
            anchors.leftMargin: 0.75 * Ui.rem
            anchors.rightMargin: 0.75 * Ui.rem
            verticalAlignment: TextInput.AlignVCenter
            clip: true
            // In the Tab order, so Tab goes on to the results and Shift+Tab from them comes back.
            activeFocusOnTab: true
            text: tab.view.query
            font.family: Ui.fontFamily
            font.pixelSize: Ui.px(0.8125 * Ui.rem)
            color: Ui.textPrimary
            selectionColor: Ui.accent
            onTextEdited: tab.view.setQuery(text)
            Keys.onEscapePressed: tab.view.toggleSearch()
            Text {
                visible: query.text === ""
                anchors.verticalCenter: parent.verticalCenter
                text: "Search apps"
                font: query.font
                color: Ui.textMuted
            }
        }
    }

    Row {
        Layout.fillWidth: true
        leftPadding: 0.75 * Ui.rem
        rightPadding: 0.75 * Ui.rem
        spacing: 0.5 * Ui.rem
        Text {
            id: installedTitle
            text: "Installed Apps"
            font.family: Ui.fontFamily
            font.pixelSize: Ui.px(0.75 * Ui.rem)
            font.weight: 600
            color: Ui.textSecondary
        }
        Text {
            objectName: "apps-count"
            anchors.baseline: installedTitle.baseline
            text: tab.view.inventoryLine
            textFormat: Text.PlainText
            font.family: Ui.fontFamily
            font.pixelSize: Ui.px(0.75 * Ui.rem)
            color: Ui.textMuted
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: 0

        RowList {
            objectName: "apps-list"
            visible: !tab.view.firstLoad
            anchors.fill: parent
            clip: true
            model: tab.view.apps
            boundsBehavior: Flickable.StopAtBounds
            delegate: AppsAppRow { view: tab.view }
        }

        Column {
            objectName: "apps-first-load"
            visible: tab.view.firstLoad
            width: parent.width
            topPadding: 2.5 * Ui.rem
            bottomPadding: 2.5 * Ui.rem
            spacing: 0.75 * Ui.rem
            Orb {
                anchors.horizontalCenter: parent.horizontalCenter
                width: implicitWidth
                height: implicitHeight
                kind: 5
                size: 90
                busy: tab.view.firstLoad
            }
            Small {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Reading installed apps\u2026"
            }
        }
    }

    WorkPanel {
        objectName: "apps-work-panel"
        visible: tab.view.uninstalling
        Layout.fillWidth: true
        title: "Uninstalling"
        snapshot: tab.view.uninstalling ? tab.view.work : ({})
        orbKind: 5
    }

    Item {
        visible: !tab.view.uninstalling && tab.view.selectedCount > 0
        Layout.fillWidth: true
        implicitHeight: barRow.implicitHeight + 0.75 * Ui.rem
        Rectangle { width: parent.width; height: 1; color: Ui.hairline }
        RowLayout {
            id: barRow
            y: 0.75 * Ui.rem
            width: parent.width
            Row {
                spacing: 0.5 * Ui.rem
                Text {
                    id: selectedText
                    objectName: "apps-selected"
                    text: tab.view.selectedCount + " selected"
                    font.family: Ui.fontFamily
                    font.pixelSize: Ui.px(0.875 * Ui.rem)
                    color: Ui.textSecondary
                }
                Link {
                    objectName: "apps-none"
                    anchors.baseline: selectedText.baseline
                    text: "Deselect"
                    onClicked: tab.view.deselect()
                }
            }
            Item { Layout.fillWidth: true }
            ActionButton {
                objectName: "apps-uninstall"
                kind: "primary"
                text: tab.view.uninstallLabel
                enabled: tab.view.uninstallEnabled
                onClicked: tab.view.confirmUninstall()
            }
        }
    }
}
