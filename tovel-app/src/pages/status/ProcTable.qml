import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidyvane

// The process table: sortable headers, an optional filter, and a list that builds its 30 px
// rows only as they come into view.
Rectangle {
    id: root
    required property StatusView view
    signal menuRequested(Item button, int index)

    radius: 12
    color: Ui.surface
    border.width: 1
    border.color: Ui.surfaceBorder
    clip: true

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // ------------------------------------------------------------ header
        Item {
            Layout.fillWidth: true
            implicitHeight: headerRow.implicitHeight + Ui.rem
            RowLayout {
                id: headerRow
                anchors.fill: parent
                anchors.leftMargin: Ui.rem
                anchors.rightMargin: Ui.rem
                anchors.topMargin: 0.5 * Ui.rem
                anchors.bottomMargin: 0.5 * Ui.rem
                spacing: 0.75 * Ui.rem
                Item { implicitWidth: 8 }
                Repeater {
                    // A fixed count, so the cells stay while their texts change.
                    model: 5
                    delegate: Item {
                        id: cell
                        required property int index
                        readonly property var modelData: root.view.headers[index]
                        objectName: modelData.id
                        readonly property bool fixed: modelData.width > 0
                        Layout.fillWidth: !fixed
                        Layout.minimumWidth: fixed ? modelData.width : 0
                        Layout.preferredWidth: fixed ? modelData.width : 0
                        Layout.maximumWidth: fixed ? modelData.width : Number.POSITIVE_INFINITY
                        implicitHeight: label.implicitHeight
                        activeFocusOnTab: true
                        Text {
                            id: label
                            objectName: cell.modelData.id + "-text"
                            anchors.fill: parent
                            horizontalAlignment: cell.fixed ? Text.AlignRight : Text.AlignLeft
                            elide: Text.ElideRight
                            text: cell.modelData.text
                            textFormat: Text.PlainText
                            font.family: Ui.fontFamily
                            font.pixelSize: Ui.px(0.75 * Ui.rem)
                            font.weight: 600
                            color: cell.modelData.active ? Ui.textPrimary : Ui.textSecondary
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.view.headerClick(cell.modelData.column)
                        }
                        Keys.onSpacePressed: root.view.headerClick(modelData.column)
                        Keys.onReturnPressed: root.view.headerClick(modelData.column)
                        Keys.onEnterPressed: root.view.headerClick(modelData.column)
                        FocusRing { targetRadius: 4 }
                    }
                }
                IconButton {
                    objectName: "proc-search"
                    icon: "search"
                    onClicked: root.toggleSearch()
                }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Ui.surfaceBorder }
        }

        // ------------------------------------------------------------ filter
        Item {
            visible: root.view.searchOpen
            Layout.fillWidth: true
            implicitHeight: visible ? filter.implicitHeight + Ui.rem : 0
            TextField {
                id: filter
                objectName: "sv-filter"
                anchors.fill: parent
                anchors.leftMargin: Ui.rem
                anchors.rightMargin: Ui.rem
                anchors.topMargin: 0.5 * Ui.rem
                anchors.bottomMargin: 0.5 * Ui.rem
                placeholderText: "Filter processes"
                text: root.view.filterText
                color: Ui.textPrimary
                placeholderTextColor: Ui.textMuted
                font.family: Ui.fontFamily
                font.pixelSize: Ui.px(0.875 * Ui.rem)
                background: Rectangle { radius: 6; color: Ui.fieldFill; border.width: 1; border.color: Ui.surfaceBorder }
                onTextEdited: root.view.setFilter(text)
                Keys.onEscapePressed: root.toggleSearch()
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Ui.surfaceBorder }
        }

        // ------------------------------------------------------------ rows
        // One stop in the Tab order: Up and Down move between rows, Return, Space or the menu
        // key open the row's menu.
        ListView {
            id: list
            objectName: "proc-list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 0
            clip: true
            model: root.view.procs
            boundsBehavior: Flickable.StopAtBounds
            reuseItems: true
            activeFocusOnTab: true
            keyNavigationEnabled: true
            highlightMoveDuration: 0
            currentIndex: count > 0 ? 0 : -1
            ScrollBar.vertical: ScrollBar { policy: list.contentHeight > list.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
            delegate: ProcRowItem {
                width: list.width
                onMenuRequested: (button, index) => root.menuRequested(button, index)
            }
            Keys.onPressed: (event) => {
                const open = event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space
                          || event.key === Qt.Key_Menu
                if (!open || !list.currentItem) return
                list.currentItem.openMenu()
                event.accepted = true
            }
        }
    }

    function toggleSearch() {
        view.toggleSearch()
        if (view.searchOpen) filter.forceActiveFocus()
    }
}
