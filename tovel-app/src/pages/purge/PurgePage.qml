import QtQuick
import QtQuick.Controls
import Tidyvane

// The purge page: project build artifacts and old installers on two tabs. The whole page scrolls
// as one list, so only the rows in view are ever made. Rows are not pooled for reuse: a pooled
// row stays in the item tree (index -1, on top of row 0) where Tab still reaches it.
Item {
    id: page
    required property PurgeView view

    // A row that goes (moved to the Trash, uninstalled) or a button replaced hands the focus on.
    FocusHandoff { area: page }
    readonly property string job: view.job
    readonly property bool scanning: job === "projects" || job === "installers"
    readonly property bool installersTab: view.tab
    readonly property var summary: view.summary
    readonly property int rowCount: view.rows.count

    RowList {
        id: list
        objectName: "purge-scroll"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: page.view.rows
        ScrollBar.vertical: ScrollBar {}

        header: Column {
            width: list.width
            spacing: 1.25 * Ui.rem

            // Title at the left, the four buttons at the right (under it when the window is narrow).
            Item {
                id: headerRow
                readonly property bool narrow: width < title.implicitWidth + buttons.implicitWidth + Ui.rem
                width: parent.width
                height: narrow ? title.implicitHeight + 0.75 * Ui.rem + buttons.implicitHeight
                               : Math.max(title.implicitHeight, buttons.implicitHeight)
                PageHeader {
                    id: title
                    title: "Purge"
                    subtitle: "Old project build artifacts and leftover installers. Removal goes to the Trash."
                    y: headerRow.narrow ? 0 : headerRow.height - implicitHeight
                }
                Row {
                    id: buttons
                    spacing: 0.5 * Ui.rem
                    x: headerRow.narrow ? 0 : headerRow.width - width
                    y: headerRow.height - height
                    ActionButton {
                        objectName: "purge-none"
                        kind: "ghost"
                        text: "Select none"
                        enabled: page.job === ""
                        onClicked: page.view.setAll(false)
                    }
                    ActionButton {
                        objectName: "purge-all"
                        kind: "ghost"
                        text: "Select all"
                        enabled: page.job === ""
                        onClicked: page.view.setAll(true)
                    }
                    ActionButton {
                        objectName: "purge-rescan"
                        text: page.scanning ? "Scanning\u2026" : "Rescan"
                        icon: "rotate-cw"
                        enabled: page.job === ""
                        busy: page.scanning
                        onClicked: page.view.scan()
                    }
                    ActionButton {
                        objectName: "purge-trash"
                        kind: "primary"
                        text: page.job === "trash" ? "Moving\u2026" : "Move to Trash"
                        icon: "delete"
                        enabled: page.view.trashEnabled
                        busy: page.job === "trash"
                        onClicked: page.view.confirmTrash()
                    }
                }
            }

            Row {
                spacing: 0.5 * Ui.rem
                ActionButton {
                    objectName: "purge-tab-projects"
                    kind: page.installersTab ? "ghost" : "primary"
                    icon: "folder"
                    text: "Project artifacts"
                    onClicked: page.view.setTab(false)
                }
                ActionButton {
                    objectName: "purge-tab-installers"
                    kind: page.installersTab ? "primary" : "ghost"
                    icon: "inbox"
                    text: "Installers"
                    onClicked: page.view.setTab(true)
                }
            }

            Column {
                width: parent.width
                spacing: Ui.rem

                ErrorCard {
                    objectName: "purge-error"
                    visible: page.view.error !== ""
                    title: page.view.errorTitle
                    message: page.view.error
                    HoverHandler { id: errorHover }
                    ToolTip.visible: errorHover.hovered && page.view.errorDetail !== page.view.error
                    ToolTip.text: page.view.errorDetail
                }
                NoticeCard {
                    objectName: "purge-notice"
                    visible: page.view.message !== ""
                    text: page.view.message
                }
                WorkPanel {
                    objectName: "purge-work"
                    job: page.view.longJob
                    visible: page.job === "trash"
                    title: "Moving to the Trash"
                    snapshot: page.view.work
                    orbKind: 0
                }
                LoadingCard {
                    objectName: "purge-loading"
                    job: page.view.longJob
                    visible: page.job === "projects" && !page.installersTab
                    title: "Scanning project roots\u2026"
                    note: "Running `tov purge --dry-run`; large trees can take a minute."
                }
                LoadingCard {
                    objectName: "installer-loading"
                    job: page.view.longJob
                    visible: page.job === "installers" && page.installersTab
                    title: "Looking for installer files\u2026"
                    note: "Walking Downloads, Desktop, Documents and friends."
                }

                Card {
                    objectName: page.installersTab ? "installer-card" : "purge-card"
                    visible: page.view.hasData
                    width: parent.width
                    CardTitle {
                        icon: page.installersTab ? "inbox" : "hard-drive"
                        title: page.installersTab ? "Installer files" : "Project build artifacts"
                    }
                    Row {
                        spacing: 36
                        Stat { value: page.summary.found || ""; caption: "found" }
                        Stat { value: page.summary.count || ""; caption: page.installersTab ? "files" : "artifacts" }
                        Stat { objectName: "purge-selected"; value: page.summary.selected || ""; caption: "selected" }
                    }
                    Muted {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: page.installersTab
                              ? "DMG, PKG, ISO, XIP and installer ZIPs in Downloads, Desktop, Documents, iCloud Downloads, Mail and Telegram. Files untouched for two weeks are pre-selected."
                              : "node_modules, target, .venv, build, dist and similar folders in your project roots. They are regenerated by your build tools. Edit the scan roots in Settings."
                    }
                    ReasonLine {
                        objectName: "purge-failed"
                        width: parent.width
                        text: page.installersTab ? "" : (page.summary.failed || "")
                        detail: text
                    }
                    UnreadLine {
                        objectName: "purge-unread"
                        width: parent.width
                        view: page.view
                    }
                    Muted {
                        objectName: "purge-skipped"
                        visible: text !== ""
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: page.installersTab ? "" : (page.summary.skipped || "")
                    }
                }
                NoticeCard {
                    objectName: "purge-empty"
                    visible: page.view.hasData && page.rowCount === 0
                    text: page.view.emptyText
                }
                // The top of the list's frame; the rows below carry its sides and the last its bottom.
                Item {
                    objectName: page.installersTab ? "installer-list" : "purge-list"
                    visible: page.view.hasData && page.rowCount > 0
                    width: parent.width
                    height: band.height + 1
                    clip: true
                    Rectangle {
                        width: parent.width
                        height: parent.height + 20
                        radius: 10
                        color: Ui.surface
                        border.width: 1
                        border.color: Ui.surfaceBorder
                    }
                    SectionHeader {
                        id: band
                        x: 1
                        y: 1
                        width: parent.width - 2
                        title: page.installersTab ? "INSTALLERS" : "ARTIFACTS"
                        note: page.summary.listNote || ""
                    }
                }
            }
        }

        delegate: PurgeRow {
            required property int index
            required property string title
            required property string subtitle
            required property string size
            required property bool checked
            required property var badges
            required property string reason
            required property string detail
            required property string note
            required property bool offered
            width: list.width
            rowIndex: index
            titleText: title
            subtitleText: subtitle
            sizeText: size
            ticked: checked
            tickable: offered
            badgeList: badges
            reasonText: reason
            detailText: detail
            noteText: note
            last: index === page.rowCount - 1
            onToggle: page.view.toggle(index)
            onReveal: page.view.reveal(index)
        }

        footer: Item { width: list.width; height: 1.5 * Ui.rem }
    }
}
