import QtQuick
import Tidyvane

// The network page: a speed test, the connection's details and traffic by process.
Item {
    id: page
    required property NetworkView view
    readonly property string speedState: view.speedState
    readonly property var connectionValues: view.connectionValues

    PageContainer {
        objectName: "net-scroll"
        anchors.fill: parent

        Column {
            x: 0.5 * Ui.rem
            width: parent.width - Ui.rem
            spacing: 0.75 * Ui.rem

            PageHeader {
                width: parent.width
                title: "Network & Speed Test"
            }

            Glass {
                objectName: "speed-card"
                width: parent.width
                topPadding: 2 * Ui.rem
                bottomPadding: 2 * Ui.rem
                leftPadding: Ui.rem
                rightPadding: Ui.rem

                Column {
                    width: parent.width
                    spacing: Ui.rem

                    Orb {
                        objectName: "speed-orb"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: implicitWidth
                        height: implicitHeight
                        size: 110
                        kind: 4
                        busy: page.view.speedBusy
                    }

                    Column {
                        visible: page.speedState === "prompt"
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: Ui.rem
                        Text {
                            objectName: "speed-headline"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "How fast is your connection?"
                            font.family: Ui.fontFamily
                            font.pixelSize: Ui.sizeHeadline
                            font.weight: 700
                            color: Ui.textPrimary
                        }
                        Small {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Runs Apple's networkQuality test against Apple's servers"
                        }
                        CtaButton {
                            objectName: "speed-run"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Start speed test"
                            onClicked: page.view.runSpeed()
                        }
                    }

                    Column {
                        visible: page.speedState === "result"
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: Ui.rem
                        Row {
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: 2.5 * Ui.rem
                            Repeater {
                                model: page.view.speedFigures
                                Column {
                                    required property var modelData
                                    objectName: "speed-figure:" + modelData.label
                                    spacing: 0.25 * Ui.rem
                                    Small {
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        text: parent.modelData.label
                                    }
                                    BigValue {
                                        objectName: "speed-value:" + parent.modelData.label
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        value: parent.modelData.value
                                        unit: parent.modelData.unit
                                    }
                                }
                            }
                        }
                        Small {
                            objectName: "speed-summary"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: page.view.speedSummary
                        }
                        CtaButton {
                            objectName: "speed-again"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Test again"
                            onClicked: page.view.runSpeed()
                        }
                    }

                    Column {
                        visible: page.speedState === "running"
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: Ui.rem
                        Text {
                            objectName: "speed-testing"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Testing\u2026"
                            font.family: Ui.fontFamily
                            font.pixelSize: Ui.sizeHeadline
                            font.weight: 700
                            color: Ui.textPrimary
                        }
                        Small {
                            objectName: "speed-measuring"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Measuring download, upload and responsiveness (about 20 s)"
                        }
                        // How long the test has run, and its Stop.
                        JobClock {
                            anchors.horizontalCenter: parent.horizontalCenter
                            job: page.view.longJob
                            name: "speed"
                        }
                    }

                    StatusLine {
                        objectName: "speed-error"
                        view: page.view
                        showMessage: false
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        color: Ui.red
                    }
                }
            }

            Row {
                id: cards
                width: parent.width
                spacing: 0.75 * Ui.rem
                readonly property real cardWidth: (width - spacing) / 2

                Glass {
                    objectName: "net-connection"
                    width: cards.cardWidth
                    topPadding: Ui.rem
                    bottomPadding: Ui.rem
                    leftPadding: Ui.rem
                    rightPadding: Ui.rem
                    spacing: 0.5 * Ui.rem

                    Caption {
                        icon: "wifi"
                        text: "CONNECTION"
                        tone: Ui.accent
                    }
                    Small {
                        objectName: "net-reading"
                        visible: !page.view.connectionRead
                        text: page.view.readingText
                    }
                    Repeater {
                        model: ["Interface", "IP address", "Router", "DNS", "Router latency", "Internet latency"]
                        Item {
                            required property string modelData
                            required property int index
                            visible: page.view.connectionRead
                            width: parent.width
                            height: visible ? Math.max(label.implicitHeight, value.implicitHeight) : 0
                            Small {
                                id: label
                                anchors.verticalCenter: parent.verticalCenter
                                text: parent.modelData
                            }
                            Text {
                                id: value
                                textFormat: Text.PlainText
                                objectName: "net-row:" + parent.modelData
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.min(implicitWidth, parent.width - label.implicitWidth - Ui.rem)
                                horizontalAlignment: Text.AlignRight
                                elide: Text.ElideLeft
                                text: page.connectionValues[parent.index] || ""
                                font.family: Ui.fontFamily
                                font.pixelSize: Ui.px(0.875 * Ui.rem)
                                color: Ui.textPrimary
                            }
                        }
                    }
                    ReasonLine {
                        objectName: "net-connection-unread"
                        visible: page.view.connectionRead && text !== ""
                        width: parent.width
                        text: page.view.connectionUnread
                        detail: text
                    }
                }

                Glass {
                    objectName: "net-traffic"
                    width: cards.cardWidth
                    topPadding: Ui.rem
                    bottomPadding: Ui.rem
                    leftPadding: Ui.rem
                    rightPadding: Ui.rem
                    spacing: 0.75 * Ui.rem

                    Item {
                        width: parent.width
                        height: refresh.implicitHeight
                        Caption {
                            width: parent.width - refresh.width
                            anchors.verticalCenter: parent.verticalCenter
                            icon: "arrows-up-down"
                            text: "TRAFFIC BY APP"
                            tone: Ui.accent
                        }
                        IconButton {
                            id: refresh
                            objectName: "traffic-refresh"
                            anchors.right: parent.right
                            icon: "rotate-cw"
                            onClicked: page.view.refresh()
                        }
                    }
                    Small {
                        text: "Since each process started"
                    }
                    ListView {
                        objectName: "traffic-list"
                        width: parent.width
                        height: contentHeight
                        interactive: false
                        spacing: 0.25 * Ui.rem
                        model: page.view.trafficRows
                        delegate: Column {
                            id: row
                            required property string name
                            required property string bytes
                            required property real fraction
                            required property int index
                            objectName: "traffic-row:" + index
                            width: ListView.view.width
                            spacing: 3
                            Item {
                                width: parent.width
                                height: Math.max(nameText.implicitHeight, bytesText.implicitHeight)
                                Text {
                                    id: nameText
                                    textFormat: Text.PlainText
                                    objectName: "traffic-name:" + row.index
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - bytesText.implicitWidth - 0.5 * Ui.rem
                                    elide: Text.ElideRight
                                    text: row.name
                                    font.family: Ui.fontFamily
                                    font.pixelSize: Ui.px(0.875 * Ui.rem)
                                    color: Ui.textPrimary
                                }
                                Small {
                                    id: bytesText
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: row.bytes
                                }
                            }
                            Meter {
                                objectName: "traffic-meter:" + row.index
                                fill: Ui.accent
                                fraction: row.fraction
                            }
                        }
                    }
                    ReasonLine {
                        objectName: "traffic-unread"
                        width: parent.width
                        text: page.view.trafficUnread
                        detail: text
                    }
                }
            }
        }
    }
}
