import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidyvane

// The developer cleanup page: the start view before the first measurement and while any
// measurement runs, then the caches by group with a footer that clears the ticked ones.
Item {
    id: page
    required property DevToolsView view

    // ---------------------------------------------------------------- start view
    Flickable {
        id: heroScroll
        objectName: "dev-hero"
        visible: !page.view.showResults
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, hero.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: hero
            width: Math.min(heroScroll.width, 720)
            x: (heroScroll.width - width) / 2
            y: Math.max(0, (heroScroll.height - implicitHeight) / 2)
            spacing: 2 * Ui.rem

            Item {
                width: 400
                height: 240
                anchors.horizontalCenter: parent.horizontalCenter
                Orb {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: implicitWidth
                    height: implicitHeight
                    kind: 1
                    size: 190
                    busy: page.view.measuring
                }
                Orb {
                    x: parent.width - 16 - width
                    y: 6
                    width: implicitWidth
                    height: implicitHeight
                    kind: 0
                    size: 32
                    busy: false
                }
            }
            Column {
                width: parent.width
                spacing: 0.5 * Ui.rem
                Text {
                    objectName: "dev-title"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: page.view.measuring ? page.view.measuringTitle : "Developer Cleanup"
                    font.family: Ui.fontFamily
                    font.pixelSize: Ui.sizeHero
                    font.weight: 700
                    color: Ui.textPrimary
                }
                Small {
                    objectName: "dev-intro"
                    visible: !page.view.measuring
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: page.view.introLine
                }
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
                    width: 420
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
                StatusLine {
                    view: page.view
                    objectName: "dev-hero-message"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                }
            }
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

        RowLayout {
            Layout.fillWidth: true
            spacing: Ui.rem
            Orb {
                kind: 1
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
                    text: "Developer"
                    font.family: Ui.fontFamily
                    font.pixelSize: Ui.sizeTitle
                    font.weight: 700
                    color: Ui.textPrimary
                }
                Small {
                    objectName: "dev-summary"
                    width: parent.width
                    elide: Text.ElideRight
                    text: page.view.summary
                }
                Link {
                    objectName: "dev-purge"
                    text: "Project build folders \u2192 Purge"
                    onClicked: page.view.openPurge()
                }
            }
            IconButton {
                objectName: "dev-rescan"
                icon: "rotate-cw"
                onClicked: page.view.startScan()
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

            ListView {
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

        Item {
            Layout.fillWidth: true
            implicitHeight: page.view.moving ? panel.implicitHeight : bar.implicitHeight
            WorkPanel {
                id: panel
                objectName: "dev-work-panel"
                visible: page.view.moving
                width: parent.width
                title: "Moving to the Trash"
                snapshot: page.view.moving ? page.view.work : ({})
                orbKind: 1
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
                        objectName: "dev-selected"
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        elide: Text.ElideRight
                        text: page.view.selectedLine
                    }
                    CtaButton {
                        objectName: "dev-trash"
                        text: page.view.trashLabel
                        enabled: page.view.trashEnabled
                        onClicked: page.view.confirmTrash()
                    }
                }
            }
        }
    }
}
