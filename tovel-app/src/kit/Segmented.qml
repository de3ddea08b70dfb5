import QtQuick
import Tidyvane

// A pill of mutually exclusive choices. choices: [{value, label}, ...]; segment n is named
// "<name>:<n>". Selecting only reports the value: the page keeps `current`.
Rectangle {
    id: root
    property string name
    property var choices: []
    property var current
    signal selected(var value)

    implicitWidth: row.implicitWidth + 6
    implicitHeight: row.implicitHeight + 6
    radius: height / 2
    color: Ui.segmentTrack

    Row {
        id: row
        x: 3
        y: 3
        spacing: 2
        Repeater {
            model: root.choices
            delegate: Rectangle {
                id: segment
                required property var modelData
                required property int index
                readonly property bool isCurrent: modelData.value === root.current
                readonly property alias hovered: mouse.containsMouse
                objectName: root.name + ":" + index
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: label.implicitWidth + 1.5 * Ui.rem
                implicitHeight: label.implicitHeight + 8
                radius: height / 2
                color: isCurrent ? Ui.segmentSelected : "transparent"

                Text {
                    textFormat: Text.PlainText
                    id: label
                    anchors.centerIn: parent
                    text: segment.modelData.label
                    font.family: Ui.fontFamily
                    font.pointSize: Ui.pt(0.875 * Ui.rem)
                    font.weight: 600
                    color: segment.isCurrent || mouse.containsMouse ? Ui.textPrimary : Ui.textSecondary
                }
                MouseArea {
                    id: mouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.selected(segment.modelData.value)
                }
            }
        }
    }
}
