import QtQuick
import QtQuick.Layouts
import Tidyvane

// The Apps page: a toolbar with the three tabs, the result and error lines, and the current
// tab's body (installed apps, Homebrew updates or startup items).
Item {
    id: page
    property QtObject view

    Component.onCompleted: page.view.rendered()

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 0.5 * Ui.rem
        anchors.rightMargin: 0.5 * Ui.rem
        spacing: 0.75 * Ui.rem

        // ------------------------------------------------------------ toolbar
        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            Row {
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
            }
            Item { Layout.fillWidth: true }
            Row {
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
                        text: page.view.sortLabels[index]
                        font.family: Ui.fontFamily
                        font.pixelSize: Ui.px(0.875 * Ui.rem)
                        font.weight: page.view.sortKey === index ? 600 : 500
                        color: sortMouse.containsMouse ? Ui.textPrimary : Ui.textSecondary
                        activeFocusOnTab: true
                        Keys.onPressed: (event) => {
                            if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                                page.view.sortBy(sortLabel.index)
                                event.accepted = true
                            }
                        }
                        MouseArea {
                            id: sortMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: page.view.sortBy(sortLabel.index)
                        }
                        FocusRing { targetRadius: 2 }
                    }
                }
                IconButton {
                    objectName: "apps-search"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "search"
                    onClicked: {
                        page.view.toggleSearch()
                        if (page.view.searchOpen) query.forceActiveFocus()
                    }
                }
            }
        }

        Small {
            objectName: "apps-status"
            visible: page.view.status !== ""
            Layout.fillWidth: true
            leftPadding: 0.75 * Ui.rem
            rightPadding: 0.75 * Ui.rem
            wrapMode: Text.WordWrap
            text: page.view.status
        }
        Text {
            objectName: "apps-error"
            visible: page.view.error !== "" && page.view.tab === 0
            Layout.fillWidth: true
            leftPadding: 0.75 * Ui.rem
            rightPadding: 0.75 * Ui.rem
            wrapMode: Text.WordWrap
            text: page.view.error
            font.family: Ui.fontFamily
            font.pixelSize: Ui.px(0.75 * Ui.rem)
            color: Ui.red
        }

        // ------------------------------------------------------------ body
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 0

            // Uninstall
            ColumnLayout {
                visible: page.view.tab === 0
                anchors.fill: parent
                spacing: 0.5 * Ui.rem

                Rectangle {
                    visible: page.view.searchOpen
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
                        text: page.view.query
                        font.family: Ui.fontFamily
                        font.pixelSize: Ui.px(0.8125 * Ui.rem)
                        color: Ui.textPrimary
                        selectionColor: Ui.accent
                        onTextEdited: page.view.setQuery(text)
                        Keys.onEscapePressed: page.view.toggleSearch()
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
                        text: page.view.inventoryLine
                        font.family: Ui.fontFamily
                        font.pixelSize: Ui.px(0.75 * Ui.rem)
                        color: Ui.textMuted
                    }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: 0

                    ListView {
                        id: list
                        objectName: "apps-list"
                        visible: !page.view.firstLoad
                        anchors.fill: parent
                        clip: true
                        model: page.view.apps
                        boundsBehavior: Flickable.StopAtBounds
                        delegate: Item {
                            id: row
                            required property int index
                            required property string name
                            required property string details
                            required property string icon
                            required property bool checked
                            width: ListView.view.width
                            height: 58

                            Rectangle {
                                objectName: "app:" + row.index
                                anchors.fill: parent
                                anchors.bottomMargin: 2
                                radius: 10
                                color: row.checked || rowMouse.containsMouse ? Ui.rowHover : "transparent"

                                MouseArea {
                                    id: rowMouse
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: page.view.toggleRow(row.index)
                                }
                                RowLayout {
                                    anchors.fill: parent
                                    anchors.leftMargin: 0.75 * Ui.rem
                                    anchors.rightMargin: 0.75 * Ui.rem
                                    spacing: 0.75 * Ui.rem
                                    Item {
                                        Layout.preferredWidth: 36
                                        Layout.preferredHeight: 36
                                        Image {
                                            visible: row.icon !== ""
                                            anchors.fill: parent
                                            source: row.icon
                                            sourceSize: Qt.size(72, 72)
                                            asynchronous: true
                                            fillMode: Image.PreserveAspectFit
                                        }
                                        Rectangle {
                                            visible: row.icon === ""
                                            anchors.fill: parent
                                            radius: 7.92
                                            color: Ui.iconPlaceholder
                                            KitIcon {
                                                anchors.centerIn: parent
                                                width: 18
                                                height: 18
                                                name: "app-window-mac"
                                                color: Ui.textMuted
                                            }
                                        }
                                    }
                                    Column {
                                        Layout.fillWidth: true
                                        Layout.minimumWidth: 0
                                        spacing: 2
                                        Text {
                                            width: parent.width
                                            elide: Text.ElideRight
                                            text: row.name
                                            font.family: Ui.fontFamily
                                            font.pixelSize: Ui.px(0.875 * Ui.rem)
                                            font.weight: 600
                                            color: Ui.textPrimary
                                        }
                                        Text {
                                            objectName: "app-details:" + row.index
                                            width: parent.width
                                            elide: Text.ElideRight
                                            text: row.details
                                            font.family: Ui.fontFamily
                                            font.pixelSize: Ui.px(0.75 * Ui.rem)
                                            color: Ui.textSecondary
                                        }
                                    }
                                    IconButton {
                                        objectName: "app-reveal:" + row.index
                                        icon: "folder-open"
                                        onClicked: page.view.revealApp(row.index)
                                    }
                                    // Takes its own presses, so ticking never also clicks the row.
                                    Item {
                                        implicitWidth: check.implicitWidth
                                        implicitHeight: check.implicitHeight
                                        MouseArea { anchors.fill: parent; acceptedButtons: Qt.LeftButton }
                                        KitCheckBox {
                                            id: check
                                            objectName: "app-check:" + row.index
                                            checked: row.checked
                                            onToggled: (value) => page.view.setChecked(row.index, value)
                                        }
                                    }
                                }
                            }
                        }
                    }

                    Column {
                        objectName: "apps-first-load"
                        visible: page.view.firstLoad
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
                            busy: page.view.firstLoad
                        }
                        Small {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Reading installed apps\u2026"
                        }
                    }
                }

                WorkPanel {
                    objectName: "apps-work-panel"
                    visible: page.view.uninstalling
                    Layout.fillWidth: true
                    title: "Uninstalling"
                    snapshot: page.view.uninstalling ? page.view.work : ({})
                    orbKind: 5
                }

                Item {
                    visible: !page.view.uninstalling && page.view.selectedCount > 0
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
                                text: page.view.selectedCount + " selected"
                                font.family: Ui.fontFamily
                                font.pixelSize: Ui.px(0.875 * Ui.rem)
                                color: Ui.textSecondary
                            }
                            Link {
                                objectName: "apps-none"
                                anchors.baseline: selectedText.baseline
                                text: "Deselect"
                                onClicked: page.view.deselect()
                            }
                        }
                        Item { Layout.fillWidth: true }
                        ActionButton {
                            objectName: "apps-uninstall"
                            kind: "primary"
                            text: page.view.uninstallLabel
                            enabled: page.view.uninstallEnabled
                            onClicked: page.view.confirmUninstall()
                        }
                    }
                }
            }

            // Updates
            Item {
                visible: page.view.tab === 1
                anchors.fill: parent

                Small {
                    objectName: "updates-checking"
                    visible: page.view.updatesState === 0
                    padding: 1.5 * Ui.rem
                    text: "Checking Homebrew for updates\u2026"
                }

                Column {
                    objectName: "updates-empty"
                    visible: page.view.updatesState === 2 || page.view.updatesState === 3
                    width: parent.width
                    topPadding: 2.5 * Ui.rem
                    bottomPadding: 2.5 * Ui.rem
                    spacing: 0.5 * Ui.rem
                    readonly property bool failed: page.view.updatesState === 3
                    KitIcon {
                        objectName: "updates-icon"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 36
                        height: 36
                        name: parent.failed ? "triangle-alert" : "circle-check"
                        color: parent.failed ? Ui.amber : Ui.green
                    }
                    Text {
                        objectName: "updates-title"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: parent.failed ? "Couldn't check for updates" : "Everything is up to date"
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
                        text: page.view.updatesNote
                    }
                }

                ListView {
                    objectName: "updates-scroll"
                    visible: page.view.updatesState === 1
                    anchors.fill: parent
                    clip: true
                    spacing: 0.5 * Ui.rem
                    boundsBehavior: Flickable.StopAtBounds
                    model: page.view.updates
                    header: Item {
                        width: ListView.view.width
                        height: headerRow.implicitHeight + 0.5 * Ui.rem
                        RowLayout {
                            id: headerRow
                            width: parent.width
                            Text {
                                objectName: "updates-count"
                                Layout.leftMargin: 0.75 * Ui.rem
                                text: page.view.updatesHeader
                                font.family: Ui.fontFamily
                                font.pixelSize: Ui.px(0.75 * Ui.rem)
                                color: Ui.textSecondary
                            }
                            Item { Layout.fillWidth: true }
                            Link {
                                objectName: "update-all"
                                Layout.rightMargin: 0.75 * Ui.rem
                                text: "Update all in Terminal"
                                onClicked: page.view.updateAll()
                            }
                        }
                    }
                    delegate: Glass {
                        id: upd
                        required property int index
                        required property string name
                        required property bool cask
                        required property string line
                        width: ListView.view.width
                        topPadding: 0.75 * Ui.rem
                        bottomPadding: 0.75 * Ui.rem
                        leftPadding: Ui.rem
                        rightPadding: Ui.rem
                        RowLayout {
                            width: upd.contentWidth
                            spacing: 0.75 * Ui.rem
                            KitIcon {
                                objectName: "upd-icon:" + upd.index
                                Layout.preferredWidth: 20
                                Layout.preferredHeight: 20
                                name: upd.cask ? "app-window-mac" : "package"
                                color: Ui.textSecondary
                            }
                            Column {
                                Layout.fillWidth: true
                                Layout.minimumWidth: 0
                                Text {
                                    width: parent.width
                                    elide: Text.ElideRight
                                    text: upd.name
                                    font.family: Ui.fontFamily
                                    font.pixelSize: Ui.px(0.875 * Ui.rem)
                                    font.weight: 600
                                    color: Ui.textPrimary
                                }
                                Small {
                                    objectName: "upd-line:" + upd.index
                                    width: parent.width
                                    elide: Text.ElideRight
                                    text: upd.line
                                }
                            }
                            Link {
                                objectName: "upd:" + upd.index
                                text: "Update"
                                onClicked: page.view.updateOne(upd.index)
                            }
                        }
                    }
                }
            }

            // Startup
            Item {
                visible: page.view.tab === 2
                anchors.fill: parent

                Small {
                    objectName: "startup-reading"
                    visible: !page.view.startupLoaded
                    padding: 1.5 * Ui.rem
                    text: "Reading login items and launch agents\u2026"
                }

                ListView {
                    objectName: "startup-scroll"
                    visible: page.view.startupLoaded
                    anchors.fill: parent
                    clip: true
                    spacing: 2
                    boundsBehavior: Flickable.StopAtBounds
                    model: page.view.startup
                    delegate: Column {
                        id: su
                        required property int index
                        required property string label
                        required property string sub
                        required property string dot
                        required property string group
                        required property bool hasPlist
                        required property int kind
                        required property bool enabled
                        width: ListView.view.width

                        Text {
                            objectName: "su-group:" + su.index
                            visible: su.group !== ""
                            width: parent.width
                            topPadding: 0.75 * Ui.rem
                            leftPadding: 0.75 * Ui.rem
                            rightPadding: 0.75 * Ui.rem
                            bottomPadding: 0.25 * Ui.rem
                            text: su.group
                            font.family: Ui.fontFamily
                            font.pixelSize: Ui.px(0.75 * Ui.rem)
                            font.weight: 600
                            color: Ui.textSecondary
                        }
                        Rectangle {
                            objectName: "startup:" + su.index
                            width: parent.width
                            implicitHeight: suRow.implicitHeight + Ui.rem
                            radius: 10
                            color: suHover.hovered ? Ui.rowHover : "transparent"
                            HoverHandler { id: suHover }
                            RowLayout {
                                id: suRow
                                anchors.verticalCenter: parent.verticalCenter
                                x: 0.75 * Ui.rem
                                width: parent.width - 1.5 * Ui.rem
                                spacing: 0.75 * Ui.rem
                                Rectangle {
                                    objectName: "su-dot:" + su.index
                                    Layout.preferredWidth: 8
                                    Layout.preferredHeight: 8
                                    radius: 4
                                    color: su.dot === "running" ? Ui.green
                                           : su.dot === "enabled" ? Ui.dotEnabled
                                           : Ui.dotDisabled
                                }
                                Column {
                                    Layout.fillWidth: true
                                    Layout.minimumWidth: 0
                                    Text {
                                        width: parent.width
                                        elide: Text.ElideRight
                                        text: su.label
                                        font.family: Ui.fontFamily
                                        font.pixelSize: Ui.px(0.875 * Ui.rem)
                                        font.weight: 600
                                        color: Ui.textPrimary
                                    }
                                    Text {
                                        objectName: "su-sub:" + su.index
                                        width: parent.width
                                        elide: Text.ElideRight
                                        text: su.sub
                                        font.family: Ui.fontFamily
                                        font.pixelSize: Ui.px(0.75 * Ui.rem)
                                        color: Ui.textSecondary
                                    }
                                }
                                Row {
                                    spacing: 0.5 * Ui.rem
                                    IconButton {
                                        objectName: "su-reveal:" + su.index
                                        visible: su.hasPlist
                                        anchors.verticalCenter: parent.verticalCenter
                                        icon: "folder-open"
                                        onClicked: page.view.revealStartup(su.index)
                                    }
                                    Link {
                                        objectName: "su-remove:" + su.index
                                        visible: su.kind === 0
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "Remove"
                                        onClicked: page.view.removeLoginItem(su.index)
                                    }
                                    KitSwitch {
                                        objectName: "su-switch:" + su.index
                                        visible: su.kind === 1
                                        anchors.verticalCenter: parent.verticalCenter
                                        checked: su.enabled
                                        onToggled: (value) => page.view.switchAgent(su.index, value)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    ConfirmDialog {
        id: confirm
        objectName: "apps-confirm"
        destructive: true
        onAccepted: if (page.view) page.view.acceptUninstall()
    }
    Connections {
        target: page.view
        function onConfirmRequested(title, body, ok, note) { confirm.ask(title, body, ok, note) }
    }
}
