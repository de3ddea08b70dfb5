import QtQuick
import QtQuick.Layouts
import Tidyvane

// The frame every status card shares: a 150 px glass panel with a caption at its top and its
// children stacked below, 0.5 rem apart. Children placed against the card's edges go in `corner`.
Rectangle {
    id: root
    default property alias content: column.data
    property alias corner: cornerLayer.data
    property alias header: captionSlot.data
    property string icon
    property string title
    property color tone: Ui.textSecondary
    property var chip: undefined

    Layout.fillWidth: true
    Layout.preferredWidth: 0
    Layout.minimumWidth: 0
    implicitHeight: 150
    radius: 12
    color: Ui.surface
    border.width: 1
    border.color: Ui.surfaceBorder
    clip: true

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: Ui.rem
        spacing: 0.5 * Ui.rem

        Item {
            id: captionSlot
            Layout.fillWidth: true
            implicitHeight: {
                let h = 0
                for (let i = 0; i < children.length; ++i)
                    if (children[i].visible) h = Math.max(h, children[i].implicitHeight)
                return h
            }
            Caption {
                visible: root.title !== ""
                width: parent.width
                icon: root.icon
                text: root.title
                tone: root.tone
                chip: root.chip
            }
        }
    }
    Item {
        id: cornerLayer
        anchors.fill: parent
    }
}
