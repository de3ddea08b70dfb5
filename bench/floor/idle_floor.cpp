// The floor for an idle page with one turning planet: a bare Qt Quick window of the app's size,
// under the software renderer, moving a 220 px square one pixel a frame at 30 frames a second.
// Usage: bench_idle_floor [frames-per-second]
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QDateTime>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    const int fps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
Window {
    width: 1200; height: 760; visible: true; color: "#0b0d14"
    Rectangle { objectName: "square"; x: 100; y: 270; width: 220; height: 220; color: "#3a5a9a" }
})", QUrl());
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    auto* square = window->findChild<QQuickItem*>(QStringLiteral("square"));
    if (!square) return 1;

    // As the app does for bench/: "first-frame MS" once, and "frame" for every frame when
    // TIDYVANE_BENCH_FRAMES is set.
    const bool every = !qEnvironmentVariableIsEmpty("TIDYVANE_BENCH_FRAMES");
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [every] {
        static bool once = false;
        if (!once) std::printf("first-frame %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        once = true;
        if (every) std::fputs("frame\n", stdout);
        std::fflush(stdout);
    });

    // One pixel a frame, back and forth over 600 px.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    int step = 1;
    QObject::connect(&timer, &QTimer::timeout, square, [square, &step] {
        const qreal x = square->x() + step;
        if (x < 100 || x > 700) step = -step;
        square->setX(square->x() + step);
    });
    timer.start(1000 / fps);
    return app.exec();
}
