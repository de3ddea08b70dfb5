#include "kit/frame_pace.hpp"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace tovel::views::ui {

int ms_to_grid(double interval_ms) {
    using namespace std::chrono;
    const double now = duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
    const double due = (std::floor(now / interval_ms) + 1) * interval_ms;
    return std::max(1, int(std::lround(due - now)));
}

FramePace* FramePace::of(QQuickWindow* window) {
    if (auto* pace = window->findChild<FramePace*>(QString(), Qt::FindDirectChildrenOnly)) return pace;
    return new FramePace(window);
}

FramePace::FramePace(QQuickWindow* window) : QObject(window), window_(window) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Another frame may have moved the pictures in this slot already; its end asks again.
        if (recent()) {
            schedule();
            return;
        }
        prepared_ = true;
        move();
        window_->update();
    });
    // A frame the pace did not ask for (a change on the page, another animation) moves the
    // pictures too, unless they moved a moment ago: then they move on the grid's next frame.
    connect(window_, &QQuickWindow::afterAnimating, this, [this] {
        if (!software()) {
            emit frame();
            return;
        }
        if (std::exchange(prepared_, false)) return;
        if (recent())
            schedule();
        else
            move();
    });
}

void FramePace::move() {
    moved_at_ = std::chrono::steady_clock::now();
    emit frame();
}

bool FramePace::recent() const {
    using namespace std::chrono;
    // A little slack: a timer may fire a hair early.
    return moved_at_ && duration<double, std::milli>(steady_clock::now() - *moved_at_).count() < SOFTWARE_INTERVAL_MS * 0.8;
}

void FramePace::schedule() {
    if (!timer_.isActive()) timer_.start(ms_to_grid(SOFTWARE_INTERVAL_MS));
}

bool FramePace::software() const {
    const QSGRendererInterface* ri = window_->rendererInterface();
    return ri && ri->graphicsApi() == QSGRendererInterface::Software;
}

void FramePace::next() {
    if (software())
        schedule();
    else
        window_->update();
}

}  // namespace tovel::views::ui
