import QtQuick
import QtQuick.Controls
import Tidyvane

// The duplicates page: the planet while idle or searching, the groups of copies once found.
Item {
    id: page
    required property DuplicatesView view
    readonly property string mode: view.mode
    // The page's one line: a failure, else the last message.
    readonly property string line: view.error !== "" ? view.error : view.message

    // ---------------------------------------------------------------- hero
    Column {
        objectName: "dupes-hero"
        visible: page.mode !== "results"
        anchors.centerIn: parent
        spacing: 2 * Ui.rem

        Item {
            width: 400
            height: 240
            anchors.horizontalCenter: parent.horizontalCenter
            Orb {
                objectName: "dupes-planet"
                anchors.horizontalCenter: parent.horizontalCenter
                width: implicitWidth
                height: implicitHeight
                kind: 4
                size: 190
                busy: page.mode === "searching"
            }
            Orb {
                objectName: "dupes-moon"
                x: 10
                anchors.bottom: parent.bottom
                width: implicitWidth
                height: implicitHeight
                kind: 4
                size: 34
                busy: false
            }
        }

        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 0.5 * Ui.rem

            Text {
                objectName: "dupes-title"
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: page.view.heroTitle
                font.family: Ui.fontFamily
                font.pixelSize: Ui.sizeHero
                font.weight: 700
                color: Ui.textPrimary
            }
            Item {
                visible: page.mode === "searching" && page.view.comparing
                anchors.horizontalCenter: parent.horizontalCenter
                width: 420
                height: meter.implicitHeight
                Meter {
                    id: meter
                    objectName: "dupes-meter"
                    width: parent.width
                    fill: Ui.accent
                    fraction: page.view.fraction
                }
            }
            Small {
                objectName: "dupes-line"
                anchors.horizontalCenter: parent.horizontalCenter
                text: page.view.heroLine
            }
            JobClock {
                anchors.horizontalCenter: parent.horizontalCenter
                job: page.mode === "searching" ? page.view.longJob : null
                name: "dupes-scan"
            }
            Item {
                visible: page.mode === "idle"
                width: 1
                height: Ui.rem
            }
            CtaButton {
                objectName: "dupes-scan"
                visible: page.mode === "idle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Scan for Duplicates"
                onClicked: page.view.startScan()
            }
            Small {
                objectName: "dupes-hero-message"
                visible: text !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, page.width)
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
    Item {
        objectName: "dupes-results"
        visible: page.mode === "results"
        anchors.fill: parent
        anchors.leftMargin: 0.5 * Ui.rem
        anchors.rightMargin: 0.5 * Ui.rem

        Column {
            id: head
            width: parent.width
            spacing: 0.75 * Ui.rem

            Row {
                id: header
                width: parent.width
                spacing: Ui.rem
                Orb {
                    id: headerOrb
                    objectName: "dupes-header-orb"
                    anchors.verticalCenter: parent.verticalCenter
                    width: implicitWidth
                    height: implicitHeight
                    kind: 4
                    size: 64
                    busy: page.view.moving
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: header.width - headerOrb.width - rescan.width - 2 * header.spacing
                    spacing: 0.25 * Ui.rem
                    Text {
                        textFormat: Text.PlainText
                        text: "Duplicate Finder"
                        font.family: Ui.fontFamily
                        font.pixelSize: Ui.sizeTitle
                        font.weight: 700
                        color: Ui.textPrimary
                    }
                    Small {
                        objectName: "dupes-summary"
                        width: parent.width
                        elide: Text.ElideRight
                        text: page.view.summary
                    }
                }
                IconButton {
                    id: rescan
                    objectName: "dupes-rescan"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "rotate-cw"
                    onClicked: page.view.startScan()
                }
            }
            Small {
                objectName: "dupes-message"
                visible: text !== ""
                width: parent.width
                elide: Text.ElideRight
                maximumLineCount: 1
                text: page.line
                HoverHandler { id: lineHover }
                ToolTip.visible: lineHover.hovered && page.view.errorDetail !== ""
                ToolTip.text: page.view.errorDetail
            }
        }

        ListView {
            id: list
            objectName: "dupes-scroll"
            anchors {
                top: head.bottom; topMargin: 0.75 * Ui.rem
                bottom: footer.top; bottomMargin: 0.75 * Ui.rem
                left: parent.left; right: parent.right
            }
            clip: true
            spacing: 0.5 * Ui.rem
            boundsBehavior: Flickable.StopAtBounds
            model: page.view.cards
            ScrollBar.vertical: ScrollBar {}
            delegate: DupeGroupCard {
                width: list.width
                view: page.view
            }
        }

        Item {
            id: footer
            anchors.bottom: parent.bottom
            width: parent.width
            height: page.view.moving ? panel.implicitHeight : bar.height

            WorkPanel {
                id: panel
                objectName: "dupes-work-panel"
                job: page.view.longJob
                visible: page.view.moving
                width: parent.width
                title: "Moving to the Trash"
                snapshot: page.view.moving ? page.view.work : ({})
                orbKind: 4
            }
            Item {
                id: bar
                visible: !page.view.moving
                width: parent.width
                height: trash.implicitHeight + 0.75 * Ui.rem
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Ui.surfaceBorder
                }
                Row {
                    y: 0.75 * Ui.rem + (trash.implicitHeight - height) / 2
                    spacing: 0.5 * Ui.rem
                    Small {
                        objectName: "dupes-selected"
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.view.selectedCount + " selected"
                    }
                    Link {
                        objectName: "dupes-extras"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Select extras"
                        onClicked: page.view.selectExtras()
                    }
                    Small { anchors.verticalCenter: parent.verticalCenter; text: "\u00B7" }
                    Link {
                        objectName: "dupes-none"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "None"
                        onClicked: page.view.selectNone()
                    }
                }
                CtaButton {
                    id: trash
                    objectName: "dupes-trash"
                    anchors.right: parent.right
                    y: 0.75 * Ui.rem
                    text: page.view.trashLabel
                    enabled: page.view.selectedCount > 0
                    onClicked: page.view.confirmTrash()
                }
            }
        }
    }
}
