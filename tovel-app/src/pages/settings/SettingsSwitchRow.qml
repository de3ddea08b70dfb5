import QtQuick
import QtQuick.Layouts
import Tidyvane

// A preference: its title and description, and the switch at the right end.
RowLayout {
    id: root
    property string switchId
    property string title
    property string description
    property bool checked
    signal toggled(bool checked)
    spacing: 0.75 * Ui.rem

    Column {
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        Text {
            width: parent.width
            elide: Text.ElideRight
            text: root.title
            font.family: Ui.fontFamily
            font.pointSize: Ui.pt(0.875 * Ui.rem)
            color: Ui.textPrimary
        }
        Muted {
            width: parent.width
            wrapMode: Text.Wrap
            text: root.description
        }
    }
    KitSwitch {
        objectName: root.switchId
        checked: root.checked
        onToggled: (on) => root.toggled(on)
    }
}
