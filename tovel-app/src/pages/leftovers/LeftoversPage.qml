import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidyvane

// The leftovers page: an introduction until results exist (and while a scan runs), then the
// leftovers with a footer that moves the ticked ones to the Trash.
Item {
    id: page
    required property LeftoversView view
    // The page's one line: a failure, else the last message.
    readonly property string line: view.error !== "" ? view.error : view.message

    // ---------------------------------------------------------------- introduction
    Column {
        objectName: "lo-hero"
        visible: !page.view.showResults
        anchors.centerIn: parent
        width: Math.min(parent.width, 600)
        spacing: 2 * Ui.rem

        Item {
            width: 400
            height: 240
            anchors.horizontalCenter: parent.horizontalCenter
            Orb {
                anchors.horizontalCenter: parent.horizontalCenter
                width: implicitWidth
                height: implicitHeight
                kind: 0
                size: 190
                busy: page.view.scanning
            }
            Orb {
                x: 14
                y: 10
                width: implicitWidth
                height: implicitHeight
                kind: 5
                size: 26
                busy: false
            }
        }
        Column {
            width: parent.width
            spacing: 0.5 * Ui.rem
            Text {
                objectName: "lo-title"
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: page.view.scanning ? "Looking for leftovers\u2026" : "Find leftovers of deleted apps"
                font.family: Ui.fontFamily
                font.pixelSize: Ui.sizeHero
                font.weight: 700
                color: Ui.textPrimary
            }
            Small {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: page.view.scanning ? "Matching your Library against every app on this Mac"
                      : "Settings, caches and containers that apps leave behind when you drag them to the Trash."
            }
            JobClock {
                anchors.horizontalCenter: parent.horizontalCenter
                job: page.view.scanning ? page.view.longJob : null
                name: "lo-scan"
            }
            Item { width: 1; height: Ui.rem; visible: !page.view.scanning }
            ActionButton {
                objectName: "lo-scan"
                visible: !page.view.scanning
                anchors.horizontalCenter: parent.horizontalCenter
                kind: "primary"
                text: "Scan for Leftovers"
                onClicked: page.view.startScan()
            }
            Small {
                objectName: "lo-hero-message"
                visible: text !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                text: page.line
                HoverHandler { id: heroHover }
                ToolTip.visible: heroHover.hovered && page.view.errorDetail !== ""
                ToolTip.text: page.view.errorDetail
            }
        }
    }

    // ---------------------------------------------------------------- results
    ColumnLayout {
        objectName: "lo-results"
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
                busy: page.view.moving
                Layout.preferredWidth: implicitWidth
                Layout.preferredHeight: implicitHeight
            }
            Column {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                spacing: 0.25 * Ui.rem
                Text {
                    textFormat: Text.PlainText
                    text: "Leftovers"
                    font.family: Ui.fontFamily
                    font.pixelSize: Ui.sizeTitle
                    font.weight: 700
                    color: Ui.textPrimary
                }
                Small {
                    objectName: "lo-summary"
                    width: parent.width
                    elide: Text.ElideRight
                    text: page.view.summary
                }
            }
            IconButton {
                objectName: "lo-rescan"
                icon: "rotate-cw"
                onClicked: page.view.startScan()
            }
        }

        RowLayout {
            visible: page.view.needsAccess
            Layout.fillWidth: true
            spacing: 0.5 * Ui.rem
            Small { text: "Sizes of app containers need Full Disk Access, so macOS doesn't ask about each app." }
            Link {
                objectName: "lo-fda"
                text: "Open Full Disk Access settings"
                onClicked: page.view.openFullDiskAccessSettings()
            }
        }

        Small {
            objectName: "lo-message"
            visible: text !== ""
            Layout.fillWidth: true
            elide: Text.ElideRight
            maximumLineCount: 1
            text: page.line
            HoverHandler { id: lineHover }
            ToolTip.visible: lineHover.hovered && page.view.errorDetail !== ""
            ToolTip.text: page.view.errorDetail
        }

        Glass {
            id: card
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 0
            topPadding: 0.25 * Ui.rem
            bottomPadding: 0.25 * Ui.rem
            leftPadding: 0.25 * Ui.rem
            rightPadding: 0.25 * Ui.rem

            ListView {
                objectName: "lo-list"
                visible: page.view.rowCount > 0
                width: parent.width
                height: visible ? card.height - 0.5 * Ui.rem : 0
                clip: true
                model: page.view.rows
                boundsBehavior: Flickable.StopAtBounds
                delegate: Item {
                    id: row
                    required property int index
                    required property string id
                    required property bool checked
                    required property bool recent
                    required property string paths
                    required property string age
                    required property string size
                    required property string reason
                    required property string detail
                    width: ListView.view.width
                    height: 70 + (row.reason !== "" ? Ui.rem : 0)

                    Rectangle {
                        objectName: "lo-row:" + row.index
                        anchors.fill: parent
                        anchors.bottomMargin: 2
                        radius: 10
                        color: hover.hovered ? Ui.rowHover : "transparent"
                        HoverHandler { id: hover }

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 0.75 * Ui.rem
                            anchors.rightMargin: 0.75 * Ui.rem
                            spacing: 0.75 * Ui.rem
                            KitCheckBox {
                                objectName: "lo-check:" + row.index
                                checked: row.checked
                                onToggled: page.view.toggle(row.index)
                            }
                            Column {
                                Layout.fillWidth: true
                                Layout.minimumWidth: 0
                                Row {
                                    width: parent.width
                                    spacing: 0.5 * Ui.rem
                                    Text {
                                        textFormat: Text.PlainText
                                        width: Math.min(implicitWidth, parent.width - (recentBadge.visible ? recentBadge.width + 0.5 * Ui.rem : 0))
                                        elide: Text.ElideRight
                                        text: row.id
                                        font.family: Ui.fontFamily
                                        font.pixelSize: Ui.px(0.875 * Ui.rem)
                                        font.weight: 600
                                        color: Ui.textPrimary
                                    }
                                    Badge {
                                        id: recentBadge
                                        objectName: "lo-recent:" + row.index
                                        visible: row.recent
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "Used recently"
                                        tone: Ui.amber
                                    }
                                }
                                Text {
                                    objectName: "lo-paths:" + row.index
                                    textFormat: Text.PlainText
                                    width: parent.width
                                    elide: Text.ElideRight
                                    text: row.paths
                                    font.family: Ui.fontFamily
                                    font.pixelSize: Ui.px(0.75 * Ui.rem)
                                    color: Ui.textSecondary
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    width: parent.width
                                    elide: Text.ElideRight
                                    text: row.age
                                    font.family: Ui.fontFamily
                                    font.pixelSize: Ui.px(0.75 * Ui.rem)
                                    color: Ui.textMuted
                                }
                                // Why the last move left some of it: one line, all of it in the tool tip.
                                ReasonLine {
                                    objectName: "lo-reason:" + row.index
                                    width: parent.width
                                    text: row.reason
                                    detail: row.detail
                                }
                            }
                            Text {
                                objectName: "lo-size:" + row.index
                                textFormat: Text.PlainText
                                text: row.size
                                font.family: "Menlo"
                                font.pixelSize: Ui.px(0.875 * Ui.rem)
                                color: Ui.textSecondary
                            }
                            IconButton {
                                objectName: "lo-reveal:" + row.index
                                icon: "folder-open"
                                onClicked: page.view.reveal(row.index)
                            }
                        }
                    }
                }
            }
            Small {
                objectName: "lo-empty"
                visible: page.view.rowCount === 0
                x: 1.5 * Ui.rem
                topPadding: 1.5 * Ui.rem
                bottomPadding: 1.5 * Ui.rem
                text: "No leftovers found. Every app's files belong to an app that's still here."
            }
        }

        Item {
            Layout.fillWidth: true
            implicitHeight: page.view.moving ? panel.implicitHeight : bar.implicitHeight
            WorkPanel {
                id: panel
                objectName: "lo-work-panel"
                job: page.view.longJob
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
                        objectName: "lo-selected"
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        elide: Text.ElideRight
                        text: page.view.selectedLine
                    }
                    ActionButton {
                        objectName: "lo-trash"
                        kind: "primary"
                        text: page.view.trashLabel
                        enabled: page.view.trashEnabled
                        onClicked: page.view.confirmTrash()
                    }
                }
            }
        }
    }
}
