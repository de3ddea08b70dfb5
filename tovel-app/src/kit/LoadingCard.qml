import QtQuick
import Tidyvane

// A full-width card saying work is under way, with a bar of continuous activity named `barName`.
// With a `job` doing long work, how long it has run and its Stop button too.
Card {
    id: root
    property string barName
    property string title
    property string note
    property KitJob job: null
    width: parent ? parent.width : implicitWidth

    Row {
        spacing: 0.75 * Ui.rem
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            name: "loader"
            color: Ui.accent
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0.25 * Ui.rem
            Text {
                textFormat: Text.PlainText
                text: root.title
                font.family: Ui.fontFamily
                font.pointSize: Ui.pt(0.875 * Ui.rem)
                font.weight: 600
                color: Ui.textPrimary
            }
            Muted { text: root.note }
            JobClock {
                job: root.job
                name: root.objectName
            }
        }
    }
    Rectangle {
        objectName: root.barName
        width: root.contentWidth
        height: 4
        radius: 2
        color: Ui.meterTrack
        clip: true
        Rectangle {
            id: runner
            width: parent.width * 0.3
            height: parent.height
            radius: 2
            color: Ui.accent
            NumberAnimation on x {
                from: -runner.width
                to: runner.parent.width
                duration: 1200
                loops: Animation.Infinite
                running: root.visible
            }
        }
    }
}
