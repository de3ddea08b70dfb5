import QtQuick
import QtQuick.Controls
import Tidyvane

// The quit confirmation: a title, one line, Cancel and the confirm button. Return confirms,
// Escape cancels; focus starts on Cancel. Buttons are "<objectName>-ok" and "<objectName>-cancel".
Popup {
    id: root
    property string title
    property string text
    property string confirmText: "OK"
    property bool destructive: true
    signal accepted()
    signal rejected()

    function accept() { if (opened) { close(); accepted() } }
    function reject() { if (opened) { close(); rejected() } }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 2 * Ui.rem : 420)
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 1.25 * Ui.rem
    onOpened: cancel.forceActiveFocus()

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.5) }
    background: Rectangle { radius: 12; color: Ui.band; border.width: 1; border.color: Ui.surfaceBorder }

    contentItem: FocusScope {
        implicitWidth: body.implicitWidth
        implicitHeight: body.implicitHeight
        Keys.onReturnPressed: root.accept()
        Keys.onEnterPressed: root.accept()
        Keys.onEscapePressed: root.reject()
        Column {
            id: body
            width: parent.width
            spacing: 0.75 * Ui.rem
            Text {
                objectName: root.objectName + "-title"
                width: parent.width
                wrapMode: Text.Wrap
                text: root.title
                font.family: Ui.fontFamily
                font.pixelSize: Ui.px(1.05 * Ui.rem)
                font.weight: 600
                color: Ui.textPrimary
            }
            Secondary {
                objectName: root.objectName + "-text"
                width: parent.width
                wrapMode: Text.Wrap
                text: root.text
            }
            Row {
                anchors.right: parent.right
                spacing: 0.5 * Ui.rem
                CtaButton {
                    id: cancel
                    objectName: root.objectName + "-cancel"
                    text: "Cancel"
                    activeFocusOnTab: true
                    onClicked: root.reject()
                    Keys.onSpacePressed: root.reject()
                }
                CtaButton {
                    objectName: root.objectName + "-ok"
                    text: root.confirmText
                    activeFocusOnTab: true
                    onClicked: root.accept()
                    Keys.onSpacePressed: root.accept()
                }
            }
        }
    }
}
