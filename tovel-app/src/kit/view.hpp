#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <string_view>

namespace tovel::views {

// UTF-8 text for QML.
inline QString to_qstring(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Base of every view object: state lives here, QML binds to it. Properties of a view declare
// `NOTIFY changed`, so notify() redraws whatever shows the view.
class View : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit View(QObject* parent = nullptr) : QObject(parent) {
        // A property follows the work and the view's state alike, through its one signal.
        connect(this, &View::changed, this, &View::workChanged);
    }
    void notify() { emit changed(); }

signals:
    void changed();
    // The work under way moved on: a tick of a job below the view, however deep, or any redraw
    // of the view. A property that follows running work (a progress record) declares
    // `NOTIFY workChanged`, so the ticks redraw it alone.
    void workChanged();
};

}  // namespace tovel::views
