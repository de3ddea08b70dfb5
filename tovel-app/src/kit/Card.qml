import QtQuick
import Tidyvane

// A surface with a border; children stack in a column 0.75 rem apart.
Rectangle {
    id: root
    default property alias content: column.data
    property real topPadding: 1.25 * Ui.rem
    property real bottomPadding: 1.25 * Ui.rem
    property real sidePadding: 1.25 * Ui.rem
    property alias spacing: column.spacing
    readonly property real contentWidth: width - 2 * sidePadding

    implicitWidth: column.implicitWidth + 2 * sidePadding
    implicitHeight: column.implicitHeight + topPadding + bottomPadding
    radius: 10
    color: Ui.surface
    border.width: 1
    border.color: Ui.surfaceBorder

    Column {
        id: column
        x: root.sidePadding
        y: root.topPadding
        width: root.contentWidth
        spacing: 0.75 * Ui.rem
    }
}
