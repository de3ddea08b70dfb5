import QtQuick

// Fades the current page in over 180 ms; runs again only when another page becomes current.
Item {
    id: root
    property string pageId
    default property alias content: holder.data
    opacity: 0

    Item {
        id: holder
        anchors.fill: parent
    }

    NumberAnimation {
        id: fade
        target: root
        property: "opacity"
        from: 0
        to: 1
        duration: 180
        easing.type: Easing.InOutQuad
    }

    onPageIdChanged: fade.restart()
    Component.onCompleted: fade.restart()
}
