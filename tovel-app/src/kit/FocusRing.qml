import QtQuick
import Tidyvane

// The keyboard focus mark: a ring just outside the control that has active focus.
Rectangle {
    property Item target: parent
    property real targetRadius: 0

    visible: target !== null && target.activeFocus
    anchors.fill: target
    anchors.margins: -3
    radius: targetRadius + 3
    color: "transparent"
    border.width: 2
    border.color: Ui.color("ring")
    z: 100
}
