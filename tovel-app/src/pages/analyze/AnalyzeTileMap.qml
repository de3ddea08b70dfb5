import QtQuick
import Tidyvane

// The tile map: the folder's largest entries as tiles whose areas follow their sizes. One Tab
// stop: the arrows move to the tile beside the focused one, Return and Space act as a click, the
// menu keys open the item menu on it.
Item {
    id: map
    objectName: "an-map"
    required property AnalyzeView view
    // The item menu on tile `number`; from the keys at (x, y) in `at`.
    signal menu(int number, Item at, real x, real y, bool byKey)

    activeFocusOnTab: visible
    Keys.onPressed: (event) => {
        const focus = map.view.tileFocus
        if (event.key === Qt.Key_Left) map.view.moveTileFocus(-1, 0)
        else if (event.key === Qt.Key_Right) map.view.moveTileFocus(1, 0)
        else if (event.key === Qt.Key_Up) map.view.moveTileFocus(0, -1)
        else if (event.key === Qt.Key_Down) map.view.moveTileFocus(0, 1)
        else if (focus >= 0 && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space))
            map.view.tileClicked(focus)
        else if (focus >= 0 && (event.key === Qt.Key_Menu
                                || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)))) {
            const tile = map.view.tiles.get(map.view.tiles.indexOf("tile:" + focus))
            map.menu(focus, map, tile.x + tile.w / 2, tile.y + tile.h / 2, true)
        } else return
        event.accepted = true
    }

    // Measures the map; the view lays the tiles out for this size from the next redraw on.
    onWidthChanged: if (view && visible) view.treemapResized(width, height)
    onHeightChanged: if (view && visible) view.treemapResized(width, height)
    onVisibleChanged: if (view && visible) view.treemapResized(width, height)

    Item {
        anchors.fill: parent
        visible: map.view.emptyText !== ""
        Small {
            objectName: "an-map-empty"
            anchors.centerIn: parent
            text: map.view.emptyText
        }
    }

    Repeater {
        model: map.view.tiles
        delegate: Rectangle {
            id: tile
            required property var model
            objectName: model.key
            x: model.x
            y: model.y
            width: model.w
            height: model.h
            radius: 6
            clip: true
            color: mouse.containsMouse ? Ui.tileHover
                 : model.selected ? Ui.tileSelected
                 : model.done ? Ui.tileDone : Ui.tile

            Column {
                anchors.centerIn: parent
                spacing: 0.25 * Ui.rem
                Row {
                    visible: tile.model.room
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 0.5 * Ui.rem
                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        name: tile.model.icon
                        color: Ui.tileText
                    }
                    Text {
                        visible: !tile.model.small
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, tile.width - 12 - 14 - 0.5 * Ui.rem)
                        text: tile.model.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Ui.textPrimary
                        font.family: Ui.fontFamily
                        font.pixelSize: Ui.px(0.875 * Ui.rem)
                        font.weight: Font.DemiBold
                    }
                }
                Text {
                    visible: !tile.model.small
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: tile.model.size
                    textFormat: Text.PlainText
                    color: Ui.tileText
                    font.family: Ui.monoFamily
                    font.pixelSize: Ui.px(0.75 * Ui.rem)
                }
            }

            FocusRing {
                visible: map.activeFocus && tile.model.number === map.view.tileFocus
                anchors.margins: 1
                targetRadius: 5
            }

            MouseArea {
                id: mouse
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                cursorShape: Qt.PointingHandCursor
                onClicked: (mouse) => {
                    if (!tile.model.item || !map.view) return
                    if (mouse.button === Qt.RightButton) map.menu(tile.model.number, null, 0, 0, false)
                    else map.view.tileClicked(tile.model.number)
                }
            }
        }
    }
}
