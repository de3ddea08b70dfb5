import QtQuick
import Tidyvane

Item {
    property QtObject view

    PageHeader {
        title: "Purge"
        subtitle: "Old project build artifacts and leftover installers. Removal goes to the Trash."
    }
}
