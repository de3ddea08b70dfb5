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

// An item's "text" ("<missing>" when there is no such item), and whether it is there and visible.
QString text_of(QQuickWindow* window, const QString& object_name);
bool shown(QQuickWindow* window, const QString& object_name);
// Clicks the middle of a visible item; a test failure when it is missing or hidden.
void click(QQuickWindow* window, const QString& object_name);
// Lets the next frame draw, then saves what the window shows under the name.
void shot(QQuickWindow* window, const char* name);
// An object named so inside the current page (dialogs live there, outside the item tree).
QObject* page_child(QQuickWindow* window, const char* object_name);

}  // namespace tovel::testing
