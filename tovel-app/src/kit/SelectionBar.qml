import QtQuick
import QtQuick.Layouts
import Tidyvane

// The footer of a review list: a hairline, how much is ticked, the items given to it (selection
// links), and the button that acts on the ticked items: a pill, or a primary button when not `pill`.
Item {
    id: root
    property string countName
    property string countText
    property real countPointSize: Ui.pt(0.75 * Ui.rem)
    // The count takes the free width; otherwise the items follow it and the free width comes next.
    property bool countFills: true
    property string buttonName
    property string buttonText
    property bool buttonEnabled: true
    property bool pill: true
    property color lineColor: Ui.hairline
    default property alias extra: extras.data
    signal act()

    implicitHeight: barRow.implicitHeight + 0.75 * Ui.rem

    Rectangle { width: parent.width; height: 1; color: root.lineColor }
    RowLayout {
        id: barRow
        y: 0.75 * Ui.rem
        width: parent.width
        Small {
            objectName: root.countName
            Layout.fillWidth: root.countFills
            Layout.minimumWidth: 0
            elide: Text.ElideRight
            font.pointSize: root.countPointSize
            text: root.countText
        }
        Row {
            id: extras
            visible: children.length > 0
            Layout.alignment: Qt.AlignVCenter
            spacing: 0.5 * Ui.rem
        }
        Item { visible: !root.countFills; Layout.fillWidth: true }
        CtaButton {
            objectName: root.pill ? root.buttonName : ""
            visible: root.pill
            text: root.buttonText
            enabled: root.buttonEnabled
            onClicked: root.act()
        }
        ActionButton {
            objectName: root.pill ? "" : root.buttonName
            visible: !root.pill
            kind: "primary"
            text: root.buttonText
            enabled: root.buttonEnabled
            onClicked: root.act()
        }
    }
}
