import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidyvane

// One list editor: its rows with Remove, the text input with Add and Save, and a status line.
// The rows are a list view of at most `shownRows` rows that scrolls within the card, so a list of
// any length makes only the rows on screen. The list is one Tab stop: the arrow keys move
// between rows, Space, Return or Delete remove the current one.
Card {
    id: root
    required property SettingsView view
    property bool which
    property var card
    property var rows
    property string prefix
    property string icon
    property string title
    property string description
    property string emptyText
    property string placeholder
    property int shownRows: 10

    readonly property real rowHeight: Math.ceil(probe.implicitHeight + 0.5 * Ui.rem)

    // A control that loses the focus by going away (Save once the list is saved, the list once
    // its last row is removed) hands it to the card's input, so that what is typed next lands
    // there instead of nowhere (or in the title bar).
    FocusHandoff {
        area: root
        takeover: () => {
            if (!field.visible) return null
            field.takeFocus()
            return root.Window.activeFocusItem
        }
    }

    CardTitle { icon: root.icon; title: root.title }
    Muted {
        width: root.contentWidth
        wrapMode: Text.Wrap
        text: root.description
    }

    // Measures a row's button, which sets the height of every row.
    ActionButton {
        id: probe
        visible: false
        height: 0
        kind: "ghost"
        icon: "close"
        iconSize: 12
        text: "Remove"
    }

    ListView {
        id: list
        objectName: root.prefix + "-list"
        visible: count > 0
        width: root.contentWidth
        height: Math.min(count, root.shownRows) * root.rowHeight
        clip: true
        model: root.rows
        activeFocusOnTab: count > 0
        keyNavigationEnabled: true
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 0
        reuseItems: true

        // A row is current whenever there are rows, so the first arrow or Space acts on a row.
        onCountChanged: if (currentIndex < 0 && count > 0) currentIndex = 0
        onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0

        function removeCurrent() {
            if (currentIndex >= 0 && currentIndex < count) root.view.removeEntry(root.which, currentIndex)
        }
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                    || event.key === Qt.Key_Delete || event.key === Qt.Key_Backspace) {
                list.removeCurrent()
                event.accepted = true
            }
        }

        // A list read again or replaced keeps its place.
        property real keptY: 0
        property int keptIndex: 0
        Connections {
            target: root.rows
            function onModelAboutToBeReset() {
                list.keptY = list.contentY
                list.keptIndex = list.currentIndex
            }
            function onModelReset() { restoreLater.restart() }
        }
        // After the rows are laid out again.
        Timer {
            id: restoreLater
            interval: 0
            onTriggered: list.restore()
        }
        function restore() {
            currentIndex = Math.max(0, Math.min(keptIndex, count - 1))
            contentY = Math.max(0, Math.min(keptY, contentHeight - height))
        }

        ScrollBar.vertical: ScrollBar {
            id: bar
            policy: list.count > root.shownRows ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        delegate: Item {
            id: entry
            required property int index
            required property string text
            // Why the entry protects nothing, when its line can be read two ways.
            required property string reason
            width: ListView.view.width - (bar.policy === ScrollBar.AlwaysOn ? bar.width + 2 : 0)
            height: root.rowHeight
            RowLayout {
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 4
                spacing: 0.5 * Ui.rem
                Text {
                    objectName: root.prefix + "-entry:" + entry.index
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    text: entry.text
                    textFormat: Text.PlainText
                    font.family: Ui.fontFamily
                    font.pointSize: Ui.pt(0.875 * Ui.rem)
                    color: Ui.textPrimary
                }
                Text {
                    objectName: root.prefix + "-why:" + entry.index
                    visible: entry.reason !== ""
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: entry.reason
                    textFormat: Text.PlainText
                    font.family: Ui.fontFamily
                    font.pointSize: Ui.pt(0.75 * Ui.rem)
                    color: Ui.amber
                }
                ActionButton {
                    objectName: root.prefix + "-del:" + entry.index
                    activeFocusOnTab: false
                    kind: "ghost"
                    icon: "close"
                    iconSize: 12
                    text: "Remove"
                    onClicked: {
                        list.currentIndex = entry.index
                        root.view.removeEntry(root.which, entry.index)
                    }
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Ui.divider
            }
            FocusRing {
                objectName: root.prefix + "-ring:" + entry.index
                anchors.margins: 2
                visible: entry.ListView.isCurrentItem && list.activeFocus
                targetRadius: Ui.radius
            }
        }
    }
    Muted {
        objectName: root.prefix + "-unreadable"
        visible: root.card.unreadable !== ""
        width: root.contentWidth
        elide: Text.ElideMiddle
        color: Ui.red
        text: root.card.unreadable
    }
    Muted {
        objectName: root.prefix + "-empty"
        visible: root.card.count === 0 && root.card.unreadable === ""
        width: root.contentWidth
        wrapMode: Text.Wrap
        text: root.emptyText
    }

    RowLayout {
        visible: root.which && root.view.defaultsLine !== ""
        width: root.contentWidth
        spacing: 0.5 * Ui.rem
        Muted {
            objectName: "pr-defaults-line"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            elide: Text.ElideRight
            text: root.view.defaultsLine
        }
        ActionButton {
            objectName: root.which ? "pr-defaults" : ""
            kind: "ghost"
            text: "Use defaults"
            onClicked: root.view.useDefaults()
        }
    }

    RowLayout {
        width: root.contentWidth
        spacing: 0.5 * Ui.rem
        KitTextField {
            id: field
            objectName: root.prefix + "-input"
            visible: root.card.hasInput
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            text: root.card.input
            placeholder: root.placeholder
            onEdited: (text) => root.view.setInput(root.which, text)
            onAccepted: root.view.addEntry(root.which)
        }
        ActionButton {
            objectName: root.prefix + "-add"
            icon: "plus"
            iconSize: 13
            text: "Add"
            onClicked: root.view.addEntry(root.which)
        }
        ActionButton {
            id: saveButton
            objectName: root.prefix + "-save"
            kind: "primary"
            text: "Save"
            enabled: root.card.unsaved
            onClicked: root.view.save(root.which)
        }
    }

    RowLayout {
        width: root.contentWidth
        spacing: 0.5 * Ui.rem
        Muted {
            objectName: root.prefix + "-status"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            elide: Text.ElideMiddle
            text: root.card.line
        }
        Badge {
            objectName: root.prefix + "-unsaved"
            visible: root.card.unsaved
            text: "unsaved"
            tone: Ui.accent
        }
        ActionButton {
            objectName: root.prefix + "-reveal"
            kind: "ghost"
            text: "Reveal file"
            onClicked: root.view.reveal(root.which)
        }
    }
}
