#pragma once
// The app's main window for a page benchmark, made as the app makes it.
#include <QQmlEngine>
#include <QQuickWindow>

#include <cstdio>

#include "frame/main_window.hpp"
#include "frame/qml_engine.hpp"
#include "kit/theme.hpp"

namespace tovel::bench {

// Builds the main window on `engine` (which must outlive it) and shows it at 1200 × 760;
// nothing, after a message, when it cannot be built.
inline QQuickWindow* show_main_window(QQmlEngine& engine) {
    views::kit::theme::apply_theme();
    app::prepare_engine(engine);
    set_window_engine(&engine);
    auto built = build_main_window();
    if (!built) {
        std::fprintf(stderr, "no window: %s\n", qPrintable(built.error()));
        return nullptr;
    }
    QQuickWindow* window = *built;
    window->resize(1200, 760);
    window->show();
    return window;
}

}  // namespace tovel::bench
