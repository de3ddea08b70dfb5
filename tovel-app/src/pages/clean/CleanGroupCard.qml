import QtQuick
import QtQuick.Controls
import Tidyvane

// One of the clean review's six group cards: a header that opens and closes it, and its rows.
Glass {
    id: root
    property var card: ({})
    property QtObject view
    readonly property int number: card.number !== undefined ? card.number : 0

    Item {
        id: head
        objectName: "grp-head:" + root.number
        width: root.contentWidth
        height: Math.max(titles.implicitHeight, 16) + 1.5 * Ui.rem

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.view.toggleGroup(root.number)
        }
        Row {
            x: Ui.rem
            width: parent.width - 2 * Ui.rem
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0.75 * Ui.rem

            // The mark keeps its clicks: it never opens or closes the card.
            Item {
                id: mark
                width: 16
                height: 16
                anchors.verticalCenter: parent.verticalCenter
                MouseArea { anchors.fill: parent }
                Rectangle {
                    visible: root.card.mark === "separate"
                    anchors.fill: parent
                    radius: 4
                    color: "transparent"
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.25)
                    Rectangle {
                        anchors.centerIn: parent
                        width: 5
                        height: 5
                        radius: 2.5
                        color: Ui.textSecondary
                    }
                }
                Rectangle {
                    objectName: "grp-partial:" + root.number
                    visible: root.card.mark === "partial"
                    anchors.fill: parent
                    radius: 4
                    color: Ui.accent
                    Rectangle {
                        anchors.centerIn: parent
                        width: 8
                        height: 2
                        radius: 1
                        color: "white"
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.view.setGroup(root.number, true)
                    }
                }
                CheckBox {
                    objectName: "grp-check:" + root.number
                    visible: root.card.mark === "check"
                    anchors.centerIn: parent
                    padding: 0
                    indicator.width: 16
                    indicator.height: 16
                    checked: root.card.checked === true
                    enabled: root.card.checkEnabled === true
                    onClicked: root.view.setGroup(root.number, checked)
                }
            }
            Column {
                id: titles
                width: parent.width - mark.width - sizeText.width - chevron.width - 3 * parent.spacing
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    width: parent.width
                    text: root.card.title || ""
                    font.family: Ui.fontFamily
                    font.pointSize: Ui.pt(0.875 * Ui.rem)
                    font.weight: 600
                    color: Ui.textPrimary
                }
                Text {
                    width: parent.width
                    elide: Text.ElideRight
                    text: root.card.description || ""
                    font.family: Ui.fontFamily
                    font.pointSize: Ui.pt(0.75 * Ui.rem)
                    color: Ui.textSecondary
                }
            }
            Text {
                id: sizeText
                objectName: "grp-size:" + root.number
                anchors.verticalCenter: parent.verticalCenter
                text: root.card.sizeLabel || ""
                font.family: Ui.fontFamily
                font.pointSize: Ui.pt(0.875 * Ui.rem)
                font.weight: 600
                color: Ui.accent
            }
            KitIcon {
                id: chevron
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                name: root.card.expanded ? "chevron-up" : "chevron-down"
                color: Ui.textSecondary
            }
        }
    }

    Item {
        visible: root.card.expanded === true
        width: root.contentWidth
        height: visible ? body.implicitHeight + 1 : 0
        Rectangle {
            width: parent.width
            height: 1
            color: Qt.rgba(1, 1, 1, 0.08)
        }
        Column {
            id: body
            y: 1
            width: parent.width
            bottomPadding: 0.5 * Ui.rem

            Item {
                visible: root.card.empty === true
                width: parent.width
                height: visible ? nothing.implicitHeight + Ui.rem : 0
                Small {
                    id: nothing
                    x: Ui.rem
                    y: 0.5 * Ui.rem
                    text: "Nothing found in this category."
                }
            }
            Repeater {
                model: root.card.expanded ? root.card.rows : []
                delegate: Rectangle {
                    id: row
                    required property var modelData
                    objectName: "clean-item:" + modelData.id
                    width: body.width
                    height: Math.max(rowTexts.implicitHeight, 24) + 10
                    color: rowMouse.containsMouse ? Qt.rgba(1, 1, 1, 0.07) : "transparent"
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
                        CheckBox {
                            id: check
                            objectName: "item-check:" + row.modelData.id
                            visible: row.modelData.selectable
                            anchors.verticalCenter: parent.verticalCenter
                            padding: 0
                            indicator.width: 16
                            indicator.height: 16
                            checked: row.modelData.checked
                            onClicked: root.view.toggleItem(row.modelData.id)
                        }
                        Column {
                            id: rowTexts
                            width: parent.width - (check.visible ? check.width + parent.spacing : 0)
                                   - rowSize.width - (reveal.visible ? reveal.width + parent.spacing : 0) - parent.spacing
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                width: parent.width
                                elide: Text.ElideRight
                                text: row.modelData.label
                                font.family: Ui.fontFamily
                                font.pointSize: Ui.pt(0.875 * Ui.rem)
                                color: Ui.textPrimary
                            }
                            Text {
                                width: parent.width
                                elide: Text.ElideRight
                                text: row.modelData.second
                                font.family: Ui.fontFamily
                                font.pointSize: Ui.pt(0.75 * Ui.rem)
                                color: Ui.textMuted
                            }
                        }
                        Text {
                            id: rowSize
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.modelData.size
                            font.family: Ui.fontFamily
                            font.pointSize: Ui.pt(0.875 * Ui.rem)
                            color: Ui.textSecondary
                        }
                        IconButton {
                            id: reveal
                            objectName: "reveal:" + row.modelData.id
                            visible: row.modelData.reveal
                            anchors.verticalCenter: parent.verticalCenter
                            icon: "folder-open"
                            onClicked: root.view.revealItem(row.modelData.id)
                        }
                    }
                }
            }
        }
    }
}
