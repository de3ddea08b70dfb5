import QtQuick
import Tidyvane

// A 7 px pill filled to a fraction, clamped to 0..1.
Rectangle {
    id: root
    property color fill: Ui.accent
    property real fraction: 0
    readonly property real shown: Math.min(Math.max(fraction, 0), 1)

    width: parent ? parent.width : implicitWidth
    implicitWidth: 100
    implicitHeight: 7
    radius: height / 2
    color: Ui.meterTrack

    Rectangle {
        objectName: "meter-fill"
        width: root.width * root.shown
        height: parent.height
        radius: height / 2
        color: root.fill
        visible: width > 0
    }
}
