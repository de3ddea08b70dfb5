#include "frame/renderer.hpp"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <array>

namespace tovel::app {

bool is_software_gl(std::string_view renderer) {
    static constexpr std::array<std::string_view, 4> soft = {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"};
    for (std::string_view name : soft)
        if (renderer.find(name) != std::string_view::npos) return true;
    return false;
}

void choose_renderer() {
#ifndef __APPLE__
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) return;
    QOpenGLContext context;
    if (!context.create()) return;  // Qt Quick falls back to its software renderer by itself
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface)) return;
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const bool soft = name && is_software_gl(name);
    context.doneCurrent();
    if (soft) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
#endif
}

}  // namespace tovel::app
