import QtQuick
import QtQuick.Layouts
import Tidyvane

// The developer cleanup page: the start view before the first measurement and while any
// measurement runs, then the caches by group with a footer that clears the ticked ones.
Item {
    id: page
    required property DevToolsView view

    // A row that goes (moved to the Trash, uninstalled) or a button replaced hands the focus on.
    FocusHandoff { area: page }

    // ---------------------------------------------------------------- start view
    PageIntro {
        objectName: "dev-hero"
        visible: !page.view.showResults
        columnWidth: 720
        planetKind: 1
        busy: page.view.measuring
        moonKind: 0
        moonSize: 32
        moonAlign: Qt.AlignTop | Qt.AlignRight
        moonMargins: Qt.point(16, 6)
        titleName: "dev-title"
        title: page.view.measuring ? page.view.measuringTitle : "Developer Cleanup"
        blurbName: "dev-intro"
        blurbVisible: !page.view.measuring
        blurb: page.view.introLine

        Item { width: 1; height: Ui.rem; visible: !page.view.measuring }
        CtaButton {
            objectName: "dev-scan"
            visible: !page.view.measuring
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Measure Developer Caches"
            onClicked: page.view.startScan()
        }
        Meter {
            objectName: "dev-meter"
            visible: page.view.measuring
            width: Math.min(420, parent.width)
            anchors.horizontalCenter: parent.horizontalCenter
            fill: Ui.accent
            fraction: page.view.fraction
        }
        Small {
            objectName: "dev-measuring"
            visible: page.view.measuring
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: page.view.measuringLabel
        }
        JobClock {
            anchors.horizontalCenter: parent.horizontalCenter
            job: page.view.measuring ? page.view.longJob : null
            name: "dev-scan"
        }
        StatusLine {
            view: page.view
            objectName: "dev-hero-message"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
        }
    }

    // ---------------------------------------------------------------- results
    ColumnLayout {
        objectName: "dev-results"
        visible: page.view.showResults
        anchors.fill: parent
        anchors.leftMargin: 0.5 * Ui.rem
        anchors.rightMargin: 0.5 * Ui.rem
        spacing: 0.75 * Ui.rem

        PlanetHeader {
            planetKind: 1
            busy: page.view.moving
            title: "Developer"
            summaryName: "dev-summary"
            summary: page.view.summary
            buttonName: "dev-rescan"
            onAgain: page.view.startScan()
            Link {
                objectName: "dev-purge"
                text: "Project build folders \u2192 Purge"
                onClicked: page.view.openPurge()
            }
        }

        StatusLine {
            view: page.view
            objectName: "dev-message"
            Layout.fillWidth: true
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

            RowList {
                objectName: "dev-scroll"
                visible: page.view.itemCount > 0
                width: parent.width
                height: visible ? card.height - 0.5 * Ui.rem : 0
                clip: true
                spacing: 2
                model: page.view.rows
                boundsBehavior: Flickable.StopAtBounds
                delegate: DevToolsRow {
                    width: ListView.view.width
                    view: page.view
                }
            }
            Small {
                objectName: "dev-empty"
                visible: page.view.itemCount === 0
                x: 1.5 * Ui.rem
                topPadding: 1.5 * Ui.rem
                bottomPadding: 1.5 * Ui.rem
                text: "No developer caches bigger than 1 MB. Nothing to clear."
            }
        }

        ReviewFooter {
            Layout.fillWidth: true
            moving: page.view.moving
            work: page.view.work
            orbKind: 1
            panelName: "dev-work-panel"
            job: page.view.longJob
            countName: "dev-selected"
            countText: page.view.selectedLine
            buttonName: "dev-trash"
            buttonText: page.view.trashLabel
            buttonEnabled: page.view.trashEnabled
            onAct: page.view.confirmTrash()
        }
    }
}
