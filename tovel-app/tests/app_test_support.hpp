#pragma once
#include <QImage>
#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QtTest/QTest>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace tovel::testing {

// A temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Writes an executable script and returns its path.
    std::filesystem::path script(const std::string& name, const std::string& body) const;

private:
    std::filesystem::path path_;
};

// Sets (or, with no value, unsets) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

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

QQuickItem* find_item(QQuickWindow* window, const QString& object_name);

}  // namespace tovel::testing
