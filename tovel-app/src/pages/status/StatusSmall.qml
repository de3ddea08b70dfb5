import QtQuick
import QtQuick.Layouts
import Tidyvane

// A card's line of small text: the card's width, cut with an ellipsis; `lines` lets it wrap.
Small {
    property int lines: 1
    Layout.fillWidth: true
    Layout.minimumWidth: 0
    wrapMode: lines > 1 ? Text.Wrap : Text.NoWrap
    maximumLineCount: lines
    elide: Text.ElideRight
}
