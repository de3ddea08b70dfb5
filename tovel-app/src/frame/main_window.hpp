#pragma once
#include <QSize>
#include <QString>

#include <expected>

class QAction;
class QQmlEngine;
class QQuickWindow;

namespace tovel::views::kit {
class PrefsStore;
}

namespace tovel {

// How every main window opens.
struct MainWindowOptions {
    QSize size{1200, 760};  // centred on the primary screen
    QSize minimum{880, 560};
};
MainWindowOptions main_window_options();

// The engine that main windows are built with; set once at start-up (tests set their own).
void set_window_engine(QQmlEngine* engine);
QQmlEngine* window_engine();
// The preferences store that main windows hand to their settings page; set once at start-up
// (tests set their own). Without one the page shows the defaults.
void set_window_prefs(views::kit::PrefsStore* prefs);
views::kit::PrefsStore* window_prefs();

// Builds one main window: a fresh application object, published as menubar::MainApp, inside a new
// shell. Closing the window drops all three. The window is not shown yet.
std::expected<QQuickWindow*, QString> build_main_window();
// Opens a main window with the options: builds, places, shows and remembers it.
std::expected<QQuickWindow*, QString> open_main_window();

void remember_window(QQuickWindow* window);
// The remembered main window; null when there is none or it has closed since.
QQuickWindow* tracked_window();

// Brings the app and its main window to the front, opening a new one when there is none.
void ensure_main_window();
// Closes the frontmost window of the app, else the main window; deferred to the next turn.
void close_active_window();

// "tovel_gui::CloseWindow": the one window action; its shortcut is Command-W (Ctrl-W elsewhere).
QAction* close_window_action();
void init_window_close_shortcuts();
void init_macos_menus();
// On macOS, a Dock click with no main window opens one.
void init_reopen_handler();

// The start-up steps that follow creating the application, up to opening the first window.
void start_up(QQmlEngine& engine);

}  // namespace tovel
