import QtQuick
import Tidyvane

// How long a job's long work has been running, and the button that stops it; nothing shows for
// a job that is not running long work. Its items are named `name`-elapsed and `name`-stop.
Row {
    id: root
    property KitJob job: null
    property string name
    visible: root.job !== null && root.job.stoppable
    spacing: 0.5 * Ui.rem

    Text {
        objectName: root.name + "-elapsed"
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: root.job ? root.job.elapsed : ""
        font.family: Ui.monoFamily
        font.pointSize: Ui.pt(0.75 * Ui.rem)
        color: Ui.textMuted
    }
    function takeFocus() { stop.forceActiveFocus(Qt.TabFocusReason) }

    ActionButton {
        id: stop
        objectName: root.name + "-stop"
        anchors.verticalCenter: parent.verticalCenter
        kind: "ghost"
        icon: "octagon-x"
        text: "Stop"
        onClicked: if (root.job) root.job.cancel()
    }
}
