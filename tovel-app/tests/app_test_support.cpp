/*
 * Test helpers that build the app's main window on one shared QML engine and drive it by object
 * name. The engine is made lazily on first use with the software renderer, and a global gtest
 * environment deletes it after all tests. find_item walks the visual tree depth-first; click,
 * shown, text_of and tab_to look items up through it on every call. PageRoad holds one window for
 * a test: open_window builds and shows it, close_window checks its layout, deletes it and flushes
 * deferred deletes.
 */
#include "app_test_support.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSGRendererInterface>
#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>

#include "frame/app.hpp"
#include "frame/main_window.hpp"
#include "frame/qml_engine.hpp"
#include "frame/shell.hpp"
#include "layout_check.hpp"

namespace tovel::testing {

namespace {

QQmlEngine* ENGINE = nullptr;

// Made once and reused by every window; the graphics API is set first because Qt reads it only
// when the first window is created.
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
        // What a closed window left to delete later goes now: no event loop runs after the tests.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Cleared before the delete so the pointer handed to set_window_engine does not outlive
        // the engine it names.
        set_window_engine(nullptr);
        delete ENGINE;
        ENGINE = nullptr;
    }
};
// Registered during static initialisation; gtest takes ownership and calls TearDown once, after
// the last test.
[[maybe_unused]] auto* const ENGINE_CLEANUP = ::testing::AddGlobalTestEnvironment(new EngineCleanup);

}  // namespace

void use_test_engine() { set_window_engine(&engine()); }

// On a build error this records a non-fatal failure and returns nullptr, so callers must check
// before using the window.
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
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window, tovel::testing::DEFAULT_WAIT_MS));
    QQuickTest::qWaitForPolish(window);
    QTest::qWait(50);
}

QImage grab(QQuickWindow* window) { return window->grabWindow(); }

QString save_screenshot(const QImage& image, const QString& name) {
    QDir().mkpath(QStringLiteral(TIDYVANE_SCREENSHOT_DIR));
    // The directory macro is a string literal joined at compile time; a name of "home" becomes
    // that directory plus "/home.png".
    const QString path = QStringLiteral(TIDYVANE_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
    image.save(path);
    return path;
}

std::unique_ptr<QObject> make_qml(QQmlEngine& engine, const QByteArray& qml) {
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("inline.qml")));
    std::unique_ptr<QObject> object(component.create());
    // A failed create gives an empty pointer, and the component's errors go into the failure
    // message; the caller owns any object made.
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return object;
}

// Preorder search, so the root wins over its children and the first match in child order wins over
// later ones.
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

void PageRoad::open_window(int width, int height) {
    use_test_engine();
    window.reset(build_window());
    show_and_wait(window.get(), width, height);
}

void PageRoad::close_window() {
    if (!window) return;
    // The state the test ends in is checked too; after a fatal failure the page is half-way.
    if (!::testing::Test::HasFatalFailure()) check_layout_at_both_sizes(window.get(), QStringLiteral("last"), false);
    window.reset();
    // No event loop runs after this, so objects the closed window queued for deferred deletion are
    // deleted here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Reaches the app through the window's "shell" property, which must hold an AppShell.
app::TovelApp* PageRoad::app() const { return window->property("shell").value<app::shell::AppShell*>()->app(); }

QString PageRoad::text(const QString& name) const { return text_of(window.get(), name); }

bool PageRoad::shown(const QString& name) const { return testing::shown(window.get(), name); }

void PageRoad::click(const QString& name) const {
    wait_until([&] { return shown(name); });
    testing::click(window.get(), name);
}

void PageRoad::type(const QString& text) const {
    // Each character is sent as one key click of its Latin-1 value.
    for (QChar c : text) QTest::keyClick(window.get(), c.toLatin1());
}

void PageRoad::shot(const char* name) const { testing::shot(window.get(), name); }

void PageRoad::press_key(Qt::Key key, Qt::KeyboardModifiers modifiers) const { testing::press_key(window.get(), key, modifiers); }

bool PageRoad::tab_to(const QString& name, int max_tabs) const { return testing::tab_to(window.get(), name, max_tabs); }

QString text_of(QQuickWindow* window, const QString& object_name) {
    QQuickItem* i = find_item(window, object_name);
    return i ? i->property("text").toString() : QStringLiteral("<missing>");
}

bool shown(QQuickWindow* window, const QString& object_name) {
    QQuickItem* i = find_item(window, object_name);
    return i && i->isVisible();
}

void click(QQuickWindow* window, const QString& object_name) {
    // A resize or a new model lays items out again over the next polishes: click where the item
    // settles, once two looks a frame apart agree.
    QQuickItem* i = nullptr;
    QPointF centre(-1, -1);
    // At most 50 looks 16 ms apart; the centre starts at (-1,-1), so the first look never matches.
    // Centres (10,20) then (10,20) stop at the second look; if they never agree, the last centre
    // is clicked.
    for (int look = 0; look < 50; ++look) {
        QQuickTest::qWaitForPolish(window);
        i = find_item(window, object_name);
        if (!i) break;
        const QPointF now = i->mapToScene(QPointF(i->width() / 2, i->height() / 2));
        if (now == centre) break;
        centre = now;
        QTest::qWait(16);
    }
    // These assertions return from click only, not from the calling test.
    ASSERT_NE(i, nullptr) << object_name.toStdString();
    ASSERT_TRUE(i->isVisible()) << object_name.toStdString();
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

void shot(QQuickWindow* window, const char* name) {
    QTest::qWait(50);
    save_screenshot(grab(window), QString::fromLatin1(name));
    check_layout_at_both_sizes(window, QString::fromLatin1(name));
}

void press_key(QQuickWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(window, key, modifiers);
    QQuickTest::qWaitForPolish(window);
}

namespace {

QString focus_name(QQuickWindow* window) {
    for (QQuickItem* i = window->activeFocusItem(); i; i = i->parentItem())
        if (!i->objectName().isEmpty()) return i->objectName();
    return window->activeFocusItem() ? QString::fromLatin1(window->activeFocusItem()->metaObject()->className())
                                     : QStringLiteral("<none>");
}

}  // namespace

bool tab_to(QQuickWindow* window, const QString& object_name, int max_tabs, bool backward) {
    const auto focused = [&] {
        QQuickItem* i = find_item(window, object_name);
        return i && i->hasActiveFocus();
    };
    QStringList visited;
    // Focus is checked before each press: an item already focused returns true with no press, and
    // max_tabs 3 allows three presses before failing with the visited names.
    for (int press = 0; !focused(); ++press) {
        if (press == max_tabs) {
            ADD_FAILURE() << "no focus on " << object_name.toStdString() << " after " << max_tabs
                          << " presses of " << (backward ? "Shift+Tab" : "Tab") << "; it went "
                          << visited.join(QStringLiteral(", ")).toStdString();
            return false;
        }
        press_key(window, backward ? Qt::Key_Backtab : Qt::Key_Tab, backward ? Qt::ShiftModifier : Qt::NoModifier);
        visited << focus_name(window);
    }
    return true;
}

bool in_view(QQuickItem* item, QQuickItem* view) {
    if (!item || !view) return false;
    const QRectF r = item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height()));
    // Only vertical fit is checked, edges included; an item wider than the view still counts as in
    // view.
    return r.top() >= 0 && r.bottom() <= view->height();
}

QObject* page_child(QQuickWindow* window, const char* object_name) {
    QQuickItem* loader = find_item(window, QStringLiteral("page-loader"));
    auto* page = loader ? loader->property("item").value<QQuickItem*>() : nullptr;
    // findChild searches the page's QObject children recursively; a missing loader, page or child
    // gives nullptr.
    return page ? page->findChild<QObject*>(QString::fromLatin1(object_name)) : nullptr;
}

}  // namespace tovel::testing
