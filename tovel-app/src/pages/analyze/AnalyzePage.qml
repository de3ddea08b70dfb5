import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidyvane

// The disk analysis page: status and the folder's entries at the left; breadcrumbs, disk figures
// and the rings or the tile map at the right. Tab goes through the side list, the header's
// controls and the picture; Backspace anywhere on the page goes up a level.
Item {
    id: page
    required property AnalyzeView view

    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Backspace) return
        page.view.upLevel()
        event.accepted = true
    }
    // Whether a key opens the item menu: the Menu key, or Shift+F10.
    function menuKey(event) {
        return event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))
    }

    RowLayout {
        anchors.fill: parent
        spacing: Ui.rem

        // ------------------------------------------------------------ side column
        ColumnLayout {
            Layout.preferredWidth: 230
            Layout.maximumWidth: 230
            Layout.fillHeight: true
            spacing: 0.75 * Ui.rem

            Column {
                objectName: "an-status-block"
                Layout.fillWidth: true
                Layout.topMargin: 0.5 * Ui.rem
                spacing: 0.5 * Ui.rem

                Orb {
                    objectName: "an-orb"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: implicitWidth
                    height: implicitHeight
                    kind: 2
                    size: 96
                    busy: page.view.folderBusy
                }
                Text {
                    objectName: "an-summary"
                    anchors.horizontalCenter: parent.horizontalCenter
                    textFormat: Text.PlainText
                    text: page.view.summary
                    color: Ui.textPrimary
                    font.family: Ui.fontFamily
                    font.pixelSize: Ui.px(Ui.rem)
                    font.weight: Font.DemiBold
                }
                Column {
                    objectName: "an-progress"
                    visible: page.view.progressState === "scanning"
                    x: 0.75 * Ui.rem
                    width: parent.width - 1.5 * Ui.rem
                    spacing: 6
                    Item {
                        width: parent.width
                        height: Math.max(scanningLine.implicitHeight, clock.implicitHeight)
                        Text {
                            id: scanningLine
                            objectName: "an-scanning"
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: page.view.scanningText
                            color: Ui.accent
                            font.family: Ui.fontFamily
                            font.pixelSize: Ui.px(0.75 * Ui.rem)
                            font.weight: Font.DemiBold
                        }
                        // How long the scans have run, and their Stop.
                        JobClock {
                            id: clock
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            job: page.view.scanJob
                            name: "an-scan"
                        }
                    }
                    Meter {
                        width: parent.width
                        fill: Ui.accent
                        fraction: page.view.scanFraction
                    }
                    Small {
                        objectName: "an-folders"
                        text: page.view.foldersText
                    }
                }
                Small {
                    objectName: "an-measuring"
                    visible: page.view.progressState === "measuring"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Measuring in the background \u00B7 " + page.view.scanJob.elapsed
                }
            }

            Text {
                Layout.leftMargin: 0.5 * Ui.rem
                Layout.rightMargin: 0.5 * Ui.rem
                Layout.topMargin: 0.5 * Ui.rem
                text: "This Folder"
                color: Ui.textSecondary
                font.family: Ui.fontFamily
                font.pixelSize: Ui.px(0.75 * Ui.rem)
                font.weight: Font.DemiBold
            }

            // One Tab stop: Up and Down move between the entries (headings are passed over),
            // Return and Space act as a click, the menu keys open the item menu on the entry.
            ListView {
                id: side
                objectName: "an-side"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 0
                clip: true
                spacing: 2
                boundsBehavior: Flickable.StopAtBounds
                activeFocusOnTab: true
                keyNavigationEnabled: false
                model: page.view.sideRows
                ScrollBar.vertical: ScrollBar { policy: side.contentHeight > side.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
                delegate: AnalyzeSideRow {
                    width: side.width
                    view: page.view
                    onMenu: (number) => itemMenu.show(page.view.rowMenu(number))
                }

                function isEntry(i) { return i >= 0 && i < count && model.get(i).kind !== "heading" }
                // The next entry from i in the direction; i when there is none.
                function entryFrom(i, by) {
                    for (let j = i + by; j >= 0 && j < count; j += by) if (isEntry(j)) return j
                    return i
                }
                function focusEntry(i) {
                    if (!isEntry(i)) return
                    currentIndex = i
                    positionViewAtIndex(i, ListView.Contain)
                }
                function firstEntry() { focusEntry(entryFrom(-1, 1)) }
                onActiveFocusChanged: if (activeFocus && !isEntry(currentIndex)) firstEntry()
                Keys.onPressed: (event) => {
                    const number = isEntry(currentIndex) ? model.get(currentIndex).number : -1
                    if (event.key === Qt.Key_Down) focusEntry(entryFrom(currentIndex, 1))
                    else if (event.key === Qt.Key_Up) focusEntry(entryFrom(currentIndex, -1))
                    else if (event.key === Qt.Key_Home) firstEntry()
                    else if (event.key === Qt.Key_End) focusEntry(entryFrom(count, -1))
                    else if (number >= 0 && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                                             || event.key === Qt.Key_Space))
                        page.view.rowClicked(number)
                    else if (number >= 0 && page.menuKey(event))
                        itemMenu.show(page.view.rowMenu(number), currentItem, 0.5 * Ui.rem, currentItem.height / 2)
                    else return
                    event.accepted = true
                }
                // A new folder starts at its first entry; a tick keeps the place.
                Connections {
                    target: page.view
                    function onCrumbsChanged() { side.firstEntry(); side.positionViewAtBeginning() }
                }
            }

            Text {
                Layout.leftMargin: 0.5 * Ui.rem
                Layout.rightMargin: 0.5 * Ui.rem
                Layout.fillWidth: true
                elide: Text.ElideRight
                text: "Right-click to move to Trash"
                color: Ui.textMuted
                font.family: Ui.fontFamily
                font.pixelSize: Ui.px(0.75 * Ui.rem)
            }
        }

        // ------------------------------------------------------------ main column
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 0
            spacing: 0.5 * Ui.rem

            RowLayout {
                objectName: "an-header"
                Layout.fillWidth: true
                Layout.preferredHeight: 34
                spacing: 0.75 * Ui.rem

                // A long path scrolls its first crumbs out at the left: the folder shown stays in
                // sight, and a crumb that takes the focus is brought into view.
                Flickable {
                    id: crumbStrip
                    objectName: "an-crumbs"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 34
                    Layout.minimumWidth: 0
                    clip: true
                    contentWidth: crumbRow.width + 6
                    contentHeight: height
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    function toEnd() { contentX = Math.max(0, contentWidth - width) }
                    function reveal(item) {
                        const x = item.mapToItem(crumbRow, 0, 0).x
                        if (x < contentX) contentX = x
                        else if (x + item.width + 6 > contentX + width) contentX = x + item.width + 6 - width
                    }
                    onContentWidthChanged: toEnd()
                    onWidthChanged: toEnd()

                    Row {
                        id: crumbRow
                        x: 3
                        height: crumbStrip.height
                        spacing: 0.5 * Ui.rem
                        Repeater {
                            model: page.view.crumbs
                            // New crumbs are placed at once; left to the next polish they were at
                            // times never placed, all stacked at the row's left edge.
                            onItemAdded: crumbRow.forceLayout()
                            // Sized from its text at once: the row skips an item of no width, and a
                            // nested Row has none until it lays itself out.
                            delegate: Item {
                                required property var modelData
                                required property int index
                                anchors.verticalCenter: parent.verticalCenter
                                width: crumbText.x + crumbText.implicitWidth
                                height: crumbText.implicitHeight
                                KitIcon {
                                    visible: index > 0
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 12
                                    height: 12
                                    name: "chevron-right"
                                    color: Ui.textMuted
                                }
                                Link {
                                    id: crumbText
                                    objectName: "crumb:" + index
                                    x: index > 0 ? 12 + 0.5 * Ui.rem : 0
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: modelData.name
                                    color: modelData.last || hovered ? Ui.textPrimary : Ui.textSecondary
                                    font.pointSize: Ui.pt(0.875 * Ui.rem)
                                    font.weight: Font.DemiBold
                                    onClicked: page.view.crumbClicked(index)
                                    onActiveFocusChanged: if (activeFocus) crumbStrip.reveal(crumbText)
                                }
                            }
                        }
                    }
                }

                Row {
                    Layout.alignment: Qt.AlignVCenter | Qt.AlignRight
                    spacing: 0.75 * Ui.rem
                    Row {
                        visible: page.view.diskShown
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 0.5 * Ui.rem
                        Meter {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 70
                            fill: Ui.volumeFill
                            fraction: page.view.diskFraction
                        }
                        Small {
                            objectName: "an-disk"
                            anchors.verticalCenter: parent.verticalCenter
                            text: page.view.diskLine
                        }
                    }
                    Link {
                        objectName: "trash-sel"
                        visible: page.view.trashLink !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.view.trashLink
                        onClicked: page.view.trashSelection()
                    }
                    Segmented {
                        name: "an-viz"
                        objectName: "an-viz"
                        anchors.verticalCenter: parent.verticalCenter
                        choices: [{ value: 0, label: "Rings" }, { value: 1, label: "Map" }]
                        current: page.view.viz
                        onSelected: (value) => page.view.setViz(value)
                    }
                    Link {
                        objectName: "select-mode"
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.view.selectMode ? "Done" : "Select"
                        color: page.view.selectMode ? Ui.accent : Ui.textPrimary
                        font.pointSize: Ui.pt(0.875 * Ui.rem)
                        font.weight: Font.DemiBold
                        onClicked: page.view.toggleSelect()
                    }
                    IconButton {
                        objectName: "an-refresh"
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "rotate-cw"
                        onClicked: page.view.refresh()
                    }
                }
            }

            WorkPanel {
                objectName: "an-trash-panel"
                job: page.view.longJob
                visible: page.view.trashRunning
                Layout.fillWidth: true
                title: "Moving to the Trash"
                snapshot: page.view.work
                orbKind: 2
            }
            StatusLine {
                objectName: "an-status"
                view: page.view
                visible: !page.view.trashRunning && text !== ""
                Layout.fillWidth: true
            }

            Rectangle {
                objectName: "an-body"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 0
                radius: 12
                color: Ui.chartWell
                border.width: 1
                border.color: Ui.surfaceBorder

                AnalyzeRingsView {
                    anchors.fill: parent
                    anchors.margins: 0.25 * Ui.rem
                    visible: page.view.viz === 0
                    view: page.view
                    onMenu: (at, x, y, byKey) => itemMenu.show(page.view.ringsMenu(), byKey ? at : null, x, y)
                }
                AnalyzeTileMap {
                    anchors.fill: parent
                    anchors.margins: 0.25 * Ui.rem
                    visible: page.view.viz === 1
                    view: page.view
                    onMenu: (number, at, x, y, byKey) => itemMenu.show(page.view.tileMenu(number), byKey ? at : null, x, y)
                }
            }
        }
    }

    // ---------------------------------------------------------------- item menu
    // Opened on an entry the view holds; its actions act on that entry, never on a text. From
    // the pointer it opens where the pointer is; from the keys at (x, y) in `at`, its first
    // action current, so the arrows, Return and Escape work it at once.
    Menu {
        id: itemMenu
        objectName: "an-menu"
        property bool trashable: true
        property bool byKey: false
        function show(item, at, x, y) {
            if (!item || item.trashable === undefined) return
            trashable = item.trashable
            byKey = at !== null && at !== undefined
            if (byKey) popup(at, x, y)
            else popup()
            if (byKey) currentIndex = 0
        }
        onOpened: if (byKey) currentIndex = 0
        MenuItem {
            objectName: "menu-copy"
            text: "Copy Path"
            icon.source: "qrc:/qt/qml/Tidyvane/assets/copy.svg"
            onTriggered: page.view.copyMenuPath()
        }
        MenuItem {
            objectName: "menu-reveal"
            text: "Reveal in Finder"
            icon.source: "qrc:/qt/qml/Tidyvane/assets/folder-open.svg"
            onTriggered: page.view.revealMenuItem()
        }
        MenuItem {
            objectName: "menu-trash"
            text: "Move to Trash"
            visible: itemMenu.trashable
            height: visible ? implicitHeight : 0
            icon.source: "qrc:/qt/qml/Tidyvane/assets/trash.svg"
            onTriggered: page.view.trashMenuItem()
        }
    }
}
