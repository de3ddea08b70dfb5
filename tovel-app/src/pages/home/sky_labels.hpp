#pragma once
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The home sky's label places and press targets for QML, over solar.hpp's place_labels and body_at.
namespace tovel::views::home {

class SkyLabels : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    using QObject::QObject;
    // pictures and labels: x, y, width, height per body; sizes: width, height per label (0 for
    // none); the area as x, y, width, height. Gives x, y, width, height per body.
    Q_INVOKABLE QList<qreal> place(const QList<qreal>& pictures, const QList<qreal>& sizes,
                                   const QList<qreal>& area) const;
    Q_INVOKABLE int bodyAt(const QList<qreal>& pictures, const QList<qreal>& labels, qreal x, qreal y) const;
};

}  // namespace tovel::views::home
