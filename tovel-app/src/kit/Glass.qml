import QtQuick
import Tidyvane

// The translucent panel most pages sit their content on. No padding or gap of its own.
Rectangle {
    id: root
    default property alias content: column.data
    property real topPadding: 0
    property real bottomPadding: 0
    property real leftPadding: 0
    property real rightPadding: 0
    property alias spacing: column.spacing
    readonly property real contentWidth: width - leftPadding - rightPadding

    implicitWidth: column.implicitWidth + leftPadding + rightPadding
    implicitHeight: column.implicitHeight + topPadding + bottomPadding
    radius: 12
    color: Ui.surface
    border.width: 1
    border.color: Ui.surfaceBorder

    Column {
        id: column
        x: root.leftPadding
        y: root.topPadding
        width: root.contentWidth
        spacing: 0
    }
}
