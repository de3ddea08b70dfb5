/*
 * Checks two settings the window and renderer rely on. A Quick Controls button built in the main
 * window's engine and parented into the window must get the app's dark palette, including the
 * colour for disabled text. Separately, the renderer must choose software-only OpenGL from a
 * device folder and a flag.
 */
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest.h>

#include <memory>

#include "app_test_support.hpp"
#include "frame/qml_engine.hpp"
#include "frame/renderer.hpp"
#include "test_support.hpp"

// The controls library draws with the app's dark palette, whatever the system's appearance.
TEST(Theme, ControlsInTheMainWindowDrawWithTheDarkPalette) {
    std::unique_ptr<QQuickWindow> window(tovel::testing::build_window());
    ASSERT_TRUE(window);
    // The component is created in the engine that owns the window's content, so the button reads
    // the same setup as the app's own controls.
    QQmlComponent component(qmlEngine(window->contentItem()));
    component.setData("import QtQuick.Controls\nButton { text: \"OK\" }", QUrl(QStringLiteral("inline.qml")));
    std::unique_ptr<QObject> object(component.create());
    auto* button = qobject_cast<QQuickItem*>(object.get());
    ASSERT_NE(button, nullptr) << component.errorString().toStdString();
    // Parenting into the content item lets the button take the window's palette before its colours
    // are read.
    button->setParentItem(window->contentItem());
    auto* palette = button->property("palette").value<QObject*>();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->property("button").value<QColor>(), QColor(0x2A2E38));
    EXPECT_EQ(palette->property("buttonText").value<QColor>(), QColor(0xF4F5F7));
    EXPECT_EQ(palette->property("window").value<QColor>(), QColor(0x1C1F27));
    EXPECT_EQ(palette->property("highlight").value<QColor>(), QColor(0x6FA8FF));
    auto* disabled = palette->property("disabled").value<QObject*>();
    ASSERT_NE(disabled, nullptr);
    EXPECT_EQ(disabled->property("buttonText").value<QColor>(), QColor(0x868B97));
}

// software_gl_only is true when the device folder is missing or holds no device node. It is false
// once a render or card node exists, unless the flag is "1"; an empty flag and "0" both leave the
// device decision in place.
TEST(Renderer, SoftwareOnlyWithoutAGpuDeviceOrWhenMesaIsToldSo) {
    namespace fs = std::filesystem;
    const tovel::test::TempDir dir;
    const fs::path dri = dir.path() / "dri";
    EXPECT_TRUE(tovel::app::software_gl_only(dri, ""));  // no such folder: no GPU
    fs::create_directories(dri / "by-path");
    EXPECT_TRUE(tovel::app::software_gl_only(dri, ""));
    // Each node is removed at the end of its round, so the next device is tested on its own.
    for (const char* device : {"renderD128", "card0"}) {
        const fs::path node = dri / device;
        tovel::test::write_file(node, "");
        EXPECT_FALSE(tovel::app::software_gl_only(dri, "")) << device;
        EXPECT_FALSE(tovel::app::software_gl_only(dri, "0")) << device;
        EXPECT_TRUE(tovel::app::software_gl_only(dri, "1")) << device;
        fs::remove(node);
    }
}
