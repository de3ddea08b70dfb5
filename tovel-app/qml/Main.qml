import QtQuick
import QtQuick.Window

Window {
    width: 1200
    height: 760
    minimumWidth: 880
    minimumHeight: 560
    visible: true
    title: "Tidyvane"
    color: "#16171c"
}
