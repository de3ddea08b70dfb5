pragma Singleton
import QtQuick
import Tidyvane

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

    // Widget kit
    readonly property color band: "#1C1F27"
    readonly property color segmentTrack: Qt.rgba(1, 1, 1, 0.07)
    readonly property color chip: Qt.rgba(1, 1, 1, 0.08)
    readonly property color iconHover: Qt.rgba(1, 1, 1, 0.10)
    readonly property color segmentSelected: Qt.rgba(1, 1, 1, 0.14)
    readonly property color ctaDisabled: Qt.rgba(1, 1, 1, 0.15)
    readonly property color ctaFill: Qt.hsla(0, 0, 0.97, 1)
    readonly property color ctaText: Qt.hsla(0.62, 0.20, 0.10, 1)
    readonly property color meterTrack: Qt.rgba(1, 1, 1, 0.08)
    readonly property color green: "#5FD08A"
    readonly property color amber: "#F0B45A"
    readonly property color red: "#EF6B63"
    readonly property string monoFamily: "Menlo"

    // font.pixelSize takes whole pixels only; font.pointSize takes fractions, so text sizes go
    // through pt() and keep 10.5 and 12.25 px. px() rounds other sizes in one place.
    readonly property real fontDpi: Theme.fontDpi
    function pt(size) { return size * 72 / fontDpi }
    function px(size) { return Math.max(1, Math.round(size)) }
    function rems(n) { return n * rem }
}
