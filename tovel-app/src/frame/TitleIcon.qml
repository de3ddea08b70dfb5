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
                + "a 1 1 0 0 1 1 -1 h 14 a 4 4 0 1 1 0 8 h -1",
        "brush-cleaning": "M 12 2 v 7 M 6 9 h 12 v 4 H 6 z M 7 13 l -1 8 M 10 13 l -0.5 8 M 14 13 l 0.5 8 M 17 13 l 1 8",
        "gauge": "M 3 17 a 9 9 0 0 1 18 0 M 12 17 l 4 -6 M 6.5 11 l 1 1 M 12 8 v 1.5",
        "folder-x": "M 3 6 a 2 2 0 0 1 2 -2 h 4 l 2 2 h 8 a 2 2 0 0 1 2 2 v 10 a 2 2 0 0 1 -2 2 H 5 "
                  + "a 2 2 0 0 1 -2 -2 z M 10 11 l 4 4 M 14 11 l -4 4",
        "stethoscope": "M 5 3 v 6 a 5 5 0 0 0 10 0 V 3 M 10 14 v 2 a 4 4 0 0 0 8 0 v -2 "
                     + "M 20 12 A 2 2 0 1 1 16 12 A 2 2 0 1 1 20 12",
        "beer": "M 5 8 h 11 v 11 a 2 2 0 0 1 -2 2 H 7 a 2 2 0 0 1 -2 -2 z M 16 11 h 2 a 2 2 0 0 1 2 2 v 2 "
              + "a 2 2 0 0 1 -2 2 h -2 M 9 12 v 5 M 12 12 v 5 M 5 8 a 3 3 0 0 1 3.5 -4 a 3 3 0 0 1 4.5 0 a 3 3 0 0 1 3 4",
        "ghost": "M 5 21 V 10 a 7 7 0 0 1 14 0 v 11 l -2.5 -2 l -2.5 2 l -2 -2 l -2 2 l -2.5 -2 z "
               + "M 9 10 h 0.01 M 15 10 h 0.01",
        "server": "M 4 3 h 16 v 7 H 4 z M 4 14 h 16 v 7 H 4 z M 8 6.5 h 0.01 M 8 17.5 h 0.01",
        "hammer": "M 11 5 l 3 -3 l 7 7 l -3 3 z M 13 9 l -9 10",
        "copy": "M 9 9 h 10 a 2 2 0 0 1 2 2 v 8 a 2 2 0 0 1 -2 2 h -8 a 2 2 0 0 1 -2 -2 z "
              + "M 5 15 a 2 2 0 0 1 -2 -2 V 5 a 2 2 0 0 1 2 -2 h 8 a 2 2 0 0 1 2 2",
        "settings": "M 15 12 A 3 3 0 1 1 9 12 A 3 3 0 1 1 15 12 M 19 12 A 7 7 0 1 1 5 12 A 7 7 0 1 1 19 12 "
                  + "M 12 2 v 3 M 12 19 v 3 M 2 12 h 3 M 19 12 h 3 M 4.9 4.9 l 2.1 2.1 M 17 17 l 2.1 2.1 "
                  + "M 4.9 19.1 l 2.1 -2.1 M 17 7 l 2.1 -2.1",
        "rotate-cw": "M 20 12 A 8 8 0 1 1 17.66 6.34 M 20 3 v 5 h -5",
        "info": "M 21 12 A 9 9 0 1 1 3 12 A 9 9 0 1 1 21 12 M 12 16 v -5 M 12 8 h 0.01",
        "check": "M 5 12 l 5 5 l 9 -10"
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
