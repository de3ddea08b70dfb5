import QtQuick
import Tidyvane

// The rings: the painted arcs, the first ring's names and the label in the centre. The canvas
// is one Tab stop and takes the arrow keys (see ring_canvas.hpp).
Item {
    id: rings
    objectName: "an-rings"
    required property AnalyzeView view
    // The item menu on the hovered arc; from the keys at (x, y) in `at`.
    signal menu(Item at, real x, real y, bool byKey)

    AnalyzeRings {
        id: canvas
        objectName: "an-rings-canvas"
        anchors.fill: parent
        activeFocusOnTab: rings.visible
        view: rings.view
        onMenuRequested: (x, y, byKey) => rings.menu(canvas, x, y, byKey)
    }

    Item {
        anchors.fill: parent
        visible: rings.view.emptyText !== ""
        Small {
            objectName: "an-rings-empty"
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 48
            text: rings.view.emptyText
        }
    }

    Repeater {
        model: rings.view.ringLabels
        delegate: Text {
            required property var modelData
            x: modelData.x
            y: modelData.y
            width: modelData.w
            textFormat: Text.PlainText
            text: modelData.text
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            color: modelData.index === rings.view.hoveredIndex ? Ui.ringLabelHover : Ui.ringLabel
            font.family: Ui.fontFamily
            font.pixelSize: Ui.px(0.75 * Ui.rem)
            font.weight: Font.DemiBold
        }
    }

    Column {
        objectName: "an-centre"
        anchors.centerIn: parent
        width: rings.view.centreWidth
        spacing: 2
        Text {
            objectName: "an-centre-name"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: rings.view.centreName
            color: Ui.textPrimary
            font.family: Ui.fontFamily
            font.pixelSize: Ui.px(0.875 * Ui.rem)
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "an-centre-size"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: rings.view.centreSize
            color: Ui.textPrimary
            font.family: Ui.monoFamily
            font.pixelSize: Ui.sizeFigure
            font.weight: Font.Bold
            // "at least 7.6 MB" in a small window's ring: the figure shrinks to the hole, never past it.
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Ui.px(0.75 * Ui.rem)
        }
        Text {
            objectName: "an-centre-detail"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: rings.view.centreDetail
            color: Ui.textSecondary
            font.family: Ui.fontFamily
            font.pixelSize: Ui.px(0.75 * Ui.rem)
        }
    }
}
