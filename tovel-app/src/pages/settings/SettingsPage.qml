import QtQuick
import Tidyvane

Item {
    property QtObject view

    PageHeader {
        title: "Settings"
        subtitle: "Protected paths, scan roots, history and licensing."
    }
}
