import QtQuick
import Tidyvane

Item {
    property QtObject view

    PageHeader {
        title: "Homebrew"
        subtitle: ""
    }
}
