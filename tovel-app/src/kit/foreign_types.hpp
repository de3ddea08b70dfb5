#pragma once
#include <QAbstractItemModel>
#include <QAbstractListModel>
#include <QObject>
#include <QtQml/qqml.h>

// Qt 6.4 publishes no QML type description for item models, so the QML tools could not check
// a view's list properties; this makes the type known to them.
namespace tovel::views::kit {

struct ForeignItemModel {
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};

struct ForeignListModel {
    Q_GADGET
    QML_FOREIGN(QAbstractListModel)
    QML_ANONYMOUS
};

}  // namespace tovel::views::kit
