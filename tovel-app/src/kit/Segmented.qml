import QtQuick
import Tidyvane

// A pill of mutually exclusive choices. choices: [{value, label}, ...]; segment n is named
// "<name>:<n>". Selecting only reports the value: the page keeps `current`. One Tab stop: Left and
// Right pick the choice beside the current one, Space and Return the next one round.
Rectangle {
    id: root
    property string name
    property var choices: []
    property var current
    signal selected(var value)

    activeFocusOnTab: enabled
    function step(by, wrap) {
        let at = 0
        for (let i = 0; i < choices.length; ++i) if (choices[i].value === current) at = i
        let next = at + by
        if (wrap && choices.length > 0) next = (next + choices.length) % choices.length
        if (next >= 0 && next < choices.length && next !== at) selected(choices[next].value)
    }
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Left) step(-1, false)
        else if (event.key === Qt.Key_Right) step(1, false)
        else if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) step(1, true)
        else return
        event.accepted = true
    }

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
    FocusRing { targetRadius: root.height / 2 }
}
