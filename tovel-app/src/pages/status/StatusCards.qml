import QtQuick
import QtQuick.Layouts
import Tidyvane

// The upper half of the status page: the waiting placeholder, or two rows of four cards.
Item {
    id: root
    required property StatusView view
    readonly property var cards: view.cards
    readonly property bool ready: view.hasSample

    implicitHeight: ready ? grid.implicitHeight : 320

    // ---------------------------------------------------------------- waiting
    Column {
        objectName: "status-waiting"
        visible: !root.ready
        anchors.centerIn: parent
        spacing: 0.75 * Ui.rem
        Orb {
            objectName: "status-waiting-orb"
            anchors.horizontalCenter: parent.horizontalCenter
            width: implicitWidth
            height: implicitHeight
            kind: 3
            size: 80
            // It stops turning once the wait is over and Try again is offered.
            busy: !root.view.canRetry
            visible: !root.ready
        }
        Small {
            objectName: "status-waiting-text"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width - 2 * Ui.rem)
            elide: Text.ElideRight
            text: root.view.waitingText
        }
        ActionButton {
            objectName: "status-retry"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.view.canRetry
            text: "Try again"
            icon: "rotate-cw"
            onClicked: root.view.retryStream()
        }
    }

    // ---------------------------------------------------------------- grid
    ColumnLayout {
        id: grid
        objectName: "status-grid"
        visible: root.ready
        width: root.width
        spacing: 0.75 * Ui.rem

        // The figures below are not current: the helper stopped or its reading was not usable.
        Small {
            objectName: "status-stale"
            visible: text !== ""
            Layout.fillWidth: true
            elide: Text.ElideRight
            color: Ui.amber
            text: (root.cards.health || {}).stale || ""
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 0.75 * Ui.rem

            StatusCard {
                id: healthCard
                objectName: "card-health"
                readonly property var c: root.cards.health || ({})
                icon: "sun"
                title: "HEALTH"
                tone: c.color || Ui.green
                chip: c.chip
                RowLayout {
                    spacing: 0.5 * Ui.rem
                    Text {
                        objectName: "health-score"
                        text: healthCard.c.score || ""
                        textFormat: Text.PlainText
                        font.family: Ui.fontFamily
                        font.pixelSize: Ui.sizeValue
                        font.weight: 700
                        color: Ui.textPrimary
                    }
                    Text {
                        objectName: "health-label"
                        Layout.alignment: Qt.AlignBaseline
                        text: healthCard.c.label || ""
                        textFormat: Text.PlainText
                        font.family: Ui.fontFamily
                        font.pixelSize: Ui.px(0.875 * Ui.rem)
                        font.weight: 600
                        color: Ui.textSecondary
                    }
                }
                // The texts beside the orb stop short of it; the verdict may take two lines.
                StatusSmall {
                    objectName: "health-verdict"
                    Layout.rightMargin: healthCard.orbRoom
                    lines: 2
                    text: healthCard.c.verdict || ""
                }
                Item { Layout.fillHeight: true }
                StatusSmall {
                    objectName: "health-uptime"
                    Layout.rightMargin: healthCard.orbRoom
                    text: healthCard.c.uptime || ""
                }
                // How far the orb reaches into the card's padded content from its right edge.
                readonly property real orbRoom: Math.max(0, healthOrb.width + 6 - Ui.rem + 4)
                corner: Orb {
                    id: healthOrb
                    objectName: "health-orb"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 6
                    width: implicitWidth
                    height: implicitHeight
                    kind: 3
                    size: 66
                    busy: false
                }
            }
            StatusCard {
                id: cpuCard
                objectName: "card-cpu"
                readonly property var c: root.cards.cpu || ({})
                icon: "cpu"
                title: "CPU"
                tone: Ui.green
                chip: c.chip
                BigValue { objectName: "cpu-value"; value: cpuCard.c.value || ""; unit: "%" }
                BarStrip {
                    objectName: "cpu-cores"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: 24
                    values: cpuCard.c.cores || []
                    tone: Ui.green
                }
                StatusSmall { objectName: "cpu-line"; text: cpuCard.c.line || "" }
            }
            StatusCard {
                id: gpuCard
                objectName: "card-gpu"
                readonly property var c: root.cards.gpu || ({})
                icon: "gpu"
                title: "GPU"
                tone: Ui.amber
                BigValue { objectName: "gpu-value"; value: gpuCard.c.value || ""; unit: "%" }
                Sparkline {
                    objectName: "gpu-spark"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: 24
                    values: gpuCard.c.history || []
                    color: Ui.amber
                    maximum: 100
                }
                StatusSmall { objectName: "gpu-line"; text: gpuCard.c.line || "" }
            }
            StatusCard {
                id: memoryCard
                objectName: "card-memory"
                readonly property var c: root.cards.memory || ({})
                icon: "memory-stick"
                title: "MEMORY"
                tone: Ui.amber
                chip: c.chip
                BigValue { objectName: "memory-value"; value: memoryCard.c.value || ""; unit: "%" }
                Sparkline {
                    objectName: "memory-spark"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: 24
                    values: memoryCard.c.history || []
                    color: Ui.memorySpark
                    maximum: 100
                }
                StatusSmall { objectName: "memory-line"; text: memoryCard.c.line || "" }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 0.75 * Ui.rem

            StatusPowerCard { power: root.cards.power || ({}) }
            StatusCard {
                id: diskCard
                objectName: "card-disk"
                readonly property var c: root.cards.disk || ({})
                icon: "database"
                title: "FREE SPACE"
                tone: Ui.accent
                chip: c.total
                BigValue {
                    objectName: "disk-value"
                    value: diskCard.c.number || ""
                    unit: diskCard.c.unit || ""
                }
                Item { Layout.fillHeight: true }
                Meter {
                    Layout.fillWidth: true
                    fraction: diskCard.c.fraction || 0
                    fill: Ui.diskFill
                }
                StatusSmall { objectName: "disk-io"; text: diskCard.c.io || "" }
            }
            StatusCard {
                id: networkCard
                objectName: "card-network"
                readonly property var c: root.cards.network || ({})
                icon: "globe"
                title: "NETWORK"
                tone: Ui.accent
                chip: c.chip
                BigValue { objectName: "network-value"; value: networkCard.c.number || ""; unit: networkCard.c.unit || "" }
                Sparkline {
                    objectName: "network-spark"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: 24
                    values: networkCard.c.history || []
                    color: Ui.accent
                    maximum: networkCard.c.scale || 0.05
                }
                RowLayout {
                    Layout.fillWidth: true
                    StatusSmall { objectName: "network-upload"; text: networkCard.c.upload || "" }
                    // The address keeps its length up to half the row, then is cut.
                    StatusSmall {
                        id: networkIp
                        objectName: "network-ip"
                        readonly property real room: Math.min(implicitWidth, networkCard.width / 2 - Ui.rem)
                        Layout.fillWidth: false
                        Layout.minimumWidth: room
                        Layout.preferredWidth: room
                        Layout.maximumWidth: room
                        horizontalAlignment: Text.AlignRight
                        text: networkCard.c.ip || ""
                    }
                }
            }
            StatusCard {
                id: thermalCard
                objectName: "card-thermal"
                readonly property var c: root.cards.thermal || ({})
                icon: "thermometer"
                title: "THERMAL"
                tone: Ui.green
                chip: c.chip
                Row {
                    spacing: 1.25 * Ui.rem
                    StatusTemperature { objectName: "thermal-main"; value: thermalCard.c.headline || "--"; label: thermalCard.c.label || "" }
                    StatusTemperature { objectName: "thermal-gpu"; value: thermalCard.c.gpu || "--"; label: "GPU" }
                }
                Item { Layout.fillHeight: true }
                Meter {
                    objectName: "thermal-meter"
                    Layout.fillWidth: true
                    fraction: thermalCard.c.fraction || 0
                    fill: thermalCard.c.color || Ui.green
                }
                StatusSmall { objectName: "thermal-model"; text: thermalCard.c.model || "" }
            }
        }
    }
}
