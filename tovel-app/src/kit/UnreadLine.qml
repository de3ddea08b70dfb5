import QtQuick
import Tidyvane

// What a view's reading could not read, shown where the missing rows would be: one line here,
// every place in its tool tip.
ReasonLine {
    property PageView view
    text: view ? view.unread : ""
    detail: view ? view.unreadDetail : ""
}
