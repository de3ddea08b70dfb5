import QtQuick
import QtQuick.Layouts
import Tidyvane

// One list editor: its rows with Remove, the text input with Add and Save, and a status line.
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

    CardTitle { icon: root.icon; title: root.title }
    Muted {
        width: root.contentWidth
        wrapMode: Text.Wrap
        text: root.description
    }

    Column {
        width: root.contentWidth
        visible: root.card.count > 0
        Repeater {
            model: root.rows
            delegate: Item {
                id: entry
                required property int index
                required property string text
                width: root.contentWidth
                height: line.implicitHeight + 0.5 * Ui.rem
                RowLayout {
                    id: line
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    spacing: 0.5 * Ui.rem
                    Text {
                        objectName: root.prefix + "-entry:" + entry.index
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        elide: Text.ElideMiddle
                        text: entry.text
                        textFormat: Text.PlainText
                        font.family: Ui.fontFamily
                        font.pointSize: Ui.pt(0.875 * Ui.rem)
                        color: Ui.textPrimary
                    }
                    ActionButton {
                        objectName: root.prefix + "-del:" + entry.index
                        kind: "ghost"
                        icon: "close"
                        iconSize: 12
                        text: "Remove"
                        onClicked: root.view.removeEntry(root.which, entry.index)
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Ui.divider
                }
            }
        }
    }
    Muted {
        objectName: root.prefix + "-empty"
        visible: root.card.count === 0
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
