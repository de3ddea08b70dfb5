import QtQuick
import QtQuick.Controls
import Tidyvane

// The shell's dialog (About, the update steps): a title, lines of text, an optional meter, notes
// and up to two of the kit's buttons. Return and Space press the focused button and Escape
// cancels (the update check or installation stops); one without buttons stays until the shell
// replaces it.
Popup {
    id: dialog
    required property AppShell shell
    readonly property bool hasButtons: shell.dialogConfirm !== "" || shell.dialogCancel !== ""
    objectName: "shell-dialog"
    parent: Overlay.overlay
    visible: shell.dialog !== ""
    modal: true
    focus: true
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 2 * Ui.rem : 420)
    padding: 1.25 * Ui.rem
    closePolicy: Popup.NoAutoClose

    onOpened: {
        if (shell.dialogConfirm !== "") confirmButton.forceActiveFocus(Qt.TabFocusReason)
        else if (shell.dialogCancel !== "") cancelButton.forceActiveFocus(Qt.TabFocusReason)
    }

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

    // Title and buttons stay in the window; what does not fit between them scrolls.
    readonly property real room: (parent ? parent.height : 560) - 2 * Ui.rem - topPadding - bottomPadding

    contentItem: FocusScope {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Escape) {
                dialog.shell.dialogCancelled()
                event.accepted = true
            } else if (scroller.interactive && (event.key === Qt.Key_Up || event.key === Qt.Key_Down
                                                || event.key === Qt.Key_PageUp || event.key === Qt.Key_PageDown)) {
                const step = (event.key === Qt.Key_PageUp || event.key === Qt.Key_PageDown) ? scroller.height : 3 * Ui.rem
                const down = event.key === Qt.Key_Down || event.key === Qt.Key_PageDown
                scroller.contentY = Math.max(0, Math.min(scroller.contentHeight - scroller.height,
                                                         scroller.contentY + (down ? step : -step)))
                event.accepted = true
            }
        }
        Column {
            id: content
            width: parent.width
            spacing: 0.75 * Ui.rem
            Text {
                id: title
                textFormat: Text.PlainText
                objectName: "dialog-title"
                width: parent.width
                wrapMode: Text.WordWrap
                text: dialog.shell.dialogTitle
                font.family: Ui.fontFamily
                font.pointSize: Ui.pt(Ui.rem)
                font.weight: 600
                color: Ui.color("popover.foreground")
            }
            Flickable {
                id: scroller
                objectName: "dialog-scroll"
                readonly property real buttonsHeight: dialog.hasButtons ? spacer.height + buttons.height + 2 * content.spacing : 0
                width: parent.width
                height: Math.min(body.height, Math.max(3 * Ui.rem, dialog.room - title.height - content.spacing - buttonsHeight))
                contentWidth: width
                contentHeight: body.height
                clip: true
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    policy: scroller.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
                }
                Column {
                    id: body
                    width: parent.width
                    spacing: 0.5 * Ui.rem
                    Repeater {
                        model: dialog.shell.dialogLines
                        delegate: Secondary {
                            required property string modelData
                            required property int index
                            objectName: "dialog-line:" + index
                            width: parent.width
                            wrapMode: Text.WordWrap
                            text: modelData
                        }
                    }
                    Meter {
                        objectName: "dialog-meter"
                        visible: dialog.shell.dialogMeter
                        fill: "#6FA8FF"
                        fraction: dialog.shell.dialogFraction
                    }
                    Muted {
                        objectName: "dialog-muted"
                        visible: text !== ""
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: dialog.shell.dialogMuted
                    }
                }
            }
            Item { id: spacer; visible: dialog.hasButtons; width: 1; height: 0.25 * Ui.rem }
            Row {
                id: buttons
                visible: dialog.hasButtons
                anchors.right: parent.right
                spacing: 0.5 * Ui.rem
                ActionButton {
                    id: cancelButton
                    objectName: "dialog-cancel"
                    visible: dialog.shell.dialogCancel !== ""
                    kind: "default"
                    text: dialog.shell.dialogCancel
                    onClicked: dialog.shell.dialogCancelled()
                }
                ActionButton {
                    id: confirmButton
                    objectName: "dialog-confirm"
                    visible: dialog.shell.dialogConfirm !== ""
                    kind: "primary"
                    text: dialog.shell.dialogConfirm
                    onClicked: dialog.shell.dialogConfirmed()
                }
            }
        }
    }
}
