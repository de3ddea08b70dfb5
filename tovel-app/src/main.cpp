/*
 * Starts the Qt application, which keeps running after its last window closes, and loads the QML
 * Main component through a prepared engine. It exits with 1 when no root object loads.
 */
#include <QApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

#include "qml_engine.hpp"

Q_IMPORT_QML_PLUGIN(TidyvanePlugin)

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName("Tidyvane");
    app.setQuitOnLastWindowClosed(false);
    QQmlApplicationEngine engine;
    tovel::app::prepare_engine(engine);
    engine.load(tovel::app::qml_url("Main"));
    if (engine.rootObjects().isEmpty()) return 1;
    return app.exec();
}
