import QtQuick
import Tidyvane

// The whole window: the current page's backdrop, the title bar and the current page below it.
Item {
    id: root
    required property AppShell shell
    readonly property TovelApp app: shell.app
    readonly property string pageId: app.pageId
    // The open question as a plain map (the linter cannot see into a typed QVariantMap).
    readonly property var question: app.asking

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: root.app.backdropTop }
            GradientStop { position: 1; color: root.app.backdropBottom }
        }
    }

    PlainToolTips {}

    TitleBar {
        id: bar
        objectName: "title-bar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        shell: root.shell
    }

    Item {
        id: body
        objectName: "page-body"
        anchors {
            top: bar.bottom; bottom: parent.bottom; left: parent.left; right: parent.right
            leftMargin: Ui.rem; rightMargin: Ui.rem; bottomMargin: Ui.rem
        }
        PageTransition {
            objectName: "page-transition"
            anchors.fill: parent
            pageId: root.pageId
            Loader {
                id: loader
                objectName: "page-loader"
                anchors.fill: parent
            }
        }
    }

    // The window's one confirmation: whichever page asks, it is answered here.
    ConfirmDialog {
        id: confirm
        objectName: root.question.id || "confirm"
        onAccepted: root.app.answer(true)
        onRejected: root.app.answer(false)
    }
    Connections {
        target: root.app
        function onAskingChanged() {
            const q = root.question
            if (q.title === undefined) {
                confirm.close()
                return
            }
            confirm.destructive = q.destructive
            confirm.ask(q.title, q.body, q.ok, q.note)
        }
    }

    // A page's QML is built afresh whenever it becomes current; its view (the state) is kept.
    function showPage() {
        loader.setSource(app.pageSource, { view: app.currentView })
        app.pageShown()
    }
    onPageIdChanged: showPage()
    Component.onCompleted: showPage()
}
