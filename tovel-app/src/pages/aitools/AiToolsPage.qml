import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidyvane

// The AI tools page: an introduction until a scan has given a list (and while the scan after a
// move runs), then the list grouped by tool with a footer that moves the ticked items.
Item {
    id: page
    required property AiToolsView view

    // A row that goes (moved to the Trash, uninstalled) or a button replaced hands the focus on.
    FocusHandoff { area: page }

    // ---------------------------------------------------------------- introduction
    PageIntro {
        objectName: "ai-hero"
        visible: !page.view.showResults
        columnWidth: 600
        skyWidth: 560
        skyHeight: 300
        planetKind: 0
        planetSize: 240
        planetCentred: true
        busy: page.view.scanning
        gap: 1.5 * Ui.rem
        textGap: 1.5 * Ui.rem

        // The little Earth at the foot of the sky leads back to Clean.
        sky: Item {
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

        Column {
            width: parent.width
            spacing: 0.25 * Ui.rem
            Text {
                objectName: "ai-lead"
                textFormat: Text.PlainText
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
        JobClock {
            anchors.horizontalCenter: parent.horizontalCenter
            job: page.view.scanning ? page.view.longJob : null
            name: "ai-scan"
        }
        StatusLine {
            view: page.view
            objectName: "ai-hero-status"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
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

        PlanetHeader {
            planetKind: 0
            busy: page.view.scanning || page.view.moving
            title: "AI Tool Cleanup"
            summaryName: "ai-summary"
            summary: page.view.summary
            buttonName: "ai-rescan"
            onAgain: page.view.scan()
            JobClock {
                job: page.view.scanning ? page.view.longJob : null
                name: "ai-rescan"
            }
        }

        StatusLine {
            view: page.view
            objectName: "ai-status"
            Layout.fillWidth: true
        }

        UnreadLine {
            view: page.view
            objectName: "ai-unread"
            Layout.fillWidth: true
        }

        RowList {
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

        ReviewFooter {
            Layout.fillWidth: true
            moving: page.view.moving
            work: page.view.work
            orbKind: 0
            panelName: "ai-work-panel"
            job: page.view.longJob
            countName: "ai-selected"
            countText: page.view.selectedLine
            buttonName: "ai-clean"
            buttonText: page.view.trashLabel
            buttonEnabled: page.view.trashEnabled
            onAct: page.view.confirm()
        }
    }
}
