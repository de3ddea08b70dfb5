import QtQuick
import QtQuick.Controls
import Tidyvane

// The shell's dialog (About, the update steps): a title, lines of text, an optional meter and
// up to two buttons. Return confirms, Escape cancels; one without buttons stays until replaced.
Popup {
    id: dialog
    required property AppShell shell
    readonly property bool hasButtons: shell.dialogConfirm !== ""
    objectName: "shell-dialog"
    visible: shell.dialog !== ""
    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    width: 420
    padding: 20
    closePolicy: Popup.NoAutoClose

    background: Rectangle {
        color: "#1C1F27"
        radius: 12
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.10)
    }

    contentItem: Column {
        spacing: 0.75 * Ui.rem
        focus: true
        Keys.onReturnPressed: if (dialog.hasButtons) dialog.shell.dialogConfirmed()
        Keys.onEnterPressed: if (dialog.hasButtons) dialog.shell.dialogConfirmed()
        Keys.onEscapePressed: if (dialog.hasButtons) dialog.shell.dialogCancelled()

        Text {
            objectName: "dialog-title"
            width: parent.width
            text: dialog.shell.dialogTitle
            color: Ui.textPrimary
            wrapMode: Text.Wrap
            font.family: Ui.fontFamily
            font.pixelSize: Ui.px(1.0625 * Ui.rem)
            font.weight: Font.DemiBold
        }
        Column {
            width: parent.width
            spacing: 0.5 * Ui.rem
            Repeater {
                model: dialog.shell.dialogLines
                delegate: Secondary {
                    required property string modelData
                    required property int index
                    objectName: "dialog-line:" + index
                    width: parent.width
                    wrapMode: Text.Wrap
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
                wrapMode: Text.Wrap
                text: dialog.shell.dialogMuted
            }
        }
        Row {
            visible: dialog.hasButtons
            anchors.right: parent.right
            spacing: 0.5 * Ui.rem
            DialogButton {
                objectName: "dialog-cancel"
                visible: dialog.shell.dialogCancel !== ""
                text: dialog.shell.dialogCancel
                onClicked: dialog.shell.dialogCancelled()
            }
            DialogButton {
                objectName: "dialog-confirm"
                primary: true
                text: dialog.shell.dialogConfirm
                onClicked: dialog.shell.dialogConfirmed()
            }
        }
    }
}
