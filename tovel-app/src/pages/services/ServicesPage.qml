import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidyvane

// The background services page: other apps' launch agents and daemons, with their actions.
Item {
    id: page
    required property ServicesView view

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 0.5 * Ui.rem
        anchors.rightMargin: 0.5 * Ui.rem
        spacing: 0.75 * Ui.rem

        PlanetHeader {
            planetKind: 4
            busy: page.view.busy
            title: "Services"
            summaryName: "sv-summary"
            summary: page.view.summary
            buttonName: "sv-reload"
            onAgain: page.view.reload()
        }

        RowLayout {
            objectName: "sv-banner"
            visible: page.view.bannerText !== ""
            Layout.fillWidth: true
            spacing: 0.5 * Ui.rem
            KitIcon {
                name: "triangle-alert"
                color: Ui.amber
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
            }
            Small {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                wrapMode: Text.WordWrap
                text: page.view.bannerText
            }
            Link {
                objectName: "sv-show-broken"
                text: "Show"
                onClicked: page.view.showBroken()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Segmented {
                objectName: "sv-filter"
                name: "sv-filter"
                choices: [{value: 0, label: "All"}, {value: 1, label: "Broken"},
                          {value: 2, label: "Running"}, {value: 3, label: "Disabled"}]
                current: page.view.filter
                onSelected: (value) => page.view.setFilter(value)
            }
            Item { Layout.fillWidth: true }
            Small { text: "Apple's own services are hidden and never changed." }
        }

        // An action may wait on the administrator prompt for as long as it is left open: while it
        // runs, its time and a Stop follow its progress line.
        RowLayout {
            visible: message.text !== "" || (clock.job !== null && clock.job.stoppable)
            Layout.fillWidth: true
            spacing: 0.5 * Ui.rem
            Small {
                id: message
                objectName: "sv-message"
                visible: text !== ""
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                elide: Text.ElideRight
                text: page.view.error !== "" ? page.view.error : page.view.message
                color: page.view.error !== "" ? Ui.red : Ui.textSecondary
                HoverHandler { id: messageHover }
                ToolTip.visible: messageHover.hovered && page.view.errorDetail !== ""
                ToolTip.text: page.view.errorDetail
            }
            JobClock {
                id: clock
                job: page.view.longJob
                name: "sv-action"
            }
        }

        Glass {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 0
            topPadding: 0.25 * Ui.rem
            bottomPadding: 0.25 * Ui.rem
            leftPadding: 0.25 * Ui.rem
            rightPadding: 0.25 * Ui.rem

            RowList {
                objectName: "sv-list"
                visible: page.view.rowCount > 0
                width: parent.width
                height: visible ? parent.parent.height - 0.5 * Ui.rem : 0
                clip: true
                model: page.view.rows
                boundsBehavior: Flickable.StopAtBounds
                delegate: Item {
                    id: row
                    required property int index
                    required property string label
                    required property string vendor
                    required property bool lock
                    required property string dot
                    required property string details
                    required property bool broken
                    required property string program
                    required property var links
                    required property string reason
                    width: ListView.view.width
                    height: 66

                    Rectangle {
                        objectName: "sv-row:" + row.index
                        anchors.fill: parent
                        anchors.bottomMargin: 2
                        radius: 10
                        color: hover.hovered ? Ui.rowHover : "transparent"
                        HoverHandler { id: hover }

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 0.75 * Ui.rem
                            anchors.rightMargin: 0.75 * Ui.rem
                            spacing: 0.75 * Ui.rem
                            Rectangle {
                                Layout.preferredWidth: 8
                                Layout.preferredHeight: 8
                                radius: 4
                                color: row.dot
                            }
                            Column {
                                Layout.fillWidth: true
                                Layout.minimumWidth: 0
                                Row {
                                    width: parent.width
                                    spacing: 0.5 * Ui.rem
                                    Text {
                                        textFormat: Text.PlainText
                                        width: Math.min(implicitWidth, parent.width - vendorChip.width - lockIcon.width - Ui.rem)
                                        elide: Text.ElideRight
                                        text: row.label
                                        font.family: Ui.fontFamily
                                        font.pixelSize: Ui.px(0.875 * Ui.rem)
                                        font.weight: 600
                                        color: Ui.textPrimary
                                    }
                                    ChipLabel { id: vendorChip; text: row.vendor; anchors.verticalCenter: parent.verticalCenter }
                                    KitIcon {
                                        id: lockIcon
                                        objectName: "sv-lock:" + row.index
                                        visible: row.lock
                                        width: row.lock ? 11 : 0
                                        height: 11
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: "lock"
                                        color: Ui.textMuted
                                    }
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    width: parent.width
                                    elide: Text.ElideRight
                                    text: row.details
                                    font.family: Ui.fontFamily
                                    font.pixelSize: Ui.px(0.75 * Ui.rem)
                                    color: row.broken ? Ui.amber : Ui.textSecondary
                                }
                                // The program, or why the last removal did not happen.
                                Text {
                                    objectName: "sv-program:" + row.index
                                    textFormat: Text.PlainText
                                    width: parent.width
                                    elide: Text.ElideRight
                                    text: row.reason !== "" ? row.reason : row.program
                                    font.family: row.reason !== "" ? Ui.fontFamily : "Menlo"
                                    font.pixelSize: Ui.px(0.75 * Ui.rem)
                                    color: row.reason !== "" ? Ui.red : Ui.textMuted
                                    HoverHandler { id: reasonHover }
                                    ToolTip.visible: reasonHover.hovered && row.reason !== ""
                                    ToolTip.text: row.reason
                                }
                            }
                            Row {
                                spacing: 0.75 * Ui.rem
                                Repeater {
                                    model: row.links
                                    delegate: Link {
                                        required property var modelData
                                        anchors.verticalCenter: parent.verticalCenter
                                        objectName: modelData.id + ":" + row.index
                                        text: modelData.label
                                        onClicked: page.view.act(row.index, modelData.action)
                                    }
                                }
                                IconButton {
                                    objectName: "sv-reveal:" + row.index
                                    icon: "folder-open"
                                    onClicked: page.view.reveal(row.index)
                                }
                            }
                        }
                    }
                }
            }
            Small {
                objectName: "sv-empty"
                visible: page.view.rowCount === 0
                x: 1.5 * Ui.rem
                topPadding: 1.5 * Ui.rem
                bottomPadding: 1.5 * Ui.rem
                text: page.view.emptyText
            }
        }
    }
}
