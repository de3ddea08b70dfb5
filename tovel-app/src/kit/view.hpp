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
    using QObject::QObject;
    void notify() { emit changed(); }

signals:
    void changed();
};

}  // namespace tovel::views
