import QtQuick

// Keeps the keys in an area when the control holding them goes away (a row removed, a list
// emptied, a button replaced by the next state's). Once the change is laid out, the focus goes to
// what `takeover` names, else to the row now at the lost row's place in its kit list (the last one
// when the list got shorter), else to the control now standing where the lost one stood, else to
// the next control below that place, else to the one above it; never back to the title bar.
Item {
    id: root
    // The area whose controls hand the focus on.
    required property Item area
    // Optional: a function (lost) naming the control that takes the lost one's place; null leaves
    // it to the rules above, false asks to look again once more is laid out. `lost.list` is the kit
    // list the lost control sat in (null outside one), `lost.index` its row there.
    property var takeover: null
    // It shows nothing, and a column passes it over.
    visible: false

    // Whether the last control to hold the keys was in the area, and where that control stood.
    property bool keysHere: false
    property Item last: null
    property var lost: null

    // The control holding the focus: the item itself or, for a list that is one Tab stop, the
    // list whose row has it.
    function controlOf(item) {
        for (let it = item; it; it = it.parent)
            if (it.activeFocusOnTab) return it
        return null
    }
    function isControl(item) {
        const c = root.controlOf(item)
        return c !== null && c.visible && c.enabled
    }
    function holds(item) {
        for (let it = item; it; it = it.parent)
            if (it === root.area) return true
        return false
    }
    function placeOf(item) {
        let list = null
        for (let it = item.parent; it && !list; it = it.parent)
            if (it.kitRowList === true) list = it
        const at = list ? list.placeOf(item) : null
        const p = item.mapToItem(root.area, 0, 0)
        return { list: list, index: at ? at.index : -1, column: at ? at.column : 0,
                 x: p.x, y: p.y, width: item.width, height: item.height }
    }
    // Once the focus is off every control, after the control that held it was in the area.
    function settle() {
        if (root.keysHere && !root.isControl(root.Window.activeFocusItem)) {
            root.tries = 0
            root.lookNextFrame()
        }
    }

    // The focus went off every control, or the control holding it was hidden or disabled (which
    // leaves it the focus, and the keys with it).
    function lose() {
        // Hidden or disabled, the control still says where it stands now; a row it sat in may
        // be gone already, and then its row as it was focused holds.
        if (root.keysHere && root.last) {
            const now = root.placeOf(root.last)
            if (!root.lost || !root.lost.list || now.index >= 0) root.lost = now
        }
        root.settle()
    }
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            const now = root.controlOf(root.Window.activeFocusItem)
            if (root.isControl(now)) {
                root.keysHere = root.holds(now)
                root.last = root.keysHere ? now : null
                if (root.keysHere) root.lost = root.placeOf(now)
            } else {
                root.lose()
            }
        }
    }
    readonly property bool lastShown: root.last !== null && root.last.visible && root.last.enabled
    onLastShownChanged: if (!root.lastShown && root.last) root.lose()

    // Once the change is laid out and drawn; rows may come a few frames later, so a few more looks.
    property int tries: 0
    property bool pending: false
    function lookNextFrame() {
        root.pending = true
        if (root.Window.window) root.Window.window.requestUpdate()
    }
    Connections {
        target: root.pending ? root.Window.window : null
        function onFrameSwapped() {
            root.pending = false
            if (!root.handOff() && ++root.tries < 4) root.lookNextFrame()
        }
    }

    // The area's controls, by the focus chain (which holds every descendant that takes it).
    function controls() {
        const found = []
        let it = root.area.nextItemInFocusChain(true)
        for (let guard = 0; it && guard < 10000 && root.holds(it) && found.indexOf(it) < 0; ++guard) {
            if (root.isControl(it)) found.push(it)
            it = it.nextItemInFocusChain(true)
        }
        return found
    }
    // The control at the lost one's place, else the first below it, else the last above it.
    function controlAt(lost) {
        const cx = lost.x + lost.width / 2, cy = lost.y + lost.height / 2
        let next = null, nextAt = null, prev = null, prevAt = null
        for (const c of root.controls()) {
            const p = c.mapToItem(root.area, 0, 0)
            if (cx >= p.x && cx < p.x + c.width && cy >= p.y && cy < p.y + c.height)
                return c
            const after = p.y > lost.y || (p.y === lost.y && p.x >= lost.x)
            if (after && (!nextAt || p.y < nextAt.y || (p.y === nextAt.y && p.x < nextAt.x))) { next = c; nextAt = p }
            if (!after && (!prevAt || p.y > prevAt.y || (p.y === prevAt.y && p.x > prevAt.x))) { prev = c; prevAt = p }
        }
        return next ? next : prev
    }
    // True when there is nothing (more) to do.
    function handOff() {
        if (!root.keysHere || !root.area.visible || root.isControl(root.Window.activeFocusItem))
            return true
        const lost = root.lost
        if (!lost)
            return true
        const named = typeof root.takeover === "function" ? root.takeover(lost) : null
        if (named === false)
            return false
        if (named) {
            named.forceActiveFocus(Qt.TabFocusReason)
            return root.isControl(root.Window.activeFocusItem)
        }
        if (lost.list && lost.list.visible && lost.list.count > 0)
            return lost.list.focusNear(lost.index, lost.column, Qt.TabFocusReason)
        const at = root.controlAt(lost)
        if (at)
            at.forceActiveFocus(Qt.TabFocusReason)
        return at !== null
    }
}
