#include "frame/renderer.hpp"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QThreadPool>
#include <system_error>

namespace tovel::app {

bool software_gl_only(const std::filesystem::path& dri_devices, std::string_view libgl_always_software) {
    if (!libgl_always_software.empty() && libgl_always_software != "0" && libgl_always_software != "false") return true;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dri_devices, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("card") || name.starts_with("renderD")) return false;
    }
    return true;
}

void choose_renderer() {
#if defined(__linux__)
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) return;
    if (software_gl_only("/dev/dri", qgetenv("LIBGL_ALWAYS_SOFTWARE").toStdString())) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // Qt's raster painter splits each tall fill over the global pool's threads; for the
        // small regions an idle page redraws, waking every core 30 times a second costs more
        // than it saves. Nothing else of ours uses that pool.
        QThreadPool::globalInstance()->setMaxThreadCount(1);
    }
#endif
}

}  // namespace tovel::app
