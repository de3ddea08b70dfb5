import QtQuick
import QtQuick.Window
import Tidyvane

// The status page: the card grid above the process table. Every frame drawn while the page is
// loaded is a draw of the page, which keeps the sampling alive; leaving the page unloads it.
Item {
    id: page
    required property StatusView view

    Connections {
        target: page.Window.window
        function onAfterAnimating() { page.view.drawn() }
    }
    // The keyboard's focus is always in view: a control of the table brings the whole table.
    Connections {
        target: page.Window.window
        function onActiveFocusItemChanged() { page.reveal(page.Window.window.activeFocusItem) }
    }
    function reveal(item) {
        let target = null
        for (let p = item; p; p = p.parent) {
            if (p === table) target = table
            if (p === scroll.contentItem) {
                if (!target) target = item
                const y = target.mapToItem(scroll.contentItem, 0, 0).y
                const h = Math.min(target.height, scroll.height)
                if (y < scroll.contentY) scroll.contentY = y
                else if (y + h > scroll.contentY + scroll.height) scroll.contentY = y + h - scroll.height
                return
            }
        }
    }
    // New data is drawn in a frame, and that frame is the draw that keeps sampling going.
    Connections {
        target: page.view
        function onChanged() { if (page.Window.window) page.Window.window.update() }
    }

    PageContainer {
        id: scroll
        anchors.fill: parent

        Column {
            width: scroll.width
            spacing: 0.75 * Ui.rem

            StatusCards {
                id: cards
                width: parent.width
                height: implicitHeight
                view: page.view
            }
            // A quit that could not be sent says why.
            StatusLine {
                id: errorLine
                objectName: "status-error"
                width: parent.width
                view: page.view
            }
            ProcTable {
                id: table
                objectName: "proc-table"
                width: parent.width
                // The rest of the page; where that is too little for a useful list, a whole
                // page of it below the cards, scrolled to.
                readonly property real rest: scroll.height - cards.height - 0.75 * Ui.rem
                                             - (errorLine.visible ? errorLine.height + 0.75 * Ui.rem : 0)
                height: rest >= 320 ? rest : Math.max(220, scroll.height)
                view: page.view
                onMenuRequested: (button, index) => {
                    menu.items = page.view.openRowMenu(index)
                    const p = button.mapToItem(page, 0, button.height + 4)
                    menu.x = Math.min(p.x - 170 + button.width, page.width - 180)
                    menu.y = p.y
                    menu.open()
                }
            }
        }
    }

    ProcMenu {
        id: menu
        objectName: "proc-menu"
        onChosen: (value) => page.view.rowMenuAction(value)
    }
}
