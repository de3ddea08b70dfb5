import QtQuick
import Tidyvane

// Settings: the tool's two list editors on the left; preferences, recent activity and the
// engine card in a fixed column on the right.
Item {
    id: page
    required property SettingsView view

    PageContainer {
        id: scroller
        anchors.fill: parent

        // A control reached by Tab scrolls into view, so its focus ring shows.
        function inside(item) {
            for (let p = item; p; p = p.parent)
                if (p === scroller.contentItem) return true
            return false
        }
        function reveal(item) {
            if (!item || !scroller.contentItem || !inside(item)) return
            const top = item.mapToItem(scroller.contentItem, 0, 0).y
            const margin = Ui.rem
            let y = scroller.contentY
            if (top - margin < y) y = top - margin
            else if (top + item.height + margin > y + scroller.height) y = top + item.height + margin - scroller.height
            scroller.contentY = Math.max(0, Math.min(y, scroller.contentHeight - scroller.height))
        }
        Connections {
            target: page.Window.window
            function onActiveFocusItemChanged() {
                if (page.visible) scroller.reveal(page.Window.window.activeFocusItem)
            }
        }

        Column {
            width: parent.width
            spacing: 1.25 * Ui.rem
            bottomPadding: 1.5 * Ui.rem

            PageHeader {
                title: "Settings"
                subtitle: "Protected paths, scan roots, history and licensing."
            }

            Column {
                width: parent.width
                spacing: Ui.rem

                ErrorCard {
                    objectName: "engine-error"
                    visible: page.view.engineError !== ""
                    title: "Tovel CLI unavailable"
                    message: page.view.engineError
                }

                Row {
                    id: columns
                    width: parent.width
                    spacing: Ui.rem

                    Column {
                        width: Math.max(0, columns.width - right.width - columns.spacing)
                        spacing: Ui.rem
                        SettingsListCard {
                            width: parent.width
                            view: page.view
                            which: false
                            card: page.view.whitelist
                            rows: page.view.whitelistRows
                            prefix: "wl"
                            icon: "eye"
                            title: "Protected paths"
                            description: "Clean and Optimize never touch these paths or optimize items. Globs (*) are allowed."
                            emptyText: "Nothing protected yet \u2014 Tovel's built-in safety rules still apply."
                            placeholder: "Path or glob to protect, e.g. ~/Library/Caches/JetBrains*"
                        }
                        SettingsListCard {
                            width: parent.width
                            view: page.view
                            which: true
                            card: page.view.purge
                            rows: page.view.purgeRows
                            prefix: "pr"
                            icon: "folder"
                            title: "Purge scan roots"
                            description: "Folders Purge searches for node_modules, target, .venv, build and other artifacts."
                            emptyText: "No custom roots \u2014 Purge uses the defaults below."
                            placeholder: "Project folder to scan, e.g. ~/Code"
                        }
                    }

                    Column {
                        id: right
                        width: 420
                        spacing: Ui.rem
                        SettingsPrefsCard { width: parent.width; view: page.view }
                        SettingsActivityCard { width: parent.width; view: page.view }
                        SettingsEngineCard { width: parent.width; view: page.view }
                    }
                }
            }
        }
    }
}
