import QtQuick
import Tidyvane

// What runs the cleaning: the located tool, its licence, and its folders.
Card {
    id: root
    required property SettingsView view

    CardTitle { icon: "info"; title: "Engine & licenses" }
    Secondary {
        objectName: "about-engine"
        width: root.contentWidth
        wrapMode: Text.Wrap
        text: root.view.engineLine
    }
    Muted {
        width: root.contentWidth
        wrapMode: Text.Wrap
        text: "Cleaning, purge, uninstall and optimize are done by the Tovel command-line tool, open-source "
              + "software under the GPL-3.0 licence. Tidyvane is an independent front-end to it."
    }
    Flow {
        width: root.contentWidth
        spacing: 0.5 * Ui.rem
        ActionButton {
            objectName: "about-config"
            text: "Config folder"
            onClicked: root.view.openConfigFolder()
        }
        ActionButton {
            objectName: "about-logs"
            text: "Logs"
            onClicked: root.view.openLogsFolder()
        }
        ActionButton {
            objectName: "about-license"
            visible: root.view.hasInfo
            text: "GPL-3.0 license"
            onClicked: root.view.openLicense()
        }
        ActionButton {
            objectName: "about-history"
            kind: "ghost"
            text: "Reload"
            onClicked: root.view.reload()
        }
    }
}
