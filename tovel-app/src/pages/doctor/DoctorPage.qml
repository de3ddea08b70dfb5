import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tidyvane

// The Doctor: a header with the planet, the summary and the rerun button, then one card per check.
Item {
    id: page
    required property DoctorView view

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 0.5 * Ui.rem
        anchors.rightMargin: 0.5 * Ui.rem
        spacing: 0.75 * Ui.rem

        PlanetHeader {
            planetKind: 4
            busy: page.view.running
            title: "Doctor"
            summaryName: "doc-summary"
            summary: page.view.summary
            buttonName: "doc-rerun"
            onAgain: page.view.run()
        }

        // A fix that could not reach Terminal.
        StatusLine {
            objectName: "doc-error"
            view: page.view
            Layout.fillWidth: true
            color: Ui.red
        }

        RowList {
            id: list
            objectName: "doc-scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 0
            clip: true
            spacing: 0.5 * Ui.rem
            model: page.view.rows
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: list.contentHeight > list.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

            delegate: Glass {
                id: card
                required property int index
                required property string name
                required property string detail
                required property string icon
                required property string color
                required property string fixLabel
                objectName: "doc-check:" + index
                width: ListView.view.width
                topPadding: 0.75 * Ui.rem
                bottomPadding: 0.75 * Ui.rem
                leftPadding: Ui.rem
                rightPadding: Ui.rem

                RowLayout {
                    width: card.contentWidth
                    spacing: 0.75 * Ui.rem
                    KitIcon {
                        objectName: "doc-icon:" + card.index
                        Layout.preferredWidth: 18
                        Layout.preferredHeight: 18
                        name: card.icon
                        color: card.color
                    }
                    Column {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            elide: Text.ElideRight
                            text: card.name
                            font.family: Ui.fontFamily
                            font.pointSize: Ui.pt(0.875 * Ui.rem)
                            font.weight: 600
                            color: Ui.textPrimary
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "doc-detail:" + card.index
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: card.detail
                            font.family: Ui.fontFamily
                            font.pointSize: Ui.pt(0.75 * Ui.rem)
                            color: Ui.textSecondary
                        }
                    }
                    Link {
                        objectName: "fix:" + card.index
                        visible: card.fixLabel !== ""
                        text: card.fixLabel
                        onClicked: page.view.fix(card.index)
                    }
                }
            }
        }
    }
}
