import QtQuick
import QtQuick.Layouts
import Tidyvane

// The leftovers page: an introduction until results exist (and while a scan runs), then the
// leftovers with a footer that moves the ticked ones to the Trash.
Item {
    id: page
    required property LeftoversView view

    // A row that goes (moved to the Trash, uninstalled) or a button replaced hands the focus on.
    FocusHandoff { area: page }

    // ---------------------------------------------------------------- introduction
    PageIntro {
        objectName: "lo-hero"
        visible: !page.view.showResults
        columnWidth: 600
        planetKind: 0
        busy: page.view.scanning
        moonKind: 5
        moonSize: 26
        moonMargins: Qt.point(14, 10)
        titleName: "lo-title"
        title: page.view.scanning ? "Looking for leftovers\u2026" : "Find leftovers of deleted apps"
        blurb: page.view.scanning ? "Matching your Library against every app on this Mac"
              : "Settings, caches and containers that apps leave behind when you drag them to the Trash."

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
        StatusLine {
            view: page.view
            objectName: "lo-hero-message"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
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

        PlanetHeader {
            planetKind: 0
            busy: page.view.moving
            title: "Leftovers"
            summaryName: "lo-summary"
            summary: page.view.summary
            buttonName: "lo-rescan"
            onAgain: page.view.startScan()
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

        StatusLine {
            view: page.view
            objectName: "lo-message"
            Layout.fillWidth: true
        }

        UnreadLine {
            objectName: "lo-unread"
            view: page.view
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
                objectName: "lo-list"
                visible: page.view.rowCount > 0
                width: parent.width
                height: visible ? card.height - 0.5 * Ui.rem : 0
                clip: true
                model: page.view.rows
                boundsBehavior: Flickable.StopAtBounds
                delegate: PickRow {
                    id: row
                    required property int index
                    required property string id
                    required property bool recent
                    required property string paths
                    required property string age
                    required property string detail
                    required property bool offered
                    required checked
                    required size
                    required reason
                    width: ListView.view.width
                    height: 70 + (row.reason !== "" ? Ui.rem : 0)
                    rowName: "lo-row:" + row.index
                    checkName: "lo-check:" + row.index
                    subtitleName: "lo-paths:" + row.index
                    reasonName: "lo-reason:" + row.index
                    sizeName: "lo-size:" + row.index
                    revealName: "lo-reveal:" + row.index
                    title: row.id
                    subtitle: row.paths
                    reasonDetail: row.detail
                    checkable: row.offered
                    onToggled: page.view.toggle(row.index)
                    onReveal: page.view.reveal(row.index)
                    warningName: "lo-recent:" + row.index
                    warning: row.recent ? "Used recently" : ""
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        elide: Text.ElideRight
                        text: row.age
                        font.family: Ui.fontFamily
                        font.pixelSize: Ui.px(0.75 * Ui.rem)
                        color: Ui.textMuted
                    }
                }
            }
            Small {
                objectName: "lo-empty"
                visible: page.view.rowCount === 0
                x: 1.5 * Ui.rem
                topPadding: 1.5 * Ui.rem
                bottomPadding: 1.5 * Ui.rem
                text: page.view.emptyLine
            }
        }

        ReviewFooter {
            Layout.fillWidth: true
            moving: page.view.moving
            work: page.view.work
            job: page.view.longJob
            orbKind: 0
            panelName: "lo-work-panel"
            countName: "lo-selected"
            countText: page.view.selectedLine
            buttonName: "lo-trash"
            buttonText: page.view.trashLabel
            buttonEnabled: page.view.trashEnabled
            pill: false
            onAct: page.view.confirmTrash()
        }
    }
}
