import QtQuick
import QtQuick.Controls

// A page body that fills its parent and scrolls vertically when its content is taller.
Flickable {
    id: root
    objectName: "page-scroll"
    default property alias content: body.data
    clip: true
    contentWidth: width
    contentHeight: body.height
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds
    interactive: contentHeight > height

    ScrollBar.vertical: ScrollBar {
        policy: root.contentHeight > root.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    }

    Item {
        id: body
        width: root.width
        height: childrenRect.height
    }
}
