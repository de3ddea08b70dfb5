import QtQuick

// A list whose rows hold controls, for lists of any length. Tab and Shift+Tab go through a row's
// controls, then to the next or previous row in screen order (whatever order the rows were made
// in), and past the last or first row out of the list; Tab into the list comes to the first row
// shown (Shift+Tab to the last). Up and Down move the focus to the same control of the row above
// or below, Left and Right between a row's controls; Home, End, Page Up and Page Down move
// through the list. Rows with no control (a group's header) are passed over. The row holding the
// focus is the current row and is kept in view; a click on a row gives it the focus.
ListView {
    id: root
    // The view's own arrow handling would move its current item and take the focus away.
    keyNavigationEnabled: false

    // The row (a delegate, a child of the content item) that holds `item`, or null.
    function rowOf(item) {
        for (let it = item; it; it = it.parent) {
            if (it.parent === root.contentItem)
                return root.indexOfRow(it) >= 0 ? it : null
        }
        return null
    }
    // The model index of a row; -1 for what is no row (the header or footer).
    function indexOfRow(row) {
        const index = root.indexAt(row.x + 1, row.y + 1)
        return index >= 0 && root.itemAtIndex(index) === row ? index : -1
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
    // Focuses the control in `column` (or the last one) of the first row from `index` on, going
    // `by`, that has one; brings that row into view. False when no row there has a control.
    function focusRow(index, by, column, reason) {
        for (let i = index; i >= 0 && i < root.count; i += by) {
            root.positionViewAtIndex(i, ListView.Contain)
            const controls = root.controlsOf(root.itemAtIndex(i))
            if (controls.length > 0) {
                root.currentIndex = i
                controls[Math.min(column, controls.length - 1)].forceActiveFocus(reason)
                return true
            }
        }
        return false
    }
    // Where the focus is in the list: its row's index (the current row when the list itself has
    // it) and its column.
    function place() {
        const focused = root.Window.activeFocusItem
        const row = root.rowOf(focused)
        if (!row)
            return { index: root.currentIndex, column: 0 }
        return { index: root.indexOfRow(row), column: Math.max(0, root.controlsOf(row).indexOf(focused)) }
    }
    // How many rows the view shows at once, for Page Up and Page Down.
    function rowsPerPage() {
        const first = root.indexAt(1, root.contentY + 1)
        const last = root.indexAt(1, root.contentY + root.height - 1)
        return first >= 0 && last > first ? last - first : 1
    }
    // Moves to the row `to` (held to the list), or the nearest one with a control; an empty
    // list or one without controls only makes that row current.
    function moveTo(to, by, column) {
        if (root.count === 0)
            return
        const target = Math.max(0, Math.min(root.count - 1, to))
        if (root.focusRow(target, by, column, Qt.TabFocusReason) || root.focusRow(target, -by, column, Qt.TabFocusReason))
            return
        root.currentIndex = target
        root.positionViewAtIndex(target, ListView.Contain)
    }
    // Leaves the rows for the control after them (forward) or before them in the focus chain (the
    // list's footer or header, or what follows or precedes the list).
    function leave(forward) {
        let it = root.Window.activeFocusItem
        for (let guard = 0; it && guard < 10000; ++guard) {
            it = it.nextItemInFocusChain(forward)
            if (it && root.rowOf(it) === null) {
                it.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                return
            }
        }
    }
    // Tab and Shift+Tab: the row's next control, else the next row in screen order (its first
    // control going forward, its last going back), else out of the list.
    function tab(forward) {
        const focused = root.Window.activeFocusItem
        const row = root.rowOf(focused)
        if (!row) {
            root.leave(forward)
            return
        }
        const reason = forward ? Qt.TabFocusReason : Qt.BacktabFocusReason
        const controls = root.controlsOf(row)
        const next = controls.indexOf(focused) + (forward ? 1 : -1)
        if (controls.indexOf(focused) >= 0 && next >= 0 && next < controls.length) {
            controls[next].forceActiveFocus(reason)
            return
        }
        const by = forward ? 1 : -1
        if (!root.focusRow(root.indexOfRow(row) + by, by, forward ? 0 : root.count, reason))
            root.leave(forward)
    }

    Keys.onPressed: (event) => {
        const at = root.place()
        switch (event.key) {
        case Qt.Key_Up:
        case Qt.Key_Down: {
            // At either end the focus stays where it is.
            const by = event.key === Qt.Key_Up ? -1 : 1
            if (at.index >= 0)
                root.focusRow(at.index + by, by, at.column, Qt.TabFocusReason)
            break
        }
        case Qt.Key_Left:
        case Qt.Key_Right: {
            const row = root.rowOf(root.Window.activeFocusItem)
            if (!row) {
                event.accepted = false
                return
            }
            const controls = root.controlsOf(row)
            const next = at.column + (event.key === Qt.Key_Left ? -1 : 1)
            if (next >= 0 && next < controls.length)
                controls[next].forceActiveFocus(Qt.TabFocusReason)
            break
        }
        case Qt.Key_Home:
            root.moveTo(0, 1, at.column)
            break
        case Qt.Key_End:
            root.moveTo(root.count - 1, -1, at.column)
            break
        case Qt.Key_PageDown:
            root.moveTo(Math.max(at.index, 0) + root.rowsPerPage(), 1, at.column)
            break
        case Qt.Key_PageUp:
            root.moveTo(Math.max(at.index, 0) - root.rowsPerPage(), -1, at.column)
            break
        case Qt.Key_Tab:
            root.tab(true)
            break
        case Qt.Key_Backtab:
            root.tab(false)
            break
        default:
            event.accepted = false
            return
        }
        event.accepted = true
    }

    // Whether Tab (forward) or Shift+Tab from `item`, in no row, would come into the rows.
    function entersFrom(item, forward) {
        if (!item || root.rowOf(item) !== null)
            return false
        const next = item.nextItemInFocusChain(forward)
        return next !== null && root.rowOf(next) !== null
    }
    // Coming in, the focus goes to the first row shown (forward) or the last one, whatever order
    // the rows were made in.
    function enter(forward) {
        const first = root.indexAt(1, root.contentY + 1)
        const last = root.indexAt(1, root.contentY + root.height - 1)
        const from = forward ? (first >= 0 ? first : 0) : (last >= 0 ? last : root.count - 1)
        const by = forward ? 1 : -1
        const column = forward ? 0 : root.count  // the row's first control, or its last
        if (!root.focusRow(from, by, column, forward ? Qt.TabFocusReason : Qt.BacktabFocusReason))
            root.focusRow(from - by, -by, column, forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }
    // A control handles Tab itself before the list would see it: shortcuts come first. Each is on
    // only while the focus is in a row, or just before or after the list.
    Shortcut {
        sequences: ["Tab"]
        enabled: root.rowOf(root.Window.activeFocusItem) !== null || root.entersFrom(root.Window.activeFocusItem, true)
        onActivated: root.rowOf(root.Window.activeFocusItem) !== null ? root.tab(true) : root.enter(true)
    }
    Shortcut {
        sequences: ["Backtab", "Shift+Tab", "Shift+Backtab"]
        enabled: root.rowOf(root.Window.activeFocusItem) !== null || root.entersFrom(root.Window.activeFocusItem, false)
        onActivated: root.rowOf(root.Window.activeFocusItem) !== null ? root.tab(false) : root.enter(false)
    }

    // A click on a row gives the list the focus: a control clicked keeps it, else the row's
    // first control (or the list itself) takes it.
    TapHandler {
        onTapped: (point) => {
            const index = root.indexAt(point.position.x + root.contentX, point.position.y + root.contentY)
            if (index < 0)
                return
            const row = root.itemAtIndex(index)
            if (root.rowOf(root.Window.activeFocusItem) === row)
                return
            root.currentIndex = index
            const controls = root.controlsOf(row)
            if (controls.length > 0)
                controls[0].forceActiveFocus(Qt.MouseFocusReason)
            else
                root.forceActiveFocus(Qt.MouseFocusReason)
        }
    }

    // A row whose control takes the focus (by Tab too) becomes current and comes into view.
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            const row = root.rowOf(root.Window.activeFocusItem)
            const index = row ? root.indexOfRow(row) : -1
            if (index < 0)
                return
            root.currentIndex = index
            root.positionViewAtIndex(index, ListView.Contain)
        }
    }
}
