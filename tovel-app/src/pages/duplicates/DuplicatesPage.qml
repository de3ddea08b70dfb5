import QtQuick
import QtQuick.Controls
import Tidyvane

// The duplicates page: the planet while idle or searching, the groups of copies once found.
Item {
    id: page
    required property DuplicatesView view
    readonly property string mode: view.mode

    FocusHandoff { area: page }

    // ---------------------------------------------------------------- hero
    PageIntro {
        objectName: "dupes-hero"
        visible: page.mode !== "results"
        columnWidth: 600
        planetKind: 4
        planetName: "dupes-planet"
        busy: page.mode === "searching"
        moonKind: 4
        moonSize: 34
        moonName: "dupes-moon"
        moonAlign: Qt.AlignBottom | Qt.AlignLeft
        moonMargins: Qt.point(10, 0)
        titleName: "dupes-title"
        title: page.view.heroTitle

        Item {
            visible: page.mode === "searching" && page.view.comparing
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(420, parent.width)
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
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            // The idle sentence is read whole; while searching the line names a file.
            wrapMode: page.mode === "idle" ? Text.WordWrap : Text.NoWrap
            elide: Text.ElideRight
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
        StatusLine {
            view: page.view
            objectName: "dupes-hero-message"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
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

            PlanetHeader {
                width: parent.width
                planetKind: 4
                planetName: "dupes-header-orb"
                busy: page.view.moving
                title: "Duplicate Finder"
                summaryName: "dupes-summary"
                summary: page.view.summary
                buttonName: "dupes-rescan"
                onAgain: page.view.startScan()
            }
            StatusLine {
                view: page.view
                objectName: "dupes-message"
                width: parent.width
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
            // The cards move the focus between copies themselves.
            keyNavigationEnabled: false
            ScrollBar.vertical: ScrollBar {}
            delegate: DupeGroupCard {
                width: list.width
                view: page.view
                onLeave: (by, column) => list.enterCard(index + by, by < 0, column)
                onFocused: (control) => list.keepInView(control)
            }

            // Arrows past a card's first or last copy go on in the card above or below.
            function enterCard(i, atEnd, column) {
                if (i < 0 || i >= count) return
                positionViewAtIndex(i, ListView.Contain)
                const card = itemAtIndex(i) as DupeGroupCard
                if (card) card.focusFile(atEnd ? -1 : 0, column)
            }
            // A copy that takes the focus (by Tab or arrows) scrolls into view.
            function keepInView(control) {
                const y = control.mapToItem(contentItem, 0, 0).y
                if (y < contentY) contentY = y
                else if (y + control.height > contentY + height) contentY = y + control.height - height
            }
        }

        ReviewFooter {
            id: footer
            anchors.bottom: parent.bottom
            width: parent.width
            height: implicitHeight
            moving: page.view.moving
            work: page.view.work
            job: page.view.longJob
            orbKind: 4
            panelName: "dupes-work-panel"
            lineColor: Ui.surfaceBorder
            countName: "dupes-selected"
            countText: page.view.selectedCount + " selected"
            countFills: false
            buttonName: "dupes-trash"
            buttonText: page.view.trashLabel
            buttonEnabled: page.view.selectedCount > 0
            onAct: page.view.confirmTrash()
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
    }
}
