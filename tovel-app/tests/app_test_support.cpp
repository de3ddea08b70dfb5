#include "app_test_support.hpp"

#include <QDir>
#include <QQmlEngine>
#include <QSGRendererInterface>
#include <gtest/gtest.h>

#include "frame/main_window.hpp"
#include "frame/qml_engine.hpp"

namespace tovel::testing {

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

QQuickItem* find_item(QQuickItem* root, const QString& object_name) {
    if (!root) return nullptr;
    if (root->objectName() == object_name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* hit = find_item(child, object_name)) return hit;
    return nullptr;
}

QQuickItem* find_item(QQuickWindow* window, const QString& object_name) {
    return find_item(window->contentItem(), object_name);
}

QString WindowItems::text(const QString& name) const {
    QQuickItem* i = item(name);
    return i ? i->property("text").toString() : QStringLiteral("<missing>");
}

bool WindowItems::shown(const QString& name) const {
    QQuickItem* i = item(name);
    return i && i->isVisible();
}

void WindowItems::click(const QString& name) const {
    QQuickItem* i = item(name);
    ASSERT_NE(i, nullptr) << name.toStdString();
    ASSERT_TRUE(i->isVisible()) << name.toStdString();
    const QPointF centre = i->mapToScene(QPointF(i->width() / 2, i->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

void WindowItems::type(const QString& text) const {
    for (QChar c : text) QTest::keyClick(window, c.toLatin1());
}

void WindowItems::shot(const char* name) const {
    QTest::qWait(50);
    save_screenshot(grab(window), QString::fromLatin1(name));
}

}  // namespace tovel::testing
