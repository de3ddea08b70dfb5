import QtQuick
import QtQuick.Controls
import Tidyvane

// One main window. Its overlay hosts dialogs and notifications above the shell.
ApplicationWindow {
    id: window
    required property AppShell shell
    title: "Tidyvane"
    visible: false
    color: "#0B0A14"

    Shell {
        anchors.fill: parent
        shell: window.shell
    }

    ShellDialog {
        shell: window.shell
    }
}
