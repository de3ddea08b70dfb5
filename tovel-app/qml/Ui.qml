pragma Singleton
import QtQuick

// The app's fixed palette and sizes. 1 rem is 14 px.
QtObject {
    readonly property real rem: 14
    readonly property string fontFamily: "Inter"

    readonly property color textPrimary: "#F4F5F7"
    readonly property color textSecondary: "#B9BDC7"
    readonly property color textMuted: "#868B97"
    readonly property color accent: "#6FA8FF"
    readonly property color surface: Qt.rgba(1, 1, 1, 0.055)
    readonly property color surfaceBorder: Qt.rgba(1, 1, 1, 0.08)

    // Qt Quick takes whole pixel sizes only; fractional sizes round here, in one place.
    function px(size) { return Math.max(1, Math.round(size)) }
    function rems(n) { return n * rem }
}
