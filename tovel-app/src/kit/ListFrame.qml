import QtQuick
import Tidyvane

// A full-width rounded frame around a list; the content is clipped to it and does not scroll.
// The content block is named `contentName`.
Item {
    id: root
    default property alias content: inner.data
    property string contentName
    width: parent ? parent.width : implicitWidth
    implicitWidth: inner.childrenRect.width
    implicitHeight: inner.childrenRect.height

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Ui.surface
    }
    Item {
        id: inner
        objectName: root.contentName
        anchors.fill: parent
        clip: true
    }
    // Drawn over the content so the rounded edge stays clean.
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "transparent"
        border.width: 1
        border.color: Ui.surfaceBorder
    }
}
