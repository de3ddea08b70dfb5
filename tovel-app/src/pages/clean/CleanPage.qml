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

    // ---------------------------------------------------------------- hero
    // Centred when it fits; otherwise it scrolls, and it never reaches above the page's top.
    Flickable {
        id: heroArea
        objectName: "clean-hero-scroll"
        visible: !page.view.showReview
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: Math.max(height, hero.y + hero.implicitHeight)
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height
        ScrollBar.vertical: ScrollBar {
            policy: heroArea.contentHeight > heroArea.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }
        // Keeps a focused control in view.
        function reveal(item) {
            const r = item.mapToItem(hero, 0, 0)
            const top = hero.y + r.y, bottom = top + item.height
            if (top < contentY) contentY = Math.max(0, top - Ui.rem)
            else if (bottom > contentY + height) contentY = Math.min(contentHeight - height, bottom - height + Ui.rem)
        }

    Column {
        id: hero
        objectName: "clean-hero"
        // The moon stands 30 px above the planet box.
        readonly property real moonRoom: 30
        x: Math.max(0, (heroArea.width - width) / 2)
        y: Math.max(moonRoom, (heroArea.height - implicitHeight) / 2)
        spacing: 2 * Ui.rem

        Item {
            id: planetBox
            width: 440
            height: 270
            anchors.horizontalCenter: parent.horizontalCenter

            Orb {
                objectName: "clean-planet"
                anchors.horizontalCenter: parent.horizontalCenter
                width: implicitWidth
                height: implicitHeight
                kind: 1
                size: 220
                busy: page.view.busy
            }
            Item {
                objectName: "clean-percent"
                visible: page.percent >= 0
                x: 0
                y: 0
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
            }
            Item {
                id: moon
                objectName: "clean-moon-ai-tools"
                anchors.right: parent.right
                y: -30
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
        }

        Column {
            id: texts
            objectName: "clean-texts"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 0.5 * Ui.rem
            readonly property string state: page.view.heroState
            // Asked on each redraw of the fresh state only.
            readonly property bool askAccess: state === "fresh" && !page.view.fullDiskAccess

            Text {
                objectName: "clean-title"
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: page.view.heroTitle
                font.family: Ui.fontFamily
                font.pixelSize: Ui.sizeHero
                font.weight: 700
                color: Ui.textPrimary
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 0.25 * Ui.rem
                Small {
                    objectName: "clean-line"
                    text: page.view.heroLine
                }
                Small {
                    visible: texts.state === "cleaned"
                    text: "\u00B7"
                }
                Link {
                    objectName: "scan-again-done"
                    visible: texts.state === "cleaned"
                    text: "Scan again"
                    onClicked: page.view.scan()
                }
                Link {
                    objectName: "scan-again"
                    visible: texts.state === "found"
                    text: "Scan again"
                    onClicked: page.view.scan()
                }
            }
            Item {
                visible: texts.state === "cleaning" && page.view.hasWork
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
                }
            }
            Item {
                visible: texts.state === "cleaned" || texts.state === "fresh" || texts.state === "found"
                width: 1
                height: Ui.rem
            }
            CtaButton {
                objectName: "clean-scan-again"
                visible: texts.state === "cleaned"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Scan again"
                onClicked: page.view.scan()
            }
            CtaButton {
                objectName: "scan"
                visible: texts.state === "fresh"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Scan"
                onClicked: page.view.scan()
            }
            CtaButton {
                objectName: "review"
                visible: texts.state === "found"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Review results"
                onClicked: page.view.openReview()
            }
            Item {
                visible: texts.askAccess
                width: 1
                height: Ui.rem
            }
            Glass {
                objectName: "clean-fda-card"
                visible: texts.askAccess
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
            Text {
                objectName: "clean-error"
                textFormat: Text.PlainText
                visible: page.view.error !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, 560)
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                text: page.view.error
                HoverHandler { id: errorHover }
                ToolTip.visible: errorHover.hovered
                ToolTip.text: page.view.errorDetail
                font.family: Ui.fontFamily
                font.pointSize: Ui.pt(0.75 * Ui.rem)
                color: Ui.red
            }
        }
    }

    }

    // Any control that takes focus in the hero is scrolled into view.
    Connections {
        target: page.Window.window
        enabled: heroArea.visible
        function onActiveFocusItemChanged() {
            const item = page.Window.window.activeFocusItem
            for (let p = item; p; p = p.parent)
                if (p === hero) { heroArea.reveal(item); return }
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

        ListView {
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

        Item {
            id: footer
            anchors.bottom: parent.bottom
            width: parent.width
            height: page.view.hasWork ? reviewPanel.implicitHeight : footRow.height

            WorkPanel {
                id: reviewPanel
                objectName: "clean-work-panel"
                visible: page.view.hasWork
                width: parent.width
                title: "Cleaning"
                snapshot: page.work
                orbKind: 1
            }
            Item {
                id: footRow
                visible: !page.view.hasWork
                width: parent.width
                height: Math.max(footLeft.height, cleanNow.implicitHeight) + 0.75 * Ui.rem
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Ui.hairline
                }
                Row {
                    id: footLeft
                    y: 0.75 * Ui.rem + (cleanNow.implicitHeight - height) / 2
                    spacing: 0.5 * Ui.rem
                    Text {
                        objectName: "clean-selected-count"
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.view.selectedCount + " selected"
                        font.family: Ui.fontFamily
                        font.pointSize: Ui.pt(0.875 * Ui.rem)
                        color: Ui.textSecondary
                    }
                    Link {
                        objectName: "sel-all"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "All"
                        onClicked: page.view.selectAll()
                    }
                    Small { anchors.verticalCenter: parent.verticalCenter; text: "\u00B7" }
                    Link {
                        objectName: "sel-none"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "None"
                        onClicked: page.view.selectNone()
                    }
                    Small { anchors.verticalCenter: parent.verticalCenter; text: "\u00B7" }
                    Link {
                        objectName: "sel-rec"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Recommended"
                        onClicked: page.view.selectRecommended()
                    }
                }
                CtaButton {
                    id: cleanNow
                    objectName: "clean-now"
                    anchors.right: parent.right
                    y: 0.75 * Ui.rem
                    text: page.view.cleanLabel
                    enabled: page.view.cleanEnabled
                    onClicked: page.view.confirmClean()
                }
            }
        }
    }
}
