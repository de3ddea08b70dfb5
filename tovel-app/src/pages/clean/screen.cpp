/*
 * Builds a QML CleanScreenWindow around a new CleanScreen view, ties the two together and shows
 * the window full screen on the chosen display. The view watches the window's mouse presses
 * through an event filter and counts consecutive left clicks with ClickCounter. A third close
 * click, or escape(), closes the window. Hiding the window deletes it, and the view goes with it.
 */
#include "pages/clean/screen.hpp"

#include <QGuiApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QStyleHints>

namespace tovel::views::clean_screen {

int ClickCounter::press(qint64 ms, QPointF at, int interval_ms, qreal distance) {
    // Example: interval 400 ms, presses at 0, 300 and 600 ms within the distance give counts 1, 2
    // and 3. A press at 1100 ms restarts at 1.
    const bool follows = count_ > 0 && ms - last_ms_ <= interval_ms && QLineF(last_at_, at).length() <= distance;
    count_ = follows ? count_ + 1 : 1;
    last_ms_ = ms;
    last_at_ = at;
    return count_;
}

CleanScreen::CleanScreen(QObject* parent) : views::View(parent) {}

bool CleanScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            const QStyleHints* hints = QGuiApplication::styleHints();
            const int count = clicks_.press(qint64(press->timestamp()), press->position(),
                                            hints->mouseDoubleClickInterval(), hints->mouseDoubleClickDistance());
            if (count > 2) close();
        }
    }
    // The press is passed on, never consumed, so QML still sees it.
    return views::View::eventFilter(watched, event);
}

void CleanScreen::escape() { close(); }

void CleanScreen::close() {
    // window_ is a QPointer, so once the window is deleted this does nothing.
    if (window_) window_->close();
}

std::optional<QRect> screen_bounds(QScreen* screen) {
    if (!screen) return std::nullopt;
    return screen->geometry();
}

QQuickWindow* open_on(QQmlEngine* engine, QScreen* screen) {
    if (!engine) return nullptr;
    // Built by its type name through the module import, so the page needs no address of its file.
    QQmlComponent component(engine);
    component.setData("import Tidyvane\nCleanScreenWindow {}\n", QUrl());
    auto* view = new CleanScreen();
    QObject* root = component.createWithInitialProperties({{QStringLiteral("view"), QVariant::fromValue(view)}});
    auto* window = qobject_cast<QQuickWindow*>(root);
    if (!window) {
        // root may be null or a non-window object. The view has no parent yet, so it is deleted
        // here.
        delete root;
        delete view;
        return nullptr;
    }
    // C++ ownership keeps the QML engine from collecting either object. Parenting the view to the
    // window frees it with the window.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
    view->setParent(window);
    view->set_window(window);
    window->installEventFilter(view);
    QObject::connect(window, &QWindow::visibleChanged, window, [window](bool shown) {
        if (!shown) window->deleteLater();
    });
    if (const auto bounds = screen_bounds(screen)) {
        window->setScreen(screen);
        window->setGeometry(*bounds);
        window->showFullScreen();
    } else {
        window->resize(1440, 900);
        window->show();
    }
    window->requestActivate();
    return window;
}

void open(QQmlEngine* engine) { open_on(engine, QGuiApplication::primaryScreen()); }

}  // namespace tovel::views::clean_screen
