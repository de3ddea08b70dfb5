import QtQuick
import Tidyvane

// One entry of the clean review's list: a card's header, one of its rows, its empty line or its
// foot. The cards are drawn in slices so that the list makes only the entries in view.
Item {
    id: root
    required property var model
    required property int index
    property CleanView view
    readonly property string kind: model.kind
    readonly property int group: model.group
    readonly property real glassRadius: 12
    // The foot rounds the card's bottom; the last row leaves it this much room.
    readonly property real footReach: 5

    width: ListView.view ? ListView.view.width : 0
    height: loader.height

    Loader {
        id: loader
        width: root.width
        sourceComponent: root.kind === "head" ? head
                       : root.kind === "row" ? row
                       : root.kind === "empty" ? empty
                       : foot
    }

    // Sides of the glass for the body of an open card.
    component Sides: Item {
        property real bottomGap: 0
        Rectangle {
            width: parent.width
            height: parent.height - parent.bottomGap
            color: Ui.surface
        }
        Rectangle { width: 1; height: parent.height - parent.bottomGap; color: Ui.surfaceBorder }
        Rectangle { x: parent.width - 1; width: 1; height: parent.height - parent.bottomGap; color: Ui.surfaceBorder }
    }

    Component {
        id: head
        Item {
            id: headItem
            readonly property bool open: root.model.expanded === true
            readonly property real gap: root.group > 0 ? 0.5 * Ui.rem : 0
            height: gap + box.height
            Item {
                id: box
                objectName: "grp-head:" + root.group
                y: parent.gap
                width: parent.width
                height: Math.max(titles.implicitHeight, 16) + 1.5 * Ui.rem
                clip: true
                Rectangle {
                    width: parent.width
                    height: parent.height + (headItem.open ? 2 * root.glassRadius : 0)
                    radius: root.glassRadius
                    color: Ui.surface
                    border.width: 1
                    border.color: Ui.surfaceBorder
                }
                Rectangle {
                    visible: headItem.open
                    x: 1
                    y: parent.height - 1
                    width: parent.width - 2
                    height: 1
                    color: Ui.hairline
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.view.toggleGroup(root.group)
                }
                Row {
                    x: Ui.rem
                    width: parent.width - 2 * Ui.rem
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0.75 * Ui.rem

                    // The mark keeps its clicks: it never opens or closes the card. A partial mark
                    // and a box in use take them themselves; otherwise this slot swallows them.
                    Item {
                        id: mark
                        width: 16
                        height: 16
                        anchors.verticalCenter: parent.verticalCenter
                        MouseArea {
                            anchors.fill: parent
                            visible: root.model.mark === "separate" || (root.model.mark === "check" && root.model.checkEnabled !== true)
                        }
                        Rectangle {
                            visible: root.model.mark === "separate"
                            anchors.fill: parent
                            radius: 4
                            color: "transparent"
                            border.width: 1
                            border.color: Ui.markBorder
                            Rectangle {
                                anchors.centerIn: parent
                                width: 5
                                height: 5
                                radius: 2.5
                                color: Ui.textSecondary
                            }
                        }
                        Rectangle {
                            id: partial
                            objectName: "grp-partial:" + root.group
                            visible: root.model.mark === "partial"
                            anchors.fill: parent
                            radius: 4
                            color: Ui.accent
                            // Hidden, it is left out of the Tab chain anyway.
                            activeFocusOnTab: true
                            // The whole group is ticked: the box takes the mark's place and its focus.
                            function selectWhole() {
                                root.view.setGroup(root.group, true)
                                if (groupCheck.visible) groupCheck.forceActiveFocus(Qt.TabFocusReason)
                            }
                            Keys.onPressed: (event) => {
                                if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                                    partial.selectWhole()
                                    event.accepted = true
                                }
                            }
                            Rectangle {
                                anchors.centerIn: parent
                                width: 8
                                height: 2
                                radius: 1
                                color: Ui.markGlyph
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: partial.selectWhole()
                            }
                            FocusRing { targetRadius: 4 }
                        }
                        KitCheckBox {
                            id: groupCheck
                            objectName: "grp-check:" + root.group
                            visible: root.model.mark === "check"
                            anchors.centerIn: parent
                            checked: root.model.checked === true
                            enabled: root.model.checkEnabled === true
                            onToggled: (on) => root.view.setGroup(root.group, on)
                        }
                    }
                    Column {
                        id: titles
                        width: parent.width - mark.width - sizeText.width - chevron.width - 3 * parent.spacing
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            elide: Text.ElideRight
                            text: root.model.title || ""
                            font.family: Ui.fontFamily
                            font.pointSize: Ui.pt(0.875 * Ui.rem)
                            font.weight: 600
                            color: Ui.textPrimary
                        }
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            elide: Text.ElideRight
                            text: root.model.description || ""
                            font.family: Ui.fontFamily
                            font.pointSize: Ui.pt(0.75 * Ui.rem)
                            color: Ui.textSecondary
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        id: sizeText
                        objectName: "grp-size:" + root.group
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.model.sizeLabel || ""
                        font.family: Ui.fontFamily
                        font.pointSize: Ui.pt(0.875 * Ui.rem)
                        font.weight: 600
                        color: Ui.accent
                    }
                    // The chevron opens and closes the card from the keyboard.
                    Item {
                        id: chevron
                        objectName: "grp-toggle:" + root.group
                        width: 14
                        height: 14
                        anchors.verticalCenter: parent.verticalCenter
                        activeFocusOnTab: true
                        Keys.onPressed: (event) => {
                            if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                                root.view.toggleGroup(root.group)
                                event.accepted = true
                            }
                        }
                        KitIcon {
                            anchors.fill: parent
                            name: root.model.expanded ? "chevron-up" : "chevron-down"
                            color: Ui.textSecondary
                        }
                        FocusRing { targetRadius: 7 }
                    }
                }
            }
        }
    }

    Component {
        id: row
        Sides {
            id: rowBox
            objectName: "clean-item:" + root.model.id
            readonly property bool last: root.model.last === true
            bottomGap: last ? root.footReach : 0
            height: Math.max(rowTexts.implicitHeight, 24) + 10
            Rectangle {
                anchors.fill: parent
                anchors.leftMargin: 1
                anchors.rightMargin: 1
                color: rowMouse.containsMouse ? Ui.rowHover : "transparent"
            }
            MouseArea {
                id: rowMouse
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.NoButton
            }
            Row {
                x: 46
                width: parent.width - x - Ui.rem
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0.75 * Ui.rem
                KitCheckBox {
                    id: check
                    objectName: "item-check:" + root.model.id
                    visible: root.model.selectable === true
                    anchors.verticalCenter: parent.verticalCenter
                    checked: root.model.checked === true
                    onToggled: root.view.toggleItem(root.model.id)
                    onActiveFocusChanged: if (activeFocus && root.ListView.view)
                        root.ListView.view.positionViewAtIndex(root.index, ListView.Contain)
                }
                Column {
                    id: rowTexts
                    width: parent.width - (check.visible ? check.width + parent.spacing : 0)
                           - rowSize.width - (reveal.visible ? reveal.width + parent.spacing : 0) - parent.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        elide: Text.ElideRight
                        text: root.model.label || ""
                        font.family: Ui.fontFamily
                        font.pointSize: Ui.pt(0.875 * Ui.rem)
                        color: Ui.textPrimary
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        elide: Text.ElideRight
                        text: root.model.second || ""
                        font.family: Ui.fontFamily
                        font.pointSize: Ui.pt(0.75 * Ui.rem)
                        color: Ui.textMuted
                    }
                    Small {
                        objectName: "item-note:" + root.model.id
                        visible: text !== ""
                        width: parent.width
                        elide: Text.ElideRight
                        text: root.model.note || ""
                        color: Ui.amber
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    id: rowSize
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.model.size || ""
                    font.family: Ui.fontFamily
                    font.pointSize: Ui.pt(0.875 * Ui.rem)
                    color: Ui.textSecondary
                }
                IconButton {
                    id: reveal
                    objectName: "reveal:" + root.model.id
                    visible: root.model.reveal === true
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "folder-open"
                    onClicked: root.view.revealItem(root.model.id)
                    onActiveFocusChanged: if (activeFocus && root.ListView.view)
                        root.ListView.view.positionViewAtIndex(root.index, ListView.Contain)
                }
            }
        }
    }

    Component {
        id: empty
        Sides {
            bottomGap: root.footReach
            height: nothing.implicitHeight + Ui.rem
            Small {
                id: nothing
                x: Ui.rem
                y: 0.5 * Ui.rem
                text: "Nothing found in this category."
            }
        }
    }

    Component {
        id: foot
        Item {
            z: 1
            height: 0.5 * Ui.rem
            // Reaches up into the last row's spare room, so the rounded corners fit.
            Item {
                y: -root.footReach
                width: parent.width
                height: parent.height + root.footReach
                clip: true
                Rectangle {
                    y: -2 * root.glassRadius
                    width: parent.width
                    height: parent.height + 2 * root.glassRadius
                    radius: root.glassRadius
                    color: Ui.surface
                    border.width: 1
                    border.color: Ui.surfaceBorder
                }
            }
        }
    }
}
