#include <QApplication>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include "kit/theme.hpp"

Q_IMPORT_QML_PLUGIN(TidyvanePlugin)

// Qt Quick keeps the images of the controls' style in a process-wide cache it never frees.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:QImageData::create\nleak:QSGTexture::QSGTexture\nleak:QPixmap::fromImage\n";
}

int main(int argc, char** argv) {
    // Test discovery runs this binary outside CTest's environment too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tovel::views::kit::theme::apply_theme();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
