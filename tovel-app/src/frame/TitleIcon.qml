import QtQuick

// The title bar's line icons: 24-unit outlines with round 2-unit strokes, painted at their size.
Canvas {
    id: icon
    property string name
    property real size: 16
    property color color: "white"
    width: size
    height: size

    readonly property var paths: ({
        "house": "M 15 21 v -8 a 1 1 0 0 0 -1 -1 h -4 a 1 1 0 0 0 -1 1 v 8 "
               + "M 3 10 a 2 2 0 0 1 0.709 -1.528 l 7 -5.999 a 2 2 0 0 1 2.582 0 l 7 5.999 "
               + "A 2 2 0 0 1 21 10 v 9 a 2 2 0 0 1 -2 2 H 5 a 2 2 0 0 1 -2 -2 z",
        "sparkles": "M 9.937 15.5 A 2 2 0 0 0 8.5 14.063 l -6.135 -1.582 a 0.5 0.5 0 0 1 0 -0.962 "
                  + "L 8.5 9.936 A 2 2 0 0 0 9.937 8.5 l 1.582 -6.135 a 0.5 0.5 0 0 1 0.963 0 "
                  + "L 14.063 8.5 A 2 2 0 0 0 15.5 9.937 l 6.135 1.581 a 0.5 0.5 0 0 1 0 0.964 "
                  + "L 15.5 14.063 a 2 2 0 0 0 -1.437 1.437 l -1.582 6.135 a 0.5 0.5 0 0 1 -0.963 0 z "
                  + "M 20 3 v 4 M 22 5 h -4 M 4 17 v 2 M 5 18 H 3",
        "coffee": "M 10 2 v 2 M 14 2 v 2 M 6 2 v 2 "
                + "M 16 8 a 1 1 0 0 1 1 1 v 8 a 4 4 0 0 1 -4 4 H 7 a 4 4 0 0 1 -4 -4 V 9 "
                + "a 1 1 0 0 1 1 -1 h 14 a 4 4 0 1 1 0 8 h -1"
    })

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.scale(width / 24, height / 24)
        ctx.strokeStyle = icon.color
        ctx.lineWidth = 2
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        ctx.path = icon.paths[icon.name] || ""
        ctx.stroke()
    }
    onColorChanged: requestPaint()
    onNameChanged: requestPaint()
}
