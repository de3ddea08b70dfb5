#pragma once
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "kit/view.hpp"

class QQmlEngine;
class QScreen;

// A black full-screen window for wiping the display; Escape or a triple click closes it.
namespace tovel::views::clean_screen {

// Qt reports presses without a click count: presses within the double-click interval and
// distance of the one before count up, any other starts again at 1.
class ClickCounter {
public:
    int press(qint64 ms, QPointF at, int interval_ms, qreal distance);

private:
    int count_ = 0;
    qint64 last_ms_ = 0;
    QPointF last_at_;
};

class CleanScreen : public views::View {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by clean_screen::open")

public:
    explicit CleanScreen(QObject* parent = nullptr);
    void set_window(QQuickWindow* window) { window_ = window; }

    Q_INVOKABLE void escape();

protected:
    // Left-button presses on the window; the third in a row closes it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void close();

    QPointer<QQuickWindow> window_;
    ClickCounter clicks_;
};

// The full bounds of the display, or none without one (the window is then 1440 x 900).
std::optional<QRect> screen_bounds(QScreen* screen);

// Opens a new clean screen on the given display, built with the app's QML engine (which imports
// the Tidyvane module); null when it could not be made.
QQuickWindow* open_on(QQmlEngine* engine, QScreen* screen);
// On the primary display; a failure shows nothing.
void open(QQmlEngine* engine);

}  // namespace tovel::views::clean_screen
