import QtQuick
import Tidyvane

// The menu-bar item and the low-space notification with its threshold.
Card {
    id: root
    required property SettingsView view

    CardTitle { icon: "star"; title: "Preferences" }
    Rectangle { width: root.contentWidth; height: 1; color: Ui.hairline }
    SettingsSwitchRow {
        width: root.contentWidth
        switchId: "pref-menubar"
        title: "Menu bar monitor"
        description: "CPU, memory and free space in the menu bar, with one-click Clean."
        checked: root.view.menuBar
        onToggled: (on) => root.view.setMenuBar(on)
    }
    SettingsSwitchRow {
        width: root.contentWidth
        switchId: "pref-alerts"
        title: "Low-space alerts"
        description: "A macOS notification when free space runs low (at most once a day)."
        checked: root.view.lowSpaceAlert
        onToggled: (on) => root.view.setLowSpaceAlert(on)
    }
    Row {
        spacing: 0.5 * Ui.rem
        Muted {
            anchors.verticalCenter: parent.verticalCenter
            text: "Alert below"
        }
        Repeater {
            model: [10, 20, 50]
            delegate: ActionButton {
                required property int modelData
                objectName: "alert-gb:" + modelData
                kind: root.view.alertGb === modelData ? "primary" : "ghost"
                enabled: root.view.lowSpaceAlert
                text: modelData + " GB"
                onClicked: root.view.setAlertGb(modelData)
            }
        }
    }
    // A change the preferences file did not take: it holds for this run only.
    Muted {
        objectName: "pref-note"
        visible: text !== ""
        width: root.contentWidth
        wrapMode: Text.Wrap
        color: Ui.amber
        text: root.view.prefsNote
    }
}
