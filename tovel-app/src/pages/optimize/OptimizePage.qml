import QtQuick
import Tidyvane

Item {
    property QtObject view

    PageHeader {
        title: "Optimize"
        subtitle: ""
    }
}
