import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidyvane

// The AI tools page: an introduction until a scan has given a list (and while the scan after a
// move runs), then the list grouped by tool with a footer that moves the ticked items.
Item {
    id: page
    required property AiToolsView view

    // ---------------------------------------------------------------- introduction
    Flickable {
        id: heroScroll
        objectName: "ai-hero"
        visible: !page.view.showResults
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, hero.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: hero
            width: Math.min(heroScroll.width, 600)
            x: (heroScroll.width - width) / 2
            y: Math.max(0, (heroScroll.height - implicitHeight) / 2)
            spacing: 1.5 * Ui.rem

            Item {
                width: 560
                height: 300
                anchors.horizontalCenter: parent.horizontalCenter
                Orb {
                    anchors.centerIn: parent
                    width: implicitWidth
                    height: implicitHeight
                    kind: 0
                    size: 240
                    busy: page.view.scanning
                }
                Item {
                    id: earth
                    objectName: "ai-earth-clean"
                    x: 0
                    y: parent.height - height + 10
                    width: earthOrb.implicitWidth
                    height: earthOrb.implicitHeight
                    opacity: earthMouse.containsMouse ? 1 : 0.9
                    activeFocusOnTab: true
                    Orb {
                        id: earthOrb
                        anchors.fill: parent
                        kind: 1
                        size: 30
                        busy: false
                    }
                    MouseArea {
                        id: earthMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: page.view.backToClean()
                    }
                    ToolTip.visible: earthMouse.containsMouse || activeFocus
                    ToolTip.text: "Back to Clean"
                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                            page.view.backToClean()
                            event.accepted = true
                        }
                    }
                    FocusRing { targetRadius: width / 2 }
                }
            }
            Column {
                width: parent.width
                spacing: 0.25 * Ui.rem
                Text {
                    objectName: "ai-lead"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: page.view.scanning ? "Looking through your AI tools\u2026"
                          : "AI tools, MCP servers and skills leave caches, old versions and downloads behind."
                    font.family: Ui.fontFamily
                    font.pixelSize: Ui.px(Ui.rem)
                    color: Ui.textPrimary
                }
                Small {
                    objectName: "ai-lead-small"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: page.view.scanning ? "Caches, MCP downloads, plugin copies and superseded versions"
                          : "Conversations, projects and local models always stay put."
                }
            }
            CtaButton {
                objectName: "ai-scan"
                anchors.horizontalCenter: parent.horizontalCenter
                text: page.view.scanning ? "Scanning\u2026" : "Scan AI data"
                enabled: !page.view.scanning
                onClicked: page.view.scan()
            }
            StatusLine {
                view: page.view
                objectName: "ai-hero-status"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }

    // ---------------------------------------------------------------- results
    ColumnLayout {
        objectName: "ai-results"
        visible: page.view.showResults
        anchors.fill: parent
        anchors.leftMargin: 0.5 * Ui.rem
        anchors.rightMargin: 0.5 * Ui.rem
        spacing: 0.75 * Ui.rem

        RowLayout {
            Layout.fillWidth: true
            spacing: Ui.rem
            Orb {
                kind: 0
                size: 64
                busy: page.view.scanning || page.view.moving
                Layout.preferredWidth: implicitWidth
                Layout.preferredHeight: implicitHeight
            }
            Column {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                spacing: 0.25 * Ui.rem
                Text {
                    text: "AI Tool Cleanup"
                    font.family: Ui.fontFamily
                    font.pixelSize: Ui.sizeTitle
                    font.weight: 700
                    color: Ui.textPrimary
                }
                Small {
                    objectName: "ai-summary"
                    width: parent.width
                    elide: Text.ElideRight
                    text: page.view.summary
                }
            }
            IconButton {
                objectName: "ai-rescan"
                icon: "rotate-cw"
                onClicked: page.view.scan()
            }
        }

        StatusLine {
            view: page.view
            objectName: "ai-status"
            Layout.fillWidth: true
        }

        ListView {
            objectName: "ai-scroll"
            visible: page.view.showList
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 0
            clip: true
            model: page.view.rows
            boundsBehavior: Flickable.StopAtBounds
            delegate: AiToolsRow {
                width: ListView.view.width
                view: page.view
            }
        }
        Item {
            visible: !page.view.showList
            Layout.fillWidth: true
            Layout.fillHeight: true
            Small {
                objectName: "ai-empty"
                anchors.horizontalCenter: parent.horizontalCenter
                topPadding: 2.5 * Ui.rem
                bottomPadding: 2.5 * Ui.rem
                text: "No AI tool leftovers found. Nice and tidy."
            }
        }

        Item {
            Layout.fillWidth: true
            implicitHeight: page.view.moving ? panel.implicitHeight : bar.implicitHeight
            WorkPanel {
                id: panel
                objectName: "ai-work-panel"
                visible: page.view.moving
                width: parent.width
                title: "Moving to the Trash"
                snapshot: page.view.moving ? page.view.work : ({})
                orbKind: 0
            }
            Item {
                id: bar
                visible: !page.view.moving
                width: parent.width
                implicitHeight: barRow.implicitHeight + 0.75 * Ui.rem
                Rectangle { width: parent.width; height: 1; color: Ui.hairline }
                RowLayout {
                    id: barRow
                    y: 0.75 * Ui.rem
                    width: parent.width
                    Small {
                        objectName: "ai-selected"
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        elide: Text.ElideRight
                        text: page.view.selectedLine
                    }
                    CtaButton {
                        objectName: "ai-clean"
                        text: page.view.trashLabel
                        enabled: page.view.trashEnabled
                        onClicked: page.view.confirm()
                    }
                }
            }
        }
    }
}
