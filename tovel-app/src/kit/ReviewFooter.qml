import QtQuick
import Tidyvane

// The foot of a page's review list: the selection bar, or while the ticked items move to the
// Trash the work panel in its place. Items given to it go into the bar after the count.
Item {
    id: root
    property bool moving: false
    property var work: ({})
    property int orbKind: 0
    property KitJob job: null
    property string panelName
    property string panelTitle: "Moving to the Trash"
    property alias countName: bar.countName
    property alias countText: bar.countText
    property alias countPointSize: bar.countPointSize
    property alias countFills: bar.countFills
    property alias buttonName: bar.buttonName
    property alias buttonText: bar.buttonText
    property alias buttonEnabled: bar.buttonEnabled
    property alias pill: bar.pill
    property alias lineColor: bar.lineColor
    default property alias extra: bar.extra
    signal act()

    implicitHeight: root.moving ? panel.implicitHeight : bar.implicitHeight

    WorkPanel {
        id: panel
        objectName: root.panelName
        job: root.job
        visible: root.moving
        width: parent.width
        title: root.panelTitle
        snapshot: root.moving ? root.work : ({})
        orbKind: root.orbKind
    }
    SelectionBar {
        id: bar
        visible: !root.moving
        width: parent.width
        onAct: root.act()
    }
}
