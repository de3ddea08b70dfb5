#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <optional>

class QQuickWindow;

namespace tovel::views::ui {

// Milliseconds from now to the next line of a grid of the given spacing, laid from one fixed
// moment for the whole process, so that animations on the same spacing (or a multiple of it)
// change on the same frames. At least 1.
int ms_to_grid(double interval_ms);

// Paces the frames of pictures that move on every frame while an animation runs. A GPU renderer
// waits for the display's refresh by itself: the pictures move in every frame the window makes.
// The software renderer draws as soon as it is asked, so a picture that moved in one frame would
// ask for the next at once: there the pictures move at most 30 times a second, on a grid, and
// the pace asks for those frames itself.
class FramePace : public QObject {
    Q_OBJECT
public:
    // The window's one pace, made on first use.
    static FramePace* of(QQuickWindow* window);

    // Asks for the next frame of a running animation.
    void next();

    static constexpr double SOFTWARE_INTERVAL_MS = 1000.0 / 30;

signals:
    // A frame that moves the pictures is being made: bring them to the present time.
    void frame();

private:
    explicit FramePace(QQuickWindow* window);
    bool software() const;
    bool recent() const;
    void move();
    void schedule();

    QQuickWindow* window_;
    QTimer timer_;
    bool prepared_ = false;  // the pace moved the pictures for the frame being made
    std::optional<std::chrono::steady_clock::time_point> moved_at_;
};

}  // namespace tovel::views::ui
