import QtQuick
import QtQuick.Layouts
import Tidyvane

// The Homebrew page: a start view until the first scan, then the packages with their actions.
Item {
    id: page
    required property HomebrewView view

    // A row that goes (moved to the Trash, uninstalled) or a button replaced hands the focus on.
    FocusHandoff { area: page }

    // ---------------------------------------------------------------- start view
    PageIntro {
        id: intro
        objectName: "brew-hero"
        visible: !page.view.loaded
        columnWidth: 560
        planetKind: 2
        busy: page.view.scanning
        moonKind: 3
        moonAlign: Qt.AlignBottom | Qt.AlignRight
        moonMargins: Qt.point(20, 10)
        // The view looks for brew again on each showing and scan.
        readonly property bool installed: !page.view.scanning && page.view.brewInstalled
        readonly property string stage: page.view.scanning ? "reading" : (installed ? "ready" : "absent")
        titleName: "brew-title"
        title: intro.stage === "reading" ? "Reading Homebrew\u2026"
              : intro.stage === "absent" ? "Homebrew isn't installed" : "Homebrew Manager"
        blurbName: "brew-line"
        blurb: intro.stage === "reading" ? "Formulae, apps, updates and unused dependencies"
              : intro.stage === "absent"
                ? "Homebrew is the package manager many Mac developers use. When it's installed, manage it here."
                : "See every formula and app, update them, drop unused dependencies and clear old downloads."

        Item { width: 1; height: intro.stage === "absent" ? 0.5 * Ui.rem : Ui.rem; visible: intro.stage !== "reading" }
        Link {
            objectName: "brew-site"
            visible: intro.stage === "absent"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Learn about Homebrew at brew.sh"
            onClicked: page.view.openSite()
        }
        ActionButton {
            objectName: "brew-scan"
            visible: intro.stage === "ready"
            anchors.horizontalCenter: parent.horizontalCenter
            kind: "primary"
            text: "Scan Homebrew"
            onClicked: page.view.scan()
        }
        StatusLine {
            objectName: "brew-error"
            view: page.view
            showMessage: false
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
        }
    }

    // ---------------------------------------------------------------- loaded view
    ColumnLayout {
        objectName: "brew-results"
        visible: page.view.loaded
        anchors.fill: parent
        anchors.leftMargin: 0.5 * Ui.rem
        anchors.rightMargin: 0.5 * Ui.rem
        spacing: 0.75 * Ui.rem

        PlanetHeader {
            planetKind: 2
            busy: page.view.scanning || page.view.running
            title: "Homebrew"
            summaryName: "brew-summary"
            summary: page.view.summary
            buttonName: "brew-rescan"
            onAgain: page.view.scan()
        }

        RowLayout {
            Layout.fillWidth: true
            Segmented {
                objectName: "brew-filter"
                name: "brew-filter"
                choices: [{value: 0, label: "All"}, {value: 1, label: "Updates"},
                          {value: 2, label: "Unused"}, {value: 3, label: "Apps"}]
                current: page.view.filter
                onSelected: (value) => page.view.setFilter(value)
            }
            Item { Layout.fillWidth: true }
            Row {
                spacing: 0.75 * Ui.rem
                Link {
                    objectName: "brew-upall"
                    visible: text !== ""
                    text: page.view.upgradeAllLabel
                    onClicked: page.view.askUpgradeAll()
                }
                Link {
                    objectName: "brew-auto"
                    visible: text !== ""
                    text: page.view.autoremoveLabel
                    onClicked: page.view.askAutoremove()
                }
                Link {
                    objectName: "brew-clean"
                    visible: text !== ""
                    text: page.view.cleanupLabel
                    onClicked: page.view.askCleanup()
                }
            }
        }

        UnreadLine {
            objectName: "brew-unread"
            view: page.view
            Layout.fillWidth: true
        }

        Glass {
            objectName: "brew-result"
            visible: page.view.hasFinished
            Layout.fillWidth: true
            topPadding: 0.75 * Ui.rem
            bottomPadding: 0.75 * Ui.rem
            leftPadding: Ui.rem
            rightPadding: Ui.rem
            spacing: 0.25 * Ui.rem

            RowLayout {
                width: parent.width
                Text {
                    objectName: "brew-result-title"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    text: page.view.finishedTitle
                    font.family: Ui.fontFamily
                    font.pixelSize: Ui.px(0.875 * Ui.rem)
                    font.weight: 600
                    color: page.view.finishedFailed || page.view.finishedStopped ? Ui.amber : Ui.green
                }
                Link {
                    objectName: "brew-term"
                    visible: page.view.finishedFailed
                    text: "Run in Terminal"
                    onClicked: page.view.rerunInTerminal()
                }
                Link {
                    objectName: "brew-dismiss"
                    text: "Dismiss"
                    onClicked: page.view.dismiss()
                }
            }
            StatusLine {
                objectName: "brew-term-error"
                view: page.view
                width: parent.width
                color: Ui.red
            }
            Small {
                objectName: "brew-password"
                visible: page.view.finishedFailed
                width: parent.width
                wrapMode: Text.WordWrap
                text: "Some apps ask for your password while upgrading or uninstalling. Run in Terminal to type it there."
            }
            Repeater {
                model: page.view.finishedLines
                delegate: Text {
                    required property string modelData
                    textFormat: Text.PlainText
                    width: parent ? parent.width : 0
                    elide: Text.ElideRight
                    text: modelData
                    font.family: "Menlo"
                    font.pixelSize: Ui.px(0.75 * Ui.rem)
                    color: Ui.textMuted
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 0

            RowList {
                id: list
                objectName: "brew-list"
                visible: page.view.rowCount > 0
                anchors.fill: parent
                clip: true
                model: page.view.rows
                boundsBehavior: Flickable.StopAtBounds
                delegate: PickRow {
                    id: row
                    required property int index
                    required property string key
                    required property string name
                    required property bool cask
                    required property string chip
                    required property bool unused
                    required property string desc
                    required property string version
                    required property string newer
                    required checked
                    required size
                    width: ListView.view.width
                    height: 54
                    revealable: false
                    rowName: "brew-row:" + row.index
                    checkName: "brew-check:" + row.index
                    titleName: "brew-name:" + row.index
                    subtitleName: "brew-desc:" + row.index
                    title: row.name
                    subtitle: row.desc
                    badgeSpacing: 0.25 * Ui.rem
                    sizeLabel.visible: false
                    onToggled: page.view.toggle(row.key)
                    badges: [
                        ChipLabel { visible: row.chip !== ""; text: row.chip },
                        Badge { visible: row.unused && !row.cask; text: "Unused"; tone: Ui.amber }
                    ]
                    trailing: Column {
                        Text {
                            textFormat: Text.PlainText
                            anchors.right: parent.right
                            text: row.newer !== "" ? row.version + " \u2192 " + row.newer : row.version
                            font.family: "Menlo"
                            font.pixelSize: Ui.px(0.75 * Ui.rem)
                            color: row.newer !== "" ? Ui.accent : Ui.textSecondary
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.right: parent.right
                            text: row.size
                            font.family: Ui.fontFamily
                            font.pixelSize: Ui.px(0.75 * Ui.rem)
                            color: Ui.textMuted
                        }
                    }
                }
            }
            Small {
                objectName: "brew-empty"
                visible: page.view.rowCount === 0
                x: 1.5 * Ui.rem
                y: 1.5 * Ui.rem
                text: page.view.emptyText
            }
        }

        // Selection bar, or the running action in its place.
        Item {
            Layout.fillWidth: true
            implicitHeight: page.view.running ? runningPanel.implicitHeight : bar.implicitHeight
            SelectionBar {
                id: bar
                objectName: "brew-bar"
                visible: !page.view.running
                width: parent.width
                countName: "brew-selected"
                countText: page.view.selectedLine
                buttonName: "brew-uninstall"
                buttonText: page.view.uninstallLabel
                buttonEnabled: page.view.uninstallEnabled
                pill: false
                onAct: page.view.askUninstall()
                Link {
                    objectName: "brew-up-sel"
                    visible: text !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.view.upgradeSelectedLabel
                    onClicked: page.view.askUpgradeSelected()
                }
            }
            Glass {
                id: runningPanel
                objectName: "brew-running"
                visible: page.view.running
                width: parent.width
                topPadding: 0.75 * Ui.rem
                bottomPadding: 0.75 * Ui.rem
                leftPadding: Ui.rem
                rightPadding: Ui.rem
                RowLayout {
                    width: parent.width
                    spacing: 0.75 * Ui.rem
                    Orb {
                        kind: 2
                        size: 36
                        busy: true
                        Layout.preferredWidth: implicitWidth
                        Layout.preferredHeight: implicitHeight
                    }
                    Column {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        Text {
                            objectName: "brew-job-title"
                            textFormat: Text.PlainText
                            width: parent.width
                            elide: Text.ElideRight
                            text: page.view.jobTitle
                            font.family: Ui.fontFamily
                            font.pixelSize: Ui.px(0.875 * Ui.rem)
                            font.weight: 600
                            color: Ui.textPrimary
                        }
                        Text {
                            objectName: "brew-job-line"
                            textFormat: Text.PlainText
                            width: parent.width
                            elide: Text.ElideRight
                            text: page.view.jobLine
                            font.family: "Menlo"
                            font.pixelSize: Ui.px(0.75 * Ui.rem)
                            color: Ui.textMuted
                        }
                    }
                    JobClock {
                        name: "brew-job"
                        job: page.view.longJob
                    }
                }
            }
        }
    }
}
