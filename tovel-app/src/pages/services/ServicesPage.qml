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
            StatusLine {
                id: message
                objectName: "sv-message"
                view: page.view
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                color: failed ? Ui.red : Ui.textSecondary
            }
            JobClock {
                id: clock
                job: page.view.longJob
                name: "sv-action"
            }
        }

        UnreadLine {
            objectName: "sv-unread"
            view: page.view
            Layout.fillWidth: true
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
                delegate: PickRow {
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
                    required reason
                    width: ListView.view.width
                    height: 66
                    checkable: false
                    rowName: "sv-row:" + row.index
                    revealName: "sv-reveal:" + row.index
                    title: row.label
                    subtitle: row.details
                    subtitleLabel.color: row.broken ? Ui.amber : Ui.textSecondary
                    reasonLabel.visible: false
                    onReveal: page.view.reveal(row.index)
                    leading: Rectangle {
                        width: 8
                        height: 8
                        radius: 4
                        color: row.dot
                    }
                    badges: [
                        ChipLabel { text: row.vendor },
                        KitIcon {
                            objectName: "sv-lock:" + row.index
                            visible: row.lock
                            width: row.lock ? 11 : 0
                            height: 11
                            name: "lock"
                            color: Ui.textMuted
                        }
                    ]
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
                    trailing: Repeater {
                        model: row.links
                        delegate: Link {
                            required property var modelData
                            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                            objectName: modelData.id + ":" + row.index
                            text: modelData.label
                            onClicked: page.view.act(row.index, modelData.action)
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
