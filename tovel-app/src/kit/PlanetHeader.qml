import QtQuick
import QtQuick.Layouts
import Tidyvane

// A page's header row over its results: its planet (turning while it works), its title, a one-line
// summary, and the button that runs the page's work again. Items given to it go under the summary.
RowLayout {
    id: root
    property int planetKind: 0
    property string planetName
    property bool busy: false
    property string title
    property string summary
    property string summaryName
    property string buttonName
    property string buttonIcon: "rotate-cw"
    default property alias extra: texts.data
    signal again()

    Layout.fillWidth: true
    spacing: Ui.rem

    Orb {
        objectName: root.planetName
        kind: root.planetKind
        size: 64
        busy: root.busy
        Layout.preferredWidth: implicitWidth
        Layout.preferredHeight: implicitHeight
    }
    Column {
        id: texts
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        spacing: 0.25 * Ui.rem
        Text {
            textFormat: Text.PlainText
            width: parent.width
            elide: Text.ElideRight
            text: root.title
            font.family: Ui.fontFamily
            font.pixelSize: Ui.sizeTitle
            font.weight: 700
            color: Ui.textPrimary
        }
        Small {
            objectName: root.summaryName
            width: parent.width
            elide: Text.ElideRight
            text: root.summary
        }
    }
    IconButton {
        objectName: root.buttonName
        icon: root.buttonIcon
        onClicked: root.again()
    }
}
