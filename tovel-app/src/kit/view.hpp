#pragma once
#include <QObject>

namespace tovel::views {

// Base of every view object: state lives here, QML binds to it. Properties of a view declare
// `NOTIFY changed`, so notify() redraws whatever shows the view.
class View : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void notify() { emit changed(); }

signals:
    void changed();
};

}  // namespace tovel::views
