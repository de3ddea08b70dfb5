import QtQuick
import QtQuick.Controls
import Tidyvane

// The home page: a night sky whose planets open the tools, beside the Earth's water card.
Item {
    id: page
    objectName: "home-page"
    required property HomeView view
    // Read once per frame and shared by the bodies.
    readonly property var layout: view.layout
    readonly property real systemSize: view.systemSize
    readonly property var bodies: view.bodies
    readonly property int hovered: view.hovered

    function at(body, k) { return page.layout[body * 3 + k] }

    HomeFrames {
        view: page.view
    }
    HoverHandler {
        // The scene sends hover updates to a resting pointer whenever items move under it:
        // only a change of place is a mouse move.
        property point last: Qt.point(-1, -1)
        onPointChanged: {
            const at = point.scenePosition
            if (at.x === last.x && at.y === last.y) return
            last = at
            page.view.mouseMoved()
        }
    }

    HomeStarfield {
        objectName: "home-starfield"
        anchors.fill: parent
    }

    Item {
        id: left
        objectName: "home-left"
        width: 280
        height: parent.height

        Column {
            id: header
            y: Ui.rem
            width: parent.width
            spacing: 0.25 * Ui.rem
            Text {
                text: "Your Mac's solar system"
                font.family: Ui.fontFamily
                font.pixelSize: Ui.sizeDisplay
                font.weight: 700
                color: Ui.textPrimary
            }
            Small {
                text: "Every planet is a tool. Click one to open it."
            }
        }

        Column {
            id: water
            // The free space between header and footer, shared equally above and below.
            y: header.y + header.height
               + Math.max(0, (left.height - 2 * Ui.rem - header.height - height - footer.height) / 2)
            width: parent.width
            spacing: 0.75 * Ui.rem

            Glass {
                objectName: "home-water-card"
                width: parent.width
                topPadding: Ui.rem
                bottomPadding: Ui.rem
                leftPadding: Ui.rem
                rightPadding: Ui.rem
                spacing: 0.75 * Ui.rem

                Row {
                    spacing: 0.75 * Ui.rem
                    HomeWaterGlobe {
                        objectName: "home-water-globe"
                        width: 112.24
                        height: 112.24
                        afterLine: page.view.legend
                        after: page.view.after
                        level: page.view.level
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            text: "EARTH'S WATER"
                            font.family: Ui.fontFamily
                            font.pixelSize: Ui.px(0.75 * Ui.rem)
                            font.weight: 600
                            color: Ui.textSecondary
                        }
                        Text {
                            objectName: "home-water-figure"
                            text: page.view.figure
                            textFormat: Text.PlainText
                            font.family: Ui.fontFamily
                            font.pixelSize: Ui.sizeHero
                            font.weight: 700
                            color: Ui.waterFigure
                        }
                        Small {
                            objectName: "home-water-free"
                            text: page.view.freeLine
                        }
                    }
                }
                Text {
                    objectName: "home-water-message"
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: page.view.waterMessage
                    textFormat: Text.PlainText
                    font.family: Ui.fontFamily
                    font.pixelSize: Ui.px(0.875 * Ui.rem)
                    color: Ui.textPrimary
                }
                Row {
                    objectName: "home-water-legend"
                    visible: page.view.legend
                    spacing: 0.5 * Ui.rem
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18
                        height: 1
                        color: Ui.legendLine
                    }
                    Small {
                        text: "water level after cleaning"
                    }
                }
                CtaButton {
                    objectName: "home-save-water"
                    visible: page.view.button !== ""
                    text: page.view.button
                    onClicked: page.view.saveWater()
                }
            }
        }

        Text {
            id: footer
            objectName: "home-footer"
            y: left.height - Ui.rem - height
            width: parent.width
            wrapMode: Text.Wrap
            text: page.view.footer
            textFormat: Text.PlainText
            font.family: Ui.fontFamily
            font.pixelSize: Ui.sizeTiny
            color: Ui.textMuted
        }
    }

    // The bodies in the order Tab's arrows walk them: the Sun, then outwards, the Moon after the Earth.
    readonly property var walk: [8, 0, 1, 2, 9, 3, 4, 5, 6, 7]
    // Each body's picture as x, y, width, height in the system's coordinates.
    readonly property var pictures: {
        const out = []
        for (let b = 0; b < 10; ++b) {
            const d = page.at(b, 2)
            const w = b < 8 && page.bodies[b].element === "saturn" ? 2.5 * d : 1.22 * d
            out.push(page.at(b, 0) - w / 2, page.at(b, 1) - 0.61 * d, w, 1.22 * d)
        }
        return out
    }
    FontMetrics {
        id: labelFont
        font.family: Ui.fontFamily
        font.pixelSize: Ui.px(0.75 * Ui.rem)
        font.weight: 600
    }
    FontMetrics {
        id: nameFont
        font.family: Ui.fontFamily
        font.pixelSize: Ui.sizeTiny
    }
    // Width and height of each label (none for the Moon until it is pointed at).
    readonly property var labelSizes: {
        const out = []
        for (let b = 0; b < 10; ++b) {
            if (b === 9 && page.hovered !== 9) {
                out.push(0, 0)
                continue
            }
            const info = page.bodies[b]
            out.push(Math.ceil(Math.max(labelFont.advanceWidth(info.label), nameFont.advanceWidth(info.name))) + 4,
                     Math.ceil(labelFont.height) + Math.ceil(nameFont.height) + 2)
        }
        return out
    }
    // Labels clear of every picture and of each other, inside the sky's area.
    readonly property var labels: placer.place(page.pictures, page.labelSizes,
                                               [-system.x + 4, -system.y + 4, solarArea.width - 8, solarArea.height - 8])
    function labelBox(b) { return page.labels.slice(4 * b, 4 * b + 4) }
    function bodyAt(x, y) { return placer.bodyAt(page.pictures, page.labels, x, y) }

    SkyLabels {
        id: placer
    }

    Item {
        id: solarArea
        x: left.width + Ui.rem
        width: parent.width - x
        height: parent.height

        // One press area for the whole sky: pictures may overlap, so the body a press means is
        // the one whose label or nearest picture is under it.
        MouseArea {
            id: press
            objectName: "home-sky-press"
            anchors.fill: parent
            hoverEnabled: true
            // Looked up on the pointer's moves only: a hovered body grows, and a lookup on every
            // change of the sky could pass the hover back and forth at an edge.
            property int under: -1
            cursorShape: under >= 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
            function track() {
                const b = containsMouse ? page.bodyAt(mouseX - system.x, mouseY - system.y) : -1
                if (b === under) return
                if (under >= 0) page.view.leaveBody(under)
                under = b
                if (b >= 0) page.view.enterBody(b)
            }
            onPositionChanged: track()
            onContainsMouseChanged: track()
            onClicked: (mouse) => {
                const b = page.bodyAt(mouse.x - system.x, mouse.y - system.y)
                if (b >= 0) page.view.openBody(b)
            }
        }

        Item {
            id: system
            objectName: "home-system"
            width: page.systemSize
            height: page.systemSize
            anchors.centerIn: parent
            // Tab reaches the sky; arrows walk its bodies; Return or Space opens one.
            activeFocusOnTab: true
            property int current: 8
            function step(by) {
                const i = page.walk.indexOf(current)
                page.view.leaveBody(current)
                current = page.walk[(i + by + page.walk.length) % page.walk.length]
                page.view.enterBody(current)
            }
            onActiveFocusChanged: activeFocus ? page.view.enterBody(current) : page.view.leaveBody(current)
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Right || event.key === Qt.Key_Down) system.step(1)
                else if (event.key === Qt.Key_Left || event.key === Qt.Key_Up) system.step(-1)
                else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)
                    page.view.openBody(current)
                else return
                event.accepted = true
            }

            HomeOrbits {
                anchors.fill: parent
                hovered: page.hovered
                systemSize: page.systemSize
            }

            SolarBody {
                body: 8
                info: page.bodies[8]
                cx: page.at(8, 0)
                cy: page.at(8, 1)
                size: page.at(8, 2)
                hovered: page.hovered === 8
                labelBox: page.labelBox(8)
                Orb {
                    anchors.fill: parent
                    size: page.at(8, 2)
                    look: page.bodies[8].look
                }
            }

            Repeater {
                model: 8
                SolarBody {
                    id: planet
                    required property int index
                    readonly property string element: page.bodies[index].element
                    body: index
                    info: page.bodies[index]
                    cx: page.at(index, 0)
                    cy: page.at(index, 1)
                    size: page.at(index, 2)
                    hovered: page.hovered === index
                    labelBox: page.labelBox(index)
                    elementWidth: element === "saturn" ? 2.5 * size : 1.22 * size
                    Loader {
                        anchors.fill: parent
                        sourceComponent: planet.element === "globe" ? globe
                                         : planet.element === "saturn" ? saturn : orb
                    }
                    Component {
                        id: orb
                        Orb {
                            size: planet.size
                            look: page.bodies[planet.index].look
                        }
                    }
                    Component {
                        id: globe
                        HomeWaterGlobe {
                            level: page.view.level
                        }
                    }
                    Component {
                        id: saturn
                        Item {
                            HomeSaturnRings {
                                anchors.fill: parent
                                planetSize: planet.size
                                front: false
                            }
                            Orb {
                                x: (parent.width - width) / 2
                                width: 1.22 * planet.size
                                height: 1.22 * planet.size
                                size: planet.size
                                look: page.bodies[planet.index].look
                            }
                            HomeSaturnRings {
                                anchors.fill: parent
                                planetSize: planet.size
                                front: true
                            }
                        }
                    }
                }
            }

            SolarBody {
                body: 9
                info: page.bodies[9]
                cx: page.at(9, 0)
                cy: page.at(9, 1)
                size: page.at(9, 2)
                hovered: page.hovered === 9
                labelShown: page.hovered === 9
                labelBox: page.labelBox(9)
                Orb {
                    anchors.fill: parent
                    size: page.at(9, 2)
                    look: page.bodies[9].look
                }
            }

            // The keyboard's body: its picture and label, ringed while the sky has the focus;
            // its tooltip shows as a pointer's would.
            Item {
                id: cursor
                objectName: "home-cursor"
                readonly property var pic: page.pictures.slice(4 * system.current, 4 * system.current + 4)
                readonly property var lab: page.labelBox(system.current)
                readonly property bool hasLabel: lab[2] > 0
                x: hasLabel ? Math.min(pic[0], lab[0]) : pic[0]
                y: hasLabel ? Math.min(pic[1], lab[1]) : pic[1]
                width: (hasLabel ? Math.max(pic[0] + pic[2], lab[0] + lab[2]) : pic[0] + pic[2]) - x
                height: (hasLabel ? Math.max(pic[1] + pic[3], lab[1] + lab[3]) : pic[1] + pic[3]) - y
                FocusRing {
                    target: cursor
                    targetRadius: 6
                    visible: system.activeFocus
                }
            }
        }

        // The hovered (or keyboard's) body's tooltip.
        Item {
            id: tipAnchor
            readonly property int body: page.hovered
            readonly property var pic: body >= 0 ? page.pictures.slice(4 * body, 4 * body + 4) : [0, 0, 0, 0]
            x: system.x + pic[0]
            y: system.y + pic[1]
            width: pic[2]
            height: pic[3]
            // Opens only once it has the body's text: a tooltip opening after its delay keeps the
            // text it had when asked to open, and the text may follow the hovered body later.
            ToolTip.text: body >= 0 ? page.bodies[body].tooltip : ""
            ToolTip.visible: ToolTip.text !== "" && (press.containsMouse || system.activeFocus)
            ToolTip.delay: 300
        }
    }

    // Saturn stands for five tools: a click offers them. From the keys, the first takes the focus,
    // arrows move, Return or Space opens, Escape closes back to the sky.
    Popup {
        id: tools
        objectName: "home-tools"
        x: system.x + solarArea.x + page.at(5, 0) - width / 2
        y: system.y + page.at(5, 1) + 1.22 * page.at(5, 2) / 2 + 0.5 * Ui.rem
        padding: 0.25 * Ui.rem
        focus: true
        property bool fromKeys: false
        onOpened: if (fromKeys) toolRows.itemAt(0).forceActiveFocus()
        onClosed: if (fromKeys) system.forceActiveFocus()
        background: Rectangle {
            radius: 10
            color: Ui.popupFill
            border.width: 1
            border.color: Ui.surfaceBorder
        }
        contentItem: Column {
            Repeater {
                id: toolRows
                model: page.view.tools
                Rectangle {
                    id: toolRow
                    required property var modelData
                    required property int index
                    objectName: "home-tool:" + modelData.name
                    width: 150
                    height: 2 * Ui.rem
                    radius: 7
                    color: toolMouse.containsMouse || activeFocus ? Ui.iconHover : "transparent"
                    activeFocusOnTab: true
                    function open() {
                        tools.close()
                        page.view.openTool(modelData.page)
                    }
                    Keys.onPressed: (event) => {
                        const n = toolRows.count
                        if (event.key === Qt.Key_Down) toolRows.itemAt((index + 1) % n).forceActiveFocus()
                        else if (event.key === Qt.Key_Up) toolRows.itemAt((index + n - 1) % n).forceActiveFocus()
                        else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)
                            toolRow.open()
                        else return
                        event.accepted = true
                    }
                    Text {
                        x: 0.75 * Ui.rem
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.modelData.name
                        textFormat: Text.PlainText
                        font.family: Ui.fontFamily
                        font.pixelSize: Ui.px(0.875 * Ui.rem)
                        color: Ui.textPrimary
                    }
                    MouseArea {
                        id: toolMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: toolRow.open()
                    }
                    FocusRing { targetRadius: 7 }
                }
            }
        }
    }
    Connections {
        target: page.view
        function onToolsRequested() {
            tools.fromKeys = system.activeFocus
            tools.open()
        }
    }
}
