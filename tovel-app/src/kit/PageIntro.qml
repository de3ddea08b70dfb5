import QtQuick
import Tidyvane

// A page's start view: its turning planet with a small moon, a title, a blurb, then the items
// given to it (the start button, progress, the message line), centred and scrolling when the
// window is too low. The moon sits in a corner of the sky (`moonAlign`) at `moonMargins`
// from its edges; `sky` takes extra items for it.
Flickable {
    id: root
    property int planetKind: 0
    property real planetSize: 190
    property string planetName
    property bool planetCentred: false
    // How far below the sky's top the planet sits when it is not centred.
    property real planetTop: 0
    property bool busy: false
    property int moonKind: -1
    property real moonSize: 30
    property string moonName
    property int moonAlign: Qt.AlignTop | Qt.AlignLeft
    property point moonMargins: Qt.point(0, 0)
    property real skyWidth: 400
    property real skyHeight: 240
    property real columnWidth: 600
    property real gap: 2 * Ui.rem
    property real textGap: 0.5 * Ui.rem
    property string title
    property string titleName
    property string blurb
    property string blurbName
    property string columnName
    property bool blurbVisible: true
    default property alias content: texts.data
    property alias sky: skyItem.data

    anchors.fill: parent
    contentWidth: width
    contentHeight: Math.max(height, hero.implicitHeight)
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: hero
        objectName: root.columnName
        width: Math.min(root.width, root.columnWidth)
        x: (root.width - width) / 2
        y: Math.max(0, (root.height - implicitHeight) / 2)
        spacing: root.gap

        Item {
            id: skyItem
            width: root.skyWidth
            height: root.skyHeight
            anchors.horizontalCenter: parent.horizontalCenter
            Orb {
                objectName: root.planetName
                x: (parent.width - width) / 2
                y: root.planetCentred ? (parent.height - height) / 2 : root.planetTop
                width: implicitWidth
                height: implicitHeight
                kind: root.planetKind
                size: root.planetSize
                busy: root.busy
            }
            Orb {
                objectName: root.moonName
                visible: root.moonKind >= 0
                x: (root.moonAlign & Qt.AlignRight) ? parent.width - root.moonMargins.x - width : root.moonMargins.x
                y: (root.moonAlign & Qt.AlignBottom) ? parent.height - root.moonMargins.y - height : root.moonMargins.y
                width: implicitWidth
                height: implicitHeight
                kind: Math.max(0, root.moonKind)
                size: root.moonSize
                busy: false
            }
        }
        Column {
            id: texts
            width: parent.width
            spacing: root.textGap
            Text {
                objectName: root.titleName
                visible: text !== ""
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: root.title
                font.family: Ui.fontFamily
                font.pixelSize: Ui.sizeHero
                font.weight: 700
                color: Ui.textPrimary
            }
            Small {
                objectName: root.blurbName
                visible: root.blurbVisible && text !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: root.blurb
            }
        }
    }
}
