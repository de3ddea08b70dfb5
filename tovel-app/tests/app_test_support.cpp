#include "app_test_support.hpp"

#include <QDir>
#include <QQmlEngine>
#include <QSGRendererInterface>
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "main_window.hpp"
#include "qml_engine.hpp"

namespace tovel::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("tidyvane-test-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

fs::path TempDir::script(const std::string& name, const std::string& body) const {
    const fs::path p = path_ / name;
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace);
    return p;
}

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

namespace {

QQmlEngine* ENGINE = nullptr;

QQmlEngine& engine() {
    if (!ENGINE) {
        // The offscreen platform has no GPU; the software renderer draws the same scene.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        ENGINE = new QQmlEngine();
        app::prepare_engine(*ENGINE);
    }
    return *ENGINE;
}

// The engine goes before the application object does.
class EngineCleanup final : public ::testing::Environment {
public:
    void TearDown() override {
        set_window_engine(nullptr);
        delete ENGINE;
        ENGINE = nullptr;
    }
};
[[maybe_unused]] auto* const ENGINE_CLEANUP = ::testing::AddGlobalTestEnvironment(new EngineCleanup);

}  // namespace

void use_test_engine() { set_window_engine(&engine()); }

QQuickWindow* build_window() {
    use_test_engine();
    auto built = build_main_window();
    if (!built) {
        ADD_FAILURE() << built.error().toStdString();
        return nullptr;
    }
    return *built;
}

void show_and_wait(QQuickWindow* window, int width, int height) {
    window->resize(width, height);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(50);
}

QImage grab(QQuickWindow* window) { return window->grabWindow(); }

QString save_screenshot(const QImage& image, const QString& name) {
    QDir().mkpath(QStringLiteral(TIDYVANE_SCREENSHOT_DIR));
    const QString path = QStringLiteral(TIDYVANE_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
    image.save(path);
    return path;
}

namespace {

QQuickItem* find_visual(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* hit = find_visual(child, name)) return hit;
    return nullptr;
}

}  // namespace

QQuickItem* find_item(QQuickWindow* window, const QString& object_name) {
    return find_visual(window->contentItem(), object_name);
}

}  // namespace tovel::testing
