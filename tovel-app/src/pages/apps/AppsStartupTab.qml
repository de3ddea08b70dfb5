import QtQuick
import Tidyvane

// The Startup tab: what failed, if anything; reading, then login items, launch agents and
// daemons in their groups.
AppsTabBody {
    id: tab
    required property StartupTabView view
    errorName: "startup-error"
    error: tab.view.error
    errorDetail: tab.view.errorDetail

    Small {
        objectName: "startup-reading"
        // A read that failed says so on the error line instead.
        visible: !tab.view.loaded && tab.view.error === ""
        padding: 1.5 * Ui.rem
        text: "Reading login items and launch agents\u2026"
    }

    ReasonLine {
        id: unread
        objectName: "startup-unread"
        width: parent.width
        leftPadding: 0.75 * Ui.rem
        text: tab.view.loaded ? tab.view.unread : ""
        detail: tab.view.unreadDetail
    }

    RowList {
        objectName: "startup-scroll"
        visible: tab.view.loaded
        anchors.fill: parent
        anchors.topMargin: unread.visible ? unread.height : 0
        clip: true
        spacing: 2
        boundsBehavior: Flickable.StopAtBounds
        model: tab.view.rows
        delegate: AppsStartupRow { view: tab.view }
    }
}
