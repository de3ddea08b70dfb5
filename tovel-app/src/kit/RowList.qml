import QtQuick

// A list whose rows hold controls, for lists of any length. A row is one Tab stop: Tab and
// Shift+Tab go to the next or previous row in screen order (whatever order the rows were made in),
// Tab into the list comes to the first row shown (Shift+Tab to the last), and past either end the
// focus leaves the list. Left and Right move between a row's controls, Up and Down to the same
// control of the row above or below; Home, End, Page Up and Page Down move through the list. Rows
// with no control (a group's header) are passed over, and a focused row is kept in view. A click on
// a row while the focus is outside the list gives the list the focus, on that row.
ListView {
    id: root
    // Lets a list tell the rows of another kit list from its own.
    readonly property bool kitRowList: true
    // The view's own arrow handling would move its current item and take the focus away.
    keyNavigationEnabled: false
    // No current row: whenever it changed, the view would give the new current row's delegate the
    // focus, taking it from the control that holds it.
    currentIndex: -1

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
    // Whether `item` sits in a row of any kit list.
    function inAnyRow(item) {
        for (let it = item; it && it.parent; it = it.parent) {
            const view = it.parent.parent
            if (view && view.kitRowList === true && it.parent === view.contentItem)
                return true
        }
        return false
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
    // Where `item` is in the list: its row's index and its column among the row's controls, or
    // null outside the rows.
    function placeOf(item) {
        const row = root.rowOf(item)
        if (!row)
            return null
        return { index: root.indexOfRow(row), column: Math.max(0, root.controlsOf(row).indexOf(item)) }
    }
    // Focuses the control in `column` (or the last one) of the first row from `index` on, going
    // `by`, that has one; brings that row into view. False when no row there has a control.
    function focusRow(index, by, column, reason) {
        for (let i = index; i >= 0 && i < root.count; i += by) {
            root.positionViewAtIndex(i, ListView.Contain)
            const controls = root.controlsOf(root.itemAtIndex(i))
            if (controls.length > 0) {
                controls[Math.min(column, controls.length - 1)].forceActiveFocus(reason)
                return true
            }
        }
        return false
    }
    // Focuses the row at `index` (held to the list), else the nearest one after it, else before.
    function focusNear(index, column, reason) {
        if (root.count === 0)
            return false
        const at = Math.max(0, Math.min(root.count - 1, index))
        return root.focusRow(at, 1, column, reason) || root.focusRow(at - 1, -1, column, reason)
    }
    // How many rows the view shows at once, for Page Up and Page Down.
    function rowsPerPage() {
        const first = root.indexAt(1, root.contentY + 1)
        const last = root.indexAt(1, root.contentY + root.height - 1)
        return first >= 0 && last > first ? last - first : 1
    }
    // The first row shown (forward) or the last one.
    function shownEdge(forward) {
        const i = forward ? root.indexAt(1, root.contentY + 1) : root.indexAt(1, root.contentY + root.height - 1)
        return i >= 0 ? i : (forward ? 0 : root.count - 1)
    }
    // Leaves the rows for the control after them (forward) or before them in the focus chain.
    function leave(forward) {
        let it = root.Window.activeFocusItem
        for (let guard = 0; it && guard < 10000; ++guard) {
            it = it.nextItemInFocusChain(forward)
            if (it && root.rowOf(it) === null && it !== root) {
                it.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                return
            }
        }
    }
    // Tab and Shift+Tab from a row: the next or previous row with a control, else out of the list.
    function tab(forward) {
        const at = root.placeOf(root.Window.activeFocusItem)
        const by = forward ? 1 : -1
        if (!at || !root.focusRow(at.index + by, by, 0, forward ? Qt.TabFocusReason : Qt.BacktabFocusReason))
            root.leave(forward)
    }
    // Coming in: the first row shown going forward, the last one going back.
    function enter(forward) {
        const by = forward ? 1 : -1
        const reason = forward ? Qt.TabFocusReason : Qt.BacktabFocusReason
        const from = root.shownEdge(forward)
        if (!root.focusRow(from, by, 0, reason) && !root.focusRow(from - by, -by, 0, reason))
            root.leave(forward)
    }
    // Whether Tab (forward) or Shift+Tab from `item`, outside every kit list's rows, comes into
    // this list's rows; the list itself holding the focus (its row just went) counts too.
    function entersFrom(item, forward) {
        if (!item)
            return false
        if (item === root)
            return true
        if (root.inAnyRow(item))
            return false
        const next = item.nextItemInFocusChain(forward)
        return next !== null && root.rowOf(next) !== null
    }

    Keys.onPressed: (event) => {
        const focused = root.Window.activeFocusItem
        const at = root.placeOf(focused)
        const column = at ? at.column : 0
        const from = at ? at.index : root.shownEdge(true)
        switch (event.key) {
        case Qt.Key_Up:
        case Qt.Key_Down: {
            // At either end the focus stays where it is.
            const by = event.key === Qt.Key_Up ? -1 : 1
            if (at)
                root.focusRow(at.index + by, by, at.column, Qt.TabFocusReason)
            else
                root.focusNear(from, 0, Qt.TabFocusReason)
            break
        }
        case Qt.Key_Left:
        case Qt.Key_Right: {
            if (!at) {
                event.accepted = false
                return
            }
            const controls = root.controlsOf(root.rowOf(focused))
            const next = at.column + (event.key === Qt.Key_Left ? -1 : 1)
            if (next >= 0 && next < controls.length)
                controls[next].forceActiveFocus(Qt.TabFocusReason)
            break
        }
        case Qt.Key_Home:
            root.focusNear(0, column, Qt.TabFocusReason)
            break
        case Qt.Key_End:
            root.focusNear(root.count - 1, column, Qt.TabFocusReason)
            break
        case Qt.Key_PageDown:
            root.focusNear(Math.min(from + root.rowsPerPage(), root.count - 1), column, Qt.TabFocusReason)
            break
        case Qt.Key_PageUp:
            root.focusRow(Math.max(from - root.rowsPerPage(), 0), 1, column, Qt.TabFocusReason)
            break
        default:
            event.accepted = false
            return
        }
        event.accepted = true
    }

    // A control takes Tab itself before the list would see it: shortcuts come first. Each is on
    // only while the focus is in this list, or just before or after its rows (looked at again as
    // rows come and go).
    Shortcut {
        sequences: ["Tab"]
        enabled: root.visible && root.count > 0
                 && (root.rowOf(root.Window.activeFocusItem) !== null || root.entersFrom(root.Window.activeFocusItem, true))
        onActivated: root.rowOf(root.Window.activeFocusItem) !== null ? root.tab(true) : root.enter(true)
    }
    // One sequence: a press that matches two of a shortcut's sequences is ambiguous and does not
    // fire (under X, Shift+Tab arrives as Backtab with and without Shift). A Backtab press that
    // matches nothing is tried as Shift+Tab, on every platform.
    Shortcut {
        sequences: ["Shift+Tab"]
        enabled: root.visible && root.count > 0
                 && (root.rowOf(root.Window.activeFocusItem) !== null || root.entersFrom(root.Window.activeFocusItem, false))
        onActivated: root.rowOf(root.Window.activeFocusItem) !== null ? root.tab(false) : root.enter(false)
    }

    // A click on a row while the focus is outside the list gives it the focus: a control clicked
    // keeps it, else the row's first control (or the nearest row's) takes it. Inside the list a
    // click moves nothing by itself.
    TapHandler {
        onTapped: (point) => {
            const focused = root.Window.activeFocusItem
            if (focused === root || root.rowOf(focused) !== null)
                return
            const index = root.indexAt(point.position.x + root.contentX, point.position.y + root.contentY)
            if (index < 0 || !root.focusNear(index, 0, Qt.MouseFocusReason))
                root.forceActiveFocus(Qt.MouseFocusReason)
        }
    }

    // A header that grows (a narrower window puts its buttons under its title) would push its top
    // out of view: a list that was at its top stays there.
    property real seenHeaderHeight: 0
    onHeaderItemChanged: seenHeaderHeight = headerItem ? headerItem.height : 0
    Connections {
        target: root.headerItem
        function onHeightChanged() {
            const grown = Math.max(0, root.headerItem.height - root.seenHeaderHeight)
            root.seenHeaderHeight = root.headerItem.height
            if (root.contentY <= root.originY + grown + 0.5)
                root.positionViewAtBeginning()
        }
    }

    // A row whose control takes the focus (by Tab too) comes into view.
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            const row = root.rowOf(root.Window.activeFocusItem)
            const index = row ? root.indexOfRow(row) : -1
            if (index >= 0) root.positionViewAtIndex(index, ListView.Contain)
        }
    }
}
