import QtQuick
import Tidyvane

// 58 px bar: the navigation capsule centred in the window, the Awake pill and the version chip
// at the right.
Item {
    id: bar
    required property AppShell shell
    readonly property TovelApp app: shell.app
    height: 58

    Rectangle {
        id: capsule
        objectName: "nav-capsule"
        anchors.centerIn: parent
        width: nav.implicitWidth + 8
        height: nav.implicitHeight + 8
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.07)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.06)

        Row {
            id: nav
            anchors.centerIn: parent
            spacing: 2

            Rectangle {
                id: logo
                objectName: "logo-menu"
                width: 34
                height: 34
                radius: 18
                anchors.verticalCenter: parent.verticalCenter
                color: logoMouse.pressed ? Qt.rgba(1, 1, 1, 0.12) : logoMouse.containsMouse ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
                activeFocusOnTab: true
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        logoMenu.opened ? logoMenu.close() : logoMenu.open()
                        event.accepted = true
                    }
                }
                FocusRing { targetRadius: logo.radius }
                Rectangle {
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    radius: 14
                    color: "#F5F5F5"
                    TitleIcon {
                        anchors.centerIn: parent
                        name: "sparkles"
                        size: 16
                        color: "#3E2B1E"
                    }
                }
                MouseArea {
                    id: logoMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: logoMenu.opened ? logoMenu.close() : logoMenu.open()
                }
                LogoMenu {
                    id: logoMenu
                    objectName: "logo-menu-popup"
                    shell: bar.shell
                    y: logo.height + 6
                }
            }

            Repeater {
                model: bar.app.pillPages
                delegate: Rectangle {
                    id: pill
                    required property var modelData
                    readonly property bool current: bar.app.currentPage === modelData.page
                    readonly property bool home: modelData.page === 0
                    readonly property color ink: current ? "#14171F" : mouse.containsMouse ? Ui.textPrimary : Ui.textSecondary
                    objectName: modelData.id
                    anchors.verticalCenter: parent.verticalCenter
                    width: (home ? houseIcon.width : label.implicitWidth) + (home ? 24 : 36)
                    height: 29
                    radius: height / 2
                    color: current ? "#FAFAFA" : mouse.containsMouse ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
                    activeFocusOnTab: true
                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                            bar.app.setPage(pill.modelData.page)
                            event.accepted = true
                        }
                    }
                    FocusRing { targetRadius: pill.radius }

                    Text {
                        textFormat: Text.PlainText
                        id: label
                        visible: !pill.home
                        anchors.centerIn: parent
                        text: pill.modelData.name
                        color: pill.ink
                        font.pointSize: Ui.pt(Ui.rems(0.875))
                        font.weight: Font.DemiBold
                    }
                    TitleIcon {
                        id: houseIcon
                        visible: pill.home
                        anchors.centerIn: parent
                        name: "house"
                        size: 15
                        color: pill.ink
                    }
                    MouseArea {
                        id: mouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: bar.app.setPage(pill.modelData.page)
                    }
                }
            }
        }
    }

    Row {
        id: right
        anchors.right: parent.right
        anchors.rightMargin: Ui.rems(0.75)
        anchors.verticalCenter: parent.verticalCenter
        spacing: Ui.rems(0.5)

        Rectangle {
            id: awakePill
            objectName: "awake-pill"
            visible: bar.app.keepAwake
            anchors.verticalCenter: parent.verticalCenter
            width: awake.implicitWidth + 2 * Ui.rems(0.5)
            height: awake.implicitHeight + 6
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.07)
            Row {
                id: awake
                anchors.centerIn: parent
                spacing: Ui.rems(0.25)
                TitleIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "coffee"
                    size: 12
                    color: "#F0B45A"
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Awake"
                    color: "#F0B45A"
                    font.pointSize: Ui.pt(Ui.rems(0.75))
                }
            }
        }

        Rectangle {
            id: versionChip
            objectName: "version-chip"
            // The chip takes what is left right of the pills and cuts a long version line short.
            readonly property real room: (bar.width - capsule.width) / 2 - right.anchors.rightMargin
                                         - (awakePill.visible ? awakePill.width + right.spacing : 0) - Ui.rems(0.5)
            anchors.verticalCenter: parent.verticalCenter
            width: chip.width + 2 * (10 + 1)
            height: chip.implicitHeight + 2 * (3 + 1)
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.18)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.08)
            Row {
                id: chip
                anchors.centerIn: parent
                spacing: 6
                Rectangle {
                    objectName: "version-dot"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 6
                    radius: 3
                    color: bar.shell.toolMissing ? Ui.red : bar.shell.toolNotAnswering ? Ui.amber : Ui.green
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "version-text"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, Math.min(implicitWidth, versionChip.room - 2 * (10 + 1) - 6 - chip.spacing))
                    elide: Text.ElideRight
                    text: bar.shell.chipText
                    color: Ui.textSecondary
                    font.pointSize: Ui.pt(Ui.rems(0.75))
                    font.weight: Font.Medium
                }
            }
        }
    }
}
