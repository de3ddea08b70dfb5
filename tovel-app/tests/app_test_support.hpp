#pragma once
#include <QImage>
#include <QQmlEngine>
#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QtTest/QTest>

#include <memory>

#include "tovel/leftovers.hpp"

namespace tovel::app {
class TovelApp;
}

// Window helpers for the app's tests; temporary folders, fake tools and scoped variables come
// from the core's test_support.hpp.
namespace tovel::testing {

// How long a test waits, by default, for what it expects to happen: as long as a machine busy with
// other work may take (the wait ends as soon as it happens), never a measure of how fast it is.
inline constexpr int DEFAULT_WAIT_MS = 30000;
template <class Pred> bool wait_until(Pred pred, int timeout_ms = DEFAULT_WAIT_MS) { return QTest::qWaitFor(pred, timeout_ms); }

// Makes main windows build with the tests' engine.
void use_test_engine();
// Builds a main window the way the app does (not shown).
QQuickWindow* build_window();
// Shows the window at the given size and waits until it has drawn.
void show_and_wait(QQuickWindow* window, int width, int height);
// What the window shows now.
QImage grab(QQuickWindow* window);
// Saves an image under the build's screenshots folder; returns the file's path.
QString save_screenshot(const QImage& image, const QString& name);

// An object made from QML text in this engine; a test failure with the errors when it fails.
std::unique_ptr<QObject> make_qml(QQmlEngine& engine, const QByteArray& qml);

// Searches the item tree (Repeater rows are visual children only, not QObject children).
QQuickItem* find_item(QQuickItem* root, const QString& object_name);
QQuickItem* find_item(QQuickWindow* window, const QString& object_name);

// The app's window for a page test, and what the test does with its items, found by objectName.
// A fixture that owns files or variables the page reads calls close_window() first in its own
// destructor, so the window never outlives them.
struct PageRoad {
    std::unique_ptr<QQuickWindow> window;

    PageRoad() = default;
    PageRoad(const PageRoad&) = delete;
    PageRoad& operator=(const PageRoad&) = delete;
    ~PageRoad() { close_window(); }

    // Builds the main window with the tests' engine and shows it at this size.
    void open_window(int width = 1200, int height = 760);
    // The window goes, with the textures its painted items left for deferred deletion.
    void close_window();

    app::TovelApp* app() const;
    QQuickItem* item(const QString& name) const { return find_item(window.get(), name); }
    // The item's "text" property, or "<missing>".
    QString text(const QString& name) const;
    bool shown(const QString& name) const;
    // A left click in the middle of the item once it shows (list rows come as the list lays
    // out); fails the test when it is missing or hidden.
    void click(const QString& name) const;
    // Types the text's characters as key presses.
    void type(const QString& text) const;
    // Saves what the window shows under the screenshots folder, then runs the layout check on
    // this state at both window sizes (see layout_check.hpp).
    void shot(const char* name) const;
    // Keys only: one key press, and Tab until the named item has the focus (false after max_tabs).
    void press_key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) const;
    [[nodiscard]] bool tab_to(const QString& name, int max_tabs = 40) const;
};

// An item's "text" ("<missing>" when there is no such item), and whether it is there and visible.
QString text_of(QQuickWindow* window, const QString& object_name);
bool shown(QQuickWindow* window, const QString& object_name);
// Clicks the middle of a visible item; a test failure when it is missing or hidden.
void click(QQuickWindow* window, const QString& object_name);
// Lets the next frame draw, then saves what the window shows under the name; the layout check then
// looks at this state at both window sizes (TIDYVANE_LAYOUT_CHECK=off|report|enforce).
void shot(QQuickWindow* window, const char* name);

// Keyboard-only driving. press_key sends one press and release to the item with the focus.
void press_key(QQuickWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {});
// Presses Tab (Shift+Tab when backward) until the item with this objectName has the active focus;
// after max_tabs presses without it, a test failure that lists where the focus went, and false.
[[nodiscard]] bool tab_to(QQuickWindow* window, const QString& object_name, int max_tabs = 40, bool backward = false);
// Whether the whole item lies within the view's bounds (what a scrolling list shows); false for none.
bool in_view(QQuickItem* item, QQuickItem* view);
// An object named so inside the current page (dialogs live there, outside the item tree).
QObject* page_child(QQuickWindow* window, const char* object_name);

// The installed apps read whole: five apps that no test's fixture names.
inline tovel::leftovers::Installed installed_whole() {
    return tovel::leftovers::Installed(std::set<std::string>{"org.whole.one", "org.whole.two", "org.whole.three",
                                                             "org.whole.four", "org.whole.five"});
}

}  // namespace tovel::testing
