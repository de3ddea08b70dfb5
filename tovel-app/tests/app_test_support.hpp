#pragma once
#include <QImage>
#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QtTest/QTest>

// Window helpers for the app's tests; temporary folders, fake tools and scoped variables come
// from the core's test_support.hpp.
namespace tovel::testing {

template <class Pred> bool wait_until(Pred pred, int timeout_ms = 5000) { return QTest::qWaitFor(pred, timeout_ms); }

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

// Searches the item tree (Repeater rows are visual children only, not QObject children).
QQuickItem* find_item(QQuickItem* root, const QString& object_name);
QQuickItem* find_item(QQuickWindow* window, const QString& object_name);

// What a page test does with the items of a window, found by objectName.
struct WindowItems {
    QQuickWindow* window;

    QQuickItem* item(const QString& name) const { return find_item(window, name); }
    // The item's "text" property, or "<missing>".
    QString text(const QString& name) const;
    bool shown(const QString& name) const;
    // A left click in the middle of the item; fails the test when it is missing or hidden.
    void click(const QString& name) const;
    // Types the text's characters as key presses.
    void type(const QString& text) const;
    // Saves what the window shows under the screenshots folder.
    void shot(const char* name) const;
};

}  // namespace tovel::testing
