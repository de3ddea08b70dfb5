/*
 * Builds, shows and tracks the app's main window, and sets up the close-window action. start_up
 * stores the QML engine, installs the Command-W / Ctrl-W action, its key filter and the macOS
 * menu, then opens the first window on the event loop's first turn. ensure_main_window and the
 * macOS reopen handler bring back the tracked window or build a new one. Each window is made from
 * the Main QML component around a new TovelApp inside an AppShell, and is deleted once closed. The
 * engine, the prefs store and the tracked window sit in file-scope globals, and the window pointer
 * is a mutex-guarded QPointer that reads null once the window is deleted.
 */
#include "frame/main_window.hpp"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMutex>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include <cstdio>

#include "frame/app.hpp"
#include "frame/menubar_nav.hpp"
#include "frame/qml_engine.hpp"
#include "frame/shell.hpp"
#include "frame/update_dialogs.hpp"
#include "kit/theme.hpp"
#include "kit/prefs_store.hpp"

namespace tovel {
namespace {

// Null until set_window_engine; build_main_window returns the error "no QML engine" while it is.
QQmlEngine* ENGINE = nullptr;
// A QPointer, so window_prefs() returns null once the store has been destroyed.
QPointer<views::kit::PrefsStore> PREFS;

QMutex MAIN_WINDOW_LOCK;
QPointer<QQuickWindow> MAIN_WINDOW;

// A dynamic property set on a window when its close event arrives, before its deferred deletion;
// from then on tracked_window treats the window as gone.
constexpr const char* CLOSED = "tovelClosed";

void report_open_failure(const QString& reason) {
    // Writes one line to stderr, with the reason trimmed of surrounding whitespace.
    const QByteArray line = "tidyvane: failed to open window: " + reason.trimmed().toUtf8() + "\n";
    std::fputs(line.constData(), stderr);
}

void place(QQuickWindow* window, const MainWindowOptions& options) {
    window->setMinimumSize(options.minimum);
    window->resize(options.size);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centres the window by taking half its size off the centre of the available area; for
        // example a 1440×900 area at the origin has centre (719, 449), so a 1200×760 window goes
        // to (119, 69). With no primary screen the window keeps its default position.
        window->setPosition(area.center() - QPoint(options.size.width() / 2, options.size.height() / 2));
    }
}

void bring_to_front(QQuickWindow* window) {
    // Shows first, so the raise and the activation request apply to a window that is on screen.
    window->show();
    window->raise();
    window->requestActivate();
}

// Command-W / Ctrl-W in any window of the app, whatever has focus.
class CloseShortcut final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // The keypad flag is masked out so W with only Control (Command on macOS, as Qt maps
            // it) counts, whichever key source sent it.
            const auto mods = key->modifiers() & ~Qt::KeypadModifier;
            if (key->key() == Qt::Key_W && mods == Qt::ControlModifier) {
                close_window_action()->trigger();
                // Returning true consumes the key, so the focused item never sees this W press.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// A closed main window is gone for good: a reopen builds a new one.
class DropOnClose final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            // Marks the window and defers deleting it, then hands the event to the base filter, so
            // the close itself goes ahead.
            watched->setProperty(CLOSED, true);
            watched->deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }
};

// Set when the first window's open is attempted; until then the reopen handler does nothing, so
// activation at launch cannot open a second window alongside start_up's.
bool startup_window_opened = false;

}  // namespace

MainWindowOptions main_window_options() { return {}; }

void set_window_engine(QQmlEngine* engine) { ENGINE = engine; }
QQmlEngine* window_engine() { return ENGINE; }

void set_window_prefs(views::kit::PrefsStore* prefs) { PREFS = prefs; }
views::kit::PrefsStore* window_prefs() { return PREFS; }

std::expected<QQuickWindow*, QString> build_main_window() {
    if (!ENGINE) return std::unexpected(QStringLiteral("no QML engine"));
    QQmlComponent component(ENGINE, app::qml_url(QStringLiteral("Main")));
    if (component.isError()) return std::unexpected(component.errorString());

    auto* application = new app::TovelApp();
    menubar::set_main_app(application);
    auto* shell = new app::shell::AppShell(application);
    QObject* root = component.createWithInitialProperties({{QStringLiteral("shell"), QVariant::fromValue(shell)}});
    auto* window = qobject_cast<QQuickWindow*>(root);
    // Any root that is not a window is deleted along with the shell, and the reason is returned.
    if (!window) {
        const QString reason = component.isError() ? component.errorString() : QStringLiteral("not a window");
        delete root;
        delete shell;
        return std::unexpected(reason);
    }
    // With C++ ownership the QML engine will not delete these objects; their lifetime follows
    // DropOnClose and the destroyed connection instead.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(shell, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(application, QQmlEngine::CppOwnership);
    // Closing drops the window, then the shell with the application object and every page view.
    window->installEventFilter(new DropOnClose(window));
    QObject::connect(window, &QObject::destroyed, shell, [shell] { shell->deleteLater(); });
    views::kit::theme::apply_palette(window);
    place(window, main_window_options());
    app::shell::say_earlier_swap_failure(*shell);
    return window;
}

std::expected<QQuickWindow*, QString> open_main_window() {
    auto window = build_main_window();
    // On failure the error is passed back unchanged; nothing is shown or remembered.
    if (!window) return window;
    bring_to_front(*window);
    // Remembered only after it is shown; ensure_main_window and the reopen handler find the window
    // through this.
    remember_window(*window);
    return window;
}

void remember_window(QQuickWindow* window) {
    QMutexLocker lock(&MAIN_WINDOW_LOCK);
    MAIN_WINDOW = window;
}

QQuickWindow* tracked_window() {
    QMutexLocker lock(&MAIN_WINDOW_LOCK);
    QQuickWindow* w = MAIN_WINDOW.data();
    // A closed window can still exist while its deletion is pending; the CLOSED mark makes it
    // count as gone already.
    if (w && w->property(CLOSED).toBool()) return nullptr;
    return w;
}

void ensure_main_window() {
    if (QQuickWindow* window = tracked_window()) {
        bring_to_front(window);
        return;
    }
    // A failed open is only reported on stderr.
    if (auto opened = open_main_window(); !opened) report_open_failure(opened.error());
}

void close_active_window() {
    // The window with focus comes first, so another window of the app closes before the main one.
    QWindow* window = QGuiApplication::focusWindow();
    if (!window) window = tracked_window();
    if (!window) return;
    // The menu and the key filter may both see one Command-W; close once.
    static bool pending = false;
    if (pending) return;
    pending = true;
    // The QPointer covers a window deleted before the timer fires; pending is reset inside the
    // callback, so the next press after this turn works again.
    QTimer::singleShot(0, QCoreApplication::instance(), [target = QPointer<QWindow>(window)] {
        pending = false;
        if (target) target->close();
    });
}

QAction* close_window_action() {
    // Built once, on the first call, and parented to the application object; every later call
    // returns the same action.
    static QAction* action = [] {
        auto* a = new QAction(QStringLiteral("Close Window"), QCoreApplication::instance());
        a->setObjectName(QStringLiteral("tovel_gui::CloseWindow"));
        a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
        QObject::connect(a, &QAction::triggered, [] { close_active_window(); });
        return a;
    }();
    return action;
}

void init_window_close_shortcuts() {
    close_window_action();
    // Static, so the whole run has one filter, owned by the application object.
    static auto* filter = new CloseShortcut(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

void init_macos_menus() {
    // A menu bar without a parent is the application's own on macOS; elsewhere it stays hidden.
    static auto* bar = [] {
        auto* b = new QMenuBar(nullptr);
        b->addMenu(QStringLiteral("Window"))->addAction(close_window_action());
        return b;
    }();
    (void)bar;
}

void init_reopen_handler() {
#if defined(Q_OS_MACOS)
    // A Dock click re-activates the app; with no main window left, open one.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp, [](Qt::ApplicationState state) {
        // Acts only after start-up has tried its own open, and only when no open window is
        // tracked.
        if (state == Qt::ApplicationActive && startup_window_opened && !tracked_window()) ensure_main_window();
    });
#endif
}

void start_up(QQmlEngine& engine) {
    set_window_engine(&engine);
    init_window_close_shortcuts();
    init_macos_menus();
    // The first window opens once the event loop runs.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        // Set before the open, so if this first open fails, a later activation lets the reopen
        // handler try again.
        startup_window_opened = true;
        if (auto opened = open_main_window(); !opened) report_open_failure(opened.error());
    });
}

}  // namespace tovel
