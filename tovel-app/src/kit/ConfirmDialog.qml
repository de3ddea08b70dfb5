import QtQuick
import QtQuick.Controls
import Tidyvane

// A confirmation over the whole window: a title, one explanatory line, Cancel and the confirm
// button (the white primary button). Return and Space press the focused button; Escape cancels.
// A destructive confirmation starts with focus on Cancel, so a stray key does not confirm it.
// The buttons are named "<objectName>-ok" and "<objectName>-cancel".
Popup {
    id: root
    property string title
    property string text
    property string note
    property string confirmText: "OK"
    property string cancelText: "Cancel"
    property bool destructive: false
    signal accepted()
    signal rejected()

    // Shows the dialog with these texts; the confirm button keeps its text when none is given.
    // A note, when given, follows the text in small muted type.
    function ask(title, text, confirmText, note) {
        root.title = title
        root.text = text
        root.note = note === undefined ? "" : note
        if (confirmText !== undefined) root.confirmText = confirmText
        open()
    }
    function accept() { if (opened) { close(); accepted() } }
    function reject() { if (opened) { close(); rejected() } }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 2 * Ui.rem : 420)
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 1.25 * Ui.rem

    onOpened: (root.destructive ? cancelButton : okButton).forceActiveFocus(Qt.TabFocusReason)

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.5) }

    background: Item {
        Rectangle {
            visible: Ui.shadow
            anchors.fill: parent
            anchors.topMargin: 6
            anchors.bottomMargin: -6
            radius: Ui.radiusLarge
            color: Qt.rgba(0, 0, 0, 0.35)
        }
        Rectangle {
            anchors.fill: parent
            radius: Ui.radiusLarge
            color: Ui.color("popover.background")
            border.width: 1
            border.color: Ui.color("border")
        }
    }

    contentItem: FocusScope {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Escape) {
                root.reject()
                event.accepted = true
            }
        }
        Column {
            id: content
            width: parent.width
            spacing: 0.75 * Ui.rem
            Text {
                textFormat: Text.PlainText
                objectName: root.objectName + "-title"
                width: parent.width
                wrapMode: Text.WordWrap
                text: root.title
                font.family: Ui.fontFamily
                font.pointSize: Ui.pt(Ui.rem)
                font.weight: 600
                color: Ui.color("popover.foreground")
            }
            Secondary {
                objectName: root.objectName + "-text"
                width: parent.width
                wrapMode: Text.WordWrap
                text: root.text
            }
            Muted {
                objectName: root.objectName + "-note"
                visible: root.note !== ""
                width: parent.width
                wrapMode: Text.WordWrap
                text: root.note
            }
            Item { width: 1; height: 0.25 * Ui.rem }
            Row {
                anchors.right: parent.right
                spacing: 0.5 * Ui.rem
                ActionButton {
                    id: cancelButton
                    objectName: root.objectName + "-cancel"
                    kind: "default"
                    text: root.cancelText
                    onClicked: root.reject()
                }
                ActionButton {
                    id: okButton
                    objectName: root.objectName + "-ok"
                    kind: "primary"
                    text: root.confirmText
                    onClicked: root.accept()
                }
            }
        }
    }
}
