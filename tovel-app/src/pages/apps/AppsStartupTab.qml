import QtQuick
import Tidyvane

// The Startup tab: reading, then login items, launch agents and daemons in their groups.
Item {
    id: tab
    required property StartupTabView view

    Small {
        objectName: "startup-reading"
        visible: !tab.view.loaded
        padding: 1.5 * Ui.rem
        text: "Reading login items and launch agents\u2026"
    }

    RowList {
        objectName: "startup-scroll"
        visible: tab.view.loaded
        anchors.fill: parent
        clip: true
        spacing: 2
        boundsBehavior: Flickable.StopAtBounds
        model: tab.view.rows
        delegate: AppsStartupRow { view: tab.view }
    }
}
