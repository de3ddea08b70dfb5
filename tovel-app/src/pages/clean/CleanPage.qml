import QtQuick
import QtQuick.Controls
import Tidyvane

// The clean page: the hero (planet and where the page stands) or the review of what was found.
Item {
    id: page
    required property CleanView view
    // Read once per redraw and shared by the bindings below.
    readonly property int percent: view.percent
    readonly property var work: view.work

    // A control pressed by keys often goes away with the state it stood for (Scan, Stop, Review
    // results, Clean): the focus goes on to the control that takes its place, so the road goes on
    // by keys instead of starting again at the title bar.
    FocusHandoff {
        id: handoff
        area: page
        takeover: (lost) => {
            if (page.view.showReview) {
                // From the hero into the review: its first row, once its rows are made.
                if (page.view.hasWork || lost.list) return null
                return groupsArea.focusNear(0, 0, Qt.TabFocusReason) ? page.Window.activeFocusItem : false
            }
            switch (heroArea.heroState) {
            case "scanning": scanClock.takeFocus(); return page.Window.activeFocusItem
            case "fresh": return scanButton
            case "found": return reviewButton
            case "cleaned": return scanAgainButton
            }
            return null
        }
    }
    Connections {
        target: page.view
        function onChanged() { handoff.settle() }
    }

    component HeroButton: CtaButton { anchors.horizontalCenter: parent.horizontalCenter }
    component FootLink: Link { anchors.verticalCenter: parent.verticalCenter }
    component FootDot: Small { anchors.verticalCenter: parent.verticalCenter; text: "\u00B7" }

    // ---------------------------------------------------------------- hero
    // Centred when it fits; otherwise it scrolls, and it never reaches above the page's top: the
    // moon stands in the sky's top room, above the planet.
    PageIntro {
        id: heroArea
        objectName: "clean-hero-scroll"
        columnName: "clean-hero"
        visible: !page.view.showReview
        readonly property real moonRoom: 30
        readonly property string heroState: page.view.heroState
        // Asked on each redraw of the fresh state only.
        readonly property bool askAccess: heroState === "fresh" && !page.view.fullDiskAccess
        interactive: contentHeight > height
        ScrollBar.vertical: ScrollBar {
            policy: heroArea.contentHeight > heroArea.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }
        columnWidth: 600
        skyWidth: 440
        skyHeight: 270 + moonRoom
        planetKind: 1
        planetSize: 220
        planetName: "clean-planet"
        planetTop: moonRoom
        busy: page.view.busy
        titleName: "clean-title"
        title: page.view.heroTitle
        blurbVisible: false

        // Keeps a focused control in view.
        function reveal(item) {
            const top = item.mapToItem(contentItem, 0, 0).y, bottom = top + item.height
            if (top < contentY) contentY = Math.max(0, top - Ui.rem)
            else if (bottom > contentY + height) contentY = Math.min(contentHeight - height, bottom - height + Ui.rem)
        }

        sky: [
            Item {
                objectName: "clean-percent"
                visible: page.percent >= 0
                y: heroArea.moonRoom
                width: parent.width
                height: 268.4
                Rectangle {
                    anchors.centerIn: parent
                    width: 116
                    height: 116
                    radius: width / 2
                    color: Ui.percentDisc
                    Text {
                        objectName: "clean-percent-text"
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: Math.max(page.percent, 0) + "%"
                        font.family: Ui.fontFamily
                        font.pixelSize: Ui.sizeHuge
                        font.weight: 700
                        color: Ui.percentText
                    }
                }
            },
            Item {
                id: moon
                objectName: "clean-moon-ai-tools"
                anchors.right: parent.right
                width: moonOrb.implicitWidth
                height: moonOrb.implicitHeight
                opacity: moonMouse.containsMouse ? 1 : 0.9
                Orb {
                    id: moonOrb
                    anchors.fill: parent
                    kind: 0
                    size: 38
                    busy: false
                }
                MouseArea {
                    id: moonMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: page.view.openAiTools()
                }
                ToolTip.visible: moonMouse.containsMouse || activeFocus
                ToolTip.text: "Open AI Tools"
                activeFocusOnTab: true
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        page.view.openAiTools()
                        event.accepted = true
                    }
                }
                FocusRing { targetRadius: moon.width / 2 }
            }
        ]

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 0.25 * Ui.rem
            Small {
                objectName: "clean-line"
                text: page.view.heroLine
            }
            Small {
                visible: heroArea.heroState === "cleaned"
                text: "\u00B7"
            }
            Link {
                objectName: "scan-again-done"
                visible: heroArea.heroState === "cleaned"
                text: "Scan again"
                onClicked: page.view.scan()
            }
            Link {
                objectName: "scan-again"
                visible: heroArea.heroState === "found"
                text: "Scan again"
                onClicked: page.view.scan()
            }
        }
        // What the clean left, each with its own reason.
        Column {
            objectName: "clean-skipped"
            visible: heroArea.heroState === "cleaned" && page.view.skipped.length > 0
            width: parent.width
            spacing: 0.125 * Ui.rem
            Repeater {
                model: page.view.skipped
                Row {
                    id: skippedRow
                    required property var modelData
                    required property int index
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 0.5 * Ui.rem
                    Small {
                        id: skippedPath
                        objectName: "clean-skipped-path:" + skippedRow.index
                        width: Math.min(implicitWidth, 0.55 * heroArea.columnWidth)
                        elide: Text.ElideMiddle
                        text: skippedRow.modelData.path
                    }
                    ReasonLine {
                        objectName: "clean-skipped-reason:" + skippedRow.index
                        width: Math.min(implicitWidth, heroArea.columnWidth - skippedPath.width - skippedRow.spacing)
                        text: skippedRow.modelData.reason
                        detail: skippedRow.modelData.detail
                    }
                }
            }
            Small {
                objectName: "clean-skipped-more"
                visible: page.view.skippedMore > 0
                anchors.horizontalCenter: parent.horizontalCenter
                text: "and " + page.view.skippedMore + " more"
            }
        }
        JobClock {
            id: scanClock
            anchors.horizontalCenter: parent.horizontalCenter
            job: heroArea.heroState === "scanning" ? page.view.longJob : null
            name: "clean-scan"
        }
        Item {
            visible: heroArea.heroState === "cleaning" && page.view.hasWork
            anchors.horizontalCenter: parent.horizontalCenter
            width: 460
            height: visible ? heroPanel.implicitHeight + 0.5 * Ui.rem : 0
            WorkPanel {
                id: heroPanel
                objectName: "clean-hero-panel"
                y: 0.5 * Ui.rem
                width: parent.width
                title: "Cleaning"
                snapshot: page.work
                orbKind: 1
                job: page.view.longJob
            }
        }
        Item {
            visible: heroArea.heroState === "cleaned" || heroArea.heroState === "fresh" || heroArea.heroState === "found"
            width: 1
            height: Ui.rem
        }
        HeroButton {
            id: scanAgainButton
            objectName: "clean-scan-again"
            visible: heroArea.heroState === "cleaned"
            text: "Scan again"
            onClicked: page.view.scan()
        }
        HeroButton {
            id: scanButton
            objectName: "scan"
            visible: heroArea.heroState === "fresh"
            text: "Scan"
            onClicked: page.view.scan()
        }
        HeroButton {
            id: reviewButton
            objectName: "review"
            visible: heroArea.heroState === "found"
            text: "Review results"
            onClicked: page.view.openReview()
        }
        Item {
            visible: heroArea.askAccess
            width: 1
            height: Ui.rem
        }
        Glass {
            objectName: "clean-fda-card"
            visible: heroArea.askAccess
            anchors.horizontalCenter: parent.horizontalCenter
            width: 520
            topPadding: 0.75 * Ui.rem
            bottomPadding: 0.75 * Ui.rem
            leftPadding: Ui.rem
            rightPadding: Ui.rem
            spacing: 0.5 * Ui.rem
            Row {
                spacing: 0.5 * Ui.rem
                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    name: "shield-check"
                    color: Ui.accent
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Stop the permission prompts"
                    font.family: Ui.fontFamily
                    font.pointSize: Ui.pt(0.875 * Ui.rem)
                    font.weight: 600
                    color: Ui.textPrimary
                }
            }
            Small {
                width: parent.width
                wrapMode: Text.WordWrap
                text: "macOS asks each time Tidyvane looks inside protected folders like other apps' data, Desktop, Documents and Mail. Turn on Full Disk Access for Tidyvane once and scans run without asking."
            }
            Row {
                spacing: 0.75 * Ui.rem
                Link {
                    objectName: "fda-open"
                    text: "Open Full Disk Access settings"
                    onClicked: page.view.openFullDiskAccessSettings()
                }
                Small { text: "then quit and reopen Tidyvane" }
            }
        }
        // A sentence (a flood, a full disk): it wraps rather than lose its end.
        StatusLine {
            objectName: "clean-error"
            view: page.view
            showMessage: false
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, 560)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 4
            color: Ui.red
        }
    }

    // Any control that takes focus in the hero is scrolled into view.
    Connections {
        target: page.Window.window
        enabled: heroArea.visible
        function onActiveFocusItemChanged() {
            const item = page.Window.window.activeFocusItem
            for (let p = item; p; p = p.parent)
                if (p === heroArea.contentItem) { heroArea.reveal(item); return }
        }
    }

    // ---------------------------------------------------------------- review
    Item {
        id: review
        objectName: "clean-review"
        visible: page.view.showReview
        anchors.fill: parent
        anchors.topMargin: 0.5 * Ui.rem
        anchors.leftMargin: Ui.rem
        anchors.rightMargin: Ui.rem

        Item {
            id: header
            width: parent.width
            height: Math.max(headLeft.implicitHeight, headRight.implicitHeight)
            Column {
                id: headLeft
                width: parent.width - headRight.width - Ui.rem
                spacing: 0.25 * Ui.rem
                Text {
                    text: "Ready to clean"
                    font.family: Ui.fontFamily
                    font.pixelSize: Ui.sizeTitle
                    font.weight: 700
                    color: Ui.textPrimary
                }
                Flow {
                    id: headLine
                    readonly property string holders: page.view.holdersLine
                    width: parent.width
                    spacing: 0.25 * Ui.rem
                    Small {
                        objectName: "clean-ready-line"
                        text: page.view.readyLine
                    }
                    Small {
                        objectName: "clean-holders-line"
                        visible: headLine.holders !== ""
                        text: headLine.holders
                    }
                    Link {
                        objectName: "quit-holders"
                        visible: headLine.holders !== ""
                        text: "Quit"
                        onClicked: page.view.quitHolders()
                    }
                }
            }
            Row {
                id: headRight
                anchors.right: parent.right
                spacing: 0.25 * Ui.rem
                IconButton {
                    objectName: "rescan"
                    icon: "rotate-cw"
                    onClicked: page.view.scan()
                }
                IconButton {
                    objectName: "close-review"
                    icon: "circle-x"
                    onClicked: page.view.closeReview()
                }
            }
        }

        RowList {
            id: groupsArea
            objectName: "clean-groups"
            anchors {
                top: header.bottom; topMargin: 0.75 * Ui.rem
                bottom: footer.top; bottomMargin: 0.75 * Ui.rem
                left: parent.left; right: parent.right
            }
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            // A little beyond the view, so Tab finds the next row before it scrolls in.
            cacheBuffer: 200
            model: page.view.reviewRows
            ScrollBar.vertical: ScrollBar {}
            delegate: CleanReviewRow {
                view: page.view
            }
        }

        ReviewFooter {
            id: footer
            anchors.bottom: parent.bottom
            width: parent.width
            height: implicitHeight
            moving: page.view.hasWork
            work: page.work
            job: page.view.longJob
            orbKind: 1
            panelName: "clean-work-panel"
            panelTitle: "Cleaning"
            countName: "clean-selected-count"
            countText: page.view.selectedCount + " selected"
            countPointSize: Ui.pt(0.875 * Ui.rem)
            countFills: false
            buttonName: "clean-now"
            buttonText: page.view.cleanLabel
            buttonEnabled: page.view.cleanEnabled
            onAct: page.view.confirmClean()

            FootLink {
                objectName: "sel-all"
                text: "All"
                onClicked: page.view.selectAll()
            }
            FootDot {}
            FootLink {
                objectName: "sel-none"
                text: "None"
                onClicked: page.view.selectNone()
            }
            FootDot {}
            FootLink {
                objectName: "sel-rec"
                text: "Recommended"
                onClicked: page.view.selectRecommended()
            }
        }
    }
}
