import QtQuick
import Tidyvane

// Equal-width bars rising from the bottom, one per percentage; taller bars are more opaque.
Item {
    id: root
    property var values: []
    property color tone: Ui.accent

    Repeater {
        model: root.values
        delegate: Item {
            required property var modelData
            required property int index
            readonly property real fraction: Kit.barHeight(modelData)
            readonly property real barWidth: (root.width - 3 * Math.max(root.values.length - 1, 0))
                                             / Math.max(root.values.length, 1)
            x: index * (barWidth + 3)
            y: root.height - height
            width: barWidth
            height: root.height * fraction
            // Drawn opaque in one layer, then faded as a whole, so the two rectangles never double up.
            readonly property color barColor: Qt.rgba(root.tone.r, root.tone.g, root.tone.b, 1)
            opacity: root.tone.a * Kit.barAlpha(modelData)
            layer.enabled: true

            // Rounded top corners, square bottom ones.
            Rectangle {
                width: parent.width
                height: parent.height
                radius: Math.min(2, parent.height / 2, parent.width / 2)
                color: parent.barColor
            }
            Rectangle {
                y: parent.height / 2
                width: parent.width
                height: parent.height / 2
                color: parent.barColor
                visible: parent.height > 4
            }
        }
    }
}
