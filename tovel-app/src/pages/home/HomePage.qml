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

    Item {
        id: solarArea
        x: left.width + Ui.rem
        width: parent.width - x
        height: parent.height

        Item {
            id: system
            objectName: "home-system"
            width: page.systemSize
            height: page.systemSize
            anchors.centerIn: parent

            HomeOrbits {
                anchors.fill: parent
                hovered: page.hovered
                systemSize: page.systemSize
            }

            SolarBody {
                view: page.view
                body: 8
                info: page.bodies[8]
                cx: page.at(8, 0)
                cy: page.at(8, 1)
                size: page.at(8, 2)
                hovered: page.hovered === 8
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
                    view: page.view
                    body: index
                    info: page.bodies[index]
                    cx: page.at(index, 0)
                    cy: page.at(index, 1)
                    size: page.at(index, 2)
                    hovered: page.hovered === index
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
                view: page.view
                body: 9
                info: page.bodies[9]
                cx: page.at(9, 0)
                cy: page.at(9, 1)
                size: page.at(9, 2)
                hovered: page.hovered === 9
                labelShown: page.hovered === 9
                Orb {
                    anchors.fill: parent
                    size: page.at(9, 2)
                    look: page.bodies[9].look
                }
            }
        }
    }

    // Saturn stands for five tools: a click offers them.
    Popup {
        id: tools
        objectName: "home-tools"
        x: system.x + solarArea.x + page.at(5, 0) - width / 2
        y: system.y + page.at(5, 1) + 1.22 * page.at(5, 2) / 2 + 0.5 * Ui.rem
        padding: 0.25 * Ui.rem
        background: Rectangle {
            radius: 10
            color: Ui.popupFill
            border.width: 1
            border.color: Ui.surfaceBorder
        }
        contentItem: Column {
            Repeater {
                model: page.view.tools
                Rectangle {
                    required property var modelData
                    objectName: "home-tool:" + modelData.name
                    width: 150
                    height: 2 * Ui.rem
                    radius: 7
                    color: toolMouse.containsMouse ? Ui.iconHover : "transparent"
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
                        onClicked: {
                            tools.close()
                            page.view.openTool(parent.modelData.page)
                        }
                    }
                }
            }
        }
    }
    Connections {
        target: page.view
        function onToolsRequested() { tools.open() }
    }
}
