import QtQuick

// A list whose rows hold controls. Up and Down move the focus to the same control of the row
// above or below, skipping rows with none (a group's header), and scroll that row into view; a row
// focused by Tab scrolls into view too.
ListView {
    id: root
    // The view's own arrow handling would move its current item and take the focus away.
    keyNavigationEnabled: false

    // The row (a child of the content item) that holds `item`, or null.
    function rowOf(item) {
        for (let it = item; it; it = it.parent) {
            if (it.parent === root.contentItem)
                return it
        }
        return null
    }
    // The row's controls that take the focus, in Tab order.
    function controlsOf(row) {
        const found = []
        let it = row
        while (it) {
            it = it.nextItemInFocusChain(true)
            if (!it || root.rowOf(it) !== row || found.indexOf(it) >= 0)
                break
            found.push(it)
        }
        return found
    }
    // Moves the focus; true when it was inside a row (at either end it stays where it is).
    function moveFocus(by) {
        const focused = root.Window.activeFocusItem
        const row = root.rowOf(focused)
        if (!row)
            return false
        const from = root.indexAt(row.x + 1, row.y + 1)
        if (from < 0)
            return false
        const column = Math.max(0, root.controlsOf(row).indexOf(focused))
        for (let i = from + by; i >= 0 && i < root.count; i += by) {
            root.positionViewAtIndex(i, ListView.Contain)
            const controls = root.controlsOf(root.itemAtIndex(i))
            if (controls.length > 0) {
                controls[Math.min(column, controls.length - 1)].forceActiveFocus(Qt.TabFocusReason)
                return true
            }
        }
        return true
    }
    Keys.onUpPressed: (event) => { event.accepted = root.moveFocus(-1) }
    Keys.onDownPressed: (event) => { event.accepted = root.moveFocus(1) }

    // A row whose control takes the focus (by Tab too) comes into view.
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            const row = root.rowOf(root.Window.activeFocusItem)
            const index = row ? root.indexAt(row.x + 1, row.y + 1) : -1
            if (index >= 0) root.positionViewAtIndex(index, ListView.Contain)
        }
    }
}
