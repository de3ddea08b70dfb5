/*
 * Lets a QML engine import the compiled-in resource modules and builds resource URLs for QML
 * files.
 */
#include "frame/qml_engine.hpp"

#include <QQmlEngine>

namespace tovel::app {

void prepare_engine(QQmlEngine& engine) { engine.addImportPath(QStringLiteral("qrc:/qt/qml")); }

QUrl qml_url(const QString& component) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Tidyvane/%1.qml").arg(component));
}

}  // namespace tovel::app
