import QtQuick
import Tidyvane

// The optimize page: the tool's maintenance preview as a headline and one card per task group,
// the real run handed to Terminal, and three quick tools.
Item {
    id: page
    required property OptimizeView view

    PageContainer {
        objectName: "opt-scroll"
        anchors.fill: parent

        Column {
            id: body
            x: 0.5 * Ui.rem
            width: parent.width - Ui.rem
            spacing: 0.75 * Ui.rem
            bottomPadding: Ui.rem

            // ---------------------------------------------------------------- hero
            Item {
                id: hero
                width: parent.width
                height: Math.max(orb.height, texts.implicitHeight, actions.implicitHeight) + Ui.rem

                Orb {
                    id: orb
                    objectName: "opt-planet"
                    x: Ui.rem
                    anchors.verticalCenter: parent.verticalCenter
                    width: implicitWidth
                    height: implicitHeight
                    kind: 4
                    size: 110
                    busy: page.view.running
                }
                Column {
                    id: texts
                    x: orb.x + orb.width + 1.5 * Ui.rem
                    anchors.verticalCenter: parent.verticalCenter
                    width: actions.x - 1.5 * Ui.rem - x
                    spacing: 0.5 * Ui.rem

                    Text {
                        textFormat: Text.PlainText
                        objectName: "opt-headline"
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: page.view.headline
                        font.family: Ui.fontFamily
                        font.pixelSize: Ui.sizeDisplay
                        font.weight: 700
                        color: Ui.textPrimary
                    }
                    Small {
                        objectName: "opt-system"
                        width: parent.width
                        elide: Text.ElideRight
                        text: page.view.systemLine
                    }
                    Repeater {
                        model: page.view.summaryLines
                        Row {
                            required property var modelData
                            required property int index
                            objectName: "opt-summary:" + index
                            spacing: 0.5 * Ui.rem
                            KitIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 12
                                height: 12
                                name: modelData.icon
                                color: modelData.color
                            }
                            Small {
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.min(implicitWidth, texts.width - 12 - 0.5 * Ui.rem)
                                elide: Text.ElideRight
                                text: modelData.text
                            }
                        }
                    }
                    StatusLine {
                        objectName: "opt-notice"
                        view: page.view
                        showError: false
                        width: parent.width
                        color: Ui.accent
                    }
                    StatusLine {
                        objectName: "opt-error"
                        view: page.view
                        showMessage: false
                        width: parent.width
                        color: Ui.red
                    }
                }
                Column {
                    id: actions
                    x: parent.width - width - Ui.rem
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0.5 * Ui.rem
                    CtaButton {
                        objectName: "opt-run"
                        anchors.right: parent.right
                        text: "Optimize"
                        enabled: page.view.canOptimize
                        onClicked: page.view.confirmApply()
                    }
                    Row {
                        anchors.right: parent.right
                        spacing: 0.25 * Ui.rem
                        Small {
                            objectName: "opt-recheck"
                            anchors.verticalCenter: parent.verticalCenter
                            text: page.view.running ? "Checking\u2026" : "Re-check"
                        }
                        IconButton {
                            objectName: "opt-refresh"
                            icon: "rotate-cw"
                            onClicked: page.view.refresh()
                        }
                    }
                }
            }

            // ---------------------------------------------------------------- quick tools
            Glass {
                objectName: "opt-tools"
                width: parent.width
                topPadding: 0.5 * Ui.rem
                bottomPadding: 0.5 * Ui.rem
                leftPadding: 0.5 * Ui.rem
                rightPadding: 0.5 * Ui.rem
                Flow {
                    id: toolsRow
                    width: parent.width
                    // Three to a line while each keeps 180 px, else one per line.
                    readonly property int perLine: width >= 3 * 180 ? 3 : 1
                    Repeater {
                        id: toolCards
                        model: page.view.tools
                        Rectangle {
                            id: toolCard
                            required property var modelData
                            required property int index
                            objectName: modelData.id
                            width: toolsRow.width / toolsRow.perLine
                            height: toolLine.implicitHeight + 1.5 * Ui.rem
                            radius: 10
                            color: toolMouse.containsMouse || activeFocus ? Ui.rowHover : "transparent"
                            // Tab reaches each tool; arrows move between them; Return or Space runs one.
                            activeFocusOnTab: true
                            Keys.onPressed: (event) => {
                                const n = toolCards.count
                                if (event.key === Qt.Key_Right || event.key === Qt.Key_Down)
                                    toolCards.itemAt((index + 1) % n).forceActiveFocus(Qt.TabFocusReason)
                                else if (event.key === Qt.Key_Left || event.key === Qt.Key_Up)
                                    toolCards.itemAt((index + n - 1) % n).forceActiveFocus(Qt.BacktabFocusReason)
                                else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)
                                    page.view.runTool(modelData.id)
                                else return
                                event.accepted = true
                            }
                            FocusRing { targetRadius: 10 }
                            Row {
                                id: toolLine
                                x: 0.75 * Ui.rem
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 0.75 * Ui.rem
                                KitIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 18
                                    height: 18
                                    name: modelData.icon
                                    color: Ui.accent
                                }
                                Column {
                                    anchors.verticalCenter: parent.verticalCenter
                                    Text {
                                        textFormat: Text.PlainText
                                        text: modelData.title
                                        font.family: Ui.fontFamily
                                        font.pointSize: Ui.pt(0.875 * Ui.rem)
                                        font.weight: 600
                                        color: Ui.textPrimary
                                    }
                                    Small { text: modelData.subtitle }
                                }
                            }
                            MouseArea {
                                id: toolMouse
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: page.view.runTool(modelData.id)
                            }
                        }
                    }
                }
            }

            // ---------------------------------------------------------------- task groups
            Flow {
                id: grid
                objectName: "opt-sections"
                visible: page.view.hasReport
                width: parent.width
                Repeater {
                    model: page.view.sections
                    Item {
                        id: cell
                        required property var modelData
                        required property int index
                        // Two cards a line; one when the window is narrow.
                        width: grid.width >= 640 ? grid.width / 2 : grid.width
                        height: card.height + 10
                        Glass {
                            id: card
                            objectName: "task:" + cell.index
                            x: 5
                            y: 5
                            width: parent.width - 10
                            height: Math.max(92, implicitHeight)
                            topPadding: Ui.rem
                            bottomPadding: Ui.rem
                            leftPadding: Ui.rem
                            rightPadding: Ui.rem
                            spacing: 0.5 * Ui.rem
                            Row {
                                spacing: 0.5 * Ui.rem
                                KitIcon {
                                    objectName: "task-icon:" + cell.index
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 15
                                    height: 15
                                    name: cell.modelData.icon
                                    color: cell.modelData.color
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: cell.modelData.title
                                    font.family: Ui.fontFamily
                                    font.pointSize: Ui.pt(0.875 * Ui.rem)
                                    font.weight: 600
                                    color: Ui.textPrimary
                                }
                            }
                            Column {
                                objectName: "task-lines:" + cell.index
                                width: card.contentWidth
                                spacing: 3
                                Repeater {
                                    model: cell.modelData.lines
                                    Row {
                                        required property var modelData
                                        width: card.contentWidth
                                        spacing: 0.5 * Ui.rem
                                        Item {
                                            width: 11
                                            height: 13
                                            KitIcon {
                                                y: 2
                                                width: 11
                                                height: 11
                                                name: modelData.icon
                                                color: modelData.color
                                            }
                                        }
                                        Text {
                                            textFormat: Text.PlainText
                                            width: parent.width - 11 - 0.5 * Ui.rem
                                            wrapMode: Text.Wrap
                                            text: modelData.text
                                            font.family: Ui.fontFamily
                                            font.pointSize: Ui.pt(0.75 * Ui.rem)
                                            color: Ui.textSecondary
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
