/*
 * Keeps a mutex-guarded weak pointer to the most recent TovelApp, which build_main_window sets, so
 * menu-bar code can switch pages without holding the window. go_to defers the switch to the next
 * turn of the event loop; open_page first makes sure a main window exists, then switches at once.
 */
#include "frame/menubar_nav.hpp"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QTimer>

#include "frame/main_window.hpp"

namespace tovel::menubar {
namespace {

QMutex MAIN_APP_LOCK;
QPointer<app::TovelApp> MAIN_APP;

}  // namespace

void set_main_app(app::TovelApp* app) {
    QMutexLocker lock(&MAIN_APP_LOCK);
    MAIN_APP = app;
}

app::TovelApp* main_app() {
    QMutexLocker lock(&MAIN_APP_LOCK);
    return MAIN_APP.data();
}

void go_to(app::Page page) {
    QTimer::singleShot(0, QCoreApplication::instance(), [page] {
        // A null pointer at that moment, with no window or its app object deleted, drops the
        // request.
        if (auto* app = main_app()) app->set_page(page);
    });
}

void open_page(app::Page page) {
    ensure_main_window();
    // ensure_main_window builds any new window synchronously, which sets MAIN_APP, so the page
    // switch reaches the new app object.
    if (auto* app = main_app()) app->set_page(page);
}

}  // namespace tovel::menubar
