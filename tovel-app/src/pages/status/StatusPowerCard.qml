import QtQuick
import QtQuick.Layouts
import Tidyvane

// The first card of the second row: the battery when the Mac has one, else the adapter.
StatusCard {
    id: card
    property var power: ({})
    readonly property bool battery: power.battery === true
    objectName: battery ? "card-battery" : "card-power"
    icon: battery ? "battery-charging" : "plug"
    title: battery ? "" : "POWER"
    tone: battery ? power.color : (power.tone || Ui.green)

    header: RowLayout {
        visible: card.battery
        width: parent.width
        Caption {
            Layout.preferredWidth: implicitWidth
            icon: "battery-charging"
            text: "BATTERY"
            tone: card.power.color || Ui.green
        }
        StatusSmall { objectName: "battery-cycles"; text: card.power.cycles || "" }
        Item { Layout.fillWidth: true }
        ChipLabel {
            objectName: "battery-health"
            visible: card.power.health !== undefined && card.power.health !== null
            text: visible ? card.power.health : ""
        }
    }

    Row {
        spacing: 0.5 * Ui.rem
        BigValue {
            id: big
            objectName: "power-value"
            value: card.battery ? card.power.percent : (card.power.value || "")
            unit: card.battery ? "%" : ""
        }
        Row {
            objectName: "battery-watts"
            visible: card.battery && card.power.watts !== undefined && card.power.watts !== null
            anchors.verticalCenter: big.verticalCenter
            KitIcon { anchors.verticalCenter: parent.verticalCenter; width: 12; height: 12; name: "zap"; color: Ui.textPrimary }
            Text {
                text: parent.visible ? card.power.watts : ""
                textFormat: Text.PlainText
                font.family: Ui.fontFamily
                font.pixelSize: Ui.px(0.875 * Ui.rem)
                font.weight: 600
                color: Ui.textPrimary
            }
        }
    }
    Item { Layout.fillHeight: true }
    StatusSmall {
        objectName: "power-status"
        // Beside the battery's ring the card has room below for a second line.
        lines: 2
        text: card.battery ? card.power.status : (card.power.line || "")
    }
    StatusSmall {
        objectName: "battery-drain"
        visible: card.battery && card.power.drain !== undefined && card.power.drain !== null
        text: visible ? card.power.drain : ""
    }
    corner: Ring {
        visible: card.battery
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 42
        anchors.rightMargin: 16
        size: 34
        icon: "laptop"
        tone: card.power.color || Ui.green
        fraction: card.power.fraction || 0
    }
}
