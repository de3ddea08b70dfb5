import QtQuick
import Tidyvane

// A progress ring with an icon in its middle.
Item {
    id: root
    property color tone: Ui.accent
    property string icon
    property real size: 64
    property real fraction: 0

    width: size
    height: size

    RingArc {
        anchors.fill: parent
        color: root.tone
        fraction: root.fraction
    }
    KitIcon {
        anchors.centerIn: parent
        width: 0.36 * root.size
        height: 0.36 * root.size
        name: root.icon
        color: Ui.textSecondary
    }
}
