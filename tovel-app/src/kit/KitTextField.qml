import QtQuick
import Tidyvane

// A single-line text input with a placeholder. It shows `text` and reports typing as
// edited(text) and Return (or Enter) as accepted(); the owner stores the text.
Rectangle {
    id: root
    property string text
    property string placeholder
    signal edited(string text)
    signal accepted()
    function takeFocus() { input.forceActiveFocus(Qt.TabFocusReason) }

    implicitWidth: 12 * Ui.rem
    implicitHeight: 30
    radius: Ui.radius
    color: Qt.rgba(1, 1, 1, 0.04)
    border.width: 1
    border.color: input.activeFocus ? Ui.accent : Ui.color("input.border")

    TextInput {
        id: input
        anchors.fill: parent
        anchors.leftMargin: 0.625 * Ui.rem
        anchors.rightMargin: 0.625 * Ui.rem
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        activeFocusOnTab: true
        selectByMouse: true
        text: root.text
        font.family: Ui.fontFamily
        font.pointSize: Ui.pt(0.875 * Ui.rem)
        color: Ui.textPrimary
        selectionColor: Ui.color("selection.background")
        onTextEdited: root.edited(text)
        onAccepted: root.accepted()
        Keys.onEscapePressed: (event) => { input.focus = false; event.accepted = true }
    }
    Text {
        textFormat: Text.PlainText
        anchors.fill: input
        verticalAlignment: Text.AlignVCenter
        visible: input.text === ""
        elide: Text.ElideRight
        text: root.placeholder
        font: input.font
        color: Ui.textMuted
    }
}
