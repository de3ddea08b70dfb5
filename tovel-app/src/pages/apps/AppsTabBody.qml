import QtQuick
import QtQuick.Layouts
import Tidyvane

// A tab's body under the tab's own error line, which shows only when something failed.
ColumnLayout {
    id: frame
    property string error
    property string errorDetail
    property string errorName
    default property alias content: body.data
    spacing: 0.5 * Ui.rem

    AppsErrorLine {
        objectName: frame.errorName
        Layout.fillWidth: true
        error: frame.error
        errorDetail: frame.errorDetail
    }

    Item {
        id: body
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: 0
    }
}
