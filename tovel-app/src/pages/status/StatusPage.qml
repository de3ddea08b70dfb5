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
            ProcTable {
                objectName: "proc-table"
                width: parent.width
                height: Math.max(220, scroll.height - cards.height - 0.75 * Ui.rem)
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
