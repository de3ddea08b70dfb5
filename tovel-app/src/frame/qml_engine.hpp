#pragma once
#include <QString>
#include <QUrl>

class QQmlEngine;

namespace tovel::app {

// Makes the compiled-in Tidyvane module importable by the engine.
void prepare_engine(QQmlEngine& engine);

// Address of a QML file of the Tidyvane module, e.g. qml_url("Main").
QUrl qml_url(const QString& component);

}  // namespace tovel::app
