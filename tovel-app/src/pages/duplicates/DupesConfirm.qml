import QtQuick
import QtQuick.Controls
import Tidyvane

Popup {
    id: root
    property string title
    property string text
    property string confirmText: "OK"
    property string cancelText: "Cancel"
    property bool destructive: false
    signal accepted()
    signal rejected()
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 420
    modal: true
    closePolicy: Popup.NoAutoClose
    Column {
        width: parent.width
        spacing: 10
        Text { text: root.title; color: Ui.textPrimary }
        Secondary { width: parent.width; wrapMode: Text.WordWrap; text: root.text }
        Row {
            CtaButton { objectName: root.objectName + "-cancel"; text: root.cancelText; onClicked: { root.close(); root.rejected() } }
            CtaButton { objectName: root.objectName + "-ok"; text: root.confirmText; onClicked: { root.close(); root.accepted() } }
        }
    }
}
